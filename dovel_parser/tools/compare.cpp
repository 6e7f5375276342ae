#include "dovel_parser/tools/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <unordered_map>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/dovelition_name.h"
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

// Σ c log₂ c over counts, summed in ascending order of the counts so that the sum does not
// depend on the order in which the counts were found.
double sumCountLogCount(std::vector<std::uint64_t> counts) {
  std::sort(counts.begin(), counts.end());
  double sum = 0;
  for (const std::uint64_t count : counts) {
    if (count > 1) sum += static_cast<double>(count) * std::log2(static_cast<double>(count));
  }
  return sum;
}

// The root of a node in a forest of subsets joined by shared individuals.
std::uint32_t rootOf(std::vector<std::uint32_t>& parent, std::uint32_t node) {
  while (parent[node] != node) {
    parent[node] = parent[parent[node]];
    node = parent[node];
  }
  return node;
}

// A hash of an individual's position; a member set hashes to the sum over its members, which does
// not depend on their order.
std::uint64_t mixed(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15u;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
  return value ^ (value >> 31);
}

// ---- Rendering ----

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

// Rtax of every dovelition, over the individuals that all of them place: the meet of all is found
// by numbering, dovelition after dovelition, the distinct pairs (meet so far, subset).
void setRtax(const Placements& placements, Comparison& comparison) {
  const std::size_t count = placements.dovelitions.size();
  if (count == 0) return;
  const std::size_t length = placements.individuals.size();
  std::vector<std::uint32_t> meet(length, 0);
  for (const DovelitionColumn& column : placements.dovelitions) {
    for (std::size_t i = 0; i < length; ++i) {
      if (i >= column.subsetOf.size() || column.subsetOf[i] == kUnplaced) meet[i] = kUnplaced;
    }
  }
  std::size_t meetSubsets = 0;
  for (const DovelitionColumn& column : placements.dovelitions) {
    std::unordered_map<std::uint64_t, std::uint32_t> numbers;
    for (std::size_t i = 0; i < length; ++i) {
      if (meet[i] == kUnplaced) continue;
      const std::uint64_t pair = std::uint64_t{meet[i]} << 32 | column.subsetOf[i];
      meet[i] = numbers.try_emplace(pair, static_cast<std::uint32_t>(numbers.size())).first->second;
    }
    meetSubsets = numbers.size();
  }
  if (meetSubsets == 0) return;  // nobody placed by all
  for (std::size_t d = 0; d < count; ++d) {
    const DovelitionColumn& column = placements.dovelitions[d];
    std::vector<bool> held(column.subsetLabels.size(), false);
    std::size_t subsets = 0;
    for (std::size_t i = 0; i < length; ++i) {
      if (meet[i] == kUnplaced || held[column.subsetOf[i]]) continue;
      held[column.subsetOf[i]] = true;
      ++subsets;
    }
    comparison.dovelitions[d].rtax =
        meetSubsets == 1 ? 1.0
                         : static_cast<double>(subsets - 1) / static_cast<double>(meetSubsets - 1);
  }
}

}  // namespace

std::string agreementValueText(const std::optional<double>& value) {
  return value ? threeDecimals(*value) : std::string("-");
}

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

  // The meet holds one subset per cell; the join is the connected groups of the subsets of both
  // that share an individual.
  agreement.meetSubsets = cells.size();
  std::vector<std::uint32_t> parent(std::size_t{firstCount} + secondCount);
  std::iota(parent.begin(), parent.end(), 0u);
  std::size_t joined = 0;
  for (const Cell& cell : cells) {
    const std::uint32_t a = rootOf(parent, cell.first);
    const std::uint32_t b = rootOf(parent, firstCount + cell.second);
    if (a == b) continue;
    parent[a] = b;
    ++joined;
  }
  agreement.joinSubsets = firstSubsets + secondSubsets - joined;
  // Identical partitions, told exactly: every subset of each is one cell.
  const bool identical =
      agreement.identicalSubsets == firstSubsets && agreement.identicalSubsets == secondSubsets;
  agreement.ctax = agreement.meetSubsets == 1 ? 1.0
                                              : static_cast<double>(agreement.joinSubsets - 1) /
                                                    static_cast<double>(agreement.meetSubsets - 1);

  // Rand index: pairs apart in both plus pairs together in both, over all pairs; the sums are
  // whole numbers, exact in a double.
  const double allPairs = pairsAmong(agreement.compared);
  agreement.rand =
      allPairs == 0 ? 1.0 : (allPairs - pairsFirst - pairsSecond + 2 * pairsTogether) / allPairs;

  // Information in bits, from S = Σ c log₂ c over cell counts and over subset sizes:
  // H(X) = log₂ n − S_X / n, I = (S_cells − S_X − S_Y) / n + log₂ n,
  // VI = (S_X + S_Y − 2 S_cells) / n.
  if (identical) {
    agreement.normalizedMutualInformation = 1.0;
    agreement.variationOfInformation = 0.0;
  } else {
    std::vector<std::uint64_t> cellCounts;
    cellCounts.reserve(cells.size());
    for (const Cell& cell : cells) cellCounts.push_back(cell.count);
    const double n = static_cast<double>(agreement.compared);
    const double logN = std::log2(n);
    const double sFirst = sumCountLogCount(firstSizes);
    const double sSecond = sumCountLogCount(secondSizes);
    const double sCells = sumCountLogCount(std::move(cellCounts));
    const double sMargins = sFirst + sSecond;
    const double entropies = std::max(0.0, 2 * logN - sMargins / n);
    const double mutual = std::max(0.0, (sCells - sMargins) / n + logN);
    agreement.variationOfInformation = std::max(0.0, (sMargins - 2 * sCells) / n);
    agreement.normalizedMutualInformation =
        entropies == 0 ? 1.0 : std::min(1.0, 2 * mutual / entropies);
  }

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
    comparison.dovelitions.push_back({column.number, column.label, column.heading, {}, {}, {}, {}});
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
    std::vector<double> congruences;
    for (std::size_t j = 0; j < count; ++j) {
      if (i == j) continue;
      const Agreement& agreement = comparison.agreements[i][j];
      if (agreement.adjustedRand) indices.push_back(*agreement.adjustedRand);
      if (agreement.matchRatio) ratios.push_back(*agreement.matchRatio);
      if (agreement.ctax) congruences.push_back(*agreement.ctax);
    }
    comparison.dovelitions[i].meanAdjustedRand = meanOf(indices);
    comparison.dovelitions[i].meanMatchRatio = meanOf(ratios);
    comparison.dovelitions[i].meanCtax = meanOf(congruences);
  }
  setRtax(placements, comparison);
  return comparison;
}

Comparison comparePartitions(const Map& document) {
  return comparePartitions(placeIndividuals(document));
}

namespace {

const AgreementIndexInfo& infoOf(AgreementIndex index) {
  for (const AgreementIndexInfo& info : agreementIndexTable()) {
    if (info.index == index) return info;
  }
  return agreementIndexTable().front();
}

// The headings as the text for people shows them: tabs and line breaks as in TSV, which keeps the
// columns; then whatever else a terminal would act on.
std::vector<std::string> textHeadings(const Comparison& comparison) {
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
  std::vector<std::size_t> widths(heading.size(), 0);
  for (std::size_t c = 0; c < heading.size(); ++c) widths[c] = displayWidth(heading[c]);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
  }
  const auto appendRow = [&](const std::vector<std::string>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c == 0) {
        out += row[c];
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

void appendOptionalTsv(std::string& out, const std::optional<double>& value) {
  if (value) out += formatReal(*value);
}

void writeOptional(JsonWriter& json, const std::optional<double>& value) {
  json.value(value ? Value(*value) : Value());
}

void writeCount(JsonWriter& json, std::uint64_t count) {
  json.value(Value(static_cast<std::int64_t>(count)));
}

std::string comparisonJson(const Comparison& comparison, bool everyIndex) {
  std::string out;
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
  if (everyIndex)
    out += "\trand_index\tctax\tnormalized_mutual_information\tvariation_of_information";
  out += '\n';
  const std::size_t count = comparison.dovelitions.size();
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      const Agreement& agreement = comparison.agreements[i][j];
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

const std::vector<AgreementIndexInfo>& agreementIndexTable() {
  static const std::vector<AgreementIndexInfo> table = {
      {AgreementIndex::AdjustedRand, "ari", "adjusted_rand_index", "adjusted Rand index",
       "at most 1; 1 for identical partitions, about 0 for chance agreement",
       "1 when both are one subset or both all singletons", &Agreement::adjustedRand},
      {AgreementIndex::MatchRatio, "mr", "match_ratio", "match ratio",
       "0 to 1; 1 for identical partitions", "none when no individual is compared",
       &Agreement::matchRatio},
      {AgreementIndex::Rand, "rand", "rand_index", "Rand index",
       "0 to 1; 1 for identical partitions", "1 for one individual", &Agreement::rand},
      {AgreementIndex::Ctax, "ctax", "ctax", "Ctax", "0 to 1; 1 for identical partitions",
       "1 when both are one subset", &Agreement::ctax},
      {AgreementIndex::NormalizedMutualInformation, "nmi", "normalized_mutual_information",
       "normalized mutual information", "0 to 1; 1 for identical partitions",
       "1 when both are one subset, 0 when only one is", &Agreement::normalizedMutualInformation},
      {AgreementIndex::VariationOfInformation, "vi", "variation_of_information",
       "variation of information (bits)", "0 and more, in bits; 0 for identical partitions",
       "0 when both are one subset", &Agreement::variationOfInformation},
  };
  return table;
}

const std::vector<AgreementIndex>& allAgreementIndices() {
  static const std::vector<AgreementIndex> all = [] {
    std::vector<AgreementIndex> indices;
    for (const AgreementIndexInfo& info : agreementIndexTable()) indices.push_back(info.index);
    return indices;
  }();
  return all;
}

std::optional<AgreementIndex> agreementIndexNamed(std::string_view name) {
  for (const AgreementIndexInfo& info : agreementIndexTable()) {
    if (name == info.shortName || name == info.key) return info.index;
  }
  return std::nullopt;
}

std::string agreementIndexNames() {
  std::string names;
  for (const AgreementIndexInfo& info : agreementIndexTable()) {
    if (!names.empty()) names += ", ";
    names += info.shortName;
  }
  return names;
}

std::string compareText(const Comparison& comparison) {
  return agreementText(comparison, {AgreementIndex::AdjustedRand, AgreementIndex::MatchRatio});
}

std::string agreementText(const Comparison& comparison, const std::vector<AgreementIndex>& shown) {
  std::string out;
  if (comparison.dovelitions.empty()) return "no dovelitions to compare\n";
  const std::vector<std::string> headings = textHeadings(comparison);
  for (const AgreementIndex index : shown) {
    const AgreementIndexInfo& info = infoOf(index);
    appendMatrix(out, info.title, comparison, headings, [&info](const Agreement& agreement) {
      return agreementValueText(agreement.*info.member);
    });
    out += '\n';
  }
  appendMatrix(out, "identical subsets", comparison, headings, [](const Agreement& agreement) {
    return std::to_string(agreement.identicalSubsets);
  });
  out += '\n';
  appendMatrix(out, "individuals compared", comparison, headings,
               [](const Agreement& agreement) { return std::to_string(agreement.compared); });
  out += '\n';

  // The means, one row per dovelition, for the indices shown that have one.
  using Mean = std::optional<double> Comparison::Dovelition::*;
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
  if (means.empty()) return out;
  out += "mean agreement with the others\n";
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

// ---- Dovelitions by name ----

std::size_t findDovelition(const Placements& placements, std::string_view name) {
  return resolveDovelition(placements, name);
}

// ---- Member sets ----

MemberSets distinctMemberSets(const Placements& placements,
                              const std::vector<std::size_t>& dovelitions) {
  MemberSets sets;
  // Sets by hash; a hash met again is checked against each set it stood for.
  std::unordered_multimap<std::uint64_t, std::uint32_t> byHash;
  std::vector<std::uint32_t> members;
  std::vector<std::size_t> start;
  for (const std::size_t d : dovelitions) {
    const DovelitionColumn& column = placements.dovelitions[d];
    const std::size_t subsets = column.subsetLabels.size();
    // The members of each subset, in study order, by counting.
    start.assign(subsets + 1, 0);
    for (const std::uint32_t subset : column.subsetOf) {
      if (subset != kUnplaced) ++start[subset + 1];
    }
    for (std::size_t k = 0; k < subsets; ++k) start[k + 1] += start[k];
    members.resize(start[subsets]);
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    std::vector<std::uint64_t> hashes(subsets, 0);
    for (std::uint32_t i = 0; i < column.subsetOf.size(); ++i) {
      const std::uint32_t subset = column.subsetOf[i];
      if (subset == kUnplaced) continue;
      members[next[subset]++] = i;
      hashes[subset] += mixed(i);
    }
    std::vector<std::uint32_t>& setOf = sets.setOf.emplace_back(subsets, kUnplaced);
    for (std::size_t k = 0; k < subsets; ++k) {
      const std::size_t size = start[k + 1] - start[k];
      if (size == 0) continue;
      const std::uint64_t hash = hashes[k] ^ mixed(size);
      const std::uint32_t* first = members.data() + start[k];
      std::uint32_t found = kUnplaced;
      for (auto [at, stop] = byHash.equal_range(hash); at != stop; ++at) {
        const std::uint32_t candidate = at->second;
        const std::size_t from = sets.offsets[candidate];
        if (sets.offsets[candidate + 1] - from == size &&
            std::equal(first, first + size, sets.members.data() + from)) {
          found = candidate;
          break;
        }
      }
      if (found == kUnplaced) {
        found = static_cast<std::uint32_t>(sets.votes.size());
        sets.members.insert(sets.members.end(), first, first + size);
        sets.offsets.push_back(sets.members.size());
        sets.votes.push_back(0);
        byHash.emplace(hash, found);
      }
      ++sets.votes[found];
      setOf[k] = found;
    }
  }
  return sets;
}

// ---- Against a reference ----

const char* fateName(ReferenceSubset::Fate fate) noexcept {
  switch (fate) {
    case ReferenceSubset::Fate::Match:
      return "match";
    case ReferenceSubset::Fate::Split:
      return "split";
    case ReferenceSubset::Fate::Lump:
      return "lump";
    case ReferenceSubset::Fate::SplitAndLump:
      return "split_and_lump";
    case ReferenceSubset::Fate::NotCompared:
      return "not_compared";
  }
  return "not_compared";
}

ReferenceComparison compareWithReference(const Placements& placements, std::size_t reference) {
  ReferenceComparison result;
  result.reference = reference;
  const DovelitionColumn& ref = placements.dovelitions.at(reference);
  const std::uint32_t refCount = static_cast<std::uint32_t>(ref.subsetLabels.size());
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (d == reference) continue;
    const DovelitionColumn& other = placements.dovelitions[d];
    const std::uint32_t otherCount = static_cast<std::uint32_t>(other.subsetLabels.size());
    const std::vector<Cell> cells =
        contingencyCells(ref.subsetOf, other.subsetOf, refCount, otherCount);
    ReferenceComparison::Other summary;
    summary.dovelition = d;
    // Per subset of each side: the cells it takes part in (cells come ordered by reference subset).
    std::vector<std::vector<std::uint32_t>> refCells(refCount);
    std::vector<std::vector<std::uint32_t>> otherCells(otherCount);
    for (std::uint32_t c = 0; c < cells.size(); ++c) {
      refCells[cells[c].first].push_back(c);
      otherCells[cells[c].second].push_back(c);
      summary.compared += cells[c].count;
    }
    for (std::uint32_t r = 0; r < refCount; ++r) {
      ReferenceSubset subset;
      subset.subset = r;
      for (const std::uint32_t c : refCells[r]) {
        subset.parts.push_back(cells[c].second);
        for (const std::uint32_t shared : otherCells[cells[c].second]) {
          if (cells[shared].first != r) subset.lumpedWith.push_back(cells[shared].first);
        }
      }
      std::sort(subset.parts.begin(), subset.parts.end());
      std::sort(subset.lumpedWith.begin(), subset.lumpedWith.end());
      subset.lumpedWith.erase(std::unique(subset.lumpedWith.begin(), subset.lumpedWith.end()),
                              subset.lumpedWith.end());
      const bool split = subset.parts.size() > 1;
      const bool lumped = !subset.lumpedWith.empty();
      if (subset.parts.empty()) {
        subset.fate = ReferenceSubset::Fate::NotCompared;
      } else if (split && lumped) {
        subset.fate = ReferenceSubset::Fate::SplitAndLump;
      } else if (split) {
        subset.fate = ReferenceSubset::Fate::Split;
      } else if (lumped) {
        subset.fate = ReferenceSubset::Fate::Lump;
      } else {
        subset.fate = ReferenceSubset::Fate::Match;
      }
      summary.matches += subset.fate == ReferenceSubset::Fate::Match;
      summary.splits += split;
      summary.lumps += lumped;
      summary.subsets.push_back(std::move(subset));
    }
    result.others.push_back(std::move(summary));
  }
  return result;
}

namespace {

// A subset label as the text for people shows it.
std::string labelText(const Text& label) {
  return messageLine(escapeForTsv(label.view()));
}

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

void writeLabels(JsonWriter& json, const DovelitionColumn& column,
                 const std::vector<std::uint32_t>& subsets) {
  json.beginArray();
  for (const std::uint32_t subset : subsets) json.value(Value(column.subsetLabels[subset]));
  json.endArray();
}

}  // namespace

std::string referenceText(const Placements& placements, const ReferenceComparison& comparison) {
  const DovelitionColumn& ref = placements.dovelitions.at(comparison.reference);
  std::string out = "reference: " + headingText(ref) + '\n';
  if (comparison.others.empty()) return out + "no other dovelition to compare\n";
  for (const ReferenceComparison::Other& other : comparison.others) {
    const DovelitionColumn& column = placements.dovelitions[other.dovelition];
    out += '\n';
    out += headingText(column) + ": " + std::to_string(other.matches) + " matched, " +
           std::to_string(other.splits) + " split, " + std::to_string(other.lumps) +
           " lumped, over " + std::to_string(other.compared) + " individuals\n";
    std::vector<std::vector<std::string>> rows;
    for (const ReferenceSubset& subset : other.subsets) {
      std::vector<std::string> row = {labelText(ref.subsetLabels[subset.subset]),
                                      fateName(subset.fate)};
      std::string detail;
      if (subset.parts.size() > 1) {
        detail = "into " + std::to_string(subset.parts.size()) + ": ";
        detail += messageLine(escapeForTsv(joinedLabels(column, subset.parts, ", ")));
      } else if (subset.parts.size() == 1) {
        detail = "as " + labelText(column.subsetLabels[subset.parts[0]]);
      }
      if (!subset.lumpedWith.empty()) {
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
      out += escapeForTsv(ref.heading) + '\t' + escapeForTsv(column.heading) + '\t';
      out += escapeForTsv(ref.subsetLabels[subset.subset].view()) + '\t';
      out += fateName(subset.fate);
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

// ---- Unstable individuals ----

std::vector<IndividualStability> individualStability(const Placements& placements) {
  std::vector<std::size_t> all(placements.dovelitions.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  const MemberSets sets = distinctMemberSets(placements, all);
  const std::size_t length = placements.individuals.size();
  std::vector<IndividualStability> stability(length);
  for (std::uint32_t i = 0; i < length; ++i) stability[i].individual = i;
  // A set held by k dovelitions places each of its members with the same companions in
  // k (k − 1) / 2 pairs of dovelitions; each membership counts once.
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const std::uint64_t votes = sets.votes[k];
    for (std::size_t at = sets.offsets[k]; at < sets.offsets[k + 1]; ++at) {
      IndividualStability& individual = stability[sets.members[at]];
      individual.placedBy += votes;
      individual.samePairs += votes * (votes - 1) / 2;
    }
  }
  for (IndividualStability& individual : stability) {
    const std::uint64_t placed = individual.placedBy;
    individual.pairs = placed * (placed - (placed > 0)) / 2;
    if (individual.pairs > 0) {
      individual.share =
          static_cast<double>(individual.samePairs) / static_cast<double>(individual.pairs);
    }
  }
  std::stable_sort(stability.begin(), stability.end(),
                   [](const IndividualStability& a, const IndividualStability& b) {
                     if (a.share.has_value() != b.share.has_value()) return a.share.has_value();
                     return a.share && *a.share < *b.share;
                   });
  return stability;
}

std::string stabilityText(const Placements& placements,
                          const std::vector<IndividualStability>& stability) {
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
