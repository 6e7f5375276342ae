// The agreement between partitions: indices worked out by hand, and the three renderings.
#include "dovel_parser/tools/compare.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/dovel.h"
#include "tests/library/files_and_texts.h"

namespace dovel {
namespace {

constexpr std::uint32_t _ = kUnplaced;

struct AgreementCase {
  const char* name;
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> second;
  std::size_t compared;
  std::optional<double> adjustedRand;
  std::size_t identicalSubsets;
  std::optional<double> matchRatio;
};

// Subset positions per individual. In the comments, a_i and b_j are the subset sizes over the
// compared individuals, n_ij the individuals in subset i of the first and j of the second,
// C(x) = x (x - 1) / 2 the pairs among x, and
//   ARI = (Σ C(n_ij) - E) / ((Σ C(a_i) + Σ C(b_j)) / 2 - E),  E = Σ C(a_i) Σ C(b_j) / C(n).
const AgreementCase kAgreements[] = {
    {"identical partitions", {0, 0, 1, 1, 2}, {0, 0, 1, 1, 2}, 5, 1.0, 3, 1.0},
    // The subsets numbered otherwise: the same partition.
    {"relabelled subsets", {0, 0, 1, 1, 2}, {2, 2, 0, 0, 1}, 5, 1.0, 3, 1.0},
    // n_ij: (0,0)=2 (0,1)=1 (1,1)=1 (1,2)=2, so Σ C(n_ij) = 1 + 1 = 2; a = 3, 3 gives 3 + 3 = 6;
    // b = 2, 2, 2 gives 3; C(6) = 15, E = 6 × 3 / 15 = 1.2; maximum (6 + 3) / 2 = 4.5;
    // ARI = 0.8 / 3.3 = 8/33. No subset matches.
    {"split in three against two", {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1, 2, 2}, 6, 8.0 / 33, 0, 0.0},
    // n_ij: (0,0)=2 (1,1)=2 (2,1)=1: Σ C(n_ij) = 2; a = 2, 2, 1 gives 2; b = 2, 3 gives 4;
    // C(5) = 10, E = 0.8; maximum 3; ARI = 1.2 / 2.2 = 6/11. Subset 0 holds the same two
    // individuals in both: one identical subset, match ratio 2 × 1 / (3 + 2) = 0.4.
    {"two subsets merged", {0, 0, 1, 1, 2}, {0, 0, 1, 1, 1}, 5, 6.0 / 11, 1, 0.4},
    // Crossed: every n_ij is 1, Σ C(n_ij) = 0; a and b give 2 each; C(4) = 6, E = 4/6;
    // maximum 2; ARI = (0 - 2/3) / (2 - 2/3) = -0.5.
    {"crossed halves", {0, 0, 1, 1}, {0, 1, 0, 1}, 4, -0.5, 0, 0.0},
    // One subset against singletons: Σ C(n_ij) = 0, a gives C(4) = 6, b gives 0, E = 0;
    // maximum 3; ARI = 0.
    {"one subset against singletons", {0, 0, 0, 0}, {0, 1, 2, 3}, 4, 0.0, 0, 0.0},
    // Both one subset, or both singletons: the index's denominator is zero and the partitions
    // are identical.
    {"both one subset", {0, 0, 0}, {4, 4, 4}, 3, 1.0, 1, 1.0},
    {"both singletons", {0, 1, 2}, {2, 0, 1}, 3, 1.0, 3, 1.0},
    {"one individual", {0}, {3}, 1, 1.0, 1, 1.0},
    // Only the three individuals both place count: 0, 0, 1 against 0, 0, 1.
    {"unplaced individuals left out", {0, 0, 1, _, 1}, {0, 0, 1, 1, _}, 3, 1.0, 2, 1.0},
    {"nobody compared", {0, _}, {_, 0}, 0, std::nullopt, 0, std::nullopt},
    {"empty", {}, {}, 0, std::nullopt, 0, std::nullopt},
};

TEST(Compare, AgreementOfTwoPartitions) {
  for (const AgreementCase& c : kAgreements) {
    SCOPED_TRACE(c.name);
    for (const bool swapped : {false, true}) {
      const Agreement agreement = swapped ? agree(c.second, c.first) : agree(c.first, c.second);
      EXPECT_EQ(agreement.compared, c.compared);
      ASSERT_EQ(agreement.adjustedRand.has_value(), c.adjustedRand.has_value());
      if (c.adjustedRand) {
        EXPECT_NEAR(*agreement.adjustedRand, *c.adjustedRand, 1e-12);
      }
      EXPECT_EQ(agreement.identicalSubsets, c.identicalSubsets);
      ASSERT_EQ(agreement.matchRatio.has_value(), c.matchRatio.has_value());
      if (c.matchRatio) {
        EXPECT_NEAR(*agreement.matchRatio, *c.matchRatio, 1e-12);
      }
    }
  }
}

// Near-singleton partitions have too many subset pairs for a dense table; the counts must come
// out the same by the other route.
TEST(Compare, ManySubsetsOnBothSides) {
  const std::uint32_t n = 70000;
  std::vector<std::uint32_t> singletons(n);
  std::vector<std::uint32_t> pairs(n);
  std::vector<std::uint32_t> pairsShifted(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    singletons[i] = i;
    pairs[i] = i / 2;
    pairsShifted[i] = (i + 1) / 2;  // {0}, {1, 2}, {3, 4}, …, {69999}
  }
  const Agreement same = agree(pairs, pairs);
  EXPECT_EQ(same.adjustedRand, 1.0);
  EXPECT_EQ(same.identicalSubsets, n / 2);
  // Against singletons no pair is together in both: Σ C(n_ij) = 0 and E = 0, so ARI = 0.
  const Agreement apart = agree(singletons, pairs);
  EXPECT_EQ(apart.adjustedRand, 0.0);
  EXPECT_EQ(apart.identicalSubsets, 0u);
  // Pairs against pairs shifted by one: no pair in common; the singletons {0} and {69999} of the
  // shifted one are not subsets of the other. Σ C(a) = Σ C(b) - 0 = 35000 and 34999; C(n) is
  // large, so E is tiny and the index is just below zero.
  const Agreement shifted = agree(pairs, pairsShifted);
  EXPECT_EQ(shifted.compared, n);
  EXPECT_EQ(shifted.identicalSubsets, 0u);
  ASSERT_TRUE(shifted.adjustedRand);
  EXPECT_LT(*shifted.adjustedRand, 0.0);
  EXPECT_GT(*shifted.adjustedRand, -1e-4);
}

// Three dovelitions over five individuals; the second repeats the first's label and is the first
// partition relabelled, the third differs.
constexpr const char* kThreeMethods = R"(<?xml version="1.0"?>
<root>
  <individuals>
    <individual id="a"/><individual id="b"/><individual id="c"/><individual id="d"/>
    <individual id="e"/>
  </individuals>
  <dovelitions>
    <dovelition label="morph">
      <subsets>
        <subset label="1"><individual ref="a"/><individual ref="b"/></subset>
        <subset label="2"><individual ref="c"/><individual ref="d"/></subset>
        <subset label="3"><individual ref="e"/></subset>
      </subsets>
    </dovelition>
    <dovelition label="morph">
      <subsets>
        <subset label="x"><individual ref="c"/><individual ref="d"/></subset>
        <subset label="y"><individual ref="a"/><individual ref="b"/></subset>
        <subset label="z"><individual ref="e"/></subset>
      </subsets>
    </dovelition>
    <dovelition label="DNA">
      <subsets>
        <subset label="1"><individual ref="a"/><individual ref="b"/></subset>
        <subset label="2"><individual ref="c"/><individual ref="d"/><individual ref="e"/></subset>
      </subsets>
    </dovelition>
  </dovelitions>
</root>
)";

TEST(Compare, EveryPairAndTheMeans) {
  const Dovel study = studyFromText(kThreeMethods, "three.xml");
  const Comparison comparison = comparePartitions(study.dovelDict());
  ASSERT_EQ(comparison.dovelitions.size(), 3u);
  EXPECT_EQ(comparison.dovelitions[0].heading, "morph (1)");
  EXPECT_EQ(comparison.dovelitions[1].heading, "morph (2)");
  EXPECT_EQ(comparison.dovelitions[2].heading, "DNA");
  // morph against DNA is the case "two subsets merged" above: 6/11, one identical subset, 0.4.
  const Agreement& apart = comparison.agreements[0][2];
  EXPECT_NEAR(*apart.adjustedRand, 6.0 / 11, 1e-12);
  EXPECT_EQ(apart.identicalSubsets, 1u);
  EXPECT_EQ(comparison.agreements[2][1].identicalSubsets, 1u);
  EXPECT_EQ(comparison.agreements[0][1].adjustedRand, 1.0);
  EXPECT_EQ(comparison.agreements[0][1].identicalSubsets, 3u);
  // Means over the others: morph (1) with 1 and 6/11; DNA with 6/11 twice.
  EXPECT_NEAR(*comparison.dovelitions[0].meanAdjustedRand, (1 + 6.0 / 11) / 2, 1e-12);
  EXPECT_NEAR(*comparison.dovelitions[2].meanAdjustedRand, 6.0 / 11, 1e-12);
  EXPECT_NEAR(*comparison.dovelitions[2].meanMatchRatio, 0.4, 1e-12);
  EXPECT_NEAR(*comparison.dovelitions[0].meanMatchRatio, (1 + 0.4) / 2, 1e-12);
}

TEST(Compare, Renderings) {
  const Dovel study = studyFromText(kThreeMethods, "three.xml");
  const Comparison comparison = comparePartitions(study.dovelDict());
  EXPECT_EQ(compareText(comparison),
            "adjusted Rand index\n"
            "           morph (1)  morph (2)    DNA\n"
            "morph (1)      1.000      1.000  0.545\n"
            "morph (2)      1.000      1.000  0.545\n"
            "DNA            0.545      0.545  1.000\n"
            "\n"
            "match ratio\n"
            "           morph (1)  morph (2)    DNA\n"
            "morph (1)      1.000      1.000  0.400\n"
            "morph (2)      1.000      1.000  0.400\n"
            "DNA            0.400      0.400  1.000\n"
            "\n"
            "identical subsets\n"
            "           morph (1)  morph (2)  DNA\n"
            "morph (1)          3          3    1\n"
            "morph (2)          3          3    1\n"
            "DNA                1          1    2\n"
            "\n"
            "individuals compared\n"
            "           morph (1)  morph (2)  DNA\n"
            "morph (1)          5          5    5\n"
            "morph (2)          5          5    5\n"
            "DNA                5          5    5\n"
            "\n"
            "mean agreement with the others\n"
            "           adjusted Rand index  match ratio\n"
            "morph (1)                0.773        0.700\n"
            "morph (2)                0.773        0.700\n"
            "DNA                      0.545        0.400\n");
  EXPECT_EQ(compareTsv(comparison),
            "first\tsecond\tadjusted_rand_index\tmatch_ratio\tidentical_subsets\t"
            "individuals_compared\n"
            "morph (1)\tmorph (2)\t1.0\t1.0\t3\t5\n"
            "morph (1)\tDNA\t0.5454545454545454\t0.4\t1\t5\n"
            "morph (2)\tDNA\t0.5454545454545454\t0.4\t1\t5\n");
  EXPECT_EQ(compareJson(comparison),
            "{\"dovelitions\": ["
            "{\"number\": \"1\", \"label\": \"morph\", \"heading\": \"morph (1)\", "
            "\"mean_adjusted_rand_index\": 0.7727272727272727, \"mean_match_ratio\": 0.7}, "
            "{\"number\": \"2\", \"label\": \"morph\", \"heading\": \"morph (2)\", "
            "\"mean_adjusted_rand_index\": 0.7727272727272727, \"mean_match_ratio\": 0.7}, "
            "{\"number\": \"3\", \"label\": \"DNA\", \"heading\": \"DNA\", "
            "\"mean_adjusted_rand_index\": 0.5454545454545454, \"mean_match_ratio\": 0.4}], "
            "\"pairs\": ["
            "{\"first\": \"1\", \"second\": \"2\", \"adjusted_rand_index\": 1.0, "
            "\"match_ratio\": 1.0, \"identical_subsets\": 3, \"individuals_compared\": 5}, "
            "{\"first\": \"1\", \"second\": \"3\", \"adjusted_rand_index\": 0.5454545454545454, "
            "\"match_ratio\": 0.4, \"identical_subsets\": 1, \"individuals_compared\": 5}, "
            "{\"first\": \"2\", \"second\": \"3\", \"adjusted_rand_index\": 0.5454545454545454, "
            "\"match_ratio\": 0.4, \"identical_subsets\": 1, \"individuals_compared\": 5}]}");
}

// The text for people shows a label's controls escaped, so the terminal acts on none and each row
// stays one line; the TSV text keeps its own escapes, for scripts.
TEST(Compare, LabelsWithControlsInTheText) {
  Dovel study;
  study.addIndividual("a");
  for (const char* label : {"red\033[31m", "two\nlines\u0085"}) {
    study.addDovelition(label);
    study.addSubset(label, "1");
    study.addSubsetIndividual(label, "1", "a");
  }
  const Comparison comparison = comparePartitions(study.dovelDict());
  const std::string text = compareText(comparison);
  EXPECT_EQ(text.substr(0, text.find("\n\n") + 1),
            "adjusted Rand index\n"
            "                  red\\x1b[31m  two\\nlines\\u0085\n"
            "red\\x1b[31m             1.000             1.000\n"
            "two\\nlines\\u0085        1.000             1.000\n");
  EXPECT_EQ(text.find('\033'), std::string::npos) << text;
  EXPECT_EQ(compareTsv(comparison).substr(compareTsv(comparison).find('\n') + 1),
            "red\033[31m\ttwo\\nlines\u0085\t1.0\t1.0\t1\t1\n");
}

TEST(Compare, StudiesWithFewDovelitions) {
  const Dovel none;
  EXPECT_EQ(compareText(comparePartitions(none.dovelDict())), "no dovelitions to compare\n");
  Dovel one;
  one.addIndividual("a");
  one.addDovelition("only");
  one.addSubset("only", "1");
  one.addSubsetIndividual("only", "1", "a");
  const Comparison comparison = comparePartitions(one.dovelDict());
  ASSERT_EQ(comparison.dovelitions.size(), 1u);
  EXPECT_FALSE(comparison.dovelitions[0].meanAdjustedRand);
  EXPECT_EQ(compareTsv(comparison),
            "first\tsecond\tadjusted_rand_index\tmatch_ratio\tidentical_subsets\t"
            "individuals_compared\n");
  // Alone, it has no mean agreement with others.
  const std::string means = "only" + std::string(20, ' ') + "-" + std::string(12, ' ') + "-\n";
  EXPECT_NE(compareText(comparison).find(means), std::string::npos) << compareText(comparison);
}

}  // namespace
}  // namespace dovel
