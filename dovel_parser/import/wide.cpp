// The wide table: a header row, the ids in the first column and one column per partition, headed
// by its label. An empty cell or NA leaves the individual out of that partition.
#include "dovel_parser/import/formats.h"
#include "dovel_parser/import/import_text.h"

namespace dovel {

ImportedFile readWideImport(std::string_view text, const std::string& fileName,
                            const ImportReadOptions& options) {
  const char separator = tableSeparator(text, fileName,
                                        "a wide table needs a header of at least two columns "
                                        "separated by a tab, a semicolon or a comma");
  DelimitedReader reader(text, separator, fileName);
  DelimitedRow header;
  reader.next(header);
  const std::size_t width = header.fields.size();

  IdIndex ids;
  std::vector<PartitionCollector> collectors;
  collectors.reserve(width - 1);
  for (std::size_t c = 1; c < width; ++c) collectors.emplace_back(fileName, "group", ids);

  DelimitedRow row;
  std::size_t rows = 0;
  while (reader.next(row)) {
    ++rows;
    if (row.fields.size() != width) {
      failAt(fileName, row.line,
             "the row has " + std::to_string(row.fields.size()) + " cell" +
                 (row.fields.size() == 1 ? "" : "s") + " where the header has " +
                 std::to_string(width));
    }
    const std::string_view id = trimId(row.fields[0]);
    if (id.empty()) failAt(fileName, row.line, "an empty id");
    const std::uint32_t index = ids.indexOf(id);
    for (std::size_t c = 1; c < width; ++c) {
      const std::string_view group = trimId(row.fields[c]);
      if (group.empty() || group == "NA") continue;
      PartitionCollector& collector = collectors[c - 1];
      collector.place(collector.group(group, row.line), id, index, row.line);
    }
  }
  if (rows == 0) failAt(fileName, header.line, "the wide table has a header and no row of data");

  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Wide;
  for (std::size_t c = 1; c < width; ++c) {
    std::string name(trimId(header.fields[c]));
    requireUtf8(name, fileName, header.line, "heading");
    if (name.empty()) name = "column " + std::to_string(c + 1);
    ImportedPartition partition = collectors[c - 1].take(name);
    // A column in which every value differs (paths, sizes, free text of a metadata sheet) groups
    // nobody with anybody: it is no partition unless the user says it is.
    const std::size_t placed = partition.placed();
    if (!options.allowSingletons && placed >= 3 && partition.groups.size() == placed) {
      failAt(fileName, header.line,
             "every value of the column " + shownText(name) +
                 " differs, so it groups no two individuals and is no partition; read one "
                 "column with --column HEADING, or give --allow-singletons to take it as it is");
    }
    file.partitions.push_back(std::move(partition));
  }
  return file;
}

}  // namespace dovel
