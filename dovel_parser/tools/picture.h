// A picture of the partitions of a study: the individuals down the side, one column per
// dovelition, each subset as a coloured bar. Individuals are ordered so that the subsets of a
// reference dovelition stay together, then those of the next dovelition within them, and so on;
// subsets are coloured by the one rule of picture_colours.h (the same members, the same colour),
// so agreement shows as colour running unbroken across a row. Under each column stands its
// adjusted Rand index with the reference.
//
// The picture is laid out once (`drawPicture`, picture_layout.cpp) and then written as SVG text
// (`pictureSvg`, picture_svg.cpp); the layout also answers what lies under a point, for a window
// that shows it. However many
// individuals a study holds, the picture stays at most `kPictureMaxBodyHeight` pixels high: past
// that, each pixel row stands for several individuals and shows the subset most of them share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/tools/picture_colours.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"

namespace dovel {

// The most pixels the rows of individuals take, whatever their number.
inline constexpr double kPictureMaxBodyHeight = 4000;

struct PictureOptions {
  // The dovelition whose subsets order the individuals first, by its position among the
  // dovelitions; the first when none is given.
  std::size_t reference = 0;
  // The width of the whole picture in pixels; none: wide enough for every column's bars and
  // labels.
  std::optional<double> width;
};


struct Picture {
  // A run of consecutive rows in one column that show the same subset.
  struct Bar {
    std::size_t firstRow = 0;
    std::size_t rows = 0;
    std::uint32_t subset = kUnplaced;
    std::size_t colour = 0;  // index in `pictureColours()`
  };
  struct Column {
    std::string heading;                      // the dovelition's heading (see DovelitionColumn)
    std::vector<Bar> bars;                    // top to bottom; rows without a subset have no bar
    std::vector<std::size_t> colourOfSubset;  // per subset position
    // The adjusted Rand index with the reference over the individuals both place.
    std::optional<double> adjustedRand;
    double x = 0;  // left edge
  };

  std::string title;  // the project's name, or empty
  std::string note;   // the line under it: the counts and the reference
  // The title and the note as drawn: broken into lines that fit the picture's width.
  std::vector<std::string> titleLines;
  std::vector<std::string> noteLines;
  std::size_t reference = 0;
  std::size_t individuals = 0;
  // Individuals, top to bottom, by their index in Placements::individuals.
  std::vector<std::uint32_t> order;
  // Rows: each row shows `order[rowStart[r]] … order[rowStart[r + 1] - 1]`; one individual per row
  // unless the individuals outnumber the pixel rows.
  std::vector<std::size_t> rowStart;
  std::vector<Column> columns;

  // Geometry, in pixels.
  double width = 0;
  double height = 0;
  double headerHeight = 0;  // from the top to the first row
  double rowHeight = 0;
  double columnWidth = 0;
  double idFontSize = 0;  // 0: the rows are too thin for ids, which are left out
  bool headingsRotated = false;

  std::size_t rows() const noexcept { return rowStart.empty() ? 0 : rowStart.size() - 1; }

  // What lies under a point of the picture: the column and the row, or none outside the bars'
  // area.
  struct Spot {
    std::size_t column;
    std::size_t row;
  };
  std::optional<Spot> spotAt(double x, double y) const noexcept;
};

// Lays out the picture of the study's placements. An options.reference out of range raises
// LookupError.
Picture drawPicture(const Placements& placements, const PictureOptions& options = {},
                    std::string title = {});

// The SVG text of the picture (UTF-8, a complete document ending with a line feed).
std::string pictureSvg(const Picture& picture, const Placements& placements);

// ---- The tree beside the partitions ----
//
// The figure of a delimitation paper: the tree on the left (a rectangular phylogram with a scale
// bar, or a cladogram), the tip labels, then one column per dovelition with each subset as one
// block beside its tips and its label where it fits. Rows follow the tree's tips; the individuals
// the tree leaves out are listed below it in the study's order, and tips of specimens the study
// does not hold are drawn grey. A subset and its match in a column before it (the same members,
// or else the largest overlap) share a colour (see picture_colours.h). A subset whose members fall
// into several clades (of an unrooted tree: are no side of a split) has a dashed outline. A
// dovelition labelled "consensus" stands last, set apart.

struct TreePictureOptions {
  bool ladderize = false;  // each node's smaller clades above its larger ones
  bool lengths = true;     // draw branch lengths where the tree has them; false: a cladogram
  // Support values of internal nodes at or above this are written on their branches.
  std::optional<double> support;
  TipMatch match = TipMatch::Exact;
  // The width of the whole figure in pixels; none: the tree at its natural width and columns as
  // wide as their labels need. Given, the tree and the columns share what the tip labels leave.
  std::optional<double> width;
  // How the tree given came to be rooted (see root_choice.h), said in the legend; empty for a
  // tree as read, and for an unrooted one the legend then says that its root means nothing.
  std::string rooted;
};

struct TreePicture {
  // Consecutive rows of one column that show the same subset.
  struct Run {
    std::size_t firstRow = 0;
    std::size_t rows = 0;
  };
  // A subset as drawn: all its runs make one block, drawn as one path.
  struct Block {
    std::uint32_t subset = kUnplaced;
    std::size_t colour = 0;  // index in pictureColours()
    std::vector<Run> runs;
    std::size_t members = 0;  // the subset's members in the study
    // The clades of the tree its members fall into; for an unrooted tree 1 where they are one
    // side of a split of it (see clades.h), and their clades as written otherwise.
    std::size_t clades = 0;
    bool contradicted() const noexcept { return clades > 1; }
  };
  struct Column {
    std::size_t dovelition = 0;  // its position in the study
    std::string heading;
    bool consensus = false;
    double x = 0;
    std::vector<Block> blocks;  // in the order of their first rows
  };

  std::string title;
  std::string note;
  // The title and the note as drawn, and the legend under the figure (what a dashed outline
  // means, how the tree is rooted): broken into lines that fit the figure's width.
  std::vector<std::string> titleLines;
  std::vector<std::string> noteLines;
  std::vector<std::string> legendLines;
  double legendX = 0;  // where the legend's lines begin
  // How the tree was rooted for the figure, said in the legend; empty for a tree drawn as read.
  std::string rootingNote;
  // The items top to bottom: the tree's tips, then the individuals the tree leaves out.
  std::vector<std::uint32_t> itemIndividual;  // an index into Placements::individuals, or kUnplaced
  std::vector<std::uint32_t> itemTip;         // a node of the tree, or PhyloTree::kNone
  std::size_t treeItems = 0;
  // Rows as in Picture: each shows items rowStart[r] … rowStart[r + 1] - 1; the first `treeRows`
  // hold tips only.
  std::vector<std::size_t> rowStart;
  std::size_t treeRows = 0;
  std::vector<Column> columns;
  TipMatching matching;  // the tree's tips and the study's individuals
  // Per node of the tree, in pixels.
  std::vector<double> nodeX;
  std::vector<double> nodeY;
  bool lengthsDrawn = false;
  double scaleLength = 0;  // the scale bar's length in the tree's units, 0 for none
  double scaleWidth = 0;   // and in pixels

  double width = 0;
  double height = 0;
  double headerHeight = 0;
  double rowHeight = 0;
  double treeLeft = 0;
  double treeWidth = 0;
  double labelsX = 0;
  double columnWidth = 0;
  double idFontSize = 0;  // 0: rows too thin for labels
  double absentGap = 0;   // between the tree's rows and those of the individuals it leaves out
  bool headingsRotated = false;

  std::size_t rows() const noexcept { return rowStart.empty() ? 0 : rowStart.size() - 1; }
  // The top of a row, in pixels.
  double rowTop(std::size_t row) const noexcept;
};

// Lays out the figure. The options' match says how tips name individuals.
TreePicture drawTreePicture(const Placements& placements, const PhyloTree& tree,
                            const TreePictureOptions& options = {}, std::string title = {});

// The SVG text of the figure (UTF-8, a complete document ending with a line feed): one path for
// the tree's branches, one per block.
std::string treePictureSvg(const TreePicture& picture, const Placements& placements,
                           const PhyloTree& tree, const TreePictureOptions& options = {});

}  // namespace dovel
