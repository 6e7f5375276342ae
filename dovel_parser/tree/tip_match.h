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

// "exact" or "loose" as a mode; anything else raises ValueError naming the text. A loose match
// compares tips and ids as the importers compare ids (looseId of import/identity.h), so that a
// tree and the results imported beside it meet on the same individuals.
TipMatch tipMatchNamed(std::string_view name);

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
