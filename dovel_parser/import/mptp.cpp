// mPTP's text result: lines of run information (seven, five or none), then for each species a
// line `Species K:` and its tips, one per line. When the run information gives the number of
// delimited species, a file listing fewer is cut short.
#include <charconv>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/formats.h"

namespace dovel {

namespace {

bool isSpeciesLine(std::string_view trimmed) {
  return trimmed.substr(0, 8) == "Species " && trimmed.size() > 9 && trimmed.back() == ':';
}

}  // namespace

ImportedFile readMptpImport(std::string_view text, const std::string& fileName) {
  refuseEmpty(text, fileName);
  IdIndex ids;
  PartitionCollector collector(fileName, "species", ids);
  LineReader reader(text);
  TextLine line;
  std::optional<std::size_t> open;
  std::optional<std::size_t> announced;
  std::size_t announcedOn = 0;
  std::size_t lastLine = 0;
  constexpr std::string_view kCount = "Number of delimited species:";
  while (reader.next(line)) {
    lastLine = line.number;
    const std::string_view trimmed = unicode::trimWhiteSpace(line.text);
    if (trimmed.empty()) continue;
    if (isSpeciesLine(trimmed)) {
      const std::string label(unicode::trimWhiteSpace(trimmed.substr(8, trimmed.size() - 9)));
      open = collector.newGroup(label, line.number);
      continue;
    }
    if (!open) {
      // Run information before the first species.
      if (trimmed.substr(0, kCount.size()) == kCount) {
        const std::string_view value = unicode::trimWhiteSpace(trimmed.substr(kCount.size()));
        std::size_t count = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        if (error == std::errc() && end == value.data() + value.size()) {
          announced = count;
          announcedOn = line.number;
        }
      }
      continue;
    }
    if (trimmed.find_first_of(" \t") != std::string_view::npos) {
      failAt(fileName, line.number, "expected one tip on the line, found " + shownText(trimmed));
    }
    collector.place(*open, trimId(trimmed), line.number);
  }
  if (collector.empty()) failIn(fileName, "no Species K: line");
  ImportedPartition partition = collector.take();
  for (const ImportedGroup& group : partition.groups) {
    if (group.members.empty()) {
      failAt(fileName, group.line, "species " + shownText(group.label) + " lists no tips");
    }
  }
  if (announced && *announced != partition.groups.size()) {
    failAt(fileName, lastLine,
           "the file is cut short: line " + std::to_string(announcedOn) + " announces " +
               std::to_string(*announced) + " species and " +
               std::to_string(partition.groups.size()) + " are listed");
  }
  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Mptp;
  file.partitions.push_back(std::move(partition));
  return file;
}

}  // namespace dovel
