// Where a tree is rooted. A tree written with three branches at its root is unrooted: its root is
// only where the text began. Rooting it places a new root on one branch, splitting the branch in
// two; the side below the new root that held the old root is turned round, so that every node
// keeps its neighbours and every branch its length (a branch of the old root that had only two
// children is merged with its sibling's into one, their lengths summed, since that root was no
// node of the unrooted tree).
//
// Every function returns a new tree in the reader's layout (node 0 the root, each node before its
// children); the side of the branch the root was placed on comes first, the rest after it. Labels,
// supports and places in the text go with their nodes. Nothing here needs branch lengths except
// the midpoint; a branch without a length stays without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/tree/newick.h"

namespace dovel {

// How many branches leave the root: 3 for an unrooted binary tree, 2 for a rooted one.
std::size_t rootDegree(const PhyloTree& tree) noexcept;
// A root with three children, as tree programs write an unrooted binary tree.
bool isUnrooted(const PhyloTree& tree) noexcept;

// The branch that joins `node` to its parent in the tree as written, as a branch of the unrooted
// tree: when the parent is a root with two children, that branch runs on to the sibling and its
// length is the sum of both. `node` must not be the root.
struct Branch {
  std::uint32_t node = PhyloTree::kNone;
  std::optional<double> length;
};
Branch branchAbove(const PhyloTree& tree, std::uint32_t node);

// The tree rooted on the branch above `node`, the new root at `fromNode` from `node` along the
// branch (clamped to the branch; half of it when not given). `node`'s side comes first.
PhyloTree rootOnBranch(const PhyloTree& tree, std::uint32_t node,
                       std::optional<double> fromNode = std::nullopt);

// The node whose branch divides the outgroup's tips from all the others: the outgroup's clade in
// the tree as written, or the clade of all the other tips when the outgroup holds the root side.
// Raises LookupError naming a label that is no tip of the tree, and ValueError for an empty
// outgroup, one that holds every tip, or one that is not one side of any branch.
std::uint32_t outgroupNode(const PhyloTree& tree, const std::vector<std::string>& outgroup);

// The tree rooted in the middle of the branch that divides the outgroup from the other tips; the
// outgroup's side comes first.
PhyloTree rootOnOutgroup(const PhyloTree& tree, const std::vector<std::string>& outgroup);

// The tip with the longest branch (the first one in tree order among equals), or kNone for a tree
// without tips; a branch without a length counts as 0.
std::uint32_t longestTipBranch(const PhyloTree& tree);
// The tree rooted in the middle of that tip's branch, the tip first: the usual choice of an
// outgroup when none is known.
PhyloTree rootOnLongestTipBranch(const PhyloTree& tree);

// The tree rooted at the midpoint of its longest path between two tips (branches without a length
// count as 0); the side of the first of those tips in tree order comes first.
PhyloTree rootAtMidpoint(const PhyloTree& tree);

// The tree without the clade of `node`. Its parent, when left with one child, gives way to that
// child: the child's branch takes in the parent's, or, where the parent was the root, the child
// becomes the root and loses its branch. `node` must not be the root.
PhyloTree withoutClade(const PhyloTree& tree, std::uint32_t node);

}  // namespace dovel
