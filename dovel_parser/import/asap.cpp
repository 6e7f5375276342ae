// ASAP's results: the text file of a ranked partition (`Partition K`, its scores, a line of dashes,
// then one `Subset[ K ] n: N ;id: …` line per subset; several partitions may follow one another),
// and the CSV export (`id , subset` per line, which reads as a two-column table).
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/formats.h"

namespace dovel {

namespace {

// The first line that is not blank decides: `Subset[ 1 ] n: 2 ;id: A B` or `Partition 1` means the
// listing, while `A , 1` means the CSV export.
bool isListingText(std::string_view text) {
  LineReader reader(text);
  TextLine line;
  while (reader.next(line)) {
    const std::string_view trimmed = unicode::trimWhiteSpace(line.text);
    if (trimmed.starts_with("Subset[") || trimmed.starts_with("Partition ")) return true;
    if (!trimmed.empty()) return false;
  }
  return false;
}

}  // namespace

ImportedFile readAsapImport(std::string_view text, const std::string& fileName) {
  refuseEmpty(text, fileName);
  if (!isListingText(text)) {
    ImportReadOptions options;
    // The export has no heading row. Left unset, the header would be guessed, and the first id
    // could be lost as a heading.
    options.header = false;
    ImportedFile file = readTableImport(text, fileName, options);
    file.format = ImportFormat::Asap;
    return file;
  }

  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Asap;
  IdIndex ids;
  PartitionCollector collector(fileName, "subset", ids);
  // The name, score and line of the partition being read, kept until finish closes it. A
  // partitionLine of 0 means that no Partition line has come yet.
  std::string name;
  std::optional<double> score;
  std::size_t partitionLine = 0;
  // Closes the partition being read. Before the first Partition line there is nothing to close, so
  // it returns quietly; a Partition line with no subset after it is an error. The collector serves
  // the next partition as well, so take has to leave it empty.
  const auto finish = [&](std::size_t line) {
    if (collector.empty()) {
      if (partitionLine) failAt(fileName, line, "the partition has no Subset[ ] line");
      return;
    }
    ImportedPartition partition = collector.take(name);
    if (score) {
      partition.score = score;
      partition.scoreType = "asap score";
    }
    file.partitions.push_back(std::move(partition));
  };

  LineReader reader(text);
  TextLine line;
  CountedListing listing;
  while (reader.next(line)) {
    const std::string_view trimmed = unicode::trimWhiteSpace(line.text);
    // The second test is true for a line made of dashes alone, the rule between the scores and the
    // subsets.
    if (trimmed.empty() || trimmed.find_first_not_of('-') == std::string_view::npos) continue;
    if (trimmed.starts_with("Partition ")) {
      // The previous partition has to be closed before name and score change, or it would be
      // stored under the new heading.
      finish(line.number);
      requireUtf8(trimmed, fileName, line.number, "partition name");
      name = trimmed;
      // Without the reset, a partition that has no Asap-Score line would inherit the score of the
      // one before it.
      score.reset();
      partitionLine = line.number;
    } else if (trimmed.starts_with("Asap-Score:")) {
      // 11 is the length of `Asap-Score:`.
      const std::string_view value = unicode::trimWhiteSpace(trimmed.substr(11));
      try {
        score = parseReal(value);
      } catch (const std::exception&) {
        failAt(fileName, line.number, "the Asap-Score " + shownText(value) + " is not a number");
      }
    } else if (trimmed.starts_with("Proba:") || trimmed.starts_with("Nb subsets")) {
      continue;
    } else if (readCountedListing(line, "Subset", fileName, "subset", listing)) {
      const std::size_t group = collector.newGroup(listing.label, line.number);
      for (const std::string_view id : listing.ids) collector.place(group, trimId(id), line.number);
    } else {
      failAt(fileName, line.number, "expected a Subset[ K ] line, found " + shownText(trimmed));
    }
  }
  // No further heading closes the last partition, so it is closed here.
  finish(reader.nextNumber() - 1);
  if (file.partitions.empty()) failIn(fileName, "no Subset[ ] line");
  return file;
}

}  // namespace dovel
