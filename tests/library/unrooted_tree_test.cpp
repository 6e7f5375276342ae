// Unrooted trees, as maximum-likelihood programs write them (a root of three branches): the check
// asks whether a subset is one side of a split, so that where the file begins changes nothing;
// one tree written rooted and unrooted from two of its nodes; the public COI tree of Geophagus
// written as such programs do; the roots a user chooses; and the figure's word on its root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tree/clades.h"
#include "dovel_parser/tree/root_choice.h"
#include "dovel_parser/tree/rooting.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/newick_text.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// Six specimens; "clades" cuts them as the tree does, "across" joins A,B with E,F (one side of
// the split that parts C,D from the rest, but no clade of the tree rooted between A,B and the
// rest), and "mixed" holds {A,C} and {B,D}, which no split parts from the others.
constexpr const char* kStudy =
    "begin dovel;\n\nproject_name = Six;\n\ndate = 2024-01-01;\n\n"
    "n_dovelitions = 3 : clades / across / mixed;\n\nn_individuals = 6 / 6 / 6;\n\n"
    "n_subsets = 3: ?, ?, ? / 2: ?, ? / 3: ?, ?, ?;\n\nindividual_assignment = \n"
    "A : 1 / 1 / 1\nB : 1 / 1 / 2\nC : 2 / 2 / 1\nD : 2 / 2 / 2\nE : 3 / 1 / 3\nF : 3 / 1 / 3 ;"
    "\n\nend;";

// One tree: rooted between (A,B) and the rest, and unrooted as written from two of its nodes.
constexpr const char* kRooted = "((A:1,B:1):1,((C:1,D:1):1,(E:1,F:1):1):1);";
constexpr const char* kFromAB = "(A:1,B:1,((C:1,D:1):1,(E:1,F:1):1):2);";
constexpr const char* kFromCD = "(C:1,D:1,((E:1,F:1):1,(A:1,B:1):2):1);";

std::vector<std::string> treeFindings(const ReadStudy& study, const PhyloTree& tree) {
  std::vector<std::string> lines;
  for (const Finding& finding : checkStudy(study, tree, TipMatch::Exact).findings) {
    if (finding.code.starts_with("tree-")) {
      lines.push_back(finding.code + " " + finding.record + ": " + finding.message);
    }
  }
  return lines;
}

ReadStudy sixStudy() {
  ReadOptions options;
  options.positions = true;
  return read(Source::text(kStudy, "six.dovel"), options);
}

TEST(UnrootedTree, OneTreeWrittenRootedAndUnrootedFromTwoNodes) {
  const ReadStudy study = sixStudy();
  const PhyloTree rooted = readNewick(kRooted, "rooted.nwk").at(0);
  const PhyloTree fromAB = readNewick(kFromAB, "ab.nwk").at(0);
  const PhyloTree fromCD = readNewick(kFromCD, "cd.nwk").at(0);
  EXPECT_FALSE(isUnrooted(rooted));
  EXPECT_TRUE(isUnrooted(fromAB));
  EXPECT_TRUE(isUnrooted(fromCD));

  // Rooted: {A,B,E,F} is two clades, and {A,C} too.
  EXPECT_EQ(treeFindings(study, rooted),
            (std::vector<std::string>{
                "tree-clades subset \"1\" of dovelition 2 (\"across\"): its 4 members in the tree "
                "fall into 2 clades of it, not one",
                "tree-clades subset \"1\" of dovelition 3 (\"mixed\"): its 2 members in the tree "
                "fall into 2 clades of it, not one",
                "tree-clades subset \"2\" of dovelition 3 (\"mixed\"): its 2 members in the tree "
                "fall into 2 clades of it, not one"}));
  // Unrooted, from either node: {A,B,E,F} is one side of the split that parts C,D off, whatever
  // the text's first node (read as rooted there, it would be three clades from A,B); {A,C} is one
  // side of none, nor {B,D}.
  const std::vector<std::string> unrooted{
      "tree-split subset \"1\" of dovelition 3 (\"mixed\"): its 2 members in the tree are not one "
      "side of any split of it (the tree is unrooted: its root has three branches)",
      "tree-split subset \"2\" of dovelition 3 (\"mixed\"): its 2 members in the tree are not one "
      "side of any split of it (the tree is unrooted: its root has three branches)"};
  EXPECT_EQ(treeFindings(study, fromAB), unrooted);
  EXPECT_EQ(treeFindings(study, fromCD), unrooted);
  const Placements placements = placeIndividuals(study.dovel.dovelDict());
  const TipMatching matching = matchTips(fromAB, placements.individuals, TipMatch::Exact);
  EXPECT_EQ(cladesPerSubset(fromAB, matching, placements.dovelitions[1]),
            (std::vector<std::size_t>{3, 1}));
  EXPECT_EQ(splitSidePerSubset(fromAB, matching, placements.dovelitions[1]),
            (std::vector<bool>{true, true}));

  // Rooted on an outgroup, the unrooted tree is the rooted one again: the same findings.
  RootChoice onAB;
  onAB.outgroup = {"A", "B"};
  const ChosenRoot chosen = rootAsChosen(fromCD, onAB);
  EXPECT_EQ(chosen.note, "rooted on the outgroup A, B");
  EXPECT_FALSE(isUnrooted(chosen.tree));
  EXPECT_EQ(treeFindings(study, chosen.tree), treeFindings(study, rooted));
  RootChoice midpoint;
  midpoint.midpoint = true;
  EXPECT_EQ(rootAsChosen(fromCD, midpoint).note, "rooted at the midpoint");
  EXPECT_EQ(rootAsChosen(fromCD, {}).note, "");
}

// The figure says how its tree is rooted: drawn unrooted from the file's first node, with a note,
// or rooted as the user chose; a dashed outline for a subset on no side of a split.
TEST(UnrootedTree, TheFigureSaysHowItsTreeIsRooted) {
  const ReadStudy study = sixStudy();
  const Placements placements = placeIndividuals(study.dovel.dovelDict());
  const PhyloTree fromAB = readNewick(kFromAB, "ab.nwk").at(0);
  const TreePicture unrooted = drawTreePicture(placements, fromAB);
  EXPECT_EQ(unrooted.rootingNote, kUnrootedNote);
  std::string legend;
  for (const std::string& line : unrooted.legendLines) legend += line + " ";
  EXPECT_NE(legend.find("members on no one side of a split"), std::string::npos) << legend;
  EXPECT_NE(legend.find("its root there means nothing"), std::string::npos) << legend;
  // across's {A,B,E,F} is one side of a split: no outline; mixed's {A,C} has one.
  for (const TreePicture::Block& block : unrooted.columns[1].blocks) {
    EXPECT_FALSE(block.contradicted());
  }
  EXPECT_TRUE(std::any_of(unrooted.columns[2].blocks.begin(), unrooted.columns[2].blocks.end(),
                          [](const auto& block) { return block.contradicted(); }));

  TreePictureOptions options;
  options.width = 1200;  // room for the legend on one line
  RootChoice onAB;
  onAB.outgroup = {"A", "B"};
  const ChosenRoot chosen = rootAsChosen(fromAB, onAB);
  options.rooted = chosen.note;
  const TreePicture rooted = drawTreePicture(placements, chosen.tree, options);
  EXPECT_EQ(rooted.rootingNote, "rooted on the outgroup A, B");
  const std::string svg = treePictureSvg(rooted, placements, chosen.tree, options);
  EXPECT_NE(svg.find("rooted on the outgroup A, B"), std::string::npos);
  // A rooted tree as read says nothing of its root.
  EXPECT_EQ(drawTreePicture(placements, readNewick(kRooted, "r.nwk").at(0)).rootingNote, "");
}

// The tree as the maximum-likelihood programs write it: the ML tree of 138 public COI haplotypes
// of Geophagus, rooted as RAxML wrote it, and the same tree written from the parent of its first
// tip with three branches there, as IQ-TREE does. A group that is a clade of the rooted tree and
// holds that first tip falls into several "clades" of the unrooted text read as rooted; as one
// side of a split, it is whole in both.
TEST(UnrootedTree, TheGeophagusTreeWrittenAsIqTreeWritesIt) {
  const fs::path path = fs::path(DOVEL_TEST_DATA) / "trees" / "geophagus_coi_raxml.nwk";
  const PhyloTree rooted = readFirstTree(path);
  ASSERT_FALSE(isUnrooted(rooted));
  ASSERT_EQ(rooted.tips().size(), 138u);

  // Unrooted at the first tip's parent: the tree rooted on the first tip's branch, its root then
  // dissolved into the three branches of that parent.
  const std::uint32_t first = rooted.tips().front();
  const std::string onTip = testing::newickText(rootOnBranch(rooted, first));
  // "(TIP:h,(REST)…:h);" becomes "(TIP:2h,REST);".
  const std::size_t comma = onTip.find(',');
  const std::string tip = onTip.substr(1, comma - 1);
  std::size_t close = comma + 1;
  for (int depth = 0; close < onTip.size(); ++close) {
    depth += onTip[close] == '(' ? 1 : onTip[close] == ')' ? -1 : 0;
    if (depth == 0) break;
  }
  const std::string rest = onTip.substr(comma + 2, close - comma - 2);
  const double half = std::stod(tip.substr(tip.find(':') + 1));
  const std::string iqTree = "(" + tip.substr(0, tip.find(':')) + ":" +
                             testing::shortestNumber(2 * half) + "," + rest + ");";
  const PhyloTree unrooted = readNewick(iqTree, "coi.treefile").at(0);
  ASSERT_TRUE(isUnrooted(unrooted)) << iqTree.substr(0, 200);
  ASSERT_EQ(unrooted.tips().size(), 138u);

  // The group: the smallest clade of the rooted tree that holds the first tip and at least 20.
  std::vector<std::size_t> tipsUnder(rooted.nodes.size(), 0);
  for (std::size_t n = rooted.nodes.size(); n-- > 0;) {
    if (rooted.nodes[n].isTip()) tipsUnder[n] = 1;
    if (n > 0) tipsUnder[rooted.nodes[n].parent] += tipsUnder[n];
  }
  std::uint32_t group = first;
  while (tipsUnder[group] < 20) group = rooted.nodes[group].parent;
  ASSERT_NE(group, 0u);
  std::vector<std::string> members;
  for (const std::uint32_t t : rooted.tips()) {
    for (std::uint32_t up = t; up != PhyloTree::kNone; up = rooted.nodes[up].parent) {
      if (up == group) members.push_back(rooted.nodes[t].label);
    }
  }
  Dovel study;
  study.addDovelition("grouped");
  study.addSubset("grouped", "1");
  study.addSubset("grouped", "2");
  for (const std::uint32_t t : rooted.tips()) {
    const std::string& label = rooted.nodes[t].label;
    study.addIndividual(label);
    const bool inGroup = std::find(members.begin(), members.end(), label) != members.end();
    study.addSubsetIndividual("grouped", inGroup ? "1" : "2", label);
  }
  const Placements placements = placeIndividuals(study.dovelDict());
  const DovelitionColumn& column = placements.dovelitions[0];
  const TipMatching fromRooted = matchTips(rooted, placements.individuals, TipMatch::Exact);
  const TipMatching fromUnrooted = matchTips(unrooted, placements.individuals, TipMatch::Exact);
  EXPECT_EQ(cladesPerSubset(rooted, fromRooted, column)[0], 1u);
  // Read as rooted at its first node, the unrooted text cuts the group into several clades.
  EXPECT_GT(cladesPerSubset(unrooted, fromUnrooted, column)[0], 2u);
  EXPECT_EQ(splitSidePerSubset(unrooted, fromUnrooted, column), (std::vector<bool>{true, true}));

  // The check as a user runs it: nothing to say of the group on the unrooted tree.
  TempFolder folder;
  std::string text =
      "begin dovel;\n\nproject_name = Geophagus;\n\ndate = 2024-01-01;\n\n"
      "n_dovelitions = 1 : grouped;\n\nn_individuals = 138;\n\n"
      "n_subsets = 2: ?, ?;\n\nindividual_assignment = \n";
  for (std::size_t i = 0; i < column.subsetOf.size(); ++i) {
    text += std::string(placements.individuals[i].view()) + " : " +
            std::to_string(column.subsetOf[i] + 1) + (i + 1 == column.subsetOf.size() ? " ;" : "") +
            "\n";
  }
  put(folder / "geophagus.dovel", text + "\nend;");
  put(folder / "coi.treefile", iqTree);
  const ProcessOutcome check =
      runDovel({"check", "geophagus.dovel", "--tree", "coi.treefile"}, folder.path());
  EXPECT_EQ(check.err, "");
  EXPECT_NE(check.out.find("geophagus.dovel: 0 errors, 0 warnings"), std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.find("clades"), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("split"), std::string::npos) << check.out;
}

// The command line takes --outgroup and --midpoint with --tree, and refuses them without it.
TEST(UnrootedTree, TheCommandsTakeARootChoice) {
  TempFolder folder;
  put(folder / "six.dovel", kStudy);
  put(folder / "cd.nwk", kFromCD);
  const ProcessOutcome unrooted =
      runDovel({"check", "six.dovel", "--tree", "cd.nwk"}, folder.path());
  EXPECT_NE(unrooted.out.find("not one side of any split"), std::string::npos) << unrooted.out;
  const ProcessOutcome onAB =
      runDovel({"check", "six.dovel", "--tree", "cd.nwk", "--outgroup", "A,B"}, folder.path());
  EXPECT_NE(onAB.out.find("fall into 2 clades"), std::string::npos) << onAB.out;
  EXPECT_EQ(onAB.out.find("split"), std::string::npos) << onAB.out;

  ASSERT_EQ(
      runDovel({"plot", "six.dovel", "p.svg", "--tree", "cd.nwk", "--midpoint", "--width=1200"},
               folder.path())
          .status,
      0);
  EXPECT_NE(readWholeFile(folder / "p.svg").find("rooted at the midpoint</text>"),
            std::string::npos);
  ASSERT_EQ(
      runDovel({"plot", "six.dovel", "u.svg", "--tree", "cd.nwk", "--width=1200"}, folder.path())
          .status,
      0);
  EXPECT_NE(readWholeFile(folder / "u.svg").find("unrooted tree drawn from the node"),
            std::string::npos);
  EXPECT_EQ(runDovel({"table", "six.dovel", "--to", "itol", "-o", "s", "--tree", "cd.nwk",
                      "--outgroup", "C,D"},
                     folder.path())
                .status,
            0);

  struct Wrong {
    std::vector<std::string> call;
    int status;
    std::string err;
  };
  for (const Wrong& wrong : std::vector<Wrong>{
           {{"check", "six.dovel", "--midpoint"},
            2,
            "dovel: --midpoint roots a tree: give it with --tree TREE (see dovel check --help)\n"},
           {{"plot", "six.dovel", "x.svg", "--tree", "cd.nwk", "--midpoint", "--outgroup", "A"},
            2,
            "dovel: --outgroup and --midpoint each root the tree: give one of them (see dovel "
            "plot --help)\n"},
           {{"check", "six.dovel", "--tree", "cd.nwk", "--outgroup", "A,,B"},
            2,
            "dovel: --outgroup takes tips separated by commas, not \"A,,B\" (see dovel check "
            "--help)\n"},
           {{"table", "six.dovel", "--outgroup", "A"},
            2,
            "dovel: --outgroup and --midpoint root the tree of --to itol: give them with it (see "
            "dovel table --help)\n"},
       }) {
    const ProcessOutcome outcome = runDovel(wrong.call, folder.path());
    EXPECT_EQ(outcome.status, wrong.status) << wrong.call.back();
    EXPECT_EQ(outcome.err, wrong.err);
  }
  const ProcessOutcome unknown =
      runDovel({"check", "six.dovel", "--tree", "cd.nwk", "--outgroup", "Q"}, folder.path());
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err.rfind("dovel: cd.nwk: ", 0), 0u) << unknown.err;
  EXPECT_NE(unknown.err.find("Q"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace dovel
