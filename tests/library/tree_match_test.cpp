// Tips matched to individuals, and the subsets a tree contradicts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/tree/clades.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

PhyloTree treeOf(const char* newick) {
  return readNewick(newick, "t.nwk").at(0);
}

// The individual each tip names, by id, in the tree's order ("-" for none).
std::vector<std::string> matchedIds(const PhyloTree& tree, const std::vector<Text>& ids,
                                    TipMatch mode) {
  const TipMatching matching = matchTips(tree, ids, mode);
  std::vector<std::string> out;
  for (const std::uint32_t tip : tree.tips()) {
    const std::uint32_t i = matching.individualOfNode[tip];
    out.push_back(i == PhyloTree::kNone ? "-" : std::string(ids[i].view()));
  }
  return out;
}

TEST(TipMatching, ExactAndLoose) {
  const std::vector<Text> ids = {"RT_01", "RT 02", "rt|03", "Ab", "ab"};
  // Newick reads RT_01 as "RT 01": only loose matching takes it for the id "RT_01".
  const PhyloTree tree = treeOf("(RT_01,'RT 02',RT__03,'AB',ab,X);");
  EXPECT_EQ(matchedIds(tree, ids, TipMatch::Exact),
            (std::vector<std::string>{"-", "RT 02", "-", "-", "ab", "-"}));
  // "AB" is loosely both "Ab" and "ab": it names neither.
  EXPECT_EQ(matchedIds(tree, ids, TipMatch::Loose),
            (std::vector<std::string>{"RT_01", "RT 02", "rt|03", "-", "ab", "-"}));
  const TipMatching matching = matchTips(tree, ids, TipMatch::Loose);
  EXPECT_EQ(matching.matched, 4u);
  EXPECT_EQ(matching.foreignTips.size(), 2u);
  EXPECT_EQ(matching.tipOfIndividual[3], PhyloTree::kNone);
}

TEST(TipMatching, LooseKeysAndModeNames) {
  EXPECT_EQ(looseMatchKey("  Rana_|_Temporaria| "), "rana_temporaria");
  EXPECT_EQ(looseMatchKey("\xc3\x89LAPHE"), "\xc3\xa9laphe");
  EXPECT_EQ(tipMatchNamed("loose"), TipMatch::Loose);
  EXPECT_THROW_MSG(tipMatchNamed("fuzzy"), ValueError,
                   "the matching of tips is \"exact\" or \"loose\", not \"fuzzy\"");
}

TEST(Clades, CountsTheCladesEachSubsetFallsInto) {
  // ((A,B),((C,D),E)) with the subsets {A,B} (one clade), {C,E} (two: C and E, since D is
  // another subset's), {D} (one), and {F} absent from the tree (none).
  const PhyloTree tree = treeOf("((A,B),((C,D),E),Z);");
  const std::vector<Text> ids = {"A", "B", "C", "D", "E", "F", "G"};
  DovelitionColumn column;
  column.subsetLabels = {"ab", "ce", "d", "f"};
  // G is left out by the dovelition, so the foreign tip Z and G do not matter.
  column.subsetOf = {0, 0, 1, 2, 1, 3, kUnplaced};
  const TipMatching matching = matchTips(tree, ids, TipMatch::Exact);
  EXPECT_EQ(cladesPerSubset(tree, matching, column), (std::vector<std::size_t>{1, 2, 1, 0}));

  // A tip that the dovelition leaves out does not break a clade: ((A,G),B) keeps {A,B} whole.
  const PhyloTree withG = treeOf("(((A,G),B),(C,D,E));");
  EXPECT_EQ(cladesPerSubset(withG, matchTips(withG, ids, TipMatch::Exact), column),
            (std::vector<std::size_t>{1, 2, 1, 0}));
  // The whole tree as one subset is one clade; scattered singletons are one each.
  DovelitionColumn lumped;
  lumped.subsetLabels = {"all"};
  lumped.subsetOf = {0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(cladesPerSubset(tree, matching, lumped), (std::vector<std::size_t>{1}));
  DovelitionColumn alternating;
  alternating.subsetLabels = {"odd", "even"};
  alternating.subsetOf = {0, 1, 0, 1, 0, kUnplaced, kUnplaced};
  const PhyloTree ladder = treeOf("(A,(B,(C,(D,E))));");
  EXPECT_EQ(cladesPerSubset(ladder, matchTips(ladder, ids, TipMatch::Exact), alternating),
            (std::vector<std::size_t>{3, 2}));
}

TEST(Clades, ADeepTreeIsWalkedWithoutRecursion) {
  constexpr int kTips = 100000;
  std::string text;
  std::vector<Text> ids;
  for (int i = 0; i + 1 < kTips; ++i) text += "(t" + std::to_string(i) + ",";
  text += "t" + std::to_string(kTips - 1) + std::string(kTips - 1, ')') + ";";
  DovelitionColumn column;
  column.subsetLabels = {"top", "bottom"};
  for (int i = 0; i < kTips; ++i) {
    ids.emplace_back("t" + std::to_string(i));
    // The last half is a clade; the first half falls into one clade per tip.
    column.subsetOf.push_back(i < kTips / 2 ? 0 : 1);
  }
  const PhyloTree tree = treeOf(text.c_str());
  EXPECT_EQ(cladesPerSubset(tree, matchTips(tree, ids, TipMatch::Exact), column),
            (std::vector<std::size_t>{kTips / 2, 1}));
}

}  // namespace
}  // namespace dovel
