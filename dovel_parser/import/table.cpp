// The two-column table (individual, group) and its kin: ASAP's CSV export, a species list, a BIN or
// clustering table.
#include <algorithm>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/formats.h"
#include "dovel_parser/import/import_text.h"
#include "dovel_parser/import/layouts.h"

namespace dovel {

namespace {

std::vector<DelimitedRow> readRows(std::string_view text, char separator,
                                   const std::string& fileName) {
  std::vector<DelimitedRow> rows;
  DelimitedReader reader(text, separator, fileName);
  DelimitedRow row;
  while (reader.next(row)) rows.push_back(row);
  return rows;
}

// The first row is a header when its first cell is a usual id heading, or when its second cell is
// text where every other row's second cell is a number.
bool guessHeader(const std::vector<DelimitedRow>& rows) {
  if (rows.empty()) return false;
  if (isUsualIdHeading(rows[0].fields[0])) return true;
  if (rows.size() < 2 || rows[0].fields.size() < 2 || looksNumeric(rows[0].fields[1])) return false;
  return std::all_of(rows.begin() + 1, rows.end(), [](const DelimitedRow& row) {
    return row.fields.size() >= 2 && looksNumeric(row.fields[1]);
  });
}

const char* separatorName(char separator) {
  return separator == '\t' ? "tab" : separator == ';' ? "semicolon" : "comma";
}

// A row of another width than the table's (fewer cells than it always; more only where the group
// column is not named).
[[noreturn]] void failWidth(const DelimitedRow& row, std::size_t width, char separator,
                            const std::string& fileName) {
  failAt(fileName, row.line,
         "the row has " + std::to_string(row.fields.size()) + " column" +
             (row.fields.size() == 1 ? "" : "s") + " where the table has " + std::to_string(width) +
             " (" + separatorName(separator) + "-separated)");
}

}  // namespace

std::optional<char> delimitedSeparator(std::string_view text, std::size_t minimumFields) {
  // The first line, with the byte-order mark that DelimitedReader skips (once: a second one is
  // content).
  const std::string_view sample = firstLines(text, 1);
  for (const char separator : {'\t', ';', ','}) {
    const std::string name;
    try {
      DelimitedReader reader(sample, separator, name);
      DelimitedRow row;
      if (reader.next(row) && row.fields.size() >= minimumFields &&
          std::none_of(row.fields.begin(), row.fields.end(),
                       [](const std::string& field) { return field.empty(); })) {
        return separator;
      }
    } catch (const std::exception&) {
      // A quote left open in the first line: not this separator.
    }
  }
  return std::nullopt;
}

void refuseEmpty(std::string_view text, const std::string& fileName) {
  if (unicode::trimWhiteSpace(withoutByteOrderMark(text)).empty()) {
    failIn(fileName, "the file is empty");
  }
}

char tableSeparator(std::string_view text, const std::string& fileName, const std::string& needs) {
  refuseEmpty(text, fileName);
  const std::optional<char> separator = delimitedSeparator(text, 2);
  if (!separator) failAt(fileName, 1, needs);
  return *separator;
}

ImportedFile readTableImport(std::string_view text, const std::string& fileName,
                             const ImportReadOptions& options) {
  const char separator = tableSeparator(
      text, fileName,
      "a table needs two columns (individual and group) separated by a tab, a semicolon or a "
      "comma");
  const std::vector<DelimitedRow> rows = readRows(text, separator, fileName);
  const bool header = options.column || options.idColumn ? true
                      : options.header                   ? *options.header
                                                         : guessHeader(rows);

  std::size_t idColumn = 0;
  std::size_t groupColumn = 1;
  std::size_t width = 2;
  std::string name;
  if (header) {
    const DelimitedRow& heading = rows.front();
    width = heading.fields.size();
    // The column of a heading, other than `besides`.
    const auto columnHeaded = [&](const std::string& wanted, std::size_t besides) {
      for (std::size_t c = 0; c < heading.fields.size(); ++c) {
        if (c != besides && heading.fields[c] == wanted) return c;
      }
      failAt(fileName, heading.line, "no column headed " + shownText(wanted));
    };
    if (options.idColumn) idColumn = columnHeaded(*options.idColumn, width);
    if (options.column) {
      groupColumn = columnHeaded(*options.column, idColumn);
    } else if (width == 2) {
      groupColumn = 1 - idColumn;
    } else {
      failAt(fileName, heading.line,
             "the header has " + std::to_string(width) +
                 " columns; a table has two (individual and group), or name the group column with "
                 "--group (and the id column with --id)");
    }
    name = trimId(heading.fields[groupColumn]);
    requireUtf8(name, fileName, heading.line, "heading");
  }

  IdIndex ids;
  ids.reserve(rows.size());
  PartitionCollector collector(fileName, "group", ids);
  std::vector<ImportedMember> unplaced;
  for (std::size_t r = header ? 1 : 0; r < rows.size(); ++r) {
    const DelimitedRow& row = rows[r];
    if (row.fields.size() < 2 || row.fields.size() < width ||
        (!options.column && row.fields.size() > width)) {
      failWidth(row, width, separator, fileName);
    }
    const std::string_view id = trimId(row.fields[idColumn]);
    const std::string_view group = trimId(row.fields[groupColumn]);
    if (id.empty()) failAt(fileName, row.line, "an empty id");
    // An empty cell leaves the individual out of the partition, as in a wide table.
    if (group.empty()) {
      if (!unicode::isValidUtf8(id)) {
        failAt(fileName, row.line, "the id " + shownText(id) + " is not UTF-8 text");
      }
      unplaced.push_back({std::string(id), row.line, ids.indexOf(id)});
      continue;
    }
    collector.place(collector.group(group, row.line), id, row.line);
  }
  if (collector.empty()) failAt(fileName, rows.back().line, "the table has no row of data");

  ImportedFile file;
  file.name = fileName;
  file.format = ImportFormat::Table;
  file.partitions.push_back(collector.take(std::move(name)));
  file.partitions.back().unplaced = std::move(unplaced);
  return file;
}

ImportedFile readImport(ImportFormat format, std::string_view text, const std::string& fileName,
                        const ImportReadOptions& options) {
  return importLayout(format).read(text, fileName, options);
}

}  // namespace dovel
