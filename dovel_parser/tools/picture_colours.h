// The colours of a study's subsets in a figure: the plain picture, the tree figure, the desktop
// program's partitions window and the colour strips for tree viewers all colour by this one rule,
// so that a colour means one group wherever it is seen.
//
// The rule, for the columns of one figure:
// - the same members make one group: every subset holding exactly the same individuals has the
//   same colour, in whichever columns it stands;
// - no two blocks drawn one right below the other in a column share a colour, and the subsets of
//   one column differ in colour while the palette lasts;
// - a subset with no colour of its own yet takes the colour of the group of an earlier column that
//   it holds most of (more than half of that group's members), where that colour is free by the
//   two rules above; identical members always come first, so a colour carried over by overlap never
//   takes the place of a group's own;
// - any other subset takes the next colour in turn, skipping those its neighbours and its column
//   hold.
// Groups are coloured column by column in the order given, and within a column the largest first,
// so that a split group's larger part keeps the colour of the whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"

namespace dovel {

// The colour-blind safe qualitative colours that subsets take, as "#rrggbb".
const std::vector<std::string>& pictureColours();

// Consecutive rows of one column that show one subset.
struct ColouredRun {
  std::uint32_t subset = kUnplaced;  // its position in the dovelition
  std::size_t firstRow = 0;
  std::size_t rows = 0;
};

// One column of a figure: its dovelition and the runs it draws, in any order. A subset with no run
// still gets a colour (the colour strips list it), with no neighbour to keep apart from.
struct ColouredColumn {
  std::size_t dovelition = 0;
  std::vector<ColouredRun> runs;
};

// For each column given, in the order given (the order in which colours are handed out), the
// colour of each subset of its dovelition, as an index into pictureColours().
std::vector<std::vector<std::size_t>> colourSubsets(const Placements& placements,
                                                    const std::vector<ColouredColumn>& columns);

}  // namespace dovel
