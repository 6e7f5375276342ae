// The renderings of the comparisons: the text for people (aligned matrices and lists), TSV and
// JSON, of the agreement, the reference comparison and the unstable individuals. What they render
// is computed in compare.cpp.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/table.h"

namespace dovel {
namespace {

// ---- Rendering ----

// How many columns a text takes on a terminal: one per code point, which holds for the scripts of
// labels met in practice.
std::size_t displayWidth(std::string_view text) {
  // The loop has no step of its own: decodeUtf8 moves `at` past the code point it reads. A
  // two-byte "é" thus adds 1 to the width, where size() would add 2 and push the rest of its row
  // out of line.
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    unicode::decodeUtf8(text, at);
    ++width;
  }
  return width;
}

// Callers pass a column's width less the width of one item in it. The column's width is the
// maximum over its items, so the unsigned difference cannot wrap; an item left out of that maximum
// could give a huge count here.
void pad(std::string& out, std::size_t width) {
  out.append(width, ' ');
}

// One matrix: a heading line, then one row per dovelition, the headings down the left and across
// the top, each value right-aligned under its heading.
template <typename CellText>
void appendMatrix(std::string& out, std::string_view title, const Comparison& comparison,
                  const std::vector<std::string>& headings, CellText cellText) {
  // Works in two passes, because the heading line comes first in the output but its column widths
  // depend on the cells below it. The first pass formats and keeps the cells, the second only pads
  // and writes them. The headings and the agreements must be in the same order, as i and j index
  // both.
  const std::size_t count = headings.size();
  std::size_t left = 0;
  for (const std::string& heading : headings) left = std::max(left, displayWidth(heading));
  std::vector<std::vector<std::string>> cells(count, std::vector<std::string>(count));
  std::vector<std::size_t> widths(count);
  // Goes column by column, since a width belongs to a column: it starts at the heading's width and
  // grows to the widest cell.
  for (std::size_t j = 0; j < count; ++j) {
    widths[j] = displayWidth(headings[j]);
    for (std::size_t i = 0; i < count; ++i) {
      cells[i][j] = cellText(comparison.agreements[i][j]);
      // Cells are numbers or "-", one byte per column on the terminal, so size() serves here while
      // the headings need displayWidth.
      widths[j] = std::max(widths[j], cells[i][j].size());
    }
  }
  out += title;
  out += '\n';
  // Leaves the top left corner blank, as wide as the row headings, so that the column headings
  // start over their values.
  pad(out, left);
  for (std::size_t j = 0; j < count; ++j) {
    out += "  ";
    // With a heading of 2 columns over cells like "0.250", the width is 5: the heading gets 3
    // spaces before it and the cells none, after the 2 that separate columns.
    pad(out, widths[j] - displayWidth(headings[j]));
    out += headings[j];
  }
  out += '\n';
  for (std::size_t i = 0; i < count; ++i) {
    out += headings[i];
    pad(out, left - displayWidth(headings[i]));
    for (std::size_t j = 0; j < count; ++j) {
      out += "  ";
      pad(out, widths[j] - cells[i][j].size());
      out += cells[i][j];
    }
    out += '\n';
  }
}

}  // namespace

// Only the text for people goes through this rounding. The TSV renderings use formatReal and the
// JSON ones hand over the double itself.
std::string agreementValueText(const std::optional<double>& value) {
  return value ? threeDecimals(*value) : std::string("-");
}

namespace {

// The result refers into the table, so the title and the member pointer are read from there
// without a copy. An index with no row falls back to the first row, which requires that the table
// is not empty.
const AgreementIndexInfo& infoOf(AgreementIndex index) {
  for (const AgreementIndexInfo& info : agreementIndexTable()) {
    if (info.index == index) return info;
  }
  return agreementIndexTable().front();
}

// The headings as the text for people shows them: tabs and line breaks as in TSV, which keeps the
// columns; then whatever else a terminal would act on.
std::vector<std::string> textHeadings(const Comparison& comparison) {
  // Keeps the order of the dovelitions, so headings[i] names row i and column i of the agreements,
  // and also row i of the means.
  std::vector<std::string> headings;
  for (const Comparison::Dovelition& dovelition : comparison.dovelitions) {
    headings.push_back(messageLine(escapeForTsv(dovelition.heading)));
  }
  return headings;
}

// Rows of cells under a heading line, the first column left-aligned and the others right-aligned
// under their headings.
void appendColumns(std::string& out, const std::vector<std::string>& heading,
                   const std::vector<std::vector<std::string>>& rows) {
  // The widths are sized by the heading line, so a row may have fewer cells than the heading but
  // not more. With no rows, the heading line alone sets the widths and is still written.
  std::vector<std::size_t> widths(heading.size(), 0);
  for (std::size_t c = 0; c < heading.size(); ++c) widths[c] = displayWidth(heading[c]);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
  }
  // Used for the heading line and the rows alike, so both get the same padding. It reads the
  // widths by reference and so must run after the loop above has settled them.
  const auto appendRow = [&](const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c == 0) {
        out += row[c];
        // Padding follows the text here and precedes it in the other columns: names line up on the
        // left, numbers on their last digit.
        pad(out, widths[c] - displayWidth(row[c]));
      } else {
        out += "  ";
        pad(out, widths[c] - displayWidth(row[c]));
        out += row[c];
      }
    }
    out += '\n';
  };
  appendRow(heading);
  for (const auto& row : rows) appendRow(row);
}

// Writes nothing for a missing value. The caller writes the tabs, so the field stays empty and the
// later columns keep their places.
void appendOptionalTsv(std::string& out, const std::optional<double>& value) {
  if (value) out += formatReal(*value);
}

// A default Value is written as null, so the key is present even where the index is not defined,
// and a reader can tell that from 0.
void writeOptional(JsonWriter& json, const std::optional<double>& value) {
  json.value(value ? Value(*value) : Value());
}

// Value is given a signed 64-bit integer, so a count must stay below 2^63 to keep its value.
void writeCount(JsonWriter& json, std::uint64_t count) {
  json.value(Value(static_cast<std::int64_t>(count)));
}

// Serves both JSON forms. The extra keys come at the end of each object, so the shorter form is
// the same sequence of keys cut short, and a change to the common part reaches both.
std::string comparisonJson(const Comparison& comparison, bool everyIndex) {
  std::string out;
  // The writer puts its output into `out`, which is therefore declared first and returned only
  // after the outermost object is closed.
  JsonWriter json(out);
  json.beginObject();
  json.key("dovelitions");
  json.beginArray();
  for (const Comparison::Dovelition& dovelition : comparison.dovelitions) {
    json.beginObject();
    json.key("number");
    json.value(Value(dovelition.number));
    json.key("label");
    json.value(Value(dovelition.label));
    json.key("heading");
    json.value(Value(dovelition.heading));
    json.key("mean_adjusted_rand_index");
    writeOptional(json, dovelition.meanAdjustedRand);
    json.key("mean_match_ratio");
    writeOptional(json, dovelition.meanMatchRatio);
    if (everyIndex) {
      json.key("mean_ctax");
      writeOptional(json, dovelition.meanCtax);
      json.key("rtax");
      writeOptional(json, dovelition.rtax);
    }
    json.endObject();
  }
  json.endArray();
  json.key("pairs");
  json.beginArray();
  const std::size_t count = comparison.dovelitions.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Starting at i + 1 gives each unordered pair once and leaves out the diagonal: three
    // dovelitions give (0,1), (0,2) and (1,2). The matrix is symmetric, so nothing is lost.
    for (std::size_t j = i + 1; j < count; ++j) {
      const Agreement& agreement = comparison.agreements[i][j];
      json.beginObject();
      json.key("first");
      json.value(Value(comparison.dovelitions[i].number));
      json.key("second");
      json.value(Value(comparison.dovelitions[j].number));
      json.key("adjusted_rand_index");
      writeOptional(json, agreement.adjustedRand);
      json.key("match_ratio");
      writeOptional(json, agreement.matchRatio);
      json.key("identical_subsets");
      writeCount(json, agreement.identicalSubsets);
      json.key("individuals_compared");
      writeCount(json, agreement.compared);
      if (everyIndex) {
        // The adjusted Rand index and the match ratio are already written above, so they are
        // skipped, by identity and not by position in the table. The key and the value come from
        // the same row, so a row added to the table appears here without further change.
        for (const AgreementIndexInfo& info : agreementIndexTable()) {
          if (info.index == AgreementIndex::AdjustedRand ||
              info.index == AgreementIndex::MatchRatio) {
            continue;
          }
          json.key(info.key);
          writeOptional(json, agreement.*info.member);
        }
      }
      json.endObject();
    }
  }
  json.endArray();
  json.endObject();
  return out;
}

std::string comparisonTsv(const Comparison& comparison, bool everyIndex) {
  std::string out =
      "first\tsecond\tadjusted_rand_index\tmatch_ratio\tidentical_subsets\tindividuals_compared";
  // These names are fixed text, while the values below follow the table's order. The table,
  // without the two indices skipped there, must list the same indices in the same order, or values
  // would stand under the wrong heading.
  if (everyIndex)
    out += "\trand_index\tctax\tnormalized_mutual_information\tvariation_of_information";
  out += '\n';
  const std::size_t count = comparison.dovelitions.size();
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      const Agreement& agreement = comparison.agreements[i][j];
      // A pair is named by its headings here, while the JSON names it by the dovelitions' numbers.
      // Escaping keeps a tab or line break in a heading from adding a field or a row.
      out += escapeForTsv(comparison.dovelitions[i].heading);
      out += '\t';
      out += escapeForTsv(comparison.dovelitions[j].heading);
      out += '\t';
      appendOptionalTsv(out, agreement.adjustedRand);
      out += '\t';
      appendOptionalTsv(out, agreement.matchRatio);
      out += '\t';
      out += std::to_string(agreement.identicalSubsets);
      out += '\t';
      out += std::to_string(agreement.compared);
      if (everyIndex) {
        for (const AgreementIndexInfo& info : agreementIndexTable()) {
          if (info.index == AgreementIndex::AdjustedRand ||
              info.index == AgreementIndex::MatchRatio) {
            continue;
          }
          // The tab comes before the value because the last common column ends without one. A row
          // therefore has no trailing tab in either form.
          out += '\t';
          appendOptionalTsv(out, agreement.*info.member);
        }
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace

std::string compareText(const Comparison& comparison) {
  return agreementText(comparison, {AgreementIndex::AdjustedRand, AgreementIndex::MatchRatio});
}

std::string agreementText(const Comparison& comparison, const std::vector<AgreementIndex>& shown) {
  std::string out;
  // Without dovelitions the matrices would be bare titles, so one sentence replaces the whole
  // text, whatever indices were asked for.
  if (comparison.dovelitions.empty()) return "no dovelitions to compare\n";
  const std::vector<std::string> headings = textHeadings(comparison);
  for (const AgreementIndex index : shown) {
    const AgreementIndexInfo& info = infoOf(index);
    // The matrix code knows nothing of the indices: this function picks the value through the
    // row's member pointer and formats it. It holds `info` by reference, which is enough because
    // it is called only during appendMatrix.
    appendMatrix(out, info.title, comparison, headings, [&info](const Agreement& agreement) {
      return agreementValueText(agreement.*info.member);
    });
    out += '\n';
  }
  // The two count matrices follow whatever indices are shown, even none, since they say how much
  // data the values above rest on.
  appendMatrix(out, "identical subsets", comparison, headings, [](const Agreement& agreement) {
    return std::to_string(agreement.identicalSubsets);
  });
  out += '\n';
  appendMatrix(out, "individuals compared", comparison, headings,
               [](const Agreement& agreement) { return std::to_string(agreement.compared); });
  out += '\n';

  // The means, one row per dovelition, for the indices shown that have one.
  using Mean = std::optional<double> Comparison::Dovelition::*;
  // Pairs a column title with a pointer to the member to read, so the rows below need no case per
  // index. The columns follow the order of `shown`. Ctax brings two columns and an index without a
  // mean brings none: {Rand, Ctax} gives just "Ctax" and "Rtax".
  std::vector<std::pair<std::string, Mean>> means;
  for (const AgreementIndex index : shown) {
    if (index == AgreementIndex::AdjustedRand) {
      means.push_back({"adjusted Rand index", &Comparison::Dovelition::meanAdjustedRand});
    } else if (index == AgreementIndex::MatchRatio) {
      means.push_back({"match ratio", &Comparison::Dovelition::meanMatchRatio});
    } else if (index == AgreementIndex::Ctax) {
      means.push_back({"Ctax", &Comparison::Dovelition::meanCtax});
      means.push_back({"Rtax", &Comparison::Dovelition::rtax});
    }
  }
  // Showing only the Rand index, for example, leaves no column to fill, and the text ends after
  // the individuals compared.
  if (means.empty()) return out;
  out += "mean agreement with the others\n";
  // The empty first cell stands over the dovelitions' headings and keeps the titles aligned with
  // the values.
  std::vector<std::string> heading = {""};
  for (const auto& mean : means) heading.push_back(mean.first);
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 0; i < headings.size(); ++i) {
    std::vector<std::string> row = {headings[i]};
    for (const auto& mean : means)
      row.push_back(agreementValueText(comparison.dovelitions[i].*mean.second));
    rows.push_back(std::move(row));
  }
  appendColumns(out, heading, rows);
  return out;
}

std::string compareTsv(const Comparison& comparison) {
  return comparisonTsv(comparison, false);
}

std::string agreementTsv(const Comparison& comparison) {
  return comparisonTsv(comparison, true);
}

std::string compareJson(const Comparison& comparison) {
  return comparisonJson(comparison, false);
}

std::string agreementJson(const Comparison& comparison) {
  return comparisonJson(comparison, true);
}

namespace {

// A subset label as the text for people shows it.
std::string labelText(const Text& label) {
  return messageLine(escapeForTsv(label.view()));
}

// Joins the labels as they are, without escaping. Callers that write lines escape the joined
// string as a whole, which covers the labels and the separator in one step.
std::string joinedLabels(const DovelitionColumn& column, const std::vector<std::uint32_t>& subsets,
                         const char* separator) {
  std::string text;
  for (const std::uint32_t subset : subsets) {
    if (!text.empty()) text += separator;
    text += std::string(column.subsetLabels[subset].view());
  }
  return text;
}

std::string headingText(const DovelitionColumn& column) {
  return messageLine(escapeForTsv(column.heading));
}

// An empty list gives an empty array, not null, so a subset that is not lumped still has its key
// with a value of the same type.
void writeLabels(JsonWriter& json, const DovelitionColumn& column,
                 const std::vector<std::uint32_t>& subsets) {
  json.beginArray();
  for (const std::uint32_t subset : subsets) json.value(Value(column.subsetLabels[subset]));
  json.endArray();
}

}  // namespace

std::string referenceText(const Placements& placements, const ReferenceComparison& comparison) {
  // The reference is checked by at(), which throws when it is out of range. The other positions
  // below are used unchecked, so the comparison must have been computed from these same
  // placements.
  const DovelitionColumn& ref = placements.dovelitions.at(comparison.reference);
  std::string out = "reference: " + headingText(ref) + '\n';
  if (comparison.others.empty()) return out + "no other dovelition to compare\n";
  for (const ReferenceComparison::Other& other : comparison.others) {
    const DovelitionColumn& column = placements.dovelitions[other.dovelition];
    out += '\n';
    // A subset that is split and lumped counts under both words, so the three numbers need not add
    // up to the subsets listed. One match and one split_and_lump give "1 matched, 1 split, 1
    // lumped" for two subsets.
    out += headingText(column) + ": " + std::to_string(other.matches) + " matched, " +
           std::to_string(other.splits) + " split, " + std::to_string(other.lumps) +
           " lumped, over " + std::to_string(other.compared) + " individuals\n";
    std::vector<std::vector<std::string>> rows;
    for (const ReferenceSubset& subset : other.subsets) {
      std::vector<std::string> row = {labelText(ref.subsetLabels[subset.subset]),
                                      fateName(subset.fate)};
      std::string detail;
      // The number of parts chooses the wording: two parts read "into 2: a, b", one reads "as a",
      // and a subset that is not compared has no part and no detail.
      if (subset.parts.size() > 1) {
        detail = "into " + std::to_string(subset.parts.size()) + ": ";
        detail += messageLine(escapeForTsv(joinedLabels(column, subset.parts, ", ")));
      } else if (subset.parts.size() == 1) {
        detail = "as " + labelText(column.subsetLabels[subset.parts[0]]);
      }
      // Subsets share individuals only through a part, so the text before the semicolon is not
      // empty here. A reference subset lumped with B into a reads "as a; with B".
      if (!subset.lumpedWith.empty()) {
        // These labels are the reference's, while the parts are positions in the other dovelition.
        // Exchanging the two columns would print wrong labels or read past the end.
        detail += "; with " + messageLine(escapeForTsv(joinedLabels(ref, subset.lumpedWith, ", ")));
      }
      row.push_back(detail);
      rows.push_back(std::move(row));
    }
    // Left-aligned columns: label, fate, what became of it.
    std::size_t labelWidth = 0, fateWidth = 0;
    for (const auto& row : rows) {
      labelWidth = std::max(labelWidth, displayWidth(row[0]));
      fateWidth = std::max(fateWidth, row[1].size());
    }
    for (const auto& row : rows) {
      out += "  " + row[0];
      pad(out, labelWidth - displayWidth(row[0]));
      out += "  " + row[1];
      // The fate is padded only when a detail follows, which keeps lines without one free of
      // trailing spaces.
      if (!row[2].empty()) {
        pad(out, fateWidth - row[1].size());
        out += "  " + row[2];
      }
      out += '\n';
    }
  }
  return out;
}

std::string referenceTsv(const Placements& placements, const ReferenceComparison& comparison) {
  const DovelitionColumn& ref = placements.dovelitions.at(comparison.reference);
  std::string out = "reference\tother\treference_subset\tfate\tparts\tother_subsets\tlumped_with\n";
  for (const ReferenceComparison::Other& other : comparison.others) {
    const DovelitionColumn& column = placements.dovelitions[other.dovelition];
    for (const ReferenceSubset& subset : other.subsets) {
      // Both headings are repeated on each row, so a row can be filtered or sorted without the
      // ones around it.
      out += escapeForTsv(ref.heading) + '\t' + escapeForTsv(column.heading) + '\t';
      out += escapeForTsv(ref.subsetLabels[subset.subset].view()) + '\t';
      out += fateName(subset.fate);
      // The number of parts has its own column, so a reader need not count the labels in the next
      // field, where a label may itself hold a comma.
      out += '\t' + std::to_string(subset.parts.size()) + '\t';
      out += escapeForTsv(joinedLabels(column, subset.parts, ",")) + '\t';
      out += escapeForTsv(joinedLabels(ref, subset.lumpedWith, ",")) + '\n';
    }
  }
  return out;
}

std::string referenceJson(const Placements& placements, const ReferenceComparison& comparison) {
  const DovelitionColumn& ref = placements.dovelitions.at(comparison.reference);
  std::string out;
  JsonWriter json(out);
  json.beginObject();
  json.key("reference");
  json.value(Value(ref.number));
  json.key("heading");
  json.value(Value(ref.heading));
  json.key("others");
  json.beginArray();
  for (const ReferenceComparison::Other& other : comparison.others) {
    const DovelitionColumn& column = placements.dovelitions[other.dovelition];
    json.beginObject();
    json.key("number");
    json.value(Value(column.number));
    json.key("heading");
    json.value(Value(column.heading));
    json.key("individuals_compared");
    writeCount(json, other.compared);
    json.key("matches");
    writeCount(json, other.matches);
    json.key("splits");
    writeCount(json, other.splits);
    json.key("lumps");
    writeCount(json, other.lumps);
    json.key("subsets");
    json.beginArray();
    for (const ReferenceSubset& subset : other.subsets) {
      json.beginObject();
      json.key("subset");
      json.value(Value(ref.subsetLabels[subset.subset]));
      json.key("fate");
      json.value(Value(fateName(subset.fate)));
      json.key("parts");
      // Under "parts" stands a number, as in the TSV; the labels of those parts follow under
      // "other_subsets".
      writeCount(json, subset.parts.size());
      json.key("other_subsets");
      writeLabels(json, column, subset.parts);
      json.key("lumped_with");
      writeLabels(json, ref, subset.lumpedWith);
      json.endObject();
    }
    json.endArray();
    json.endObject();
  }
  json.endArray();
  json.endObject();
  return out;
}

std::string stabilityText(const Placements& placements,
                          const std::vector<IndividualStability>& stability) {
  // Rows keep the order given, so sorting is the caller's part; individualStability puts the least
  // stable first. An individual placed by 4 dovelitions has 4 · 3 / 2 = 6 pairs, and 3 same pairs
  // show as 0.500. One placed by a single dovelition shows "-" with 0 pairs.
  std::vector<std::vector<std::string>> rows;
  for (const IndividualStability& individual : stability) {
    rows.push_back({messageLine(escapeForTsv(placements.individuals[individual.individual].view())),
                    agreementValueText(individual.share), std::to_string(individual.samePairs),
                    std::to_string(individual.pairs), std::to_string(individual.placedBy)});
  }
  std::string out = "individuals with the same companions across pairs of dovelitions\n";
  appendColumns(out, {"individual", "share", "same pairs", "pairs", "placed by"}, rows);
  return out;
}

std::string stabilityTsv(const Placements& placements,
                         const std::vector<IndividualStability>& stability) {
  std::string out = "individual\tshare\tsame_pairs\tpairs\tplaced_by\n";
  for (const IndividualStability& individual : stability) {
    out += escapeForTsv(placements.individuals[individual.individual].view());
    out += '\t';
    // The share is empty where fewer than two dovelitions place the individual; the counts after
    // it are still written, and tell why.
    appendOptionalTsv(out, individual.share);
    out += '\t' + std::to_string(individual.samePairs) + '\t' + std::to_string(individual.pairs) +
           '\t' + std::to_string(individual.placedBy) + '\n';
  }
  return out;
}

std::string stabilityJson(const Placements& placements,
                          const std::vector<IndividualStability>& stability) {
  std::string out;
  JsonWriter json(out);
  json.beginObject();
  json.key("individuals");
  json.beginArray();
  for (const IndividualStability& individual : stability) {
    json.beginObject();
    json.key("individual");
    json.value(Value(placements.individuals[individual.individual]));
    json.key("share");
    // A missing share is written as null and not as 0, which would mean that no pair of
    // dovelitions gives the individual the same companions.
    writeOptional(json, individual.share);
    json.key("same_pairs");
    writeCount(json, individual.samePairs);
    json.key("pairs");
    writeCount(json, individual.pairs);
    json.key("placed_by");
    writeCount(json, individual.placedBy);
    json.endObject();
  }
  json.endArray();
  json.endObject();
  return out;
}

}  // namespace dovel
