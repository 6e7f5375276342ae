// Threshold and local-minimum clusters: the tie side and the chains of single linkage by hand,
// then clusters equal to R's hclust(method = "single") and cutree(h = T), and the density and its
// first local minimum equal to R's density(), on the public COI alignment and generated ones.
#include "dovel_parser/delimit/threshold.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/delimit/distance_density.h"
#include "tests/library/error_message.h"
#include "tests/library/r_reference.h"
#include "tests/library/sequences_test_data.h"
#include "tests/library/temp_folder.h"

namespace dovel::delimit {
namespace {

using testing::alignmentOf;

// Clusters with every sequence standing alone, so identical sequences are not collapsed first.
// That makes the result the plain baseline for the haplotype test below. The options are the
// model, no complete deletion, and two threads.
std::vector<std::uint32_t> clustersOf(const Alignment& alignment, double threshold,
                                      DistanceModel model = DistanceModel::Raw) {
  const DistanceCalculator calculator(alignment, {model, false, 2});
  return clustersAtThreshold(calculator, eachSequenceAlone(alignment.size()), threshold).clusterOf;
}

TEST(ThresholdClusters, DistanceEqualToTheThresholdJoinsAndChainsLink) {
  // a-b 0.1, b-c 0.1, a-c 0.2; d has no base, e is 0.5 from every other.
  const Alignment alignment = alignmentOf({{"a", "AAAAAAAAAA"},
                                           {"b", "AAAAAAAAAC"},
                                           {"c", "AAAAAAAACC"},
                                           {"d", "----------"},
                                           {"e", "CCCCCAAAAA"}});
  using Clusters = std::vector<std::uint32_t>;
  // Clusters are numbered from 0 in the order their first member appears. a and c are 0.2 apart
  // yet share cluster 0, because each is 0.1 from b; d opens cluster 1 and e cluster 2.
  EXPECT_EQ(clustersOf(alignment, 0.1), (Clusters{0, 0, 0, 1, 2}));
  // The largest double below 0.1: one step under the distance is enough to undo both joins, which
  // pins the comparison as "at most the threshold".
  EXPECT_EQ(clustersOf(alignment, std::nextafter(0.1, 0.0)), (Clusters{0, 1, 2, 3, 4}));
  EXPECT_EQ(clustersOf(alignment, 0.0), (Clusters{0, 1, 2, 3, 4}));
  // d's distances are none: it joins nobody, whatever the threshold.
  EXPECT_EQ(clustersOf(alignment, 0.5), (Clusters{0, 0, 0, 1, 0}));
  // A raw distance is a share of differing sites and cannot exceed 1, so 10 admits every pair that
  // has a distance at all.
  EXPECT_EQ(clustersOf(alignment, 10), (Clusters{0, 0, 0, 1, 0}));
}

TEST(ThresholdClusters, HaplotypesAndThreadsChangeNoCluster) {
  Alignment alignment = testing::generatedAlignment(5, 5, 9, 250, false);
  // The three lists run in parallel, one entry per sequence, so the duplicate of sequence 17 must
  // be appended to each of them.
  alignment.ids.push_back("copy");
  alignment.sequences.push_back(alignment.sequences[17]);
  alignment.lines.push_back(1);
  for (const double threshold : {0.0, 0.004, 0.01, 0.03}) {
    // Raw distances here, while the thread loop below compares K80 with K80: `one` serves only the
    // check of the copy.
    const std::vector<std::uint32_t> one = clustersOf(alignment, threshold);
    for (const std::size_t threads : {1u, 3u, 15u}) {
      const DistanceCalculator calculator(alignment, {DistanceModel::K80, false, threads});
      // Here identical sequences are collapsed before clustering, yet clusterOf must still hold
      // one number per sequence, equal to the uncollapsed result.
      const DistanceClusters collapsed =
          clustersAtThreshold(calculator, findHaplotypes(alignment), threshold);
      EXPECT_EQ(collapsed.clusterOf, clustersOf(alignment, threshold, DistanceModel::K80));
    }
    // The copy is at distance 0 from its original, so the two share a cluster even at threshold
    // 0.0.
    EXPECT_EQ(one.back(), one[17]);
  }
}

TEST(ThresholdMethod, PartitionLabelledByTheRuleWithTheThresholdAsScore) {
  const Method* method = methodNamed("threshold");
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->input, MethodInput::Alignment);
  const Alignment alignment = alignmentOf(
      {{"x1", "AAAAAAAAAA"}, {"y1", "CCCCCCCCCC"}, {"x2", "AAAAAAAAAC"}, {"y2", "CCCCCCCCCA"}});
  MethodInputs inputs;
  inputs.name = "four.fasta";
  // Only the address is stored, so the alignment has to outlive the run.
  inputs.alignment = &alignment;
  Settings settings;
  settings.set("threshold", "0.1");
  const MethodResult result = method->run(inputs, settings);
  EXPECT_EQ(result.partition.name, "threshold 0.1");
  EXPECT_EQ(result.partition.score, 0.1);
  EXPECT_EQ(result.partition.scoreType, "distance threshold");
  // x1-x2 and y1-y2 differ at 1 site of 10, which ties with 0.1, while an x and a y differ at 9 or
  // 10. The input interleaves the pairs, so group "1" is the one whose member comes first, x1.
  ASSERT_EQ(result.partition.groups.size(), 2u);
  EXPECT_EQ(result.partition.groups[0].label, "1");
  EXPECT_EQ(result.partition.groups[1].label, "2");
  ASSERT_EQ(result.partition.groups[0].members.size(), 2u);
  EXPECT_EQ(result.partition.groups[0].members[1].id, "x2");
  EXPECT_EQ(result.partition.groups[1].members[0].id, "y1");
  EXPECT_EQ(result.report.find("clusters")->asInteger(), 2);

  // The copy keeps its threshold of 0.1, so the error comes from asking for both ways of choosing
  // a threshold at once.
  Settings both = settings;
  both.set("local-minimum");
  EXPECT_THROW(method->run(inputs, both), ValueError);
  Settings bad;
  bad.set("threshold", "-1");
  EXPECT_THROW(method->run(inputs, bad), ValueError);
  Settings model;
  // A valid threshold is set first, so that the model's name is the only thing left to refuse.
  model.set("threshold", "0.1");
  model.set("model", "F84");
  EXPECT_THROW(method->run(inputs, model), ValueError);
}

TEST(ThresholdMethod, LabelsRoundTheThresholdToFourDigits) {
  EXPECT_EQ(thresholdLabel("threshold", 0.02), "threshold 0.02");
  // Four significant digits, not four decimals: 0.012345678 becomes 0.01235, where four decimals
  // would give 0.0123.
  EXPECT_EQ(thresholdLabel("local minimum", 0.012345678), "local minimum 0.01235");
  EXPECT_EQ(thresholdLabel("threshold", 0.0), "threshold 0.0");
}

TEST(DistanceDensity, NoLocalMinimumOrTooFewDistancesAreErrors) {
  EXPECT_THROW(localMinimumOf({0.1}, "one.fasta"), ValueError);
  // One value: one peak, falling on both sides, without a local minimum.
  EXPECT_THROW_MSG(localMinimumOf({0.1, 0.1, 0.1}, "peak.fasta"), ValueError,
                   "peak.fasta: the density of the 3 distances has no local minimum (it falls on "
                   "both sides of one peak)");
}

// Without a precision, to_chars writes the shortest text that reads back as the same double. Fewer
// digits could move a threshold off the distance it has to tie with. 32 characters are enough for
// any double in this form.
std::string numberText(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// R's clusters at each threshold, then its density's points, values and first local minimum.
struct RReference {
  // One row per threshold, one number per sequence, counted from 1 as cutree does; they are
  // doubles because all of R's output is read as one list of numbers.
  std::vector<std::vector<double>> clusters;
  std::vector<double> x, y;
  double bandwidth = 0;
  double minimum = 0;
};

RReference rReference(const Alignment& alignment, const std::string& model, bool complete,
                      const std::vector<double>& thresholds) {
  TempFolder folder;
  testing::writeFasta(alignment, folder / "aln.fasta");
  std::string list;
  for (const double t : thresholds) list += (list.empty() ? "" : ", ") + numberText(t);
  // R's pairwise.deletion is the opposite of `complete`, hence the swapped TRUE and FALSE. The
  // minimum is where the slope's sign goes from -1 to 1, a difference of 2: for y = 3, 1, 2 the
  // signs are -1, 1, their difference is 2 at position 1, and adding 1 gives position 2, the
  // lowest point.
  const std::string script =
      "suppressMessages(library(ape))\n"
      "x <- read.dna('aln.fasta', format = 'fasta')\n"
      "d <- dist.dna(x, model = '" +
      model + "', pairwise.deletion = " + (complete ? "FALSE" : "TRUE") +
      ")\n"
      "h <- hclust(d, 'single')\n"
      "v <- c()\n"
      "for (t in c(" +
      list +
      ")) v <- c(v, cutree(h, h = t))\n"
      "den <- density(as.vector(d))\n"
      "m <- which(diff(sign(diff(den$y))) == 2) + 1\n"
      "v <- c(v, den$x, den$y, den$bw, den$x[m[1]])\n" +
      std::string(testing::kPrintNumbers);
  const std::vector<double> numbers = testing::rNumbers(testing::runRscript(folder.path(), script));
  RReference reference;
  const std::size_t n = alignment.size();
  // One cluster number per sequence and threshold, then 512 points and 512 values of the density,
  // then bandwidth and minimum: 3 thresholds on 10 sequences make 30 + 1024 + 2 = 1056. On a
  // mismatch the empty reference stops the caller at its size check, before anything is indexed.
  if (numbers.size() != thresholds.size() * n + 2 * 512 + 2) {
    ADD_FAILURE() << "R printed " << numbers.size() << " numbers";
    return reference;
  }
  auto at = numbers.begin();
  for (std::size_t t = 0; t < thresholds.size(); ++t, at += static_cast<std::ptrdiff_t>(n)) {
    reference.clusters.emplace_back(at, at + static_cast<std::ptrdiff_t>(n));
  }
  // The loop has left `at` just past the cluster numbers, so the offsets below count from the
  // first density point.
  reference.x.assign(at, at + 512);
  reference.y.assign(at + 512, at + 1024);
  reference.bandwidth = at[1024];
  reference.minimum = at[1025];
  return reference;
}

void expectAsR(const Alignment& alignment, DistanceModel model, bool complete = false) {
  const DistanceCalculator calculator(alignment, {model, complete, 4});
  const Haplotypes alone = eachSequenceAlone(alignment.size());
  const DistanceMatrix matrix = haplotypeDistances(calculator, alone);
  // 2 % and the distances themselves (ties at the threshold), small to large.
  std::set<double> distinct(matrix.values().begin(), matrix.values().end());
  std::vector<double> thresholds = {0.02};
  std::size_t k = 0;
  for (const double d : distinct) {
    // Takes evenly spaced distances in ascending order: 45 distinct ones give a step of 7 and the
    // picks 0, 7, 14 and so on to 42. With fewer than 6 the quotient is 0, and the max keeps the
    // remainder from dividing by zero.
    if (k++ % std::max<std::size_t>(1, distinct.size() / 6) == 0) thresholds.push_back(d);
  }
  const RReference reference =
      rReference(alignment, distanceModelName(model), complete, thresholds);
  ASSERT_EQ(reference.clusters.size(), thresholds.size());
  for (std::size_t t = 0; t < thresholds.size(); ++t) {
    const DistanceClusters clusters = clustersAtThreshold(calculator, alone, thresholds[t]);
    for (std::size_t s = 0; s < alignment.size(); ++s) {
      // Both sides number clusters by first appearance, but cutree starts at 1, hence the + 1.
      ASSERT_EQ(clusters.clusterOf[s] + 1, reference.clusters[t][s])
          << "at " << numberText(thresholds[t]) << ", sequence " << alignment.ids[s];
    }
  }
  const std::vector<double> distances = computableDistances(matrix);
  const DistanceDensity density = densityOf(distances);
  EXPECT_NEAR(density.bandwidth, reference.bandwidth, 1e-12);
  for (std::size_t i = 0; i < 512; ++i) {
    ASSERT_NEAR(density.x[i], reference.x[i], 1e-9) << "point " << i;
    ASSERT_NEAR(density.y[i], reference.y[i], 1e-9) << "point " << i;
  }
  const LocalMinimum minimum = localMinimumOf(distances, alignment.name);
  EXPECT_NEAR(minimum.threshold, reference.minimum, 1e-9);
}

TEST(ThresholdAsR, PublicCoiAlignment) {
  const Alignment alignment =
      readAlignmentFile((testing::delimitData() / "geophagus" / "coi.fasta").string());
  expectAsR(alignment, DistanceModel::Raw);
  expectAsR(alignment, DistanceModel::K80);
}

// Groups near enough that the density stays above the rounding of R's Fourier transform between
// them: where it falls to that noise (about 1e-16 of its peak), R's local minima lie where the
// noise puts them (docs/sequences.md).
TEST(ThresholdAsR, GeneratedAlignments) {
  expectAsR(testing::generatedAlignment(21, 7, 9, 400, false, 30), DistanceModel::Raw);
  expectAsR(testing::generatedAlignment(22, 4, 15, 300, false, 40), DistanceModel::TN93);
  // The one comparison with R that uses complete deletion, so it alone exercises pairwise.deletion
  // = FALSE in the script.
  expectAsR(testing::generatedAlignment(23, 5, 10, 500, false, 30), DistanceModel::K80, true);
}

}  // namespace
}  // namespace dovel::delimit
