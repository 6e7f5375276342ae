// BPP's Imap: one line per individual tag, the tag and its species separated by blanks or tabs.
// Blank lines and lines starting with #, // or * are comments, wherever they stand (at the end of
// the file too), and so is what follows a # or a // after the two fields.
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/formats.h"

namespace dovel {

ImportedFile readBppImport(std::string_view text, const std::string& fileName) {
  refuseEmpty(text, fileName);
  IdIndex ids;
  PartitionCollector collector(fileName, "species", ids);
  LineReader reader(text);
  TextLine line;
  while (reader.next(line)) {
    std::string_view content = unicode::trimWhiteSpace(line.text);
    if (isImapComment(content)) continue;
    content = withoutImapComment(content);
    const std::vector<std::string> fields = splitBlankFields(content);
    if (fields.size() != 2) {
      failAt(fileName, line.number,
             "the line has " + std::to_string(fields.size()) + " field" +
                 (fields.size() == 1 ? "" : "s") +
                 " where an Imap line has two (individual and species)");
    }
    const std::string_view id = trimId(fields[0]);
    collector.place(collector.group(trimId(fields[1]), line.number), id, line.number);
  }
  if (collector.empty()) failIn(fileName, "no line maps an individual to a species");
  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Bpp;
  file.partitions.push_back(collector.take());
  return file;
}

}  // namespace dovel
