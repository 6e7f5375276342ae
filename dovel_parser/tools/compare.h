// How far the partitions of a study agree: for every pair of dovelitions, over the individuals that
// both place, the adjusted Rand index, the match ratio and the number of identical subsets; and for
// each dovelition its mean agreement with the others, which shows at once which method stands
// apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/document/placement.h"

namespace dovel {

// The agreement of two partitions over the individuals both place.
struct Agreement {
  std::size_t compared = 0;  // individuals placed by both
  // Hubert and Arabie's adjusted Rand index: 1 for identical partitions, around 0 for chance
  // agreement, negative below it. Partitions that are both a single subset, or both all singletons,
  // are identical and give 1. None when no individual is compared.
  std::optional<double> adjustedRand;
  // Subsets that hold exactly the same compared individuals in both partitions.
  std::size_t identicalSubsets = 0;
  // Twice the identical subsets over the sum of both partitions' subset counts, counting the
  // subsets that hold a compared individual. None when no individual is compared.
  std::optional<double> matchRatio;
};

// The agreement of two columns of subset positions (kUnplaced for an individual the partition does
// not place), of one length. Linear in the length, plus the product of the subset counts where
// that product is small, else n log n.
Agreement agree(const std::vector<std::uint32_t>& first, const std::vector<std::uint32_t>& second);

struct Comparison {
  struct Dovelition {
    Text number;
    Text label;  // null when the dovelition has none
    std::string heading;
    // The mean over the other dovelitions of the index and the ratio, where they are defined; none
    // when no other dovelition gives one.
    std::optional<double> meanAdjustedRand;
    std::optional<double> meanMatchRatio;
  };
  std::vector<Dovelition> dovelitions;
  // agreements[i][j]: dovelitions i and j; symmetric, the diagonal compares each with itself.
  std::vector<std::vector<Agreement>> agreements;
};

// Compares every pair of dovelitions: D² × individuals.
Comparison comparePartitions(const Placements& placements);
Comparison comparePartitions(const Map& document);

// Renderings. Text: aligned matrices with the headings, for people. TSV: one row per pair of
// distinct dovelitions, with a heading row. JSON: the dovelitions with their means, and the pairs.
std::string compareText(const Comparison& comparison);
std::string compareTsv(const Comparison& comparison);
std::string compareJson(const Comparison& comparison);

}  // namespace dovel
