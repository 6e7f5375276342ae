// How well the groups of a partition agree with a tree: a subset whose members form one clade of
// the tree (rooted as written) is what the tree supports; one whose members fall into several
// clades is contradicted by it.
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

}  // namespace dovel
