// Trees for the delimitation measurements: ultrametric trees of a given number of tips whose
// species stand out, as GMYC and PTP meet them in barcoding studies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dovel::bench {

// Newick text of an ultrametric tree of `tips` tips ("t1", "t2", …): a random species tree of
// height 1 whose speciations are spread over its whole depth, and in each species (of 1 to 20
// specimens) a random coalescent tree younger than a twentieth of the tree's height. The same seed
// gives the same text.
std::string ultrametricSpeciesTree(std::size_t tips, std::uint64_t seed);

}  // namespace dovel::bench
