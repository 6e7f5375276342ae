// The one colouring rule, read back from the figures' SVG text as a reader sees them: on the
// skinks and the frogs, with and without their trees, every set of members has one colour, no two
// blocks one right below the other share one, and a figure with the tree colours each set as the
// figure without it does. And the rule itself on studies built to need each of its parts.
#include "dovel_parser/tools/picture_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tree/newick.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = DOVEL_EXAMPLES;
const fs::path kTrees = kExamples.parent_path() / "example-trees";

// ---- Reading the SVG ----

std::string attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = element.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  return element.substr(start, element.find('"', start) - start);
}

// A coloured rectangle of a column: its left edge, its rows' span and its colour.
struct Box {
  double x, width, top, bottom;
  std::string colour;
};

// The rectangles filled with a colour of the palette: bars (<rect>) and the runs of blocks
// (<path d="Mx yhWvHh-Wz…">).
std::vector<Box> colouredBoxes(const std::string& svg) {
  const auto& palette = pictureColours();
  std::vector<Box> boxes;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const std::string element = svg.substr(at, svg.find('>', at) - at);
    const std::string fill = attribute(element, "fill");
    if (std::find(palette.begin(), palette.end(), fill) == palette.end()) continue;
    if (element.starts_with("<rect")) {
      const double y = std::stod(attribute(element, "y"));
      boxes.push_back({std::stod(attribute(element, "x")), std::stod(attribute(element, "width")),
                       y, y + std::stod(attribute(element, "height")), fill});
    } else if (element.starts_with("<path")) {
      const std::string d = attribute(element, "d");
      for (std::size_t m = d.find('M'); m != std::string::npos; m = d.find('M', m + 1)) {
        double x = 0, y = 0, across = 0, down = 0;
        EXPECT_EQ(std::sscanf(d.c_str() + m, "M%lf %lfh%lfv%lf", &x, &y, &across, &down), 4) << d;
        boxes.push_back({x, across, y, y + down, fill});
      }
    }
  }
  return boxes;
}

// Where each individual's row lies: the baseline of its id, in the ink of the study's ids.
std::map<double, std::string> idBaselines(const std::string& svg, const Placements& placements) {
  std::set<std::string> ids;
  for (const Text& id : placements.individuals) ids.insert(id.str());
  std::map<double, std::string> rows;
  for (std::size_t at = svg.find("<text"); at != std::string::npos;
       at = svg.find("<text", at + 1)) {
    const std::size_t open = svg.find('>', at);
    const std::string text = svg.substr(open + 1, svg.find('<', open) - open - 1);
    if (ids.count(text)) rows[std::stod(attribute(svg.substr(at, open - at), "y"))] = text;
  }
  return rows;
}

// The middle of each column by its heading above it, upright or turned.
std::map<std::string, double> headingCentres(const std::string& svg) {
  std::map<std::string, double> centres;
  const std::size_t group = svg.find("<g font-size=\"12\" font-weight=\"bold\"");
  const std::size_t end = svg.find("</g>", group);
  for (std::size_t at = svg.find("<text", group); at < end; at = svg.find("<text", at + 1)) {
    const std::size_t open = svg.find('>', at);
    const std::string element = svg.substr(at, open - at);
    const std::string text = svg.substr(open + 1, svg.find('<', open) - open - 1);
    const std::string turned = attribute(element, "transform");
    // A turned heading's baseline stands a third of its font right of the middle.
    centres[text] = turned.empty() ? std::stod(attribute(element, "x"))
                                   : std::stod(turned.substr(turned.find('(') + 1)) - 4;
  }
  return centres;
}

// A block as the reader sees it: a column (its dovelition, by the heading over it), the ids
// beside it and its colour.
struct SeenBlock {
  std::size_t column;
  std::set<std::string> members;
  std::string colour;
  double top, bottom;
};

// The boxes of one colour in one column that make one subset: runs of a block are drawn as one
// path, bars as one rect each, so boxes are joined by the ids' subsets in the study.
std::vector<SeenBlock> seenBlocks(const std::string& svg, const Placements& placements) {
  const std::map<double, std::string> rows = idBaselines(svg, placements);
  const std::map<std::string, double> headings = headingCentres(svg);
  std::vector<SeenBlock> blocks;
  for (const Box& box : colouredBoxes(svg)) {
    std::optional<std::size_t> column;
    for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
      const auto heading = headings.find(placements.dovelitions[d].heading);
      if (heading != headings.end() && std::abs(heading->second - (box.x + box.width / 2)) < 1) {
        column = d;
      }
    }
    EXPECT_TRUE(column) << "a box at " << box.x << " under no heading";
    if (!column) continue;
    SeenBlock block{*column, {}, box.colour, box.top, box.bottom};
    for (auto it = rows.lower_bound(box.top); it != rows.end() && it->first <= box.bottom + 1;
         ++it) {
      block.members.insert(it->second);
    }
    if (!block.members.empty()) blocks.push_back(std::move(block));
  }
  return blocks;
}

struct Figure {
  std::string name;
  std::string svg;
};

struct Example {
  fs::path study;
  fs::path tree;
};

class FiguresOfTheExamples : public ::testing::TestWithParam<Example> {};

TEST_P(FiguresOfTheExamples, OneColourPerSetAndNeighboursApart) {
  const Example& example = GetParam();
  const Dovel study = Dovel::fromPath(example.study);
  const Placements placements = placeIndividuals(study.dovelDict());
  const PhyloTree tree = readFirstTree(example.tree);
  const std::vector<Figure> figures = {
      {"plain", pictureSvg(drawPicture(placements), placements)},
      {"tree", treePictureSvg(drawTreePicture(placements, tree), placements, tree)},
  };

  std::vector<std::map<std::set<std::string>, std::string>> colourOfSet;
  for (const Figure& figure : figures) {
    SCOPED_TRACE(figure.name);
    const std::vector<SeenBlock> blocks = seenBlocks(figure.svg, placements);
    ASSERT_FALSE(blocks.empty());
    auto& colours = colourOfSet.emplace_back();
    std::set<std::size_t> columnsSeen;
    for (const SeenBlock& block : blocks) columnsSeen.insert(block.column);
    EXPECT_EQ(columnsSeen.size(), placements.dovelitions.size());
    for (const std::size_t shown : columnsSeen) {
      std::vector<const SeenBlock*> inColumn;
      for (const SeenBlock& block : blocks) {
        if (block.column == shown) inColumn.push_back(&block);
      }
      const DovelitionColumn& column = placements.dovelitions[shown];
      std::vector<std::set<std::string>> subsets(column.subsetLabels.size());
      for (std::size_t i = 0; i < column.subsetOf.size(); ++i) {
        if (column.subsetOf[i] != kUnplaced) {
          subsets[column.subsetOf[i]].insert(placements.individuals[i].str());
        }
      }
      // Each subset in one colour, however many boxes show it.
      for (const std::set<std::string>& subset : subsets) {
        if (subset.empty()) continue;
        std::set<std::string> seen;
        for (const SeenBlock* block : inColumn) {
          if (std::includes(subset.begin(), subset.end(), block->members.begin(),
                            block->members.end())) {
            seen.insert(block->colour);
          }
        }
        ASSERT_EQ(seen.size(), 1u) << "a subset of column " << shown + 1;
        // The same members, the same colour, in every column.
        const auto [it, added] = colours.emplace(subset, *seen.begin());
        EXPECT_EQ(it->second, *seen.begin())
            << "the members " << *subset.begin() << "… have two colours";
      }
      // Boxes one right below the other (less than a row apart) of different subsets differ.
      std::vector<const SeenBlock*> byTop = inColumn;
      std::sort(byTop.begin(), byTop.end(),
                [](const SeenBlock* a, const SeenBlock* b) { return a->top < b->top; });
      for (std::size_t b = 1; b < byTop.size(); ++b) {
        const bool touching = byTop[b]->top - byTop[b - 1]->bottom < 2;
        const bool sameSubset = std::any_of(subsets.begin(), subsets.end(), [&](const auto& set) {
          return std::includes(set.begin(), set.end(), byTop[b]->members.begin(),
                               byTop[b]->members.end()) &&
                 std::includes(set.begin(), set.end(), byTop[b - 1]->members.begin(),
                               byTop[b - 1]->members.end());
        });
        if (touching && !sameSubset) {
          EXPECT_NE(byTop[b]->colour, byTop[b - 1]->colour)
              << "neighbours at " << byTop[b]->top << " in column " << shown + 1;
        }
      }
    }
  }
  // With and without the tree, each set in the same colour.
  EXPECT_EQ(colourOfSet[0], colourOfSet[1]);
}

INSTANTIATE_TEST_SUITE_P(PictureColours, FiguresOfTheExamples,
                         ::testing::Values(Example{kTrees / "skinks.dovel", kTrees / "skinks.nwk"},
                                           Example{kExamples / "frogs.dovel",
                                                   kTrees / "frogs.nwk"}));

// ---- The rule on studies built for it ----

// A study in Matricial text from rows "id : s / s / s" (0 for no subset); every individual a row.
Placements placementsOf(const std::vector<std::string>& rows, std::size_t dovelitions) {
  Dovel study;
  for (std::size_t d = 0; d < dovelitions; ++d) study.addDovelition("d" + std::to_string(d + 1));
  std::set<std::string> added;  // adding a subset again would empty it
  for (const std::string& row : rows) {
    const std::string id = row.substr(0, row.find(' '));
    study.addIndividual(id);
    std::size_t at = row.find(':') + 1;
    for (std::size_t d = 0; d < dovelitions; ++d) {
      const std::size_t end = std::min(row.find('/', at), row.size());
      const std::string subset = row.substr(at + 1, row.find(' ', at + 1) - at - 1);
      at = end + 1;
      if (subset == "0") continue;
      const std::string dovelition = "d" + std::to_string(d + 1);
      if (added.insert(dovelition + "/" + subset).second) study.addSubset(dovelition, subset);
      study.addSubsetIndividual(dovelition, subset, id);
    }
  }
  return placeIndividuals(study.dovelDict());
}

// The rule's columns for the placements, rows in the study's order.
std::vector<std::vector<std::size_t>> colouredInRowOrder(const Placements& placements) {
  std::vector<ColouredColumn> columns;
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    ColouredColumn& column = columns.emplace_back();
    column.dovelition = d;
    const auto& subsetOf = placements.dovelitions[d].subsetOf;
    for (std::size_t i = 0; i < subsetOf.size(); ++i) {
      if (subsetOf[i] == kUnplaced) continue;
      if (!column.runs.empty() && column.runs.back().subset == subsetOf[i] &&
          column.runs.back().firstRow + column.runs.back().rows == i) {
        ++column.runs.back().rows;
      } else {
        column.runs.push_back({subsetOf[i], i, 1});
      }
    }
  }
  return colourSubsets(placements, columns);
}

TEST(PictureColours, TheRuleOnSmallStudies) {
  // Subsets are numbered as they appear, so subset s of a column is position s - 1.
  const auto colour = [](const std::vector<std::vector<std::size_t>>& colours, std::size_t column,
                         std::size_t subset) { return colours[column][subset - 1]; };
  {
    SCOPED_TRACE("identical members across a column that splits them");
    // d1 {A..D}; d2 splits it in halves, neither holding most of it; d3 is d1 again.
    const Placements p = placementsOf(
        {"A : 1 / 1 / 1", "B : 1 / 1 / 1", "C : 1 / 2 / 1", "D : 1 / 2 / 1", "E : 2 / 3 / 2"}, 3);
    const auto colours = colouredInRowOrder(p);
    EXPECT_EQ(colour(colours, 2, 1), colour(colours, 0, 1));
    EXPECT_EQ(colour(colours, 2, 2), colour(colours, 0, 2));
    EXPECT_NE(colour(colours, 1, 1), colour(colours, 0, 1));
    EXPECT_NE(colour(colours, 1, 2), colour(colours, 0, 1));
    EXPECT_NE(colour(colours, 1, 1), colour(colours, 1, 2));
  }
  {
    SCOPED_TRACE("most of a group carries its colour, where a neighbour does not hold it");
    // d2's 1 ({A,B,C}) holds most of d1's 1 and takes its colour; d2's 2 ({D}) is new, and d2's
    // 3 is d1's 2. In d3 {A,B} and {C,D} each hold half of d1's 1 and of d2's groups at most, so
    // they take new colours, apart.
    const Placements p = placementsOf(
        {"A : 1 / 1 / 1", "B : 1 / 1 / 1", "C : 1 / 1 / 2", "D : 1 / 2 / 2", "E : 2 / 3 / 3"}, 3);
    const auto colours = colouredInRowOrder(p);
    EXPECT_EQ(colour(colours, 1, 1), colour(colours, 0, 1));
    EXPECT_NE(colour(colours, 1, 2), colour(colours, 1, 1));
    EXPECT_EQ(colour(colours, 1, 3), colour(colours, 0, 2));
    EXPECT_NE(colour(colours, 2, 1), colour(colours, 2, 2));
  }
  {
    SCOPED_TRACE("more subsets than colours: neighbours still differ");
    std::vector<std::string> rows;
    for (int i = 0; i < 30; ++i) {
      rows.push_back("I" + std::to_string(i) + " : " + std::to_string(i + 1) + " / " +
                     std::to_string(i / 2 + 1));
    }
    const Placements p = placementsOf(rows, 2);
    const auto colours = colouredInRowOrder(p);
    for (std::size_t s = 1; s < 30; ++s) EXPECT_NE(colours[0][s], colours[0][s - 1]) << s;
    for (std::size_t s = 1; s < 15; ++s) EXPECT_NE(colours[1][s], colours[1][s - 1]) << s;
  }
}
}  // namespace
}  // namespace dovel
