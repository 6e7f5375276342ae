// The study as one table for spreadsheets, R and pandas: one row per individual, the first column
// its id, then one column per dovelition holding the label of the individual's subset.
#pragma once

#include <string>
#include <string_view>

#include "dovel_parser/base/value.h"
#include "dovel_parser/document/placement.h"

namespace dovel {

enum class TableForm {
  Tsv,   // tab-separated; tabs, line breaks and backslashes in a cell written \t, \n, \r and \\ .
  Csv,   // comma-separated as RFC 4180 has it: CRLF line ends, cells holding a comma, a quote or a
         // line break in double quotes with quotes doubled
  Json,  // {"columns": [...], "rows": [[...], ...]} with numbers as numbers and empty cells null
};

struct TableOptions {
  // A column beside each dovelition's with the score of the individual's membership.
  bool scores = false;
  // The individuals' own attributes (locality, voucher, …) as further columns, in the order in
  // which the individuals first name them; their type records are left out.
  bool attributes = false;
};

// Rows: the individuals in document order, then the members that `individuals` leaves out. A cell
// is empty where the dovelition does not place the individual; where it places it in more than one
// subset, the cell lists all of them in document order, separated by ";" (and so do the scores).
// The heading row names the columns: "individual", the dovelitions' headings (the label, made
// unique with the dovelition's number where labels repeat), "<heading> score", the attribute names.
std::string renderTable(const Placements& placements, const TableOptions& options, TableForm form);
std::string renderTable(const Map& document, const TableOptions& options, TableForm form);

// The text of a value in a cell: texts as they are, numbers as number text, null as nothing, a
// record as its JSON text.
void appendCellText(std::string& out, const Value& value);

// One cell in each form, for the renderings of other tools.
std::string escapeForTsv(std::string_view text);
std::string quoteForCsv(std::string_view text);

}  // namespace dovel
