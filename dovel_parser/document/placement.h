// Where a study places its individuals: every dovelition as one column that gives, for each
// individual, the subset it belongs to. The table and the comparison of partitions read a study
// through this one walk, so both see the same individuals in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dovel_parser/base/value.h"

namespace dovel {

// The subset position of an individual that a dovelition does not place.
inline constexpr std::uint32_t kUnplaced = 0xffffffffu;

// One dovelition of a study as a column over the individuals.
struct DovelitionColumn {
  Text number;  // the dovelition's key in the document: "1", "2", …
  Text label;   // null when the dovelition has none
  // The column's heading: the label, followed by the number in parentheses where another
  // dovelition of the study carries the same label, and "dovelition N" where it has no label.
  std::string heading;
  std::vector<Text> subsetLabels;  // in document order
  // Per individual: the position of its first subset in `subsetLabels`, or kUnplaced.
  std::vector<std::uint32_t> subsetOf;
  // Per individual: its membership record in that first subset, or nullptr.
  std::vector<const Map*> membershipOf;
  // Further placements of individuals that the dovelition puts in more than one subset, in
  // document order: (individual, subset position, membership record).
  struct ExtraPlacement {
    std::uint32_t individual;
    std::uint32_t subset;
    const Map* membership;
  };
  std::vector<ExtraPlacement> extraPlacements;
};

struct Placements {
  // The individuals: those of the study's `individuals`, in order, then the members that it leaves
  // out, in the order in which the dovelitions first name them.
  std::vector<Text> individuals;
  // Individual records, parallel to `individuals`; nullptr for the members left out.
  std::vector<const Map*> records;
  std::size_t listed = 0;  // how many of the individuals stand in the study's `individuals`
  std::vector<DovelitionColumn> dovelitions;
};

// Walks the study once: linear in its individuals and memberships. A document whose records do not
// have the shapes of a study raises the layout's error.
Placements placeIndividuals(const Map& document);

}  // namespace dovel
