// Laying out the figures: the order of the rows, the runs and blocks of each column, their colours
// by the one rule, and where everything stands; the SVG output (picture_svg.cpp) only draws what
// is laid out here.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tools/picture_text.h"
#include "dovel_parser/tree/clades.h"
#include "dovel_parser/tree/root_choice.h"
#include "dovel_parser/tree/rooting.h"

namespace dovel {

using namespace figure;

namespace {

// ---- Order and rows ----

// The individuals sorted by their subset in the reference, then in each other dovelition in
// document order; those a dovelition leaves out come after its subsets; ties keep the study's
// order.
std::vector<std::uint32_t> orderIndividuals(const Placements& placements, std::size_t reference) {
  std::vector<const std::vector<std::uint32_t>*> keys;
  keys.push_back(&placements.dovelitions[reference].subsetOf);
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (d != reference) keys.push_back(&placements.dovelitions[d].subsetOf);
  }
  std::vector<std::uint32_t> order(placements.individuals.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (const auto* key : keys) {
      if ((*key)[a] != (*key)[b]) return (*key)[a] < (*key)[b];
    }
    return false;
  });
  return order;
}

// One row per individual while they fit the largest height; past it, one row per pixel, each
// holding a share of the individuals as even as whole numbers allow.
std::vector<std::size_t> rowStarts(std::size_t individuals) {
  const auto most = static_cast<std::size_t>(kPictureMaxBodyHeight);
  const std::size_t rows = std::min(individuals, most);
  std::vector<std::size_t> starts(rows + 1);
  for (std::size_t r = 0; r <= rows; ++r)
    starts[r] = r * individuals / std::max<std::size_t>(rows, 1);
  return starts;
}

// The subset most of the places from `first` to `end` show (`subsetAt` gives each its subset),
// the first met on a tie: what one row of the picture shows where it stands for several.
template <typename SubsetAt>
std::uint32_t mostCommonSubset(std::size_t first, std::size_t end, const SubsetAt& subsetAt) {
  if (end - first == 1) return subsetAt(first);
  std::vector<std::pair<std::uint32_t, std::size_t>> counts;
  for (std::size_t i = first; i < end; ++i) {
    const std::uint32_t subset = subsetAt(i);
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&](const auto& count) { return count.first == subset; });
    if (found == counts.end()) {
      counts.emplace_back(subset, 1);
    } else {
      ++found->second;
    }
  }
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The subset a row shows in a column: the one most of its individuals belong to (the first met
// on a tie); kUnplaced where most belong to none.
std::uint32_t rowSubset(const std::vector<std::uint32_t>& subsetOf,
                        const std::vector<std::uint32_t>& order, std::size_t first,
                        std::size_t end) {
  return mostCommonSubset(first, end, [&](std::size_t at) { return subsetOf[order[at]]; });
}

std::vector<Picture::Bar> barsOf(const std::vector<std::uint32_t>& subsetOf,
                                 const std::vector<std::uint32_t>& order,
                                 const std::vector<std::size_t>& starts) {
  std::vector<Picture::Bar> bars;
  const std::size_t rows = starts.empty() ? 0 : starts.size() - 1;
  std::uint32_t previous = kUnplaced;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint32_t subset = rowSubset(subsetOf, order, starts[r], starts[r + 1]);
    if (subset != kUnplaced && subset == previous) {
      ++bars.back().rows;
    } else if (subset != kUnplaced) {
      bars.push_back({r, 1, subset, 0});
    }
    previous = subset;
  }
  return bars;
}

// ---- Colours ----

// The rule of picture_colours.h over the columns, the reference's first, then the others in the
// study's order.
void colourColumns(Picture& picture, const Placements& placements) {
  if (picture.columns.empty()) return;
  std::vector<ColouredColumn> columns;
  std::vector<std::size_t> drawing{picture.reference};
  for (std::size_t d = 0; d < picture.columns.size(); ++d) {
    if (d != picture.reference) drawing.push_back(d);
  }
  for (const std::size_t d : drawing) {
    ColouredColumn& column = columns.emplace_back();
    column.dovelition = d;
    for (const Picture::Bar& bar : picture.columns[d].bars) {
      column.runs.push_back({bar.subset, bar.firstRow, bar.rows});
    }
  }
  const std::vector<std::vector<std::size_t>> colours = colourSubsets(placements, columns);
  for (std::size_t at = 0; at < drawing.size(); ++at) {
    Picture::Column& column = picture.columns[drawing[at]];
    column.colourOfSubset = colours[at];
    for (Picture::Bar& bar : column.bars) bar.colour = column.colourOfSubset[bar.subset];
  }
}

// The line under the title: what the picture shows and how it is ordered.
std::string noteOf(const Picture& picture) {
  std::string note = std::to_string(picture.individuals) +
                     (picture.individuals == 1 ? " individual" : " individuals");
  if (picture.rows() > 0 && picture.rows() < picture.individuals) {
    note += " (about " +
            std::to_string((picture.individuals + picture.rows() - 1) / picture.rows()) +
            " to a row of pixels)";
  }
  note += ", " + std::to_string(picture.columns.size()) +
          (picture.columns.size() == 1 ? " dovelition" : " dovelitions");
  if (!picture.columns.empty()) {
    note += "; ordered by " + picture.columns[picture.reference].heading;
  }
  return note;
}

// ---- Layout ----

// The text's lines within the width, for the title and the notes: wrapped, never cut.
std::vector<std::string> linesOf(std::string_view text, double width, double fontSize,
                                 bool bold = false) {
  if (text.empty()) return {};
  return wrapped(text, width, fontSize, bold);
}

// The widest subset label of the columns, and the narrowest a column may be.
double labelsColumnWidth(const Placements& placements,
                         const std::vector<std::size_t>& dovelitions) {
  double widest = kNarrowestAutomaticColumn;
  for (const std::size_t d : dovelitions) {
    for (const Text& label : placements.dovelitions[d].subsetLabels) {
      widest = std::max(widest, textWidth(label.view(), kLabelFont) + 10);
    }
  }
  return std::min(widest, kWidestAutomaticColumn);
}

// The band of the headings above the columns: upright ones a line, turned ones their length.
template <typename AnyPicture>
double headingBandOf(AnyPicture& picture) {
  picture.headingsRotated = false;
  double longest = 0;
  for (const auto& column : picture.columns) {
    const double heading = textWidth(column.heading, kHeadingFont, true);
    longest = std::max(longest, heading);
    if (heading > picture.columnWidth - 4) picture.headingsRotated = true;
  }
  if (!picture.headingsRotated) return kTitleLine;
  // Turned headings stand side by side, so each column is at least a heading's line wide.
  picture.columnWidth = std::max(picture.columnWidth, kTurnedHeadingPitch - kColumnGap);
  return std::min(longest, kLongestRotatedHeading) + 10;
}

// The title's and the note's lines at the picture's width, and the top of the headings below them.
template <typename AnyPicture>
double wrapHeader(AnyPicture& picture) {
  const double room = picture.width - 2 * kMargin;
  picture.titleLines = linesOf(picture.title, room, kTitleFont, true);
  picture.noteLines = linesOf(picture.note, room, kNoteFont);
  return kMargin + kTitleLine * static_cast<double>(picture.titleLines.size()) +
         kNoteLine * static_cast<double>(picture.noteLines.size());
}

// Room for the title and the note, within reason: longer ones wrap.
template <typename AnyPicture>
double headerTextWidth(const AnyPicture& picture) {
  const double text =
      std::max(textWidth(picture.title, kTitleFont, true), textWidth(picture.note, kNoteFont));
  return std::min(text, kWidestAutomaticText) + 2 * kMargin;
}

// The figure's width: the one given, unless what it holds needs more (columns at their least
// width); else what it needs. Whole pixels.
double givenOr(const std::optional<double>& given, double natural, double needed) {
  if (!given) return std::ceil(natural);
  // Sums of the columns' shares come back a hair above the width they were shared from.
  return needed > *given + 1e-6 ? std::ceil(needed) : *given;
}

void layOut(Picture& picture, const Placements& placements, const std::optional<double>& width) {
  const std::size_t columns = picture.columns.size();
  const std::size_t rows = picture.rows();

  picture.rowHeight =
      rows == 0 ? 0
                : std::min(kNaturalRowHeight,
                           kPictureMaxBodyHeight / static_cast<double>(picture.individuals));
  if (picture.individuals > static_cast<std::size_t>(kPictureMaxBodyHeight)) {
    picture.rowHeight = kPictureMaxBodyHeight / static_cast<double>(rows);
  }
  const double idFont = std::min(kLargestIdFont, std::floor(picture.rowHeight * 0.8));
  picture.idFontSize = idFont >= kSmallestIdFont && rows == picture.individuals ? idFont : 0;

  double gutter = textWidth(kIndexCaption, kNoteFont);
  if (picture.idFontSize > 0) {
    for (const Text& id : placements.individuals) {
      gutter = std::max(gutter, textWidth(id.view(), picture.idFontSize));
    }
  }
  gutter += 8;

  if (width) {
    const double room =
        *width - 2 * kMargin - gutter - kColumnGap * static_cast<double>(columns - 1);
    picture.columnWidth = std::max(kNarrowestColumn, room / static_cast<double>(columns));
  } else {
    // As wide as the labels need, and as the headings where they all stand upright within the
    // widest column; where one is longer they are turned, and the columns fit the labels alone.
    std::vector<std::size_t> all(columns);
    std::iota(all.begin(), all.end(), 0);
    picture.columnWidth = labelsColumnWidth(placements, all);
    double headings = 0;
    for (const Picture::Column& column : picture.columns) {
      headings = std::max(headings, textWidth(column.heading, kHeadingFont, true) + 8);
    }
    if (headings <= kWidestAutomaticColumn) {
      picture.columnWidth = std::max(picture.columnWidth, headings);
    }
  }
  const double headingBand = headingBandOf(picture);

  for (std::size_t c = 0; c < columns; ++c) {
    picture.columns[c].x =
        kMargin + gutter + static_cast<double>(c) * (picture.columnWidth + kColumnGap);
  }
  const double body = picture.rowHeight * static_cast<double>(rows);
  const double needed = 2 * kMargin + gutter +
                        static_cast<double>(columns) * (picture.columnWidth + kColumnGap) -
                        (columns > 0 ? kColumnGap : 0);
  picture.width = givenOr(width, std::max(needed, headerTextWidth(picture)), needed);
  picture.headerHeight = wrapHeader(picture) + headingBand;
  picture.height = std::ceil(picture.headerHeight + body + kFooterHeight + kMargin);
}

}  // namespace

std::optional<Picture::Spot> Picture::spotAt(double x, double y) const noexcept {
  const double body = rowHeight * static_cast<double>(rows());
  if (y < headerHeight || y >= headerHeight + body || rowHeight <= 0) return std::nullopt;
  const auto row = static_cast<std::size_t>((y - headerHeight) / rowHeight);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (x >= columns[c].x && x < columns[c].x + columnWidth) {
      return Spot{c, std::min(row, rows() - 1)};
    }
  }
  return std::nullopt;
}

Picture drawPicture(const Placements& placements, const PictureOptions& options,
                    std::string title) {
  const std::size_t count = placements.dovelitions.size();
  if (count > 0 && options.reference >= count) {
    throw LookupError("no dovelition " + std::to_string(options.reference + 1) +
                      ": the study has " + std::to_string(count));
  }
  Picture picture;
  picture.title = std::move(title);
  picture.reference = options.reference;
  picture.individuals = placements.individuals.size();
  if (count > 0) picture.order = orderIndividuals(placements, options.reference);
  picture.rowStart = rowStarts(count > 0 ? picture.individuals : 0);
  picture.columns.resize(count);
  for (std::size_t d = 0; d < count; ++d) {
    Picture::Column& column = picture.columns[d];
    column.heading = placements.dovelitions[d].heading;
    column.bars = barsOf(placements.dovelitions[d].subsetOf, picture.order, picture.rowStart);
    column.adjustedRand = agree(placements.dovelitions[options.reference].subsetOf,
                                placements.dovelitions[d].subsetOf)
                              .adjustedRand;
  }
  colourColumns(picture, placements);
  picture.note = noteOf(picture);
  layOut(picture, placements, options.width);
  return picture;
}

// ---- The tree beside the partitions ----

namespace {

constexpr std::uint32_t kNoNode = PhyloTree::kNone;

bool isConsensus(const Text& label) {
  return !label.isNull() && unicode::lowerCase(label.view()) == "consensus";
}

// Row boundaries of `items` items in `rows` rows from item `first` on, as even as whole numbers
// allow.
void appendRowStarts(std::vector<std::size_t>& starts, std::size_t first, std::size_t items,
                     std::size_t rows) {
  for (std::size_t r = starts.empty() ? 0 : 1; r <= rows; ++r) {
    starts.push_back(first + r * items / std::max<std::size_t>(rows, 1));
  }
}

// The tips in drawing order: the text's order, or with each node's children from the fewest tips
// to the most when ladderized. An explicit stack, since trees may be 10⁵ deep.
std::vector<std::uint32_t> tipOrder(const PhyloTree& tree, bool ladderize,
                                    const std::vector<std::size_t>& tipCount) {
  std::vector<std::uint32_t> order;
  if (tree.nodes.empty()) return order;
  std::vector<std::uint32_t> stack{0};
  std::vector<std::uint32_t> children;
  while (!stack.empty()) {
    const std::uint32_t n = stack.back();
    stack.pop_back();
    const PhyloTree::Node& node = tree.nodes[n];
    if (node.isTip()) {
      order.push_back(n);
      continue;
    }
    children.clear();
    for (std::uint32_t c = node.firstChild; c != kNoNode; c = tree.nodes[c].nextSibling) {
      children.push_back(c);
    }
    if (ladderize) {
      std::stable_sort(children.begin(), children.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return tipCount[a] < tipCount[b]; });
    }
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return order;
}

// The subset most of a row's items belong to in one column (the first met on a tie); kUnplaced
// where most belong to none or are not of the study.
std::uint32_t itemsSubset(const std::vector<std::uint32_t>& subsetOf,
                          const std::vector<std::uint32_t>& items, std::size_t first,
                          std::size_t end) {
  const auto subsetOfItem = [&](std::size_t at) {
    return items[at] == kUnplaced ? kUnplaced : subsetOf[items[at]];
  };
  return mostCommonSubset(first, end, subsetOfItem);
}

std::vector<TreePicture::Block> blocksOf(const TreePicture& picture,
                                         const DovelitionColumn& column) {
  std::vector<std::size_t> blockOf(column.subsetLabels.size(), static_cast<std::size_t>(-1));
  std::vector<TreePicture::Block> blocks;
  std::uint32_t previous = kUnplaced;
  for (std::size_t r = 0; r < picture.rows(); ++r) {
    const std::uint32_t subset = itemsSubset(column.subsetOf, picture.itemIndividual,
                                             picture.rowStart[r], picture.rowStart[r + 1]);
    // A run does not cross from the tree's rows into those of the individuals it leaves out.
    const bool continues = subset == previous && r != picture.treeRows;
    previous = subset;
    if (subset == kUnplaced) continue;
    if (blockOf[subset] == static_cast<std::size_t>(-1)) {
      blockOf[subset] = blocks.size();
      blocks.push_back({subset, 0, {}, 0, 0});
    }
    auto& runs = blocks[blockOf[subset]].runs;
    if (continues) {
      ++runs.back().rows;
    } else {
      runs.push_back({r, 1});
    }
  }
  return blocks;
}

// One colour scheme across the columns: a subset takes the colour of the subset of a column
// before it with the same members, or else of the one it shares most members with, unless another
// subset of its column has taken that colour already; the rest take colours in turn, those their
// column does not show yet first.
// The rule of picture_colours.h over the columns in their drawn order, the consensus last.
void colourTreeColumns(TreePicture& picture, const Placements& placements) {
  std::vector<ColouredColumn> columns;
  for (const TreePicture::Column& drawn : picture.columns) {
    ColouredColumn& column = columns.emplace_back();
    column.dovelition = drawn.dovelition;
    for (const TreePicture::Block& block : drawn.blocks) {
      for (const TreePicture::Run& run : block.runs) {
        column.runs.push_back({block.subset, run.firstRow, run.rows});
      }
    }
  }
  const std::vector<std::vector<std::size_t>> colours = colourSubsets(placements, columns);
  for (std::size_t c = 0; c < picture.columns.size(); ++c) {
    for (TreePicture::Block& block : picture.columns[c].blocks) {
      block.colour = colours[c][block.subset];
    }
  }
}

// The members of each subset drawn.
void countMembers(TreePicture::Column& drawn, const DovelitionColumn& column) {
  std::vector<std::size_t> members(column.subsetLabels.size(), 0);
  for (const std::uint32_t subset : column.subsetOf) {
    if (subset != kUnplaced) ++members[subset];
  }
  for (TreePicture::Block& block : drawn.blocks) block.members = members[block.subset];
}

// A round length for the scale bar: 1, 2 or 5 times a power of ten, at most a quarter of the
// deepest tip.
double scaleLengthFor(double deepest) {
  if (!(deepest > 0)) return 0;
  const double target = deepest / 4;
  const double power = std::pow(10.0, std::floor(std::log10(target)));
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= target) return step * power;
  }
  return power;
}

void layOutTree(TreePicture& picture, const PhyloTree& tree, const TreePictureOptions& options,
                const std::vector<std::uint32_t>& rowOfTip) {
  const std::size_t count = tree.nodes.size();
  picture.nodeX.assign(count, 0);
  picture.nodeY.assign(count, 0);
  picture.lengthsDrawn = options.lengths && tree.hasLengths();
  std::vector<double> depth(count, 0);
  double deepest = 0;
  if (picture.lengthsDrawn) {
    for (std::size_t n = 1; n < count; ++n) {
      depth[n] = depth[tree.nodes[n].parent] + std::max(0.0, tree.nodes[n].length.value_or(0));
      deepest = std::max(deepest, depth[n]);
    }
    if (!(deepest > 0)) picture.lengthsDrawn = false;
  }
  if (!picture.lengthsDrawn) {
    // A cladogram: every tip at the right, each node one step left of its highest child.
    std::vector<double> height(count, 0);
    for (std::size_t n = count; n-- > 1;) {
      double& parent = height[tree.nodes[n].parent];
      parent = std::max(parent, height[n] + 1);
    }
    deepest = std::max(1.0, height[0]);
    for (std::size_t n = 0; n < count; ++n) depth[n] = deepest - height[n];
  }
  for (std::size_t n = 0; n < count; ++n) {
    picture.nodeX[n] = picture.treeLeft + depth[n] / deepest * picture.treeWidth;
  }
  picture.scaleLength = picture.lengthsDrawn ? scaleLengthFor(deepest) : 0;
  picture.scaleWidth = picture.scaleLength / deepest * picture.treeWidth;
  // Tips at their rows' middles, each node midway between its outermost children.
  std::vector<double> low(count, std::numeric_limits<double>::infinity());
  std::vector<double> high(count, -std::numeric_limits<double>::infinity());
  for (std::size_t n = count; n-- > 0;) {
    if (tree.nodes[n].isTip()) {
      const std::size_t row = rowOfTip[n];
      picture.nodeY[n] = picture.rowTop(row) + picture.rowHeight / 2;
    } else {
      picture.nodeY[n] = (low[n] + high[n]) / 2;
    }
    if (n == 0) break;
    const std::uint32_t parent = tree.nodes[n].parent;
    low[parent] = std::min(low[parent], picture.nodeY[n]);
    high[parent] = std::max(high[parent], picture.nodeY[n]);
  }
}

std::string treeNoteOf(const TreePicture& picture, const Placements& placements,
                       const TipMatching& matching) {
  const std::size_t individuals = placements.individuals.size();
  std::string note = std::to_string(individuals) +
                     (individuals == 1 ? " individual, " : " individuals, ") +
                     std::to_string(matching.matched) + " in the tree";
  if (!matching.foreignTips.empty()) {
    note += " (" + std::to_string(matching.foreignTips.size()) +
            (matching.foreignTips.size() == 1 ? " tip" : " tips") + " not in the study)";
  }
  note += ", " + std::to_string(picture.columns.size()) +
          (picture.columns.size() == 1 ? " dovelition" : " dovelitions");
  return note;
}

void layOutTreePicture(TreePicture& picture, const Placements& placements, const PhyloTree& tree,
                       const std::optional<double>& width) {
  const std::size_t columns = picture.columns.size();
  const std::size_t items = picture.itemIndividual.size();
  picture.rowHeight = picture.rows() == 0
                          ? 0
                          : std::min(kNaturalRowHeight,
                                     kPictureMaxBodyHeight / static_cast<double>(picture.rows()));
  const double idFont = std::min(kLargestIdFont, std::floor(picture.rowHeight * 0.8));
  picture.idFontSize = idFont >= kSmallestIdFont && picture.rows() == items ? idFont : 0;
  picture.absentGap = picture.treeRows < picture.rows() && picture.treeRows > 0 ? 18 : 0;

  // Room for every label drawn: the study's ids and the tips outside the study.
  double labels = 0;
  if (picture.idFontSize > 0) {
    for (std::size_t item = 0; item < items; ++item) {
      const std::uint32_t individual = picture.itemIndividual[item];
      const std::string_view label = individual == kUnplaced
                                         ? std::string_view(tree.nodes[picture.itemTip[item]].label)
                                         : placements.individuals[individual].view();
      labels = std::max(labels, textWidth(label, picture.idFontSize));
    }
    labels += 8;
  }
  std::vector<std::size_t> shown;
  for (const TreePicture::Column& column : picture.columns) shown.push_back(column.dovelition);
  picture.columnWidth = labelsColumnWidth(placements, shown);
  picture.treeLeft = kMargin;
  picture.treeWidth = kTreeWidth;
  const std::size_t consensus = static_cast<std::size_t>(
      std::count_if(picture.columns.begin(), picture.columns.end(),
                    [](const TreePicture::Column& column) { return column.consensus; }));
  const double gaps = kColumnGap * static_cast<double>(columns > 0 ? columns - 1 : 0) +
                      (consensus > 0 && columns > consensus ? kConsensusGap - kColumnGap : 0);
  if (width && columns > 0) {
    // The tree takes at most a third of the width, the columns share the rest.
    picture.treeWidth = std::clamp(*width / 3, kNarrowestTree, kTreeWidth);
    const double fixed = 2 * kMargin + picture.treeWidth + 6 + labels + 6 + gaps;
    picture.columnWidth =
        std::max(kNarrowestColumn, (*width - fixed) / static_cast<double>(columns));
  }
  const double headingBand = headingBandOf(picture);

  picture.labelsX = picture.treeLeft + picture.treeWidth + 6;
  double x = picture.labelsX + labels + 6;
  for (std::size_t c = 0; c < columns; ++c) {
    if (picture.columns[c].consensus && c > 0) x += kConsensusGap - kColumnGap;
    picture.columns[c].x = x;
    x += picture.columnWidth + kColumnGap;
  }
  const double needed = x - (columns > 0 ? kColumnGap : 0) + kMargin;
  picture.width = givenOr(width, std::max(needed, headerTextWidth(picture)), needed);
  picture.headerHeight = wrapHeader(picture) + headingBand;

  // The legend under the figure, from beside the scale bar to the right edge; below the scale bar
  // from the left where that leaves too little room.
  std::string legend;
  const bool contradicted =
      std::any_of(picture.columns.begin(), picture.columns.end(), [](const auto& column) {
        return std::any_of(column.blocks.begin(), column.blocks.end(),
                           [](const auto& block) { return block.contradicted(); });
      });
  if (contradicted) {
    legend = isUnrooted(tree) ? "dashed outline: members on no one side of a split of the tree"
                              : "dashed outline: members in several clades of the tree";
  }
  if (!picture.rootingNote.empty()) {
    legend += legend.empty() ? "" : "; ";
    legend += picture.rootingNote;
  }
  picture.legendX = picture.labelsX;
  if (picture.width - picture.legendX - kMargin < 160) picture.legendX = kMargin;
  picture.legendLines = linesOf(legend, picture.width - picture.legendX - kMargin, kNoteFont);
  const double legendBelow =
      kNoteLine *
          static_cast<double>(picture.legendLines.size() > 1 ? picture.legendLines.size() - 1 : 0) +
      (picture.legendX < picture.labelsX && !picture.legendLines.empty() ? kNoteLine : 0);
  const double body = picture.rowHeight * static_cast<double>(picture.rows()) + picture.absentGap;
  picture.height = std::ceil(picture.headerHeight + body + kFooterHeight + legendBelow + kMargin);
}

}  // namespace

double TreePicture::rowTop(std::size_t row) const noexcept {
  return headerHeight + rowHeight * static_cast<double>(row) +
         (treeRows < rows() && row >= treeRows ? absentGap : 0);
}

TreePicture drawTreePicture(const Placements& placements, const PhyloTree& tree,
                            const TreePictureOptions& options, std::string title) {
  TreePicture picture;
  picture.title = std::move(title);
  const bool unrooted = isUnrooted(tree);
  picture.rootingNote = !options.rooted.empty() ? options.rooted
                        : unrooted              ? std::string(kUnrootedNote)
                                                : std::string();
  picture.matching = matchTips(tree, placements.individuals, options.match);
  const TipMatching& matching = picture.matching;

  std::vector<std::size_t> tipCount(tree.nodes.size(), 0);
  for (std::size_t n = tree.nodes.size(); n-- > 0;) {
    if (tree.nodes[n].isTip()) tipCount[n] = 1;
    if (n > 0) tipCount[tree.nodes[n].parent] += tipCount[n];
  }
  for (const std::uint32_t tip : tipOrder(tree, options.ladderize, tipCount)) {
    picture.itemTip.push_back(tip);
    picture.itemIndividual.push_back(
        matching.individualOfNode[tip] == kNoNode ? kUnplaced : matching.individualOfNode[tip]);
  }
  picture.treeItems = picture.itemTip.size();
  for (std::uint32_t i = 0; i < placements.individuals.size(); ++i) {
    if (matching.tipOfIndividual[i] != kNoNode) continue;
    picture.itemTip.push_back(kNoNode);
    picture.itemIndividual.push_back(i);
  }
  // One row per item while they fit; past that, the tree and the list below it share the rows of
  // pixels as their items do.
  const std::size_t items = picture.itemTip.size();
  const auto most = static_cast<std::size_t>(kPictureMaxBodyHeight);
  if (items <= most) {
    picture.treeRows = picture.treeItems;
    for (std::size_t r = 0; r <= items; ++r) picture.rowStart.push_back(r);
  } else {
    const std::size_t absent = items - picture.treeItems;
    picture.treeRows =
        std::clamp<std::size_t>(picture.treeItems * most / items, picture.treeItems > 0 ? 1 : 0,
                                absent > 0 ? most - 1 : most);
    appendRowStarts(picture.rowStart, 0, picture.treeItems, picture.treeRows);
    appendRowStarts(picture.rowStart, picture.treeItems, absent, most - picture.treeRows);
  }

  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (isConsensus(placements.dovelitions[d].label)) continue;
    picture.columns.push_back({d, placements.dovelitions[d].heading, false, 0, {}});
  }
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (!isConsensus(placements.dovelitions[d].label)) continue;
    picture.columns.push_back({d, placements.dovelitions[d].heading, true, 0, {}});
  }
  for (TreePicture::Column& column : picture.columns) {
    const DovelitionColumn& placed = placements.dovelitions[column.dovelition];
    column.blocks = blocksOf(picture, placed);
    countMembers(column, placed);
    const std::vector<std::size_t> clades = cladesPerSubset(tree, matching, placed);
    for (TreePicture::Block& block : column.blocks) block.clades = clades[block.subset];
    if (unrooted) {
      const std::vector<bool> sides = splitSidePerSubset(tree, matching, placed);
      for (TreePicture::Block& block : column.blocks) {
        if (sides[block.subset]) block.clades = std::min<std::size_t>(block.clades, 1);
      }
    }
  }
  colourTreeColumns(picture, placements);
  picture.note = treeNoteOf(picture, placements, matching);
  layOutTreePicture(picture, placements, tree, options.width);

  std::vector<std::uint32_t> rowOfTip(tree.nodes.size(), 0);
  for (std::size_t r = 0; r < picture.treeRows; ++r) {
    for (std::size_t item = picture.rowStart[r]; item < picture.rowStart[r + 1]; ++item) {
      rowOfTip[picture.itemTip[item]] = static_cast<std::uint32_t>(r);
    }
  }
  layOutTree(picture, tree, options, rowOfTip);
  return picture;
}

}  // namespace dovel
