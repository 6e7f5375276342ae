// Tips of a tree matched to the individuals of a study. Exact matching takes a tip for the
// individual whose id is the tip's label; loose matching also takes "rt 01" or "RT|01" for
// "RT_01": letters in either case, and any run of the separators '_', ' ' and '|' standing for one
// another. A loose match never guesses: an exact match wins, and a loose key that two individuals
// share matches neither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/tree/newick.h"

namespace dovel {

enum class TipMatch { Exact, Loose };

// "exact" or "loose" as a mode; anything else raises ValueError naming the text.
TipMatch tipMatchNamed(std::string_view name);

// The key that loose matching compares: lower case (ASCII letters and, through the Unicode
// helpers, the others), each run of '_', ' ' and '|' as one '_', none at either end.
std::string looseMatchKey(std::string_view id);

struct TipMatching {
  // Per node of the tree: the individual its tip names (an index into the ids), or kNone for
  // internal nodes and for tips that name no individual.
  std::vector<std::uint32_t> individualOfNode;
  // Per individual: its tip, or kNone when the tree leaves it out.
  std::vector<std::uint32_t> tipOfIndividual;
  std::size_t matched = 0;
  // Tips that name no individual of the study, in the tree's order.
  std::vector<std::uint32_t> foreignTips;
};

TipMatching matchTips(const PhyloTree& tree, const std::vector<Text>& ids, TipMatch mode);

}  // namespace dovel
