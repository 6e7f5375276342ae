// How well the groups of a partition agree with a tree: a subset whose members form one clade of
// a rooted tree, or one side of a split of an unrooted one, is what the tree supports; one whose
// members fall into several clades, or into no side of a split, is contradicted by it.
#pragma once

#include <cstddef>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"

namespace dovel {

// Per subset of the dovelition: the fewest clades of the tree whose tips together are exactly the
// subset's members in the tree. Only tips of individuals that the dovelition places take part (a
// tip of another specimen, or of one the dovelition leaves out, says nothing about its groups);
// members absent from the tree are not counted, and a subset with no member in the tree has 0.
// Linear in the tree's nodes.
std::vector<std::size_t> cladesPerSubset(const PhyloTree& tree, const TipMatching& matching,
                                         const DovelitionColumn& dovelition);

// The same question for an unrooted tree, where only splits have a meaning: per subset, whether
// its members in the tree are one side of a split, that is of a branch, of the tree: a clade as
// written, or all the tips outside one. The same tips take part as above; a subset with no member
// in the tree, or with all the placed tips, counts as one side. Linear in the tree's nodes.
std::vector<bool> splitSidePerSubset(const PhyloTree& tree, const TipMatching& matching,
                                     const DovelitionColumn& dovelition);

}  // namespace dovel
