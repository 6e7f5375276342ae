// Support from replicate trees: each species of the main tree's delimitation supported by the
// share of replicates whose delimitation holds exactly its members, the same for any number of
// threads; a NEXUS posterior with its burn-in; the faults of a replicate file.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/delimit/replicates.h"
#include "dovel_parser/tree/newick.h"
#include "error_message.h"
#include "generated_trees.h"
#include "newick_text.h"
#include "temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// Drives delimitation with replicates through trees built from fixed seeds, so the same standard
// library repeats the same data in every run. mainTree yields the reference tree, jittered derives
// replicates that keep its shape and tips but not its branch lengths, and run hands both to
// delimit::delimit with a chosen number of threads. Expected values come from copies whose answer
// is known beforehand, from a recount through the bare method, or from a second run or reading to
// compare with. The tests on files write their input to a temporary folder and read it back
// through readReplicateTrees.
PhyloTree mainTree(std::uint32_t seed = 77, std::size_t tips = 80) {
  testing::TreeShape shape;
  shape.seed = seed;
  shape.tips = tips;
  shape.odd = 0.02;
  return readNewick(testing::generatedTree(shape), "main.nwk").at(0);
}

// A replicate as a bootstrap would give it: every branch length scaled by a random factor.
PhyloTree jittered(const PhyloTree& tree, std::uint32_t seed) {
  std::mt19937 random(seed);
  // The factor is positive with median 1, so no length changes sign and a zero stays zero; about
  // two thirds of the draws lie between 0.55 and 1.82 (e^-0.6 and e^0.6).
  std::lognormal_distribution<double> factor(0.0, 0.6);
  PhyloTree copy = tree;
  for (PhyloTree::Node& node : copy.nodes) {
    // A node without a length stays without one and uses up no draw.
    if (node.length) node.length = *node.length * factor(random);
  }
  return copy;
}

// The inputs hold pointers to the caller's tree and replicates, so both must outlive the call. The
// method name must be a known one, as the lookup is dereferenced unchecked. The replicates' name
// given here is what the messages about a bad replicate start with.
delimit::Delimitation run(const char* method, const PhyloTree& tree,
                          const std::vector<PhyloTree>& replicates, std::size_t threads,
                          const delimit::Settings& settings = {}) {
  delimit::MethodInputs inputs;
  inputs.name = "main.nwk";
  inputs.tree = &tree;
  inputs.replicates = &replicates;
  inputs.replicatesName = "boot.nwk";
  inputs.threads = threads;
  return delimit::delimit(*delimit::methodNamed(method), inputs, settings);
}

TEST(DelimitReplicates, CopiesOfTheMainTreeSupportEverySpeciesFully) {
  const PhyloTree tree = mainTree();
  const std::vector<PhyloTree> copies(5, tree);
  for (const char* method : {"mptp", "ptp"}) {
    const delimit::Delimitation result = run(method, tree, copies, 3);
    const auto& groups = result.result.partition.groups;
    // With a single species, full support would say little, so the tree has to split into several.
    ASSERT_GT(groups.size(), 1u) << method;
    EXPECT_EQ(result.result.partition.supportType, "support");
    // An unset support differs from 1.0 as well, so this also proves that each species received
    // one.
    for (const ImportedGroup& group : groups) EXPECT_EQ(group.support, 1.0) << method;
    ASSERT_TRUE(result.counts.has_value());
    EXPECT_EQ(result.counts->replicates, 5u);
    EXPECT_EQ(result.counts->pointEstimate, groups.size());
    EXPECT_EQ(result.counts->median, static_cast<double>(groups.size()));
    EXPECT_EQ(result.counts->low, groups.size());
    EXPECT_EQ(result.counts->high, groups.size());
    ASSERT_EQ(result.counts->counts.size(), 1u);
    // Each entry pairs a number of species with the number of replicates that gave it; five
    // agreeing copies make one entry with 5.
    EXPECT_EQ(result.counts->counts[0], std::make_pair(groups.size(), std::size_t{5}));
  }
}

TEST(DelimitReplicates, SupportIsTheShareOfReplicatesHoldingExactlyTheMembers) {
  const PhyloTree tree = mainTree();
  std::vector<PhyloTree> replicates;
  for (std::uint32_t r = 0; r < 40; ++r) replicates.push_back(jittered(tree, r + 1));
  const delimit::Delimitation result = run("mptp", tree, replicates, 4);
  // Recount by hand: delimit each replicate alone and compare member sets.
  const auto& groups = result.result.partition.groups;
  std::vector<std::size_t> holding(groups.size(), 0);
  std::vector<std::size_t> counts;
  for (const PhyloTree& replicate : replicates) {
    delimit::MethodInputs one;
    // Only the tree is set: the method runs directly, without replicates, which keeps the recount
    // apart from the support code under test.
    one.tree = &replicate;
    const delimit::MethodResult alone = delimit::methodNamed("mptp")->run(one, {});
    counts.push_back(alone.partition.groups.size());
    // Sets of sets make the comparison independent of the order of species and of members.
    std::set<std::set<std::string>> sets;
    for (const ImportedGroup& group : alone.partition.groups) {
      std::set<std::string> members;
      for (const ImportedMember& member : group.members) members.insert(member.id);
      sets.insert(members);
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
      std::set<std::string> members;
      for (const ImportedMember& member : groups[g].members) members.insert(member.id);
      // Adds 0 or 1 per replicate; a species that is split or merged in the replicate counts as
      // not held.
      holding[g] += sets.count(members);
    }
  }
  bool someBelowOne = false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // A species held by 30 of the 40 replicates must have support 0.75.
    EXPECT_DOUBLE_EQ(*groups[g].support, static_cast<double>(holding[g]) / 40.0);
    // Without one support below 1, code that ignored the replicates could pass the loop above.
    someBelowOne |= *groups[g].support < 1.0;
  }
  EXPECT_TRUE(someBelowOne) << "the replicates should not all agree";
  // The median and both bounds below are read by rank, so the counts must be in order first.
  std::sort(counts.begin(), counts.end());
  // With 40 values the median is the mean of the 20th and 21st: 7 and 8 give 7.5, which the cast
  // keeps from being cut to 7.
  EXPECT_EQ(result.counts->median, (static_cast<double>(counts[19]) + counts[20]) / 2);
  EXPECT_EQ(result.counts->low, counts[0]);    // nearest rank of 2.5 % of 40: the 1st
  EXPECT_EQ(result.counts->high, counts[38]);  // of 97.5 %: the 39th
}

TEST(DelimitReplicates, OneThreadAndEightGiveTheSameResult) {
  const PhyloTree tree = mainTree(91, 120);
  std::vector<PhyloTree> replicates;
  for (std::uint32_t r = 0; r < 64; ++r) replicates.push_back(jittered(tree, 1000 + r));
  for (const char* method : {"mptp", "ptp"}) {
    const delimit::Delimitation one = run(method, tree, replicates, 1);
    const delimit::Delimitation eight = run(method, tree, replicates, 8);
    // Compared exactly, without a tolerance: the split over threads may not change even the last
    // digit.
    EXPECT_EQ(one.support, eight.support) << method;
    EXPECT_EQ(one.counts->counts, eight.counts->counts) << method;
    EXPECT_TRUE(one.result.report == eight.result.report) << method;
  }
}

TEST(DelimitReplicates, ReportsProgressAndStopsWhenCancelled) {
  const PhyloTree tree = mainTree();
  const std::vector<PhyloTree> replicates(12, tree);
  delimit::MethodInputs inputs;
  inputs.name = "main.nwk";
  inputs.tree = &tree;
  inputs.replicates = &replicates;
  inputs.threads = 4;
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  // The vector is filled without a lock, so this relies on progress calls that never overlap, even
  // with four threads.
  inputs.progress = [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); };
  delimit::delimit(*delimit::methodNamed("mptp"), inputs, {});
  ASSERT_EQ(calls.size(), 12u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // The count must rise by one from 1 to 12, with no call for 0 and none repeated or out of
    // order.
    EXPECT_EQ(calls[i], std::make_pair(i + 1, std::size_t{12}));
  }
  // Atomic because the callback sets it while other threads may be reading it.
  std::atomic<bool> cancel{false};
  inputs.cancel = &cancel;
  // Asks to stop at the second of twelve reports, while work remains; the call must then throw
  // instead of returning a partial result.
  inputs.progress = [&](std::size_t done, std::size_t) {
    if (done == 2) cancel.store(true);
  };
  EXPECT_THROW(delimit::delimit(*delimit::methodNamed("mptp"), inputs, {}), Cancelled);
}

TEST(DelimitReplicates, ReadsANexusPosteriorWithItsBurnIn) {
  TempFolder folder;
  const PhyloTree tree = mainTree(5, 30);
  // The first two samples are of another tree, which the burn-in drops.
  std::string text = "#NEXUS\nbegin trees;\n  translate\n";
  const std::vector<std::uint32_t> tips = tree.tips();
  for (std::size_t t = 0; t < tips.size(); ++t) {
    text += "    " + std::to_string(t + 1) + " " + tree.nodes[tips[t]].label +
            (t + 1 < tips.size() ? ",\n" : ";\n");
  }
  PhyloTree numbered = tree;
  // The trees carry the numbers of the translate table, so the reader has to turn them back into
  // labels for the tips to match the main tree.
  for (std::size_t t = 0; t < tips.size(); ++t)
    numbered.nodes[tips[t]].label = std::to_string(t + 1);
  const PhyloTree other = jittered(numbered, 3);
  for (int i = 0; i < 5; ++i) {
    text += "  tree STATE" + std::to_string(i) + " = [&U] " +
            testing::newickText(i < 2 ? other : numbered) + "\n";
  }
  text += "end;\n";
  const fs::path file = folder / "posterior.trees";
  writeFileAtomically(file, text);
  // Dropping two of the five samples leaves STATE2 to STATE4, all written from the unscaled tree.
  const std::vector<PhyloTree> kept = delimit::readReplicateTrees(file, 2);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].name, "STATE2");
  const delimit::Delimitation result = run("mptp", tree, kept, 2);
  for (const ImportedGroup& group : result.result.partition.groups) EXPECT_EQ(group.support, 1.0);
  // The boundary case: a burn-in equal to the number of trees is refused, not answered with an
  // empty list.
  EXPECT_THROW_MSG(delimit::readReplicateTrees(file, 5), FormatError,
                   file.string() + ": a burn-in of 5 leaves none of its 5 trees");
}

TEST(DelimitReplicates, RefusesAnEmptyFileAndReplicatesOfOtherTips) {
  TempFolder folder;
  const fs::path empty = folder / "empty.nwk";
  writeFileAtomically(empty, "\n\n");
  EXPECT_THROW_MSG(delimit::readReplicateTrees(empty, 0), FormatError,
                   empty.string() + ": the file holds no tree");

  const PhyloTree tree = readNewick("((A:1,B:2):1,C:3,D:4);", "main.nwk").at(0);
  const std::vector<PhyloTree> others =
      readNewick("((A:1,B:2):1,C:3,D:4);\n((A:1,B:2):1,C:3,E:4);\n", "boot.nwk");
  // The first tree is sound, so the message must count to the second. Column 22 is the semicolon
  // ending that tree; the tip E itself stands at column 18.
  EXPECT_THROW_MSG(run("mptp", tree, others, 2), FormatError,
                   "boot.nwk:2:22: replicate tree 2 has the tip \"E\", which the main tree does "
                   "not have");
  const std::vector<PhyloTree> fewer = readNewick("((A:1,B:2):1,C:3);\n", "boot.nwk");
  // The opposite case, a tip too few; column 18 is again the closing semicolon.
  EXPECT_THROW_MSG(run("mptp", tree, fewer, 2), FormatError,
                   "boot.nwk:1:18: replicate tree 1 lacks the tip \"D\" of the main tree");
}

// A large Newick file is read in parts on several threads: the same trees, the same places of
// their nodes and the same first error as one reading, whatever a part's cut falls beside
// (comments and quoted labels holding ';' and line breaks, a tree over two lines).
TEST(DelimitReplicates, ReadsALargeFileInPartsAsInOneReading) {
  TempFolder folder;
  std::string text;
  for (int t = 0; t < 400; ++t) {
    testing::TreeShape shape;
    shape.seed = static_cast<std::uint32_t>(t + 1);
    shape.tips = 12;
    std::string tree = testing::generatedTree(shape);
    if (t % 7 == 0) tree.insert(tree.find(','), "\n  ");
    // The comments nest: the first closing bracket ends only the inner one, so the text after it
    // is still comment.
    if (t % 11 == 0) tree = "[a comment;\nover [two;\n] lines]" + tree;
    // Replaces just the two characters of the label and leaves the colon, giving a quoted label
    // that holds a semicolon and a line break.
    if (t % 13 == 0) tree.replace(tree.find("t1:"), 2, "'t;\n1'");
    text += tree + (t % 5 == 0 ? " [after;]\n" : "\n");
  }
  const fs::path file = folder / "many.nwk";
  writeFileAtomically(file, text);
  const std::vector<PhyloTree> once = readTreeFile(file);
  // Different numbers of threads move the cuts to different places in the text.
  for (const std::size_t threads : {std::size_t{2}, std::size_t{4}, std::size_t{9}}) {
    const std::vector<PhyloTree> parts = delimit::readReplicateTrees(file, 0, threads);
    ASSERT_EQ(parts.size(), once.size());
    for (std::size_t t = 0; t < once.size(); ++t) {
      ASSERT_EQ(parts[t].nodes.size(), once[t].nodes.size()) << t;
      for (std::size_t n = 0; n < once[t].nodes.size(); ++n) {
        const PhyloTree::Node& a = parts[t].nodes[n];
        const PhyloTree::Node& b = once[t].nodes[n];
        EXPECT_EQ(a.label, b.label);
        EXPECT_EQ(a.length, b.length);
        EXPECT_EQ(a.parent, b.parent);
        // A part that starts in mid-file must still give lines counted from the start of the whole
        // file.
        EXPECT_EQ(a.line, b.line) << "tree " << t << " node " << n;
        EXPECT_EQ(a.column, b.column) << "tree " << t << " node " << n;
      }
    }
  }
  // A fault late in the file: the message of one reading.
  const std::size_t late = text.rfind('\n', text.size() - 2);
  writeFileAtomically(file, text.substr(0, late + 1) + "((A:1,B:x):1,C:1,D:1);\n");
  const std::string expected = testing::thrownMessage<FormatError>([&] { readTreeFile(file); });
  // Checks that the message starts with the path, which the substr below depends on.
  ASSERT_EQ(expected.rfind(file.string() + ":", 0), 0u) << expected;
  // Skips the path and its colon, then reads the line number, as stoul stops at the next
  // non-digit. A line beyond 400 shows that the fault lies late in the file.
  EXPECT_GT(std::stoul(expected.substr(file.string().size() + 1)), 400u) << expected;
  EXPECT_THROW_MSG(delimit::readReplicateTrees(file, 0, 4), FormatError, expected);
}

}  // namespace
}  // namespace dovel
