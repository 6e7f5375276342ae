// The comparisons of a study's partitions: the agreement of every pair, the means and Rtax, the
// reference comparison and the unstable individuals. Their renderings are compare_renderings.cpp.
#include "dovel_parser/tools/compare.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "dovel_parser/document/dovelition_name.h"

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

}  // namespace dovel
