// The tree beside the partitions: rows in the tree's order, blocks per column, the subsets the
// tree contradicts, tips outside the study, shared colours and the consensus column; and a figure
// of 10⁵ tips that stays small.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/tools/consensus.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tools/picture_text.h"
#include "dovel_parser/tree/newick.h"

namespace dovel {
namespace {

// A: one {A,B} {C,D,F}; two {A,B,C} {D,E}; consensus (first in the file, drawn last) {A,B}
// {C,D,E,F}.
Dovel smallStudy() {
  Dovel study;
  for (const char* id : {"A", "B", "C", "D", "E", "F"}) study.addIndividual(id);
  const auto add = [&](const char* dovelition, const char* subset,
                       std::initializer_list<const char*> members) {
    study.addSubset(dovelition, subset);
    for (const char* member : members) study.addSubsetIndividual(dovelition, subset, member);
  };
  study.addDovelition("consensus");
  add("consensus", "k1", {"A", "B"});
  add("consensus", "k2", {"C", "D", "E", "F"});
  study.addDovelition("one");
  add("one", "a", {"A", "B"});
  add("one", "b", {"C", "D", "F"});
  study.addDovelition("two");
  add("two", "x", {"D", "E"});
  add("two", "y", {"A", "B", "C"});
  return study;
}

struct Fixture {
  Dovel study = smallStudy();
  Placements placements = placeIndividuals(study.dovelDict());
  // X is a specimen the study does not hold; E and F are not in the tree.
  PhyloTree tree = readNewick("((C:1,(X:1,D:1)0.9:1)0.8:1,(B:1,A:2)1:1);", "t.nwk").at(0);
};

std::vector<std::string> rowLabels(const TreePicture& picture, const Fixture& f) {
  std::vector<std::string> labels;
  for (std::size_t item = 0; item < picture.itemIndividual.size(); ++item) {
    const std::uint32_t i = picture.itemIndividual[item];
    labels.push_back(i == kUnplaced ? "(" + f.tree.nodes[picture.itemTip[item]].label + ")"
                                    : std::string(f.placements.individuals[i].view()));
  }
  return labels;
}

// Each block as "subset:first+rows,first+rows" with the clades its members fall into.
std::vector<std::string> blocks(const TreePicture::Column& column, const Placements& placements) {
  std::vector<std::string> out;
  for (const TreePicture::Block& block : column.blocks) {
    std::string text(placements.dovelitions[column.dovelition].subsetLabels[block.subset].view());
    text += ":";
    for (const TreePicture::Run& run : block.runs) {
      text += (text.back() == ':' ? "" : ",") + std::to_string(run.firstRow) + "+" +
              std::to_string(run.rows);
    }
    text += " clades " + std::to_string(block.clades);
    out.push_back(text);
  }
  return out;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(TreePicture, RowsFollowTheTreeThenTheIndividualsItLeavesOut) {
  const Fixture f;
  const TreePicture picture = drawTreePicture(f.placements, f.tree);
  EXPECT_EQ(rowLabels(picture, f), (std::vector<std::string>{"C", "(X)", "D", "B", "A", "E", "F"}));
  EXPECT_EQ(picture.treeItems, 5u);
  EXPECT_EQ(picture.treeRows, 5u);
  // The list below the tree stands apart from it.
  EXPECT_GT(picture.rowTop(5) - picture.rowTop(4), picture.rowHeight);

  TreePictureOptions ladderized;
  ladderized.ladderize = true;
  EXPECT_EQ(rowLabels(drawTreePicture(f.placements, f.tree, ladderized), f),
            (std::vector<std::string>{"B", "A", "C", "(X)", "D", "E", "F"}));
}

TEST(TreePicture, BlocksPerColumnWithTheConsensusLastAndTheCladeCheck) {
  const Fixture f;
  const TreePicture picture = drawTreePicture(f.placements, f.tree);
  ASSERT_EQ(picture.columns.size(), 3u);
  EXPECT_EQ(picture.columns[0].heading, "one");
  EXPECT_EQ(picture.columns[1].heading, "two");
  EXPECT_EQ(picture.columns[2].heading, "consensus");
  EXPECT_TRUE(picture.columns[2].consensus);
  // Set apart: a wider gap before the consensus than between the others.
  EXPECT_GT(picture.columns[2].x - picture.columns[1].x,
            picture.columns[1].x - picture.columns[0].x);
  // Rows: C, (X), D, B, A | E, F. A run stops at a tip outside the study and at the list.
  EXPECT_EQ(blocks(picture.columns[0], f.placements),
            (std::vector<std::string>{"b:0+1,2+1,6+1 clades 1", "a:3+2 clades 1"}));
  // {A,B,C} is two clades of the tree: (B,A) and C.
  EXPECT_EQ(blocks(picture.columns[1], f.placements),
            (std::vector<std::string>{"y:0+1,3+2 clades 2", "x:2+1,5+1 clades 1"}));
  EXPECT_EQ(blocks(picture.columns[2], f.placements),
            (std::vector<std::string>{"k2:0+1,2+1,5+2 clades 1", "k1:3+2 clades 1"}));
  EXPECT_TRUE(picture.columns[1].blocks[0].contradicted());
}

TEST(TreePicture, ColoursFollowTheSameMembersOrMostOfAGroup) {
  const Fixture f;
  const TreePicture picture = drawTreePicture(f.placements, f.tree);
  const auto colourOf = [&](std::size_t column, std::size_t block) {
    return picture.columns[column].blocks[block].colour;
  };
  EXPECT_NE(colourOf(0, 0), colourOf(0, 1));
  // two's {A,B,C} holds all of one's {A,B} and takes its colour; {D,E} holds only one of
  // {C,D,F}'s three members, so it is a group of its own, in a colour of its own.
  EXPECT_EQ(colourOf(1, 0), colourOf(0, 1));
  EXPECT_NE(colourOf(1, 1), colourOf(0, 0));
  EXPECT_NE(colourOf(1, 1), colourOf(0, 1));
  // The consensus {A,B} has the very members of one's a; {C,D,E,F} overlaps b most.
  EXPECT_EQ(colourOf(2, 1), colourOf(0, 1));
  EXPECT_EQ(colourOf(2, 0), colourOf(0, 0));
}

TEST(TreePicture, TheSvgDrawsOnePathPerBlockGreyForeignTipsAndTheMarks) {
  const Fixture f;
  TreePictureOptions options;
  options.support = 0.85;
  const TreePicture picture = drawTreePicture(f.placements, f.tree, options, "Small");
  const std::string svg = treePictureSvg(picture, f.placements, f.tree, options);
  ASSERT_TRUE(svg.starts_with("<?xml"));
  ASSERT_TRUE(svg.ends_with("</svg>\n"));
  // Six blocks (the contradicted one with its outline on its own path), the branches black and
  // grey, the leaders and the scale bar.
  EXPECT_EQ(occurrences(svg, "<path d=\"M"), 6u + 2 + 1 + 1) << svg;
  EXPECT_EQ(occurrences(svg, "stroke-dasharray=\"5 3\""), 1u);
  EXPECT_NE(svg.find("fill=\"#aaaaaa\">\n<text x=\""), std::string::npos);
  EXPECT_NE(svg.find(">X</text>"), std::string::npos);
  EXPECT_NE(svg.find(">not in the tree</text>"), std::string::npos);
  // Support at or above 0.85 only: 0.9 and 1 are written, 0.8 is not.
  EXPECT_NE(svg.find(">0.9</text>"), std::string::npos);
  EXPECT_NE(svg.find(">1</text>"), std::string::npos);
  EXPECT_EQ(svg.find(">0.8</text>"), std::string::npos);
  // The scale bar of a tree whose deepest tip lies at 3: a round 0.5.
  EXPECT_EQ(picture.scaleLength, 0.5);
  EXPECT_NE(svg.find(">0.5</text>"), std::string::npos);

  // A cladogram has no scale bar.
  TreePictureOptions cladogram;
  cladogram.lengths = false;
  const TreePicture drawn = drawTreePicture(f.placements, f.tree, cladogram);
  EXPECT_EQ(drawn.scaleLength, 0);
  // All tips stand at the right of the tree.
  for (const std::uint32_t tip : f.tree.tips()) {
    EXPECT_EQ(drawn.nodeX[tip], drawn.treeLeft + drawn.treeWidth);
  }
}

// The figure at a width asked: the tree takes a third, the columns share the rest, and every line
// of the title, the note and the legend fits within it, nothing cut.
TEST(TreePicture, AWidthIsKeptAndTextsWrapWithinIt) {
  const Fixture f;
  TreePictureOptions options;
  options.width = 420;
  const std::string title =
      "Small study of six individuals, drawn narrow enough that its title needs two lines";
  const TreePicture picture = drawTreePicture(f.placements, f.tree, options, title);
  EXPECT_EQ(picture.width, 420);
  EXPECT_NEAR(picture.columns.back().x + picture.columnWidth, 420 - 12, 1e-9);
  EXPECT_EQ(picture.treeWidth, 140);
  ASSERT_GE(picture.titleLines.size(), 2u);
  std::string joined;
  for (const std::string& line : picture.titleLines) {
    EXPECT_LE(figure::textWidth(line, figure::kTitleFont, true), 420 - 24) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, title);
  // {A,B,C} is contradicted, so the legend says what a dashed outline means, whole.
  joined.clear();
  for (const std::string& line : picture.legendLines) {
    EXPECT_LE(picture.legendX + figure::textWidth(line, figure::kNoteFont), 420 - 12) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, "dashed outline: members in several clades of the tree");
  const std::string svg = treePictureSvg(picture, f.placements, f.tree, options);
  EXPECT_EQ(svg.find("\u2026"), std::string::npos);
  EXPECT_NE(svg.find(">" + picture.legendLines.back() + "</text>"), std::string::npos);
  EXPECT_LE(picture.rowTop(picture.rows()) + 24 +
                18 * static_cast<double>(picture.legendLines.size() - 1),
            picture.height);
}

// A tip outside the study with a long name: its label ends before the first column.
TEST(TreePicture, TipLabelsEndBeforeTheColumns) {
  const Fixture f;
  const PhyloTree tree =
      readNewick("((C:1,(Chalcides_ocellatus_outgroup_specimen:1,D:1):1):1,(B:1,A:2):1);", "t.nwk")
          .at(0);
  const TreePicture picture = drawTreePicture(f.placements, tree);
  for (std::size_t item = 0; item < picture.itemTip.size(); ++item) {
    const std::string label = picture.itemIndividual[item] == kUnplaced
                                  ? tree.nodes[picture.itemTip[item]].label
                                  : f.placements.individuals[picture.itemIndividual[item]].str();
    EXPECT_LT(picture.labelsX + figure::textWidth(label, picture.idFontSize), picture.columns[0].x)
        << label;
  }
}

// Support values with at most three decimals, whatever the file wrote.
TEST(TreePicture, SupportValuesHaveAtMostThreeDecimals) {
  const Fixture f;
  const PhyloTree tree =
      readNewick("((C:1,(X:1,D:1)0.98765:1)95.5:1,(B:1,A:2)1.0:1);", "t.nwk").at(0);
  TreePictureOptions options;
  options.support = 0.5;
  const std::string svg =
      treePictureSvg(drawTreePicture(f.placements, tree, options), f.placements, tree, options);
  EXPECT_NE(svg.find(">0.988</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">95.5</text>"), std::string::npos);
  EXPECT_NE(svg.find(">1</text>"), std::string::npos);
  EXPECT_EQ(svg.find("0.98765"), std::string::npos);
  EXPECT_EQ(figure::supportText(0.0004), "0");
  EXPECT_EQ(figure::supportText(0.005), "0.005");
  EXPECT_EQ(figure::supportText(100), "100");
}

// A tip label holding what XML cannot carry (a control character, a byte that is not UTF-8) is
// drawn with the replacement character, and the rest escaped as the XML emitter escapes text: the
// SVG stays well-formed UTF-8.
TEST(TreePicture, TextsXmlCannotCarryShowAsReplacementCharacters) {
  const Fixture f;
  const PhyloTree tree =
      readNewick("((C:1,('X\x01\xff<&>':1,D:1):1):1,(B:1,A:2):1);", "t.nwk").at(0);
  const std::string svg = treePictureSvg(drawTreePicture(f.placements, tree), f.placements, tree);
  EXPECT_NE(svg.find(">X\uFFFD\uFFFD&lt;&amp;&gt;</text>"), std::string::npos) << svg;
  EXPECT_TRUE(unicode::isValidUtf8(svg));
}

// The shipped example's consensus column is what the consensus of its five delimitations gives:
// the same subsets, and the same individuals left unplaced.
TEST(TreePicture, TheSkinksConsensusIsTheComputedOne) {
  const Dovel study = Dovel::fromPath(std::filesystem::path(DOVEL_EXAMPLES).parent_path() /
                                      "example-trees" / "skinks.dovel");
  const Placements placements = placeIndividuals(study.dovelDict());
  ASSERT_EQ(placements.dovelitions.size(), 6u);
  ASSERT_EQ(placements.dovelitions[5].heading, "consensus");
  ConsensusOptions options;
  options.dovelitions = {0, 1, 2, 3, 4};
  const Consensus computed = consensusOf(placements, options);
  std::vector<std::vector<std::uint32_t>> shipped(placements.dovelitions[5].subsetLabels.size());
  std::vector<std::uint32_t> unplaced;
  for (std::uint32_t i = 0; i < placements.dovelitions[5].subsetOf.size(); ++i) {
    const std::uint32_t subset = placements.dovelitions[5].subsetOf[i];
    (subset == kUnplaced ? unplaced : shipped[subset]).push_back(i);
  }
  std::vector<std::vector<std::uint32_t>> expected;
  for (const Consensus::Subset& subset : computed.subsets) expected.push_back(subset.members);
  EXPECT_EQ(shipped, expected);
  EXPECT_EQ(unplaced, computed.unplaced);
}

TEST(TreePicture, AHundredThousandTipsMakeASmallSvg) {
  constexpr int kTips = 100000;
  Dovel study;
  study.addDovelition("groups");
  for (int g = 0; g < 100; ++g) study.addSubset("groups", std::to_string(g));
  std::vector<std::string> labels;
  for (int i = 0; i < kTips; ++i) {
    const std::string id = "s" + std::to_string(i);
    study.addIndividual(id);
    study.addSubsetIndividual("groups", std::to_string(i / 1000), id);
    labels.push_back(id + ":0.1");
  }
  // A balanced tree over the ids by pairing neighbours, level by level.
  while (labels.size() > 1) {
    std::vector<std::string> next;
    for (std::size_t i = 0; i + 1 < labels.size(); i += 2) {
      next.push_back("(" + labels[i] + "," + labels[i + 1] + "):0.1");
    }
    if (labels.size() % 2 == 1) next.push_back(labels.back());
    labels = std::move(next);
  }
  const PhyloTree tree = readNewick(labels.front() + ";", "big.nwk").at(0);
  const Placements placements = placeIndividuals(study.dovelDict());
  const TreePicture picture = drawTreePicture(placements, tree);
  const std::string svg = treePictureSvg(picture, placements, tree);
  EXPECT_LE(picture.height, 4000 + 200);
  EXPECT_EQ(picture.columns[0].blocks.size(), 100u);
  EXPECT_LT(svg.size(), 1'000'000u);
}

}  // namespace
}  // namespace dovel
