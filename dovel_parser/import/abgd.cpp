// ABGD's partition files (`NAME.part.K.txt`, `NAME.partinit.K.txt`): one `Group[ K ] n: N ;id: …`
// line per group.
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/formats.h"

namespace dovel {

// Reads the whole file as one partition. Each line that is not blank has to be a complete listing
// line, so a heading or a stray note stops the import instead of being skipped.
ImportedFile readAbgdImport(std::string_view text, const std::string& fileName) {
  refuseEmpty(text, fileName);
  IdIndex ids;
  PartitionCollector collector(fileName, "group", ids);
  LineReader reader(text);
  TextLine line;
  CountedListing listing;
  while (reader.next(line)) {
    if (unicode::trimWhiteSpace(line.text).empty()) continue;
    // False means only that the line does not begin with Group; a damaged Group line raises inside
    // the call with its own message.
    if (!readCountedListing(line, "Group", fileName, "group", listing)) {
      failAt(fileName, line.number,
             "expected a Group[ K ] n: N ;id: line, found " +
                 shownText(unicode::trimWhiteSpace(line.text)));
    }
    const std::size_t group = collector.newGroup(listing.label, line.number);
    for (const std::string_view id : listing.ids) collector.place(group, trimId(id), line.number);
  }
  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Abgd;
  file.partitions.push_back(collector.take());
  return file;
}

}  // namespace dovel
