// PTP and mPTP against the reference program, run in the test on the same tree file: the same
// species (as sets of tips) and the same scores to the six decimals it prints, on generated trees
// of 8 to 5,000 tips (rooted and unrooted, with branches at and below the minimum length and
// repeated lengths) and on the public COI tree; then the faults of a tree, each named at its
// line and column.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/delimit/ptp.h"
#include "dovel_parser/tree/newick.h"
#include "error_message.h"
#include "generated_trees.h"
#include "mptp_reference.h"
#include "temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;
using delimit::CoalescentRates;
using delimit::PtpOptions;

// Scores are compared as text, not within a tolerance: two values agree when they round to the
// same six decimals, so 1.0000004 and 1.0000001 both give "1.000000". The sign is kept, so a tiny
// negative value prints as "-0.000000" and would not equal "0.000000".
std::string printed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// Sets of sets drop both the order of the species and the order of tips within each, so the
// comparison is of the grouping alone.
std::set<std::set<std::string>> speciesSets(const delimit::PtpResult& result) {
  std::set<std::set<std::string>> sets;
  for (const auto& species : result.species) sets.emplace(species.begin(), species.end());
  return sets;
}

// Delimits the file with both models and holds each result to the reference's.
void expectAgreement(const fs::path& file, const std::string& what, double minbr = 0.0001) {
  const PhyloTree tree = readFirstTree(file);
  for (const bool single : {false, true}) {
    PtpOptions options;
    options.rates = single ? CoalescentRates::One : CoalescentRates::PerSpecies;
    options.minimumBranch = minbr;
    const delimit::PtpResult ours = delimit::delimitPtp(tree, options, file.string());
    char minbrText[32];
    // The reference gets the minimum as text, so it must read back as the number given to
    // delimitPtp. Ten significant digits suffice for the values used here: 0.0001 and 0.001735
    // print exactly so.
    std::snprintf(minbrText, sizeof minbrText, "%.10g", minbr);
    const testing::ReferenceDelimitation reference =
        testing::runMptp(file, {single ? "--single" : "--multi", "--minbr", minbrText});
    // A fatal assertion leaves only this helper, before the reference's fields are read. The
    // caller is not stopped: its loop goes on to the next tree.
    ASSERT_TRUE(reference.ran) << "mptp did not run on " << what;
    const std::string model = single ? " (PTP)" : " (mPTP)";
    EXPECT_EQ(printed(ours.nullScore), reference.nullScore) << what << model;
    EXPECT_EQ(printed(ours.bestScore), reference.bestScore) << what << model;
    EXPECT_EQ(speciesSets(ours), reference.species) << what << model;
  }
}

// One row of the parameter table: a size, a share of odd branches handed on to the generator, and
// how many trees to make. The counts fall as the trees grow, from 30 trees of 8 tips to 2 of
// 5,000.
struct GeneratedCase {
  std::size_t tips;
  double odd;
  std::uint32_t seeds;  // how many seeds of this size
};

class PtpAgreement : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(PtpAgreement, SameSpeciesAndScoresAsTheReference) {
  const GeneratedCase& c = GetParam();
  TempFolder folder;
  for (std::uint32_t seed = 1; seed <= c.seeds; ++seed) {
    testing::TreeShape shape;
    // Every tree of the table gets its own seed, because each size is below 7919: seed 1 with 8
    // tips gives 7927, seed 2 with 11 tips gives 15849. A size of 7919 or more could repeat the
    // seed of another case.
    shape.seed = seed * 7919 + static_cast<std::uint32_t>(c.tips);
    shape.tips = c.tips;
    // Odd seeds give unrooted trees and even ones rooted, so a row needs at least 2 seeds to cover
    // both.
    shape.unrooted = seed % 2 == 1;
    shape.odd = c.odd;
    const fs::path file = folder / ("tree" + std::to_string(seed) + ".nwk");
    writeFileAtomically(file, testing::generatedTree(shape));
    // The message carries the size, the mixed seed and the rooting, which, with the row's odd
    // share, is what it takes to generate a failing tree again.
    expectAgreement(file, std::to_string(c.tips) + " tips, seed " + std::to_string(shape.seed) +
                              (shape.unrooted ? ", unrooted" : ", rooted"));
  }
}

INSTANTIATE_TEST_SUITE_P(GeneratedTrees, PtpAgreement,
                         ::testing::Values(
                             // Small trees where many branches are left out or tie: the tie rules
                             // and the criterion that keeps mPTP from splitting a few tips.
                             GeneratedCase{8, 0.3, 30}, GeneratedCase{11, 0.3, 30},
                             GeneratedCase{15, 0.3, 30}, GeneratedCase{20, 0.1, 20},
                             GeneratedCase{30, 0.1, 20}, GeneratedCase{50, 0.1, 12},
                             GeneratedCase{100, 0.1, 10}, GeneratedCase{200, 0.1, 8},
                             GeneratedCase{500, 0.05, 4}, GeneratedCase{1000, 0.05, 3},
                             GeneratedCase{2000, 0.05, 2}, GeneratedCase{5000, 0.05, 2}),
                         [](const ::testing::TestParamInfo<GeneratedCase>& info) {
                           // The size alone names the case, and GoogleTest requires unique names
                           // within a suite, so a second row with the same number of tips needs a
                           // longer name here.
                           return std::to_string(info.param.tips) + "tips";
                         });

fs::path geophagusTree() {
  return fs::path(DOVEL_SHARED_DELIMIT) / "geophagus" / "coi.raxml.nwk";
}

TEST(PtpAgreementPublic, GeophagusCoiTree) {
  expectAgreement(geophagusTree(), "coi.raxml.nwk");
  expectAgreement(geophagusTree(), "coi.raxml.nwk, minbr 0.001735", 0.001735);
}

// These figures are pinned without running the reference, so they hold the result in place even if
// both programs were to change together. They belong to this tree file and this minimum: 147 of
// the 274 edges count at 0.001735.
TEST(PtpAgreementPublic, GeophagusSingleRateAtTheAuthorsMinimumGivesSeventeenSpecies) {
  PtpOptions options;
  options.rates = CoalescentRates::One;
  options.minimumBranch = 0.001735;
  const delimit::PtpResult result =
      delimit::delimitPtp(readFirstTree(geophagusTree()), options, "coi.raxml.nwk");
  EXPECT_EQ(result.species.size(), 17u);
  EXPECT_TRUE(result.testPassed);
  EXPECT_EQ(result.countedEdges, 147u);
  EXPECT_EQ(result.edges, 274u);
}

TEST(PtpAgreementPublic, OutgroupsRootAndCropAsTheReferenceDoes) {
  TempFolder folder;
  testing::TreeShape shape;
  shape.seed = 4242;
  shape.tips = 60;
  const fs::path file = folder / "tree.nwk";
  writeFileAtomically(file, testing::generatedTree(shape));
  const PhyloTree tree = readFirstTree(file);
  // An outgroup of one tip and one of a clade of the written tree: the first cherry.
  std::vector<std::string> cherry;
  // The search stops at the first node whose first two children are both tips. It starts at index
  // 1, so node 0 is never taken as the cherry.
  for (std::uint32_t n = 1; n < tree.nodes.size() && cherry.empty(); ++n) {
    const PhyloTree::Node& node = tree.nodes[n];
    if (node.isTip()) continue;
    const PhyloTree::Node& first = tree.nodes[node.firstChild];
    const PhyloTree::Node& second = tree.nodes[first.nextSibling];
    if (first.isTip() && second.isTip()) cherry = {first.label, second.label};
  }
  // Without a cherry the second outgroup would be an empty list, and the loop below would no
  // longer test a clade.
  ASSERT_EQ(cherry.size(), 2u);
  for (const std::vector<std::string>& outgroup : {std::vector<std::string>{"t7"}, cherry}) {
    for (const bool crop : {false, true}) {
      PtpOptions options;
      options.outgroup = outgroup;
      options.cropOutgroup = crop;
      std::string list;
      // The reference takes the outgroup as one argument, its tips joined by commas without
      // spaces; a single tip stays as it is, "t7".
      for (const std::string& tip : outgroup) list += (list.empty() ? "" : ",") + tip;
      // The rates and the minimum branch of PtpOptions stay at their defaults here, so those must
      // match --multi and the reference's own minimum for the scores to agree.
      std::vector<std::string> extra = {"--multi", "--outgroup", list};
      if (crop) extra.push_back("--outgroup_crop");
      const testing::ReferenceDelimitation reference = testing::runMptp(file, extra);
      ASSERT_TRUE(reference.ran) << list;
      const delimit::PtpResult ours = delimit::delimitPtp(tree, options, "tree.nwk");
      EXPECT_EQ(printed(ours.nullScore), reference.nullScore) << list << (crop ? " cropped" : "");
      EXPECT_EQ(printed(ours.bestScore), reference.bestScore) << list << (crop ? " cropped" : "");
      EXPECT_EQ(speciesSets(ours), reference.species) << list << (crop ? " cropped" : "");
    }
  }
}

TEST(PtpLikelihood, RatioTestFailingGivesTheNullModelAndTheCountOfTheBest) {
  // Two tips apart from a cherry: the best delimitation splits, but not significantly.
  const PhyloTree tree =
      readNewick("((A:0.01,B:0.012):0.02,(C:0.011,D:0.013):0.015);", "t.nwk").at(0);
  PtpOptions options;
  options.rates = CoalescentRates::One;
  const delimit::PtpResult result = delimit::delimitPtp(tree, options, "t.nwk");
  // Fatal, because the p-value is dereferenced below.
  ASSERT_TRUE(result.pValue.has_value());
  // When the test fails, species holds the null model's single species, while bestScore and
  // bestSpecies still describe the best delimitation found.
  EXPECT_FALSE(result.testPassed);
  EXPECT_EQ(result.species.size(), 1u);
  EXPECT_GE(result.bestScore, result.nullScore);
  EXPECT_GE(result.bestSpecies, 1u);
  // The statistic is twice the gain in score over the null model, so the p-value can be recomputed
  // from the two reported scores.
  EXPECT_NEAR(*result.pValue, delimit::chiSquaredOneTail(2 * (result.bestScore - result.nullScore)),
              1e-15);
  // The survival function itself: the 0.1 % point of one degree of freedom.
  EXPECT_NEAR(delimit::chiSquaredOneTail(10.827566), 0.001, 1e-7);
  // A best score equal to the null score gives a statistic of 0, and the p-value must then be
  // exactly 1.
  EXPECT_EQ(delimit::chiSquaredOneTail(0.0), 1.0);
}

TEST(PtpRooting, ARootedTreeKeepsItsRootAndTheOutgroupOnlyCrops) {
  // As the reference does: the written root stays; cropping takes the outgroup's clade out.
  const PhyloTree tree =
      readNewick("((A:0.1,B:0.2):0.05,((C:0.3,D:0.02):0.04,E:0.5):0.3);", "r.nwk").at(0);
  delimit::Settings settings;
  settings.set("outgroup", "E");
  delimit::MethodInputs inputs;
  inputs.name = "r.nwk";
  inputs.tree = &tree;
  // Goes through the method's name and text settings rather than PtpOptions, so the reading of
  // "outgroup" and the report are tested too. The inputs hold a pointer to the tree, which has to
  // outlive both runs.
  const delimit::MethodResult withOutgroup = delimit::methodNamed("mptp")->run(inputs, settings);
  const delimit::MethodResult without = delimit::methodNamed("mptp")->run(inputs, {});
  EXPECT_EQ(withOutgroup.partition.score, without.partition.score);
  EXPECT_EQ(withOutgroup.report.at("rooting").textView(),
            "as written (the tree is rooted: an outgroup only says what --outgroup-crop removes)");
  PtpOptions options;
  options.outgroup = {"A", "B"};
  options.cropOutgroup = true;
  const delimit::PtpResult cropped = delimit::delimitPtp(tree, options, "r.nwk");
  // Taking out A and B leaves C, D and E. The four edges are those of C, D, E and the node above C
  // and D; the 0.3 branch that led to this clade is not counted.
  EXPECT_EQ(cropped.rooted.tips().size(), 3u);
  EXPECT_EQ(cropped.edges, 4u);  // the root's branch is gone with the old root
}

struct FaultCase {
  const char* text;
  const char* message;
};

class PtpFaults : public ::testing::TestWithParam<FaultCase> {};

// The tree is read outside the expectation, so each text must be valid for readNewick, and the
// fault has to come from delimitPtp.
TEST_P(PtpFaults, NameTheFileLineAndColumn) {
  const FaultCase& c = GetParam();
  const PhyloTree tree = readNewick(c.text, "bad.nwk").at(0);
  EXPECT_THROW_MSG(delimit::delimitPtp(tree, PtpOptions{}, "bad.nwk"), FormatError, c.message);
}

// A tip is located where its label starts, or would start, and an inner node just after its
// closing parenthesis: in "((A:1,B:-0.5)..." tip B is at column 7, and in "(A:1,B:1);" the root is
// at column 10. Three children are accepted at the root, as several of these trees have them, but
// four are not.
INSTANTIATE_TEST_SUITE_P(
    Trees, PtpFaults,
    ::testing::Values(
        FaultCase{"((A,B),C,D);", "bad.nwk:1:12: the tree has no branch lengths"},
        FaultCase{"((A:1,B:1):1,C:1,\nD);", "bad.nwk:2:1: the branch of tip \"D\" has no length"},
        FaultCase{"((A:1,B:-0.5):1,C:1,D:1);",
                  "bad.nwk:1:7: the branch of tip \"B\" has a negative length, -0.5"},
        FaultCase{"((A:1,B:1,E:1):1,C:1,D:1);",
                  "bad.nwk:1:15: the inner node has 3 children (a polytomy); a binary tree is "
                  "needed"},
        FaultCase{"(A:1,B:1,C:1,D:1);",
                  "bad.nwk:1:18: the inner node has 4 children (a polytomy); a binary tree is "
                  "needed"},
        FaultCase{"((A:1)x:1,B:1,C:1);",
                  "bad.nwk:1:7: the node \"x\" has one child; a binary tree is needed"},
        FaultCase{"(A:1,B:1);", "bad.nwk:1:10: the tree has 2 tips; delimiting needs 3 at least"},
        FaultCase{"((A:1,:2):1,C:1,D:1);", "bad.nwk:1:7: a tip has no label"}));

// Both faults concern the option rather than a place in the text, so the messages carry the file
// name without line or column.
TEST(PtpFaultsOutgroup, NamesTheTipThatIsNotInTheTree) {
  const PhyloTree tree = readNewick("((A:1,B:1):1,C:1,D:1);", "t.nwk").at(0);
  PtpOptions options;
  options.outgroup = {"A", "Z"};
  EXPECT_THROW_MSG(delimit::delimitPtp(tree, options, "t.nwk"), FormatError,
                   "t.nwk: the outgroup's tip \"Z\" is not in the tree");
  // Both tips exist, but no branch parts them from the rest: the inner branch separates A and B
  // from C and D, and the others cut off one tip each.
  options.outgroup = {"A", "C"};
  EXPECT_THROW_MSG(delimit::delimitPtp(tree, options, "t.nwk"), FormatError,
                   "t.nwk: the outgroup \"A\", \"C\" is not one side of a branch of the tree");
}

}  // namespace
}  // namespace dovel
