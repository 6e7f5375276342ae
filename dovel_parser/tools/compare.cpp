#include "dovel_parser/tools/compare.h"

#include <algorithm>
#include <cstdio>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/tools/table.h"

namespace dovel {
namespace {

// Pairs among n things: n (n - 1) / 2, exact in a double up to far beyond any study.
double pairsAmong(std::uint64_t n) {
  return static_cast<double>(n) * static_cast<double>(n - (n > 0)) / 2.0;
}

// The cells of the contingency table of two partitions that are not empty: how many compared
// individuals each pair (subset of the first, subset of the second) holds.
struct Cell {
  std::uint32_t first;
  std::uint32_t second;
  std::uint64_t count;
};

std::uint32_t subsetCount(const std::vector<std::uint32_t>& column) {
  std::uint32_t count = 0;
  for (const std::uint32_t subset : column) {
    if (subset != kUnplaced) count = std::max(count, subset + 1);
  }
  return count;
}

std::vector<Cell> contingencyCells(const std::vector<std::uint32_t>& first,
                                   const std::vector<std::uint32_t>& second,
                                   std::uint32_t firstCount, std::uint32_t secondCount) {
  std::vector<Cell> cells;
  const std::size_t length = first.size();
  const std::uint64_t area = std::uint64_t{firstCount} * secondCount;
  if (area <= std::max<std::uint64_t>(std::uint64_t{1} << 16, 4 * std::uint64_t{length})) {
    // Small enough for a dense table: one pass, then the cells that are not empty.
    std::vector<std::uint64_t> counts(area, 0);
    for (std::size_t i = 0; i < length; ++i) {
      if (first[i] == kUnplaced || second[i] == kUnplaced) continue;
      ++counts[std::uint64_t{first[i]} * secondCount + second[i]];
    }
    for (std::uint64_t at = 0; at < area; ++at) {
      if (counts[at] != 0) {
        cells.push_back({static_cast<std::uint32_t>(at / secondCount),
                         static_cast<std::uint32_t>(at % secondCount), counts[at]});
      }
    }
    return cells;
  }
  // Many subsets on both sides (near-singleton partitions): sort the pairs and count the runs.
  std::vector<std::uint64_t> pairs;
  pairs.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    if (first[i] == kUnplaced || second[i] == kUnplaced) continue;
    pairs.push_back(std::uint64_t{first[i]} << 32 | second[i]);
  }
  std::sort(pairs.begin(), pairs.end());
  for (std::size_t at = 0; at < pairs.size();) {
    std::size_t end = at;
    while (end < pairs.size() && pairs[end] == pairs[at]) ++end;
    cells.push_back({static_cast<std::uint32_t>(pairs[at] >> 32),
                     static_cast<std::uint32_t>(pairs[at] & 0xffffffffu), end - at});
    at = end;
  }
  return cells;
}

std::optional<double> meanOf(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  double sum = 0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

// ---- Rendering ----

std::string fixed3(const std::optional<double>& value) {
  if (!value) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", *value);
  // A value that rounds to zero from below reads as 0.000, not -0.000.
  if (std::string_view(buffer) == "-0.000") return "0.000";
  return buffer;
}

// How many columns a text takes on a terminal: one per code point, which holds for the scripts of
// labels met in practice.
std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    unicode::decodeUtf8(text, at);
    ++width;
  }
  return width;
}

void pad(std::string& out, std::size_t width) {
  out.append(width, ' ');
}

// One matrix: a heading line, then one row per dovelition, the headings down the left and across
// the top, each value right-aligned under its heading.
template <typename CellText>
void appendMatrix(std::string& out, std::string_view title, const Comparison& comparison,
                  const std::vector<std::string>& headings, CellText cellText) {
  const std::size_t count = headings.size();
  std::size_t left = 0;
  for (const std::string& heading : headings) left = std::max(left, displayWidth(heading));
  std::vector<std::vector<std::string>> cells(count, std::vector<std::string>(count));
  std::vector<std::size_t> widths(count);
  for (std::size_t j = 0; j < count; ++j) {
    widths[j] = displayWidth(headings[j]);
    for (std::size_t i = 0; i < count; ++i) {
      cells[i][j] = cellText(comparison.agreements[i][j]);
      widths[j] = std::max(widths[j], cells[i][j].size());
    }
  }
  out += title;
  out += '\n';
  pad(out, left);
  for (std::size_t j = 0; j < count; ++j) {
    out += "  ";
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

void appendOptionalJson(std::string& out, const std::optional<double>& value) {
  if (value) {
    appendJson(out, Value(*value));
  } else {
    out += "null";
  }
}

}  // namespace

Agreement agree(const std::vector<std::uint32_t>& first, const std::vector<std::uint32_t>& second) {
  Agreement agreement;
  const std::uint32_t firstCount = subsetCount(first);
  const std::uint32_t secondCount = subsetCount(second);
  const std::vector<Cell> cells = contingencyCells(first, second, firstCount, secondCount);

  std::vector<std::uint64_t> firstSizes(firstCount, 0);
  std::vector<std::uint64_t> secondSizes(secondCount, 0);
  double pairsTogether = 0;  // pairs of individuals together in both partitions
  for (const Cell& cell : cells) {
    firstSizes[cell.first] += cell.count;
    secondSizes[cell.second] += cell.count;
    agreement.compared += cell.count;
    pairsTogether += pairsAmong(cell.count);
  }
  if (agreement.compared == 0) return agreement;

  double pairsFirst = 0;  // pairs together in the first partition
  std::size_t firstSubsets = 0;
  for (const std::uint64_t size : firstSizes) {
    pairsFirst += pairsAmong(size);
    firstSubsets += size != 0;
  }
  double pairsSecond = 0;
  std::size_t secondSubsets = 0;
  for (const std::uint64_t size : secondSizes) {
    pairsSecond += pairsAmong(size);
    secondSubsets += size != 0;
  }
  for (const Cell& cell : cells) {
    if (cell.count == firstSizes[cell.first] && cell.count == secondSizes[cell.second]) {
      ++agreement.identicalSubsets;
    }
  }
  agreement.matchRatio = 2.0 * static_cast<double>(agreement.identicalSubsets) /
                         static_cast<double>(firstSubsets + secondSubsets);

  // Hubert and Arabie: (index - expected index) / (maximum index - expected index), the index
  // being the pairs together in both, its expectation under random labelling with the subset sizes
  // fixed. The denominator is zero only when both partitions are one subset or both all
  // singletons over the compared individuals, which are then identical.
  const long double all = pairsAmong(agreement.compared);
  const long double expected = all > 0 ? (long double)pairsFirst * pairsSecond / all : 0.0L;
  const long double maximum = ((long double)pairsFirst + pairsSecond) / 2.0L;
  if (maximum - expected == 0.0L) {
    agreement.adjustedRand = 1.0;
  } else {
    agreement.adjustedRand = static_cast<double>((pairsTogether - expected) / (maximum - expected));
  }
  return agreement;
}

Comparison comparePartitions(const Placements& placements) {
  Comparison comparison;
  const std::size_t count = placements.dovelitions.size();
  for (const DovelitionColumn& column : placements.dovelitions) {
    comparison.dovelitions.push_back({column.number, column.label, column.heading, {}, {}});
  }
  comparison.agreements.assign(count, std::vector<Agreement>(count));
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i; j < count; ++j) {
      comparison.agreements[i][j] =
          agree(placements.dovelitions[i].subsetOf, placements.dovelitions[j].subsetOf);
      comparison.agreements[j][i] = comparison.agreements[i][j];
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<double> indices;
    std::vector<double> ratios;
    for (std::size_t j = 0; j < count; ++j) {
      if (i == j) continue;
      const Agreement& agreement = comparison.agreements[i][j];
      if (agreement.adjustedRand) indices.push_back(*agreement.adjustedRand);
      if (agreement.matchRatio) ratios.push_back(*agreement.matchRatio);
    }
    comparison.dovelitions[i].meanAdjustedRand = meanOf(indices);
    comparison.dovelitions[i].meanMatchRatio = meanOf(ratios);
  }
  return comparison;
}

Comparison comparePartitions(const Map& document) {
  return comparePartitions(placeIndividuals(document));
}

std::string compareText(const Comparison& comparison) {
  std::string out;
  if (comparison.dovelitions.empty()) return "no dovelitions to compare\n";
  std::vector<std::string> headings;
  for (const Comparison::Dovelition& dovelition : comparison.dovelitions) {
    // Tabs and line breaks as in TSV, which keeps the columns; then whatever else a terminal
    // would act on.
    headings.push_back(messageLine(escapeForTsv(dovelition.heading)));
  }
  appendMatrix(out, "adjusted Rand index", comparison, headings,
               [](const Agreement& agreement) { return fixed3(agreement.adjustedRand); });
  out += '\n';
  appendMatrix(out, "match ratio", comparison, headings,
               [](const Agreement& agreement) { return fixed3(agreement.matchRatio); });
  out += '\n';
  appendMatrix(out, "identical subsets", comparison, headings, [](const Agreement& agreement) {
    return std::to_string(agreement.identicalSubsets);
  });
  out += '\n';
  appendMatrix(out, "individuals compared", comparison, headings,
               [](const Agreement& agreement) { return std::to_string(agreement.compared); });
  out += '\n';

  // The means, one row per dovelition.
  const std::string indexTitle = "adjusted Rand index";
  const std::string ratioTitle = "match ratio";
  std::size_t left = 0;
  for (const std::string& heading : headings) left = std::max(left, displayWidth(heading));
  out += "mean agreement with the others\n";
  pad(out, left);
  out += "  " + indexTitle + "  " + ratioTitle + '\n';
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const std::string index = fixed3(comparison.dovelitions[i].meanAdjustedRand);
    const std::string ratio = fixed3(comparison.dovelitions[i].meanMatchRatio);
    out += headings[i];
    pad(out, left - displayWidth(headings[i]));
    out += "  ";
    pad(out, indexTitle.size() - index.size());
    out += index;
    out += "  ";
    pad(out, ratioTitle.size() - ratio.size());
    out += ratio;
    out += '\n';
  }
  return out;
}

std::string compareTsv(const Comparison& comparison) {
  std::string out =
      "first\tsecond\tadjusted_rand_index\tmatch_ratio\tidentical_subsets\tindividuals_compared\n";
  const std::size_t count = comparison.dovelitions.size();
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      const Agreement& agreement = comparison.agreements[i][j];
      out += escapeForTsv(comparison.dovelitions[i].heading);
      out += '\t';
      out += escapeForTsv(comparison.dovelitions[j].heading);
      out += '\t';
      if (agreement.adjustedRand) out += formatReal(*agreement.adjustedRand);
      out += '\t';
      if (agreement.matchRatio) out += formatReal(*agreement.matchRatio);
      out += '\t';
      out += std::to_string(agreement.identicalSubsets);
      out += '\t';
      out += std::to_string(agreement.compared);
      out += '\n';
    }
  }
  return out;
}

std::string compareJson(const Comparison& comparison) {
  std::string out = "{\"dovelitions\": [";
  const std::size_t count = comparison.dovelitions.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Comparison::Dovelition& dovelition = comparison.dovelitions[i];
    if (i) out += ", ";
    out += "{\"number\": ";
    appendJson(out, Value(dovelition.number));
    out += ", \"label\": ";
    appendJson(out, Value(dovelition.label));
    out += ", \"heading\": ";
    appendJson(out, Value(dovelition.heading));
    out += ", \"mean_adjusted_rand_index\": ";
    appendOptionalJson(out, dovelition.meanAdjustedRand);
    out += ", \"mean_match_ratio\": ";
    appendOptionalJson(out, dovelition.meanMatchRatio);
    out += '}';
  }
  out += "], \"pairs\": [";
  bool first = true;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      const Agreement& agreement = comparison.agreements[i][j];
      if (!first) out += ", ";
      first = false;
      out += "{\"first\": ";
      appendJson(out, Value(comparison.dovelitions[i].number));
      out += ", \"second\": ";
      appendJson(out, Value(comparison.dovelitions[j].number));
      out += ", \"adjusted_rand_index\": ";
      appendOptionalJson(out, agreement.adjustedRand);
      out += ", \"match_ratio\": ";
      appendOptionalJson(out, agreement.matchRatio);
      out += ", \"identical_subsets\": " + std::to_string(agreement.identicalSubsets);
      out += ", \"individuals_compared\": " + std::to_string(agreement.compared);
      out += '}';
    }
  }
  out += "]}";
  return out;
}

}  // namespace dovel
