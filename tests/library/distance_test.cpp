// Pairwise distances: small alignments whose distances were worked out by hand, and every model
// with both deletion rules against ape's dist.dna on the public COI alignment and on generated
// ones.
#include "dovel_parser/sequences/distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/library/r_reference.h"
#include "tests/library/sequences_test_data.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

using testing::alignmentOf;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct HandCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> sequences;
  bool completeDeletion;
  // The distance of the last sequence to the first, per model: raw, JC69, K80, TN93.
  double raw, jc69, k80, tn93;
};

void expectDistance(double expected, double actual, const char* what, DistanceModel model) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " " << distanceModelName(model) << ": " << actual;
  } else {
    EXPECT_NEAR(expected, actual, 1e-15) << what << " " << distanceModelName(model);
  }
}

TEST(DistanceModels, SmallAlignmentsWorkedOutByHand) {
  const std::vector<HandCase> cases = {
      {"identical", {{"a", "ACGTACGTAC"}, {"b", "ACGTACGTAC"}}, false, 0, 0, 0, 0},
      // One A/G transition in ten sites; TN93 with gA = gG = 0.25, gC = 0.3, gT = 0.2 over both
      // sequences: -2 gA gG / gR ln(1 - gR P1 / (2 gA gG)) = -0.25 ln 0.6.
      {"one purine transition",
       {{"a", "ACGTACGTAC"}, {"b", "GCGTACGTAC"}},
       false,
       0.1,
       0.10732563273050497,
       0.11157177565710485,
       0.12770640594149768},
      // Two transitions (A/G, C/T) and one transversion in ten: K80 = -1/2 ln 0.5 - 1/4 ln 0.8;
      // G and T are rare (gA gG = 0.025), so TN93's purine term 1 - 0.55 * 0.1 / 0.05 is negative.
      {"transitions and a transversion",
       {{"a", "AAAAACCCCC"}, {"b", "GAAAATCCCA"}},
       false,
       0.3,
       0.38311921782449304,
       0.40235947810852507,
       kNone},
      // The gap, N and ambiguity leave three sites, all equal.
      {"gaps, missing and ambiguities left out",
       {{"a", "AC-TNR"}, {"b", "ACGTAA"}},
       false,
       0,
       0,
       0,
       0},
      {"no site compared", {{"a", "--NN?"}, {"b", "ACGT?"}}, false, kNone, kNone, kNone, kNone},
      // p = 3/4: ln 0 for JC69; every transversion: 1 - 2Q = -0.5 for K80 and TN93.
      {"saturated", {{"a", "ACGT"}, {"b", "CATG"}}, false, 1, kNone, kNone, kNone},
      {"JC69 at p = 3/4", {{"a", "ACGT"}, {"b", "CAGA"}}, false, 0.75, kNone, kNone, kNone},
      // Transversions only, half the sites: JC69 is -3/4 ln(1/3), K80's 1 - 2Q is 0.
      {"half transversions",
       {{"a", "AAAA"}, {"b", "ACAC"}},
       false,
       0.5,
       0.8239592165010823,
       kNone,
       kNone},
      // Complete deletion: the second sequence's gap and the third's N remove sites 4 and 5 from
      // every pair, leaving one A/T transversion in three sites; TN93's frequencies stay those of
      // every base of the alignment (A 4/13, C, G, T 3/13), as dist.dna takes them.
      {"complete deletion",
       {{"a", "ACGTA"}, {"b", "ACG-A"}, {"c", "TCGTN"}},
       true,
       1.0 / 3,
       0.4408399986765892,
       0.4773856262211097,
       0.47989192702772127},
      // Pairwise: four sites for the pair; frequencies over every base (A 4/13, C, G, T 3/13).
      {"pairwise deletion",
       {{"a", "ACGTA"}, {"b", "ACG-A"}, {"c", "TCGTN"}},
       false,
       0.25,
       0.30409883108112323,
       0.31712783136587674,
       0.3180735408499701},
  };
  for (const HandCase& hand : cases) {
    const Alignment alignment = alignmentOf(hand.sequences);
    const double expected[] = {hand.raw, hand.jc69, hand.k80, hand.tn93};
    for (std::size_t m = 0; m < 4; ++m) {
      const DistanceModel model = kDistanceModels[m];
      const DistanceMatrix matrix = pairwiseDistances(alignment, {model, hand.completeDeletion, 1});
      expectDistance(expected[m], matrix.at(alignment.size() - 1, 0), hand.what, model);
    }
  }
}

TEST(DistanceModels, ModelNamesReadInAnyCase) {
  EXPECT_EQ(distanceModelFromName("k80"), DistanceModel::K80);
  EXPECT_EQ(distanceModelFromName("TN93"), DistanceModel::TN93);
  EXPECT_EQ(distanceModelFromName("Raw"), DistanceModel::Raw);
  EXPECT_EQ(distanceModelFromName("jc69"), DistanceModel::JC69);
  EXPECT_EQ(distanceModelFromName("F84"), std::nullopt);
}

// The matrix of every model and deletion rule, as dist.dna computes it, in the order of the
// lower triangle row by row.
std::vector<double> apeDistances(const Alignment& alignment) {
  TempFolder folder;
  testing::writeFasta(alignment, folder / "aln.fasta");
  const std::string script =
      "suppressMessages(library(ape))\n"
      "x <- read.dna('aln.fasta', format = 'fasta')\n"
      "v <- c()\n"
      "for (m in c('raw', 'JC69', 'K80', 'TN93')) for (pw in c(TRUE, FALSE)) {\n"
      "  d <- as.matrix(dist.dna(x, model = m, pairwise.deletion = pw))\n"
      "  v <- c(v, t(d)[upper.tri(d)])\n"
      "}\n" +
      std::string(testing::kPrintNumbers);
  return testing::rNumbers(testing::runRscript(folder.path(), script));
}

void expectAsApe(const Alignment& alignment) {
  const std::vector<double> ape = apeDistances(alignment);
  const std::size_t pairs = alignment.size() * (alignment.size() - 1) / 2;
  ASSERT_EQ(ape.size(), 8 * pairs);
  std::size_t at = 0;
  std::size_t none = 0;
  for (const DistanceModel model : kDistanceModels) {
    for (const bool pairwise : {true, false}) {
      const DistanceMatrix matrix = pairwiseDistances(alignment, {model, !pairwise, 3});
      for (std::size_t k = 0; k < pairs; ++k, ++at) {
        const double ours = matrix.values()[k];
        if (!std::isfinite(ape[at])) {
          ++none;
          EXPECT_TRUE(std::isnan(ours)) << distanceModelName(model) << " pair " << k;
        } else {
          EXPECT_NEAR(ape[at], ours, 1e-12)
              << distanceModelName(model) << (pairwise ? " pairwise" : " complete") << " pair "
              << k;
        }
      }
    }
  }
  ::testing::Test::RecordProperty("none", static_cast<int>(none));
}

TEST(DistancesAsApe, PublicCoiAlignment) {
  const Alignment alignment =
      readAlignmentFile((testing::delimitData() / "geophagus" / "coi.fasta").string());
  ASSERT_EQ(alignment.size(), 138u);
  expectAsApe(alignment);
}

TEST(DistancesAsApe, GeneratedAlignmentsWithMissingDataAndSaturation) {
  expectAsApe(testing::generatedAlignment(7, 6, 8, 300, true));
  expectAsApe(testing::generatedAlignment(11, 3, 5, 40, true));
}

TEST(PackedBases, VectorKernelCountsAsThePortableLoop) {
  // Lengths around the 16 sites of a word and the 128 of a vector, so that partial words and
  // padding are crossed.
  for (const std::size_t sites : {1u, 15u, 16u, 17u, 127u, 128u, 129u, 700u}) {
    const Alignment alignment =
        testing::generatedAlignment(static_cast<std::uint32_t>(sites), 3, 6, sites, true);
    for (const bool complete : {false, true}) {
      PackedBases packed(alignment.sequences);
      if (complete) packed.keepSitesKnownEverywhere();
      for (std::size_t a = 0; a < packed.size(); ++a) {
        for (std::size_t b = 0; b < packed.size(); ++b) {
          const SiteCounts fast = packed.compare(a, b);
          const SiteCounts portable = packed.comparePortably(a, b);
          ASSERT_EQ(fast.compared, portable.compared) << sites << " sites, pair " << a << "," << b;
          ASSERT_EQ(fast.same, portable.same);
          ASSERT_EQ(fast.purines, portable.purines);
          ASSERT_EQ(fast.pyrimidines, portable.pyrimidines);
        }
      }
    }
  }
  // Counted by hand: A/G, A/A, C/T, G/C, and G/N (left out) over five sites.
  const PackedBases two({"AACGG", "GATCN"});
  const SiteCounts counts = two.compare(0, 1);
  EXPECT_EQ(counts.compared, 4u);
  EXPECT_EQ(counts.same, 1u);
  EXPECT_EQ(counts.purines, 1u);
  EXPECT_EQ(counts.pyrimidines, 1u);
  EXPECT_EQ(counts.transversions(), 1u);
}

TEST(DistanceMatrixBuild, SameValuesWhateverTheThreadsAndTheHaplotypes) {
  Alignment alignment = testing::generatedAlignment(3, 4, 10, 200, false);
  // Copies of three sequences, one with its missing data written otherwise.
  alignment.ids.push_back("copy0");
  alignment.sequences.push_back(alignment.sequences[0]);
  alignment.ids.push_back("copy5");
  alignment.sequences.push_back(alignment.sequences[5]);
  std::string other = alignment.sequences[12];
  for (char& c : other) {
    if (c == 'N') c = '?';
  }
  alignment.ids.push_back("copy12");
  alignment.sequences.push_back(other);
  alignment.lines.resize(alignment.ids.size(), 1);

  const Haplotypes haplotypes = findHaplotypes(alignment);
  EXPECT_EQ(haplotypes.haplotypeOf[alignment.size() - 3], haplotypes.haplotypeOf[0]);
  EXPECT_EQ(haplotypes.haplotypeOf[alignment.size() - 2], haplotypes.haplotypeOf[5]);
  EXPECT_EQ(haplotypes.haplotypeOf[alignment.size() - 1], haplotypes.haplotypeOf[12]);
  EXPECT_LT(haplotypes.size(), alignment.size() - 2);

  for (const DistanceModel model : kDistanceModels) {
    const DistanceCalculator calculator(alignment, {model, false, 1});
    const DistanceMatrix single =
        pairwiseDistances(calculator, eachSequenceAlone(alignment.size()));
    for (const std::size_t threads : {2u, 5u, 16u}) {
      const DistanceCalculator many(alignment, {model, false, threads});
      const DistanceMatrix parallel = pairwiseDistances(many, eachSequenceAlone(alignment.size()));
      const DistanceMatrix collapsed = pairwiseDistances(many, haplotypes);
      for (std::size_t k = 0; k < single.values().size(); ++k) {
        const double value = single.values()[k];
        if (std::isnan(value)) {
          EXPECT_TRUE(std::isnan(parallel.values()[k]));
          EXPECT_TRUE(std::isnan(collapsed.values()[k]));
        } else {
          ASSERT_EQ(value, parallel.values()[k]) << "pair " << k << " on " << threads;
          ASSERT_EQ(value, collapsed.values()[k]) << "pair " << k << " collapsed";
        }
      }
      // Row by row, without the matrix: the same values, lower triangle or full rows.
      for (const bool fullRows : {false, true}) {
        for (const Haplotypes& grouping : {eachSequenceAlone(alignment.size()), haplotypes}) {
          std::size_t expectedRow = 0;
          forEachDistanceRow(many, grouping, fullRows,
                             [&](std::size_t row, const double* values, std::size_t count) {
                               ASSERT_EQ(row, expectedRow++);
                               ASSERT_EQ(count, fullRows ? alignment.size() : row);
                               for (std::size_t column = 0; column < count; ++column) {
                                 const double value = single.at(row, column);
                                 if (std::isnan(value)) {
                                   ASSERT_TRUE(std::isnan(values[column]));
                                 } else {
                                   ASSERT_EQ(value, values[column]) << row << "," << column;
                                 }
                               }
                             });
          EXPECT_EQ(expectedRow, alignment.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace dovel
