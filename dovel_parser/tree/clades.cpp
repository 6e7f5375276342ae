#include "dovel_parser/tree/clades.h"

#include <cstdint>

namespace dovel {

namespace {

// What a node's placed tips have in common: none placed, all in one subset, or several subsets.
constexpr std::uint32_t kEmpty = 0xffffffffu;
constexpr std::uint32_t kMixed = 0xfffffffeu;

}  // namespace

std::vector<std::size_t> cladesPerSubset(const PhyloTree& tree, const TipMatching& matching,
                                         const DovelitionColumn& dovelition) {
  std::vector<std::size_t> clades(dovelition.subsetLabels.size(), 0);
  const std::size_t count = tree.nodes.size();
  std::vector<std::uint32_t> state(count, kEmpty);
  // Children follow their parent in preorder, so walking backwards meets every node after all of
  // its descendants: no recursion, whatever the depth.
  for (std::size_t at = count; at-- > 0;) {
    const PhyloTree::Node& node = tree.nodes[at];
    if (node.isTip()) {
      const std::uint32_t individual = matching.individualOfNode[at];
      if (individual != PhyloTree::kNone && individual < dovelition.subsetOf.size()) {
        const std::uint32_t subset = dovelition.subsetOf[individual];
        if (subset != kUnplaced) state[at] = subset;
      }
    }
    if (node.parent == PhyloTree::kNone || state[at] == kEmpty) continue;
    std::uint32_t& parent = state[node.parent];
    if (parent == kEmpty) {
      parent = state[at];
    } else if (parent != state[at]) {
      parent = kMixed;
    }
  }
  // A clade of one subset counts where its parent's tips are not all of that subset.
  for (std::size_t n = 0; n < count; ++n) {
    const std::uint32_t subset = state[n];
    if (subset == kEmpty || subset == kMixed) continue;
    const std::uint32_t parent = tree.nodes[n].parent;
    if (parent == PhyloTree::kNone || state[parent] != subset) ++clades[subset];
  }
  return clades;
}

}  // namespace dovel
