// GMYC's species list written to a table: a column GMYC_spec (the species number) and a column
// sample_name (the tip). write.csv with or without its column of row numbers, and write.table's
// blank-separated rows (whose header has no heading for the row names), all read.
#include <algorithm>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/formats.h"

namespace dovel {

namespace {

std::vector<std::string> fieldsOf(const TextLine& line, bool comma, const std::string& fileName) {
  if (!comma) return splitBlankFields(line.text);
  DelimitedReader reader(line.text, ',', fileName);
  DelimitedRow row;
  reader.next(row);
  return row.fields;
}

}  // namespace

ImportedFile readGmycImport(std::string_view text, const std::string& fileName) {
  refuseEmpty(text, fileName);
  LineReader reader(text);
  TextLine line;
  while (reader.next(line) && unicode::trimWhiteSpace(line.text).empty()) {
  }
  const bool comma = line.text.find(',') != std::string_view::npos;
  const std::vector<std::string> header = fieldsOf(line, comma, fileName);
  const auto column = [&](std::string_view heading) {
    const auto found = std::find_if(header.begin(), header.end(), [&](const std::string& cell) {
      return trimId(cell) == heading;
    });
    if (found == header.end()) {
      failAt(fileName, line.number, "no column headed " + std::string(heading) + " in the header");
    }
    return static_cast<std::size_t>(found - header.begin());
  };
  const std::size_t speciesColumn = column("GMYC_spec");
  const std::size_t sampleColumn = column("sample_name");

  IdIndex ids;
  PartitionCollector collector(fileName, "species", ids);
  while (reader.next(line)) {
    if (unicode::trimWhiteSpace(line.text).empty()) continue;
    const std::vector<std::string> fields = fieldsOf(line, comma, fileName);
    // Rows of write.table carry a row name that the header does not head.
    const std::size_t shift = fields.size() == header.size() + 1 ? 1 : 0;
    if (fields.size() != header.size() + shift) {
      failAt(fileName, line.number,
             "the row has " + std::to_string(fields.size()) + " field" +
                 (fields.size() == 1 ? "" : "s") + " where the header has " +
                 std::to_string(header.size()));
    }
    const std::string_view species = trimId(fields[speciesColumn + shift]);
    const std::string_view sample = trimId(fields[sampleColumn + shift]);
    if (species.empty()) failAt(fileName, line.number, "no species given for " + shownText(sample));
    collector.place(collector.group(species, line.number), sample, line.number);
  }
  if (collector.empty()) failAt(fileName, line.number, "the species list has no row of data");
  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Gmyc;
  file.partitions.push_back(collector.take());
  return file;
}

}  // namespace dovel
