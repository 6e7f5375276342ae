#include "dovel_parser/tree/clades.h"

#include <cstdint>

namespace dovel {

namespace {

// What a node's placed tips have in common: none placed, all in one subset, or several subsets.
constexpr std::uint32_t kEmpty = 0xffffffffu;
constexpr std::uint32_t kMixed = 0xfffffffeu;

std::uint32_t joined(std::uint32_t a, std::uint32_t b) {
  if (a == kEmpty) return b;
  if (b == kEmpty || a == b) return a;
  return kMixed;
}

// The subset of each tip of the tree that the dovelition places, or kEmpty.
std::vector<std::uint32_t> tipSubsets(const PhyloTree& tree, const TipMatching& matching,
                                      const DovelitionColumn& dovelition) {
  std::vector<std::uint32_t> subsets(tree.nodes.size(), kEmpty);
  for (std::size_t at = 0; at < tree.nodes.size(); ++at) {
    if (!tree.nodes[at].isTip()) continue;
    const std::uint32_t individual = matching.individualOfNode[at];
    if (individual != PhyloTree::kNone && individual < dovelition.subsetOf.size()) {
      const std::uint32_t subset = dovelition.subsetOf[individual];
      if (subset != kUnplaced) subsets[at] = subset;
    }
  }
  return subsets;
}

}  // namespace

std::vector<bool> splitSidePerSubset(const PhyloTree& tree, const TipMatching& matching,
                                     const DovelitionColumn& dovelition) {
  const std::size_t count = tree.nodes.size();
  const std::vector<std::uint32_t> tips = tipSubsets(tree, matching, dovelition);
  // Inside each node: what its placed tips have in common, and how many there are.
  std::vector<std::uint32_t> inside(tips);
  std::vector<std::size_t> placed(count, 0);
  std::vector<std::size_t> members(dovelition.subsetLabels.size(), 0);
  for (std::size_t at = count; at-- > 0;) {
    if (tips[at] != kEmpty) {
      placed[at] = 1;
      ++members[tips[at]];
    }
    const std::uint32_t parent = tree.nodes[at].parent;
    if (parent == PhyloTree::kNone) continue;
    inside[parent] = joined(inside[parent], inside[at]);
    placed[parent] += placed[at];
  }
  // Outside each node: what the placed tips beyond its clade have in common, from the root down,
  // each child taking its parent's outside and its siblings' insides (joined from both ends).
  std::vector<std::uint32_t> outside(count, kEmpty);
  std::vector<std::uint32_t> children;
  std::vector<std::uint32_t> after;
  for (std::size_t at = 0; at < count; ++at) {
    children.clear();
    for (std::uint32_t c = tree.nodes[at].firstChild; c != PhyloTree::kNone;
         c = tree.nodes[c].nextSibling) {
      children.push_back(c);
    }
    after.assign(children.size() + 1, kEmpty);
    for (std::size_t i = children.size(); i-- > 0;) {
      after[i] = joined(after[i + 1], inside[children[i]]);
    }
    std::uint32_t before = outside[at];
    for (std::size_t i = 0; i < children.size(); ++i) {
      outside[children[i]] = joined(before, after[i + 1]);
      before = joined(before, inside[children[i]]);
    }
  }
  const std::size_t total = count == 0 ? 0 : placed[0];
  std::vector<bool> side(members.size(), false);
  for (std::size_t s = 0; s < members.size(); ++s) {
    side[s] = members[s] == 0 || members[s] == total;
  }
  for (std::size_t at = 1; at < count; ++at) {
    // The clade itself is one side; all the placed tips outside it, the other.
    if (inside[at] != kEmpty && inside[at] != kMixed && placed[at] == members[inside[at]]) {
      side[inside[at]] = true;
    }
    if (outside[at] != kEmpty && outside[at] != kMixed &&
        total - placed[at] == members[outside[at]]) {
      side[outside[at]] = true;
    }
  }
  return side;
}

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
