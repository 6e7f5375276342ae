/*
 * Turns the placements of individuals into one text table as TSV, CSV or JSON. The attribute names
 * and the lookups of repeated placements are gathered first, since the heading row must know all
 * columns before a data row is written. Cells then pass one by one through a single row writer,
 * which adds separators, escapes and brackets from its count of rows and cells. Heading and data
 * loops must therefore emit the same number of cells in the same order, and the heading row has to
 * come first.
 */
#include "dovel_parser/tools/table.h"

#include <unordered_map>
#include <vector>

#include "dovel_parser/base/number_text.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/forms/json.h"

namespace dovel {
namespace {

// Writes rows of cells in one form.
class RowWriter {
 public:
  explicit RowWriter(TableForm form) : form_(form) {
    if (form_ == TableForm::Json) out_ = "{\"columns\": [";
  }

  // JSON keeps the value's own type, so a number stays a number; the other forms flatten it to
  // text, which is then escaped as a whole.
  void cell(const Value& value) {
    separate();
    if (form_ == TableForm::Json) {
      appendJson(out_, value);
      return;
    }
    scratch_.clear();
    appendCellText(scratch_, value);
    appendText(scratch_);
  }
  void cell(std::string_view text) {
    separate();
    if (form_ == TableForm::Json) {
      appendJson(out_, Value(text));
      return;
    }
    appendText(text);
  }
  // In JSON the first row closes the column list and opens the list of rows; later calls close
  // only their own row.
  void endRow() {
    switch (form_) {
      case TableForm::Tsv:
        out_ += '\n';
        break;
      case TableForm::Csv:
        out_ += "\r\n";
        break;
      case TableForm::Json:
        out_ += rows_ == 0 ? "], \"rows\": [" : "]";
        break;
    }
    ++rows_;
    cells_ = 0;
  }
  // Moves the text out, so the writer is spent afterwards.
  std::string finish() {
    if (form_ == TableForm::Json) out_ += "]}";
    return std::move(out_);
  }

 private:
  // A JSON data row is opened by its first cell, so each row needs at least one. Headings a and b,
  // then rows 1, 2 and 3, 4 give {"columns": ["a", "b"], "rows": [[1, 2], [3, 4]]}.
  void separate() {
    if (form_ == TableForm::Json) {
      if (cells_ == 0 && rows_ > 0) out_ += rows_ == 1 ? "[" : ", [";
    }
    if (cells_ > 0) {
      switch (form_) {
        case TableForm::Tsv:
          out_ += '\t';
          break;
        case TableForm::Csv:
          out_ += ',';
          break;
        case TableForm::Json:
          out_ += ", ";
          break;
      }
    }
    ++cells_;
  }
  // Reached only for TSV and CSV, as both cell overloads return early for JSON.
  void appendText(std::string_view text) {
    out_ += form_ == TableForm::Csv ? quoteForCsv(text) : escapeForTsv(text);
  }

  TableForm form_;
  std::string out_;
  std::string scratch_;
  // Finished rows, the heading included: 0 means the heading is being written, 1 the first data
  // row.
  std::size_t rows_ = 0;
  std::size_t cells_ = 0;
};

// The further subsets of the individuals that a dovelition places more than once.
using ExtraIndex =
    std::unordered_map<std::uint32_t, std::vector<const DovelitionColumn::ExtraPlacement*>>;

// The index holds pointers into the column's extraPlacements, so the column must outlive it
// unchanged. Each list keeps the order of that vector.
ExtraIndex extraIndexOf(const DovelitionColumn& column) {
  ExtraIndex index;
  for (const DovelitionColumn::ExtraPlacement& extra : column.extraPlacements) {
    index[extra.individual].push_back(&extra);
  }
  return index;
}

Value scoreOf(const Map* membership) {
  if (!membership) return Value();
  const Value* score = membership->find(keys::score);
  return score ? *score : Value();
}

// The attribute names of the individuals' records, in first-seen order, without their types.
std::vector<Text> attributeNames(const Placements& placements) {
  // Serves as an ordered set, its values unused: records naming a, b and then c, a yield a, b, c.
  Map seen;
  for (std::size_t i = 0; i < placements.records.size(); ++i) {
    if (!placements.records[i]) continue;
    const IndividualView individual(placements.individuals[i], *placements.records[i]);
    for (const Entry& entry : individual.attributes()) {
      if (!seen.contains(entry.key)) seen.appendNew(entry.key, Value());
    }
  }
  std::vector<Text> names;
  for (const Entry& entry : seen) names.push_back(entry.key);
  return names;
}

// The cells of one dovelition for one individual: the subset label (several joined by ";") and,
// when asked, the score.
void appendPlacement(RowWriter& row, const DovelitionColumn& column, const ExtraIndex& extras,
                     std::uint32_t individual, bool scores) {
  const std::uint32_t subset = column.subsetOf[individual];
  const auto more = extras.find(individual);
  if (more == extras.end()) {
    // An unplaced individual still gets its empty cells, score included, or the later columns
    // would shift.
    if (subset == kUnplaced) {
      row.cell(Value());
      if (scores) row.cell(Value());
      return;
    }
    row.cell(Value(column.subsetLabels[subset]));
    if (scores) row.cell(scoreOf(column.membershipOf[individual]));
    return;
  }
  // Extra placements presuppose a first one: the subset is used as an index here without a test
  // for kUnplaced.
  std::string labels(column.subsetLabels[subset].view());
  // Scores keep the positions of the labels, a missing one leaving a gap: labels A;B with a score
  // of 2 only for A give "2;". The joined scores are a text in JSON too.
  std::string scoreTexts;
  appendCellText(scoreTexts, scoreOf(column.membershipOf[individual]));
  for (const DovelitionColumn::ExtraPlacement* extra : more->second) {
    labels += ';';
    labels += column.subsetLabels[extra->subset].view();
    scoreTexts += ';';
    appendCellText(scoreTexts, scoreOf(extra->membership));
  }
  row.cell(std::string_view(labels));
  if (scores) row.cell(std::string_view(scoreTexts));
}

}  // namespace

std::string escapeForTsv(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      // Doubling the backslash keeps a backslash followed by t in the source distinct from an
      // escaped tab.
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Text without a comma, quote or line break comes back unquoted; a"b becomes "a""b".
std::string quoteForCsv(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string renderTable(const Placements& placements, const TableOptions& options, TableForm form) {
  const std::vector<Text> attributes =
      options.attributes ? attributeNames(placements) : std::vector<Text>();
  // Built once per dovelition, parallel to placements.dovelitions, so that rows need no search
  // through the extra placements.
  std::vector<ExtraIndex> extras;
  for (const DovelitionColumn& column : placements.dovelitions) {
    extras.push_back(extraIndexOf(column));
  }

  RowWriter row(form);
  row.cell(std::string_view("individual"));
  for (const DovelitionColumn& column : placements.dovelitions) {
    row.cell(std::string_view(column.heading));
    if (options.scores) row.cell(std::string_view(column.heading + " score"));
  }
  for (const Text& name : attributes) row.cell(name.view());
  row.endRow();

  for (std::uint32_t individual = 0; individual < placements.individuals.size(); ++individual) {
    row.cell(Value(placements.individuals[individual]));
    for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
      appendPlacement(row, placements.dovelitions[d], extras[d], individual, options.scores);
    }
    // May be null for an individual without a record; its attribute cells are then written empty.
    const Map* record = placements.records[individual];
    for (const Text& name : attributes) {
      const Value* value = record ? record->find(name) : nullptr;
      row.cell(value ? *value : Value());
    }
    row.endRow();
  }
  return row.finish();
}

std::string renderTable(const Map& document, const TableOptions& options, TableForm form) {
  return renderTable(placeIndividuals(document), options, form);
}

// Appends without clearing or escaping; a caller writing TSV or CSV must still escape the result.
void appendCellText(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      break;
    case Kind::Boolean:
      out += value.asBool() ? "true" : "false";
      break;
    case Kind::Integer:
      out += std::to_string(value.asInteger());
      break;
    case Kind::Real:
      appendReal(out, value.asReal());
      break;
    case Kind::Text:
      out += value.textView();
      break;
    case Kind::Map:
      appendJson(out, value);
      break;
  }
}

}  // namespace dovel
