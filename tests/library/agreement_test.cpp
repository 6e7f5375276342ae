// The agreement indices beside the adjusted Rand index and the match ratio: the worked example of
// three methods on ten individuals, the degenerate partitions, the properties every index must
// keep, the reference comparison and the individuals whose placement depends on the method.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/tools/compare.h"
#include "tests/library/partition_studies.h"

namespace dovel {
namespace {

// Stands for an unplaced individual in the literal columns of kDegenerate, which keeps the rows
// short. A column has one entry per individual, either a subset number or this mark, so {0, 0, _,
// _} places the first two of four.
constexpr std::uint32_t _ = kUnplaced;

using partition_studies::kA;
using partition_studies::kB;
using partition_studies::kC;
using partition_studies::Partition;

// Fixes the labelling of subsets for this file: a subset is labelled by its dovelition's label
// followed by its number, as in A1 or ref2. The reference and stability tests look subsets up and
// compare rendered text by these labels, so another SubsetLabels value here would break their
// expected strings.
Dovel studyOf(std::size_t individuals, const std::vector<std::pair<std::string, Partition>>& all) {
  return partition_studies::studyOf(individuals, all,
                                    partition_studies::SubsetLabels::AfterDovelition);
}

Dovel workedExample() {
  return partition_studies::workedExample(partition_studies::SubsetLabels::AfterDovelition);
}

// Rounds to four decimals so that an index can be compared with a literal by plain equality: 2/3
// becomes 6667 / 10000, the same double as 0.6667. A missing value fails the test and yields -99,
// which no expected value here equals, so the empty optional is never dereferenced and the
// remaining checks still run.
double round4(const std::optional<double>& value) {
  EXPECT_TRUE(value.has_value());
  return value ? std::round(*value * 10000) / 10000 : -99;
}

// One expected row of the worked example. The first two fields index the dovelitions in the order
// A, B, C, and the rows below are brace-initialised by position, so reordering the doubles would
// silently swap expected values.
struct PairValues {
  std::size_t first, second;
  double matchRatio, ctax, rand, adjustedRand, variation, normalized;
};

// A, B and C split the ten individuals into 4, 5 and 3 subsets. The match ratio of A and B is
// twice their 3 identical subsets over 4 + 5, hence 0.6667. Ctax is (join - 1) / (meet - 1): for A
// and B (4 - 1) / (5 - 1) = 0.75, for B and C (2 - 1) / (6 - 1) = 0.20.
TEST(Agreement, WorkedExampleToFourDecimals) {
  const Dovel study = workedExample();
  const Comparison comparison = comparePartitions(study.dovelDict());
  const PairValues pairs[] = {
      {0, 1, 0.6667, 0.75, 0.9556, 0.8315, 0.2755, 0.9347},
      {0, 2, 0.0, 0.25, 0.7778, 0.4125, 1.0365, 0.7001},
      {1, 2, 0.0, 0.20, 0.7333, 0.2623, 1.3119, 0.6485},
  };
  for (const PairValues& expected : pairs) {
    // Each pair is read from both halves of the agreement matrix, so an entry filled in for one
    // order only, or differently for the two, fails here.
    for (const auto& [i, j] :
         {std::pair(expected.first, expected.second), std::pair(expected.second, expected.first)}) {
      SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
      const Agreement& agreement = comparison.agreements[i][j];
      EXPECT_EQ(agreement.compared, 10u);
      EXPECT_EQ(round4(agreement.matchRatio), expected.matchRatio);
      EXPECT_EQ(round4(agreement.ctax), expected.ctax);
      EXPECT_EQ(round4(agreement.rand), expected.rand);
      EXPECT_EQ(round4(agreement.adjustedRand), expected.adjustedRand);
      EXPECT_EQ(round4(agreement.variationOfInformation), expected.variation);
      EXPECT_EQ(round4(agreement.normalizedMutualInformation), expected.normalized);
    }
  }
  // The exact fraction, beyond the four decimals above. Of the 45 pairs of individuals A puts 8
  // together and B 6, and those 6 are all among A's 8. Chance expects 8 · 6 / 45 = 48/45 shared
  // pairs, so the index is (6 - 48/45) / (7 - 48/45) = 222/267 = 74/89.
  EXPECT_NEAR(*comparison.agreements[0][1].adjustedRand, 74.0 / 89, 1e-12);
  // A ∧ B has five subsets, A ∨ B four; A ∧ C five, A ∨ C two.
  EXPECT_EQ(comparison.agreements[0][1].meetSubsets, 5u);
  EXPECT_EQ(comparison.agreements[0][1].joinSubsets, 4u);
  EXPECT_EQ(comparison.agreements[0][2].meetSubsets, 5u);
  EXPECT_EQ(comparison.agreements[0][2].joinSubsets, 2u);
  // Rtax is a dovelition's own (subsets - 1) over (subsets of the meet of all dovelitions - 1).
  // The meet of A, B and C has six subsets, so A gives 3/5, B 4/5 and C 2/5. Mean Ctax averages
  // over the other dovelitions: for A it is (0.75 + 0.25) / 2 = 0.5.
  const double rtax[] = {0.6, 0.8, 0.4};
  const double meanCtax[] = {0.5, 0.475, 0.225};
  for (std::size_t d = 0; d < 3; ++d) {
    EXPECT_EQ(round4(comparison.dovelitions[d].rtax), rtax[d]) << d;
    EXPECT_EQ(round4(comparison.dovelitions[d].meanCtax), meanCtax[d]) << d;
  }
}

// Two columns given straight to agree(), without a study around them. The subset numbers only tell
// subsets apart within one column: they need not start at 0, nor mean the same in both, so {0, 0,
// 0, 0} and {2, 2, 2, 2} are one and the same partition.
struct DegenerateCase {
  const char* name;
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  // The individuals that both columns place, which can be fewer than the columns' length: the last
  // case has six entries but compares four.
  std::size_t compared;
  // Rand, Ctax, NMI, VI; none when nobody is compared.
  std::optional<double> rand, ctax, normalized, variation;
};

// Every degenerate case has its value, and none divides by zero.
const DegenerateCase kDegenerate[] = {
    // Both one subset: the meet has one subset (Ctax 1), both entropies are 0 (NMI 1).
    {"all in one subset", {0, 0, 0, 0}, {2, 2, 2, 2}, 4, 1.0, 1.0, 1.0, 0.0},
    // Both singletons: the meet and the join are the four singletons, Ctax 3/3.
    {"all singletons", {0, 1, 2, 3}, {3, 2, 1, 0}, 4, 1.0, 1.0, 1.0, 0.0},
    // One subset against singletons: the meet has 4, the join 1: Ctax 0; I = 0, so NMI 0; VI is
    // H(singletons) = 2 bits; every pair is treated differently: Rand 0.
    {"one subset against singletons", {0, 0, 0, 0}, {0, 1, 2, 3}, 4, 0.0, 0.0, 0.0, 2.0},
    // One individual: no pair to count (Rand 1), one subset each.
    {"one individual", {5}, {0}, 1, 1.0, 1.0, 1.0, 0.0},
    {"no individual in common",
     {0, 0, _, _},
     {_, _, 1, 1},
     0,
     std::nullopt,
     std::nullopt,
     std::nullopt,
     std::nullopt},
    {"no individual at all", {}, {}, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    // Only the individuals both place count: 0 0 1 1 against 0 0 1 1.
    {"unplaced individuals left out",
     {0, 0, 1, 1, _, 2},
     {3, 3, 4, 4, 4, _},
     4,
     1.0,
     1.0,
     1.0,
     0.0},
};

// The four indices with an expected value are compared exactly, as optionals, so a missing value
// equals only a missing one. For the adjusted Rand index and the match ratio only their presence
// is checked: they must have a value exactly when at least one individual is compared.
TEST(Agreement, DegenerateCases) {
  for (const DegenerateCase& test : kDegenerate) {
    SCOPED_TRACE(test.name);
    const Agreement agreement = agree(test.first, test.second);
    EXPECT_EQ(agreement.compared, test.compared);
    EXPECT_EQ(agreement.rand, test.rand);
    EXPECT_EQ(agreement.ctax, test.ctax);
    EXPECT_EQ(agreement.normalizedMutualInformation, test.normalized);
    EXPECT_EQ(agreement.variationOfInformation, test.variation);
    EXPECT_EQ(agreement.adjustedRand.has_value(), test.compared > 0);
    EXPECT_EQ(agreement.matchRatio.has_value(), test.compared > 0);
    for (const auto& value : {agreement.rand, agreement.ctax, agreement.normalizedMutualInformation,
                              agreement.variationOfInformation, agreement.adjustedRand}) {
      // A division of zero by zero would give a NaN inside a filled optional, which a check for
      // presence alone would let through.
      if (value) {
        EXPECT_TRUE(std::isfinite(*value));
      }
    }
  }
}

// Rtax over the individuals every dovelition places, and none where there is none; mean Ctax
// none for a dovelition alone.
TEST(Agreement, RtaxAndMeanCtaxInDegenerateStudies) {
  // With a single dovelition the meet of all is that dovelition itself, so Rtax is (2 - 1) / (2 -
  // 1) = 1. There is no other to average Ctax over, so the mean stays empty instead of becoming 0.
  const Dovel alone = studyOf(3, {{"A", {{"1", "2"}, {"3"}}}});
  const Comparison one = comparePartitions(alone.dovelDict());
  EXPECT_EQ(one.dovelitions[0].rtax, 1.0);
  EXPECT_FALSE(one.dovelitions[0].meanCtax);

  // A places only 1 and 2, B only 3 and 4, so no individual is placed by both. The pair then has
  // no Ctax, and a mean over the others has no value to take in.
  const Dovel apart = studyOf(4, {{"A", {{"1", "2"}}}, {"B", {{"3", "4"}}}});
  const Comparison disjoint = comparePartitions(apart.dovelDict());
  EXPECT_FALSE(disjoint.dovelitions[0].rtax);
  EXPECT_FALSE(disjoint.dovelitions[0].meanCtax);
  EXPECT_FALSE(disjoint.agreements[0][1].ctax);

  // Individual 4 is unplaced by B: over 1, 2, 3 the meet of A = {1,2}{3} and B = {1}{2,3} has
  // three subsets; Rtax A = 1/2, B = 1/2. All in one subset: the meet has one, Rtax 1.
  const Dovel partly = studyOf(4, {{"A", {{"1", "2"}, {"3", "4"}}}, {"B", {{"1"}, {"2", "3"}}}});
  const Comparison some = comparePartitions(partly.dovelDict());
  EXPECT_EQ(some.dovelitions[0].rtax, 0.5);
  EXPECT_EQ(some.dovelitions[1].rtax, 0.5);
  // Here the meet has one subset, so both sides of the Rtax quotient are 0, and the result is 1 by
  // convention.
  const Dovel lumped = studyOf(3, {{"A", {{"1", "2", "3"}}}, {"B", {{"1", "2", "3"}}}});
  EXPECT_EQ(comparePartitions(lumped.dovelDict()).dovelitions[1].rtax, 1.0);
}

// Random partitions with unplaced individuals, of a few sizes and subset counts.
std::vector<std::uint32_t> randomColumn(std::mt19937& random, std::size_t length,
                                        std::uint32_t subsets) {
  // Both bounds are inclusive, hence subsets - 1; with subsets at 0 the bound would wrap round to
  // the largest number, so callers pass at least 1.
  std::uniform_int_distribution<std::uint32_t> subset(0, subsets - 1);
  std::bernoulli_distribution unplaced(0.1);
  std::vector<std::uint32_t> column(length);
  // Each individual is left out with probability 0.1, and a subset number is drawn only for those
  // that are placed. A column can therefore lack some of its subset numbers, and a short one can
  // be wholly unplaced, so callers must allow for nobody being compared.
  for (std::uint32_t& value : column) value = unplaced(random) ? kUnplaced : subset(random);
  return column;
}

// The checks use exact equality, not a tolerance: identical partitions must give 1.0 to the last
// bit, and swapping the arguments must not change the result even by rounding. A change in the
// order of a floating-point sum in the library can therefore fail this test. The seed is fixed, so
// a failure repeats on the same platform.
TEST(Agreement, IdenticalPartitionsGiveExactlyOneAndEveryIndexIsSymmetric) {
  std::mt19937 random(26);
  for (int round = 0; round < 300; ++round) {
    const std::size_t length = 1 + random() % 60;
    const std::uint32_t firstSubsets = 1 + random() % 12;
    const std::uint32_t secondSubsets = 1 + random() % 12;
    const std::vector<std::uint32_t> first = randomColumn(random, length, firstSubsets);
    const std::vector<std::uint32_t> second = randomColumn(random, length, secondSubsets);
    // The same partition with its subsets numbered otherwise.
    std::vector<std::uint32_t> renumbered = first;
    // Reverses the numbers and shifts them by 7: with three subsets, 0, 1, 2 become 9, 8, 7. The
    // values stay distinct and cannot wrap below zero, since a value is at most firstSubsets - 1.
    // The unplaced mark must be kept as it is, or those individuals would count as placed.
    for (std::uint32_t& value : renumbered) {
      if (value != kUnplaced) value = firstSubsets - 1 - value + 7;
    }
    const Agreement same = agree(first, renumbered);
    // If every individual was drawn as unplaced there is nothing to compare, and the indices have
    // no value.
    if (same.compared > 0) {
      EXPECT_EQ(same.ctax, 1.0);
      EXPECT_EQ(same.matchRatio, 1.0);
      EXPECT_EQ(same.normalizedMutualInformation, 1.0);
      EXPECT_EQ(same.adjustedRand, 1.0);
      EXPECT_EQ(same.rand, 1.0);
      EXPECT_EQ(same.variationOfInformation, 0.0);
    }
    // These equalities also hold when nobody is compared, because two empty optionals are equal;
    // only the range checks below dereference and need the guard.
    const Agreement forth = agree(first, second);
    const Agreement back = agree(second, first);
    EXPECT_EQ(forth.ctax, back.ctax);
    EXPECT_EQ(forth.matchRatio, back.matchRatio);
    EXPECT_EQ(forth.normalizedMutualInformation, back.normalizedMutualInformation);
    EXPECT_EQ(forth.adjustedRand, back.adjustedRand);
    EXPECT_EQ(forth.rand, back.rand);
    EXPECT_EQ(forth.variationOfInformation, back.variationOfInformation);
    if (forth.compared > 0) {
      EXPECT_GE(*forth.normalizedMutualInformation, 0.0);
      EXPECT_LE(*forth.normalizedMutualInformation, 1.0);
      // Variation of information is measured in bits and is not bounded by 1, as the 1.3119 of B
      // against C in the worked example shows, so only its lower bound is checked.
      EXPECT_GE(*forth.variationOfInformation, 0.0);
      EXPECT_GE(*forth.ctax, 0.0);
      EXPECT_LE(*forth.ctax, 1.0);
    }
  }
}

// The adjusted Rand index is the Rand index corrected for chance: (RI − E[RI]) / (1 − E[RI]),
// with E[RI] from the subset sizes alone, worked out here independently of the library.
TEST(Agreement, AdjustedRandFollowsFromRandOnRandomPartitions) {
  std::mt19937 random(7);
  // Counts the rounds that reach the comparison. Degenerate draws are skipped, and without the
  // final check on this count the test would pass even if every round were skipped.
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    const std::size_t length = 2 + random() % 80;
    const std::vector<std::uint32_t> first = randomColumn(random, length, 1 + random() % 10);
    const std::vector<std::uint32_t> second = randomColumn(random, length, 1 + random() % 10);
    // The sizes of the subsets, indexed by subset number. The columns below use at most 10
    // subsets, so numbers run to 9 and fit the 16 slots; raising the modulus past 16 would write
    // out of bounds. Unused slots stay 0 and add no pairs.
    std::vector<double> a(16, 0), b(16, 0);
    double n = 0;
    for (std::size_t i = 0; i < length; ++i) {
      // The sizes must come from the individuals both columns place, the same ones agree()
      // compares; counting the others would shift the expected value.
      if (first[i] == kUnplaced || second[i] == kUnplaced) continue;
      ++a[first[i]];
      ++b[second[i]];
      ++n;
    }
    const auto pairs = [](double x) { return x * (x - 1) / 2; };
    double pairsA = 0, pairsB = 0;
    for (const double size : a) pairsA += pairs(size);
    for (const double size : b) pairsB += pairs(size);
    const double all = pairs(n);
    // With fewer than two individuals compared there is no pair, and the next line would divide by
    // zero.
    if (all == 0) continue;
    // Pairs treated differently number pairsA + pairsB minus twice the pairs together in both, and
    // chance expects pairsA · pairsB / all of the latter. For two subsets of two on each side, all
    // is 6 and both counts are 2: 1 - (4 - 8/6) / 6 = 0.5556.
    const double expectedRand = 1 - (pairsA + pairsB - 2 * pairsA * pairsB / all) / all;
    if (std::abs(1 - expectedRand) < 1e-9) continue;  // both one subset or both singletons
    const Agreement agreement = agree(first, second);
    EXPECT_NEAR(*agreement.adjustedRand, (*agreement.rand - expectedRand) / (1 - expectedRand),
                1e-9);
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

TEST(Agreement, RenderingsCarryEveryIndex) {
  const Dovel study = workedExample();
  const Comparison comparison = comparePartitions(study.dovelDict());
  // Today's text is the first two indices' text.
  EXPECT_EQ(compareText(comparison),
            agreementText(comparison, {AgreementIndex::AdjustedRand, AgreementIndex::MatchRatio}));
  // Pins the whole layout for a single index: its matrix, the two count matrices and the means,
  // with Rtax as the last column. The diagonal of the identical subsets is each dovelition's own
  // number of subsets: 4, 5 and 3.
  EXPECT_EQ(agreementText(comparison, {AgreementIndex::Ctax}),
            "Ctax\n"
            "       A      B      C\n"
            "A  1.000  0.750  0.250\n"
            "B  0.750  1.000  0.200\n"
            "C  0.250  0.200  1.000\n"
            "\n"
            "identical subsets\n"
            "   A  B  C\n"
            "A  4  3  0\n"
            "B  3  5  0\n"
            "C  0  0  3\n"
            "\n"
            "individuals compared\n"
            "    A   B   C\n"
            "A  10  10  10\n"
            "B  10  10  10\n"
            "C  10  10  10\n"
            "\n"
            "mean agreement with the others\n"
            "    Ctax   Rtax\n"
            "A  0.500  0.600\n"
            "B  0.475  0.800\n"
            "C  0.225  0.400\n");
  const std::string all = agreementText(comparison, allAgreementIndices());
  // Each title is sought with a line break before it, so that "Rand index" is not found inside
  // "adjusted Rand index". That one opens the text and has no line break before it, hence its own
  // check below.
  for (const char* title :
       {"match ratio\n", "Rand index\n", "Ctax\n", "normalized mutual information\n",
        "variation of information (bits)\n"}) {
    EXPECT_NE(all.find(std::string("\n") + title), std::string::npos) << title;
  }
  EXPECT_EQ(all.rfind("adjusted Rand index\n", 0), 0u);
  EXPECT_NE(all.find("mean agreement with the others\n"
                     "   adjusted Rand index  match ratio   Ctax   Rtax\n"
                     "A                0.622        0.333  0.500  0.600\n"),
            std::string::npos)
      << all;

  // The header fixes the column order that readers of the table rely on: the two counts stand
  // after the match ratio, and the other indices follow them.
  const std::string tsv = agreementTsv(comparison);
  EXPECT_EQ(tsv.substr(0, tsv.find('\n')),
            "first\tsecond\tadjusted_rand_index\tmatch_ratio\tidentical_subsets\t"
            "individuals_compared\trand_index\tctax\tnormalized_mutual_information\t"
            "variation_of_information");
  // Values are written in full precision, not rounded as in the text: 0.26229508196721313 is
  // 16/61. A whole value keeps its decimal, 0.0, while the counts are bare integers. The match
  // ends after Ctax, so the digits of the last two indices are not pinned.
  EXPECT_NE(tsv.find("\nB\tC\t0.26229508196721313\t0.0\t0\t10\t0.7333333333333333\t0.2\t"),
            std::string::npos)
      << tsv;

  const std::string json = agreementJson(comparison);
  EXPECT_NE(json.find("{\"number\": \"2\", \"label\": \"B\", \"heading\": \"B\", "
                      "\"mean_adjusted_rand_index\": "),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(", \"mean_ctax\": 0.475, \"rtax\": 0.8}"), std::string::npos) << json;
  // In JSON a pair names its dovelitions by number, as strings, where the TSV row above uses the
  // labels B and C.
  EXPECT_NE(json.find("{\"first\": \"2\", \"second\": \"3\", \"adjusted_rand_index\": "
                      "0.26229508196721313, \"match_ratio\": 0.0, \"identical_subsets\": 0, "
                      "\"individuals_compared\": 10, \"rand_index\": 0.7333333333333333, "
                      "\"ctax\": 0.2, \"normalized_mutual_information\": "),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(", \"variation_of_information\": "), std::string::npos);
}

// Both the short names and the long keys resolve. The match is case-sensitive: "Ctax", the title
// used in the text output, is not accepted as a name.
TEST(Agreement, IndexNames) {
  EXPECT_EQ(agreementIndexNamed("ctax"), AgreementIndex::Ctax);
  EXPECT_EQ(agreementIndexNamed("nmi"), AgreementIndex::NormalizedMutualInformation);
  EXPECT_EQ(agreementIndexNamed("variation_of_information"),
            AgreementIndex::VariationOfInformation);
  EXPECT_EQ(agreementIndexNamed("adjusted_rand_index"), AgreementIndex::AdjustedRand);
  EXPECT_FALSE(agreementIndexNamed("Ctax"));
  EXPECT_FALSE(agreementIndexNamed(""));
  EXPECT_EQ(agreementIndexNames(), "ari, mr, rand, ctax, nmi, vi");
}

}  // namespace
}  // namespace dovel

namespace dovel {
namespace {

// What should become of one reference subset in another dovelition. The parts are labels of the
// other dovelition's subsets, but lumpedWith holds labels of the reference's own subsets, those
// that share a part with this one.
struct FateCase {
  std::string subset;
  const char* fate;
  std::vector<std::string> parts;
  std::vector<std::string> lumpedWith;
};

// Turns subset indices into labels. The indices are valid only for the column they came from, so
// the caller must pass the matching one: the other dovelition's for parts, the reference's for
// lumpedWith.
std::vector<std::string> labelsOf(const DovelitionColumn& column,
                                  const std::vector<std::uint32_t>& subsets) {
  std::vector<std::string> labels;
  for (const std::uint32_t subset : subsets) labels.push_back(column.subsetLabels[subset].str());
  return labels;
}

// Against A: B keeps three subsets and splits A3 in two; C splits A1 and lumps its part with A2,
// and lumps A3 with A4.
TEST(Reference, MatchesSplitsAndLumpsBySubsetLabel) {
  const Dovel study = workedExample();
  const Placements placements = placeIndividuals(study.dovelDict());
  // A dovelition is found by its label or by its number. Numbers count from 1 and the result from
  // 0, so "3" gives 2.
  EXPECT_EQ(findDovelition(placements, "A"), 0u);
  EXPECT_EQ(findDovelition(placements, "3"), 2u);
  const ReferenceComparison comparison = compareWithReference(placements, 0);
  ASSERT_EQ(comparison.others.size(), 2u);
  const std::vector<FateCase> expected[] = {
      {{"A1", "match", {"B1"}, {}},
       {"A2", "match", {"B2"}, {}},
       {"A3", "split", {"B3", "B4"}, {}},
       {"A4", "match", {"B5"}, {}}},
      {{"A1", "split_and_lump", {"C1", "C2"}, {"A2"}},
       {"A2", "lump", {"C2"}, {"A1"}},
       {"A3", "lump", {"C3"}, {"A4"}},
       {"A4", "lump", {"C3"}, {"A3"}}},
  };
  for (std::size_t o = 0; o < 2; ++o) {
    const ReferenceComparison::Other& other = comparison.others[o];
    const DovelitionColumn& column = placements.dovelitions[other.dovelition];
    ASSERT_EQ(other.subsets.size(), expected[o].size());
    for (std::size_t s = 0; s < other.subsets.size(); ++s) {
      SCOPED_TRACE(column.heading + " " + expected[o][s].subset);
      const ReferenceSubset& subset = other.subsets[s];
      EXPECT_EQ(placements.dovelitions[0].subsetLabels[subset.subset].str(), expected[o][s].subset);
      EXPECT_STREQ(fateName(subset.fate), expected[o][s].fate);
      EXPECT_EQ(labelsOf(column, subset.parts), expected[o][s].parts);
      EXPECT_EQ(labelsOf(placements.dovelitions[0], subset.lumpedWith), expected[o][s].lumpedWith);
    }
  }
  // A subset that is both split and lumped counts on both sides, so the counts can add up to more
  // than the subsets: against C, A1 is in the 1 split and also in the 4 lumps, though A has only
  // four subsets.
  EXPECT_EQ(comparison.others[0].matches, 3u);
  EXPECT_EQ(comparison.others[0].splits, 1u);
  EXPECT_EQ(comparison.others[0].lumps, 0u);
  EXPECT_EQ(comparison.others[1].matches, 0u);
  EXPECT_EQ(comparison.others[1].splits, 1u);
  EXPECT_EQ(comparison.others[1].lumps, 4u);

  EXPECT_EQ(referenceText(placements, comparison),
            "reference: A\n"
            "\n"
            "B: 3 matched, 1 split, 0 lumped, over 10 individuals\n"
            "  A1  match  as B1\n"
            "  A2  match  as B2\n"
            "  A3  split  into 2: B3, B4\n"
            "  A4  match  as B5\n"
            "\n"
            "C: 0 matched, 1 split, 4 lumped, over 10 individuals\n"
            "  A1  split_and_lump  into 2: C1, C2; with A2\n"
            "  A2  lump            as C2; with A1\n"
            "  A3  lump            as C3; with A4\n"
            "  A4  lump            as C3; with A3\n");
  const std::string tsv = referenceTsv(placements, comparison);
  // Cuts out the header and the first row, by searching for the second line break from just behind
  // the first. The row ends in a tab because A1 is lumped with nothing and its last field is
  // empty.
  EXPECT_EQ(tsv.substr(0, tsv.find('\n', tsv.find('\n') + 1) + 1),
            "reference\tother\treference_subset\tfate\tparts\tother_subsets\tlumped_with\n"
            "A\tB\tA1\tmatch\t1\tB1\t\n");
  EXPECT_NE(tsv.find("\nA\tC\tA1\tsplit_and_lump\t2\tC1,C2\tA2\n"), std::string::npos) << tsv;
  const std::string json = referenceJson(placements, comparison);
  EXPECT_EQ(json.rfind("{\"reference\": \"1\", \"heading\": \"A\", \"others\": [{\"number\": "
                       "\"2\", \"heading\": \"B\", \"individuals_compared\": 10, \"matches\": 3, "
                       "\"splits\": 1, \"lumps\": 0, \"subsets\": [{\"subset\": \"A1\", \"fate\": "
                       "\"match\", \"parts\": 1, \"other_subsets\": [\"B1\"], \"lumped_with\": []}",
                       0),
            0u)
      << json;
  EXPECT_NE(json.find("{\"subset\": \"A1\", \"fate\": \"split_and_lump\", \"parts\": 2, "
                      "\"other_subsets\": [\"C1\", \"C2\"], \"lumped_with\": [\"A2\"]}"),
            std::string::npos)
      << json;
}

// The second dovelition leaves out 3 and 4, so ref2 has no individual to compare and gets a fate
// of its own, not a split or a match. The twins have no subsets at all and still appear among the
// others.
TEST(Reference, SubsetsTheOtherDoesNotPlaceAndNamesThatDoNotResolve) {
  Dovel study = studyOf(4, {{"ref", {{"1", "2"}, {"3", "4"}}}, {"other", {{"1", "2"}}}});
  study.addDovelition("twin");
  study.addDovelition("twin");
  const Placements placements = placeIndividuals(study.dovelDict());
  const ReferenceComparison comparison = compareWithReference(placements, 0);
  ASSERT_EQ(comparison.others.size(), 3u);
  EXPECT_EQ(comparison.others[0].subsets[0].fate, ReferenceSubset::Fate::Match);
  EXPECT_EQ(comparison.others[0].subsets[1].fate, ReferenceSubset::Fate::NotCompared);
  EXPECT_EQ(comparison.others[0].compared, 2u);
  EXPECT_NE(referenceText(placements, comparison).find("  ref2  not_compared\n"), std::string::npos)
      << referenceText(placements, comparison);
  EXPECT_THROW(findDovelition(placements, "absent"), LookupError);
  // Caught by hand in order to check the message, which has to list the numbers that tell the
  // twins apart. ADD_FAILURE covers the case where nothing is thrown and the catch block never
  // runs.
  try {
    findDovelition(placements, "twin");
    ADD_FAILURE() << "an ambiguous label was taken";
  } catch (const LookupError& error) {
    EXPECT_STREQ(error.what(),
                 "several dovelitions are labelled \"twin\" (3, 4): name one by its number");
  }
  EXPECT_EQ(findDovelition(placements, "4"), 3u);
}

// Over the three pairs of A, B and C: 6, 7 and 8 never keep their companions; the others keep
// them between A and B only. An individual no dovelition places, or only one, has no share.
TEST(Unstable, SharesOfPairsWithTheSameCompanionsLowestFirst) {
  // 11 is in no dovelition and 12 only in A, so neither has a pair of dovelitions that both place
  // it. Their share is then empty, not 0, and they sort behind everyone with a share; equal shares
  // keep the study's order.
  Dovel study = workedExample();
  study.addIndividual("11");
  study.addIndividual("12");
  study.addSubsetIndividual("A", "A4", "12");
  const Placements placements = placeIndividuals(study.dovelDict());
  const std::vector<IndividualStability> stability = individualStability(placements);
  std::vector<std::string> order;
  for (const IndividualStability& individual : stability) {
    order.push_back(placements.individuals[individual.individual].str());
  }
  // 12 joins A4, so 9 and 10 keep their companions in no pair either.
  EXPECT_EQ(order, (std::vector<std::string>{"6", "7", "8", "9", "10", "1", "2", "3", "4", "5",
                                             "11", "12"}));
  EXPECT_EQ(stability[0].share, 0.0);
  // Individual 1 has the same companions in A and B but not in A and C or B and C, as C splits A1:
  // 1 of 3 pairs.
  EXPECT_EQ(stability[5].share, 1.0 / 3);
  EXPECT_EQ(stability[5].samePairs, 1u);
  EXPECT_EQ(stability[5].pairs, 3u);
  EXPECT_EQ(stability[5].placedBy, 3u);
  EXPECT_FALSE(stability[10].share);
  EXPECT_EQ(stability[10].placedBy, 0u);
  EXPECT_FALSE(stability[11].share);
  EXPECT_EQ(stability[11].placedBy, 1u);

  // Takes the text up to and including the 9 that starts the fourth row: the + 2 covers the line
  // break and that digit. The three renderings write a missing share differently: a dash here, an
  // empty field in TSV and null in JSON.
  const std::string text = stabilityText(placements, stability);
  EXPECT_EQ(text.substr(0, text.find("\n9 ") + 2),
            "individuals with the same companions across pairs of dovelitions\n"
            "individual  share  same pairs  pairs  placed by\n"
            "6           0.000           0      3          3\n"
            "7           0.000           0      3          3\n"
            "8           0.000           0      3          3\n"
            "9");
  EXPECT_NE(text.find("\n11              -           0      0          0\n"), std::string::npos)
      << text;
  const std::string tsv = stabilityTsv(placements, stability);
  EXPECT_EQ(tsv.substr(0, tsv.find('\n', tsv.find('\n') + 1) + 1),
            "individual\tshare\tsame_pairs\tpairs\tplaced_by\n6\t0.0\t0\t3\t3\n");
  EXPECT_NE(tsv.find("\n1\t0.3333333333333333\t1\t3\t3\n"), std::string::npos) << tsv;
  EXPECT_NE(tsv.find("\n11\t\t0\t0\t0\n12\t\t0\t0\t1\n"), std::string::npos) << tsv;
  const std::string json = stabilityJson(placements, stability);
  EXPECT_EQ(json.rfind("{\"individuals\": [{\"individual\": \"6\", \"share\": 0.0, "
                       "\"same_pairs\": 0, \"pairs\": 3, \"placed_by\": 3}, ",
                       0),
            0u)
      << json;
  EXPECT_NE(json.find("{\"individual\": \"11\", \"share\": null, \"same_pairs\": 0, \"pairs\": 0, "
                      "\"placed_by\": 0}"),
            std::string::npos);
}

// Member sets are one set wherever they occur, however the subsets are labelled or ordered, and
// sets of one size with other members stay apart.
TEST(Unstable, MemberSetsAreComparedAsSets) {
  const Dovel study = studyOf(6, {{"A", {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
                                  {"B", {{"5", "6"}, {"3", "4"}, {"1", "2"}}},
                                  {"C", {{"1", "3"}, {"2", "4"}, {"5", "6"}}}});
  const Placements placements = placeIndividuals(study.dovelDict());
  // The nine subsets come down to five sets, numbered as they are first met: {1,2}, {3,4}, {5,6}
  // from A, then {1,3} and {2,4} from C. The votes count the dovelitions holding each set and add
  // up to nine. B lists A's sets in reverse, so its setOf is 2, 1, 0. The members of all sets lie
  // in one array, set s from offsets[s] up to offsets[s + 1], as zero-based individuals, so {0, 2}
  // is 1 and 3.
  const MemberSets sets = distinctMemberSets(placements, {0, 1, 2});
  ASSERT_EQ(sets.size(), 5u);
  EXPECT_EQ(sets.votes, (std::vector<std::uint32_t>{2, 2, 3, 1, 1}));
  EXPECT_EQ(sets.setOf[1], (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(std::vector<std::uint32_t>(sets.members.begin() + sets.offsets[3],
                                       sets.members.begin() + sets.offsets[4]),
            (std::vector<std::uint32_t>{0, 2}));
}

}  // namespace
}  // namespace dovel
