// How far the partitions of a study agree: for every pair of dovelitions, over the individuals that
// both place, the adjusted Rand index, the match ratio, the Rand index, the taxonomic congruence
// index Ctax, the normalized mutual information and the variation of information; for each
// dovelition its mean agreement with the others and its Rtax, which show at once which method
// stands apart; how each other dovelition keeps, splits or lumps the subsets of a reference; and
// which individuals the methods place with changing companions.
//
// Definitions, for partitions X and Y over the n individuals both place (a partition's subsets are
// counted where they hold one of these individuals):
//   match ratio MR = 2 · (subsets with identical member sets) / (|X| + |Y|);
//   X ∧ Y = every non-empty intersection of a subset of X with one of Y; X ∨ Y = the connected
//   groups of "in one subset of X or of Y";
//   Ctax(X, Y) = (|X ∨ Y| − 1) / (|X ∧ Y| − 1), and 1 when |X ∧ Y| = 1 (then X and Y are both one
//   subset);
//   Rand index = the share of the n (n − 1) / 2 pairs of individuals that both partitions treat
//   alike (together in both, or apart in both), and 1 when n = 1;
//   adjusted Rand index (Hubert and Arabie) = (Rand − its expectation) / (1 − its expectation)
//   with the subset sizes fixed, and 1 when the denominator is 0 (both one subset, or both all
//   singletons: the partitions are then identical);
//   H(X) = −Σ p log₂ p over the subsets' shares of n, I(X; Y) the mutual information, in bits;
//   VI = H(X) + H(Y) − 2 · I(X; Y), in bits, 0 for identical partitions;
//   NMI = 2 · I / (H(X) + H(Y)), and 1 when both entropies are 0 (both one subset); 0 when only one
//   is 0.
// For a dovelition: mean Ctax = the mean of its Ctax with each other dovelition where defined;
// Rtax(X) = (|X| − 1) / (|∧ of all dovelitions| − 1) over the individuals that every dovelition
// places, and 1 when that meet has one subset.
// Where no individual is compared, every index is none (shown "-", null in JSON, empty in TSV):
// no number is ever the result of a division by zero. An individual that a dovelition puts in
// several subsets counts in the first of them, as in the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  std::optional<double> rand;
  std::optional<double> ctax;
  std::optional<double> normalizedMutualInformation;
  std::optional<double> variationOfInformation;  // in bits
  std::size_t meetSubsets = 0;                   // |X ∧ Y|
  std::size_t joinSubsets = 0;                   // |X ∨ Y|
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
    std::optional<double> meanCtax;
    // Over the individuals that every dovelition places; none when there is none.
    std::optional<double> rtax;
  };
  std::vector<Dovelition> dovelitions;
  // agreements[i][j]: dovelitions i and j; symmetric, the diagonal compares each with itself.
  std::vector<std::vector<Agreement>> agreements;
};

// Compares every pair of dovelitions: D² × individuals.
Comparison comparePartitions(const Placements& placements);
Comparison comparePartitions(const Map& document);

// The indices that the text for people can show, each as one matrix.
enum class AgreementIndex {
  AdjustedRand,
  MatchRatio,
  Rand,
  Ctax,
  NormalizedMutualInformation,
  VariationOfInformation
};
// What a front end needs to know of an index: its names, what its values can be, and what it
// gives where the definitions above fix a degenerate case. The table that the command line's
// --index, the renderings, the partitions window and both bindings loop over; a new index is one
// row here, one member of Agreement and its computation.
struct AgreementIndexInfo {
  AgreementIndex index;
  std::string_view shortName;   // for --index: "ari"
  std::string_view key;         // in JSON and TSV: "adjusted_rand_index"
  std::string_view title;       // for people, as the text heads its matrix: "adjusted Rand index"
  std::string_view range;       // "0 to 1; 1 for identical partitions"
  std::string_view degenerate;  // "1 when both are one subset"
  std::optional<double> Agreement::*member;
};
// Every index, in the order the text shows them.
const std::vector<AgreementIndexInfo>& agreementIndexTable();
// The indices of the table, in its order.
const std::vector<AgreementIndex>& allAgreementIndices();
// The index a name stands for: its JSON key ("adjusted_rand_index", "ctax", …) or its short name
// ("ari", "mr", "rand", "ctax", "nmi", "vi"); none for another name.
std::optional<AgreementIndex> agreementIndexNamed(std::string_view name);
// The short names, for messages and help: "ari, mr, rand, ctax, nmi, vi".
std::string agreementIndexNames();

// Today's renderings, of the adjusted Rand index and the match ratio. Text: aligned matrices with
// the headings, for people. TSV: one row per pair of distinct dovelitions, with a heading row.
// JSON: the dovelitions with their means, and the pairs.
std::string compareText(const Comparison& comparison);
std::string compareTsv(const Comparison& comparison);
std::string compareJson(const Comparison& comparison);

// The renderings with every index. Text: one matrix per index shown (in the order given; the first
// two alone give compareText's text), the identical subsets and the individuals compared, then the
// means (and, where Ctax is shown, mean Ctax and Rtax). TSV: compareTsv's columns followed by
// rand_index, ctax, normalized_mutual_information, variation_of_information. JSON: compareJson's
// keys followed by mean_ctax and rtax per dovelition and rand_index, ctax,
// normalized_mutual_information and variation_of_information per pair.
std::string agreementText(const Comparison& comparison, const std::vector<AgreementIndex>& shown);
std::string agreementTsv(const Comparison& comparison);
std::string agreementJson(const Comparison& comparison);

// ---- Member sets ----

// The distinct member sets among the subsets of some dovelitions, each with the number of those
// dovelitions that hold it (a subset's members being the individuals whose first subset it is).
// Sets are found by a hash of the set and checked on equality: linear in the memberships.
struct MemberSets {
  // Set k holds members[offsets[k]] up to members[offsets[k + 1]], ascending.
  std::vector<std::uint32_t> members;
  std::vector<std::size_t> offsets{0};
  std::vector<std::uint32_t> votes;
  // Per dovelition given, per subset position: its set, or kUnplaced for a subset holding nobody.
  std::vector<std::vector<std::uint32_t>> setOf;

  std::size_t size() const noexcept { return votes.size(); }
};

MemberSets distinctMemberSets(const Placements& placements,
                              const std::vector<std::size_t>& dovelitions);

// ---- Against a reference ----

// An agreement value as every rendering shows it: three decimals (threeDecimals, never
// "-0.000"), and "-" where the index has no value.
std::string agreementValueText(const std::optional<double>& value);

// resolveDovelition (document/dovelition_name.h) without a file name in its messages.
std::size_t findDovelition(const Placements& placements, std::string_view name);

// How another dovelition treats each subset of a reference, over the individuals both place.
struct ReferenceSubset {
  enum class Fate {
    Match,         // the other holds exactly its individuals in one subset
    Split,         // its individuals fall in several subsets of the other, which hold no others
    Lump,          // one subset of the other holds them all, and individuals of other subsets
    SplitAndLump,  // several subsets of the other, some holding individuals of other subsets
    NotCompared,   // the other places none of its individuals
  };
  std::uint32_t subset;  // position in the reference's subsetLabels
  Fate fate = Fate::NotCompared;
  std::vector<std::uint32_t> parts;       // the other's subsets holding its individuals
  std::vector<std::uint32_t> lumpedWith;  // the reference's other subsets that share them
};

struct ReferenceComparison {
  std::size_t reference = 0;  // position in the placements
  struct Other {
    std::size_t dovelition;  // position in the placements
    std::size_t compared = 0;
    std::size_t matches = 0;
    std::size_t splits = 0;                // Split or SplitAndLump
    std::size_t lumps = 0;                 // Lump or SplitAndLump
    std::vector<ReferenceSubset> subsets;  // in the reference's subset order
  };
  std::vector<Other> others;  // every other dovelition, in study order
};

// Linear in individuals × dovelitions, plus the cells of each pair.
ReferenceComparison compareWithReference(const Placements& placements, std::size_t reference);

// "match", "split", "lump", "split_and_lump", "not_compared".
const char* fateName(ReferenceSubset::Fate fate) noexcept;

std::string referenceText(const Placements& placements, const ReferenceComparison& comparison);
std::string referenceTsv(const Placements& placements, const ReferenceComparison& comparison);
std::string referenceJson(const Placements& placements, const ReferenceComparison& comparison);

// ---- Unstable individuals ----

// For each individual, over the pairs of dovelitions that both place it, the share of pairs that
// place it with exactly the same companions (the same member set of its subset). None where fewer
// than two dovelitions place it. Member sets are told apart by a hash of the set, checked on
// equality: linear in individuals × dovelitions.
struct IndividualStability {
  std::uint32_t individual;  // position in the placements
  std::size_t placedBy = 0;  // dovelitions that place it
  std::uint64_t pairs = 0;   // pairs of them
  std::uint64_t samePairs = 0;
  std::optional<double> share;
};

// Lowest share first; individuals with no share last; ties in study order.
std::vector<IndividualStability> individualStability(const Placements& placements);

std::string stabilityText(const Placements& placements,
                          const std::vector<IndividualStability>& stability);
std::string stabilityTsv(const Placements& placements,
                         const std::vector<IndividualStability>& stability);
std::string stabilityJson(const Placements& placements,
                          const std::vector<IndividualStability>& stability);

}  // namespace dovel
