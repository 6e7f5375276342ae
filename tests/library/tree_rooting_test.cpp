// Rooting a tree: on an outgroup, on the tip with the longest branch, at the midpoint, and a
// clade taken out. The expected trees are whole Newick texts, so that the order of the sides, the
// lengths of the split branch and the turned-round part are all checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/rooting.h"
#include "error_message.h"
#include "newick_text.h"

namespace dovel {
namespace {

using testing::newickText;

PhyloTree tree(const std::string& text) {
  return readNewick(text, "t.nwk").at(0);
}

const char* const kUnrooted = "((A:0.1,B:0.2):0.05,(C:0.3,D:0.02):0.04,E:0.5);";
const char* const kRooted = "((A:0.1,B:0.2):0.05,((C:0.3,D:0.02):0.04,E:0.5):0.3);";

TEST(TreeRooting, ToldByTheBranchesAtTheRoot) {
  EXPECT_TRUE(isUnrooted(tree(kUnrooted)));
  EXPECT_EQ(rootDegree(tree(kUnrooted)), 3u);
  EXPECT_FALSE(isUnrooted(tree(kRooted)));
  EXPECT_EQ(rootDegree(tree(kRooted)), 2u);
  EXPECT_EQ(rootDegree(tree("A;")), 0u);
}

struct RootingCase {
  const char* what;
  const char* input;
  std::vector<std::string> outgroup;  // empty: the tip with the longest branch
  const char* expected;
};

class RootingCases : public ::testing::TestWithParam<RootingCase> {};

TEST_P(RootingCases, PlaceTheRootInTheMiddleOfTheBranch) {
  const RootingCase& c = GetParam();
  const PhyloTree input = tree(c.input);
  const PhyloTree rooted =
      c.outgroup.empty() ? rootOnLongestTipBranch(input) : rootOnOutgroup(input, c.outgroup);
  EXPECT_EQ(newickText(rooted), c.expected) << c.what;
  EXPECT_EQ(rootDegree(rooted), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    TreeRooting, RootingCases,
    ::testing::Values(
        RootingCase{"longest tip branch",
                    kUnrooted,
                    {},
                    "(E:0.25,((A:0.1,B:0.2):0.05,(C:0.3,D:0.02):0.04):0.25);"},
        RootingCase{"a clade as outgroup",
                    kUnrooted,
                    {"C", "D"},
                    "((C:0.3,D:0.02):0.02,((A:0.1,B:0.2):0.05,E:0.5):0.02);"},
        RootingCase{"an outgroup holding the written root",
                    kUnrooted,
                    {"A", "B", "E"},
                    "(((A:0.1,B:0.2):0.05,E:0.5):0.02,(C:0.3,D:0.02):0.02);"},
        RootingCase{"one tip, named twice",
                    kUnrooted,
                    {"B", "B"},
                    "(B:0.1,(A:0.1,((C:0.3,D:0.02):0.04,E:0.5):0.05):0.1);"},
        // A rooted tree turned round: its root was no node, its two branches one.
        RootingCase{"a rooted tree rooted again",
                    kRooted,
                    {},
                    "(E:0.25,((C:0.3,D:0.02):0.04,(A:0.1,B:0.2):0.35):0.25);"},
        RootingCase{"a root child of a rooted tree",
                    kRooted,
                    {"A", "B"},
                    "((A:0.1,B:0.2):0.175,((C:0.3,D:0.02):0.04,E:0.5):0.175);"},
        RootingCase{"branches without lengths", "((A,B),(C,D),E);", {"D"}, "(D,(C,((A,B),E)));"}));

TEST(TreeRooting, AtTheMidpointOfTheLongestPath) {
  // The longest path runs from D to B (13): its midpoint lies on D's branch, 6.5 from D.
  EXPECT_EQ(newickText(rootAtMidpoint(tree("(A:1,B:2,(C:2.5,D:10):1);"))),
            "((C:2.5,(A:1,B:2):1):3.5,D:6.5);");
  // On a rooted tree whose longest path passes its root, the midpoint is found across it.
  EXPECT_EQ(newickText(rootAtMidpoint(tree("((A:1,B:1):3,(C:1,D:1):1);"))),
            "((A:1,B:1):2,(C:1,D:1):2);");
}

TEST(TreeRooting, RefusesOutgroupsThatAreNoSideOfABranch) {
  const PhyloTree input = tree(kUnrooted);
  EXPECT_THROW_MSG(rootOnOutgroup(input, {"A", "X"}), LookupError,
                   "the outgroup's tip \"X\" is not in the tree");
  EXPECT_THROW_MSG(rootOnOutgroup(input, {"A", "C"}), ValueError,
                   "the outgroup \"A\", \"C\" is not one side of a branch of the tree");
  EXPECT_THROW_MSG(rootOnOutgroup(input, {"A", "B", "C", "D", "E"}), ValueError,
                   "the outgroup holds every tip of the tree");
  EXPECT_THROW_MSG(rootOnOutgroup(input, {}), ValueError, "the outgroup names no tip");
  // An inner node's label is no tip.
  EXPECT_THROW_MSG(rootOnOutgroup(tree("((A,B)x,C,D);"), {"x"}), LookupError,
                   "the outgroup's tip \"x\" is not in the tree");
}

TEST(TreeRooting, TakesACladeOut) {
  // Its parent gives way: the sibling takes in the parent's branch, or becomes the root.
  EXPECT_EQ(
      newickText(withoutClade(tree("((A:0.1,B:0.2):0.05,((C:0.3,D:0.02):0.25,E:0.5):0.5);"), 8)),
      "((A:0.1,B:0.2):0.05,(C:0.3,D:0.02):0.75);");
  EXPECT_EQ(newickText(withoutClade(tree("((A:0.1,B:0.2):0.05,(C:0.3,D:0.02):0.04);"), 1)),
            "(C:0.3,D:0.02);");
  const PhyloTree rooted = rootOnOutgroup(tree(kUnrooted), {"A", "B"});
  EXPECT_EQ(newickText(withoutClade(rooted, outgroupNode(rooted, {"A", "B"}))),
            "((C:0.3,D:0.02):0.04,E:0.5);");
  // A parent that keeps two children stays.
  EXPECT_EQ(newickText(withoutClade(tree("(A:1,B:2,C:3);"), 2)), "(A:1,C:3);");
}

// Unrooted binary trees of random shape and lengths, by seed.
PhyloTree randomUnrooted(std::uint32_t seed, std::size_t tips) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> length(0.001, 1.0);
  std::vector<std::string> parts;
  for (std::size_t t = 0; t < tips; ++t) parts.push_back("t" + std::to_string(t));
  auto withLength = [&](const std::string& part) {
    return part + ":" + testing::shortestNumber(length(random));
  };
  while (parts.size() > 3) {
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    const std::size_t a = pick(random);
    std::swap(parts[a], parts.back());
    const std::string first = parts.back();
    parts.pop_back();
    const std::size_t b = std::uniform_int_distribution<std::size_t>(0, parts.size() - 1)(random);
    parts[b] = "(" + withLength(first) + "," + withLength(parts[b]) + ")";
  }
  return tree("(" + withLength(parts[0]) + "," + withLength(parts[1]) + "," + withLength(parts[2]) +
              ");");
}

// The tree as a text that does not depend on the order of children: each node's children sorted.
std::string canonical(const PhyloTree& t, std::uint32_t node = 0) {
  const PhyloTree::Node& at = t.nodes[node];
  std::string length = at.length ? ":" + testing::shortestNumber(*at.length) : "";
  if (at.isTip()) return at.label + length;
  std::vector<std::string> parts;
  for (auto c = at.firstChild; c != PhyloTree::kNone; c = t.nodes[c].nextSibling) {
    parts.push_back(canonical(t, c));
  }
  std::sort(parts.begin(), parts.end());
  std::string text = "(";
  for (const auto& part : parts) text += (text.size() > 1 ? "," : "") + part;
  return text + ")" + length;
}

double totalLength(const PhyloTree& t) {
  double sum = 0;
  for (const auto& node : t.nodes) sum += node.length.value_or(0.0);
  return sum;
}

TEST(TreeRooting, KeepsTheUnrootedTreeOnEveryBranch) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    const PhyloTree input = randomUnrooted(seed, 5 + seed * 3);
    for (std::uint32_t node = 1; node < input.nodes.size(); ++node) {
      const PhyloTree rooted = rootOnBranch(input, node);
      ASSERT_EQ(rooted.nodes.size(), input.nodes.size() + 1) << seed;
      EXPECT_NEAR(totalLength(rooted), totalLength(input), 1e-9) << seed;
      for (std::uint32_t n = 1; n < rooted.nodes.size(); ++n) {
        std::size_t children = 0;
        for (auto c = rooted.nodes[n].firstChild; c != PhyloTree::kNone;
             c = rooted.nodes[c].nextSibling) {
          ++children;
        }
        EXPECT_TRUE(children == 0 || children == 2) << seed << " " << newickText(rooted);
      }
      // The node's side first, with all of its tips; rooting again on the written root's side
      // gives back the same unrooted tree, so the lengths of every tip's path to the others stay.
      EXPECT_EQ(rooted.nodes[1].label, input.nodes[node].label);
      const PhyloTree again = rootOnOutgroup(rooted, {"t0"});
      EXPECT_EQ(canonical(again), canonical(rootOnOutgroup(input, {"t0"}))) << seed;
    }
  }
}

TEST(TreeRooting, NeedsNoCallStackForDeepTrees) {
  // A caterpillar of 200,000 tips, the longest branch at its deep end.
  std::string text;
  const std::size_t tips = 200000;
  for (std::size_t t = 0; t + 2 < tips; ++t) text += "(t" + std::to_string(t) + ":1,";
  text += "deep:5,last:1";
  for (std::size_t t = 0; t + 2 < tips; ++t) text += "):1";
  text += ";";
  const PhyloTree input = readNewick(text, "deep.nwk").at(0);
  const PhyloTree rooted = rootOnLongestTipBranch(input);
  EXPECT_EQ(rooted.nodes[1].label, "deep");
  EXPECT_EQ(rooted.tips().size(), tips);
  EXPECT_EQ(rootAtMidpoint(input).tips().size(), tips);
  EXPECT_EQ(withoutClade(rooted, 1).tips().size(), tips - 1);
}

}  // namespace
}  // namespace dovel
