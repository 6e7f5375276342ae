// A picture of the partitions of a study: the individuals down the side, one column per
// dovelition, each subset as a coloured bar. Individuals are ordered so that the subsets of a
// reference dovelition stay together, then those of the next dovelition within them, and so on; a
// subset that holds exactly the individuals of a subset of the reference takes its colour, so
// agreement shows as colour running unbroken across a row. Under each column stands its adjusted
// Rand index with the reference.
//
// The picture is laid out once (`drawPicture`) and then written as SVG text (`pictureSvg`); the
// layout also answers what lies under a point, for a window that shows it. However many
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

// The position of the dovelition whose label (or, failing that, number) is the given text;
// raises LookupError naming the text and the labels there are when none has it.
std::size_t dovelitionByLabel(const Placements& placements, std::string_view label);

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

// The colour-blind safe qualitative colours that the bars take in turn, as "#rrggbb".
const std::vector<std::string>& pictureColours();

// Lays out the picture of the study's placements. An options.reference out of range raises
// LookupError.
Picture drawPicture(const Placements& placements, const PictureOptions& options = {},
                    std::string title = {});

// The SVG text of the picture (UTF-8, a complete document ending with a line feed).
std::string pictureSvg(const Picture& picture, const Placements& placements);

}  // namespace dovel
