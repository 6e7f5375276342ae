// How much a delimitation depends on its tree: the same method run on replicate trees (bootstrap
// trees, a posterior sample), on every core, and each species of the main tree's delimitation
// supported by the share of replicates whose delimitation holds exactly its members. Every
// replicate's result is what one run on it gives, whatever the number of threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dovel_parser/delimit/method.h"

namespace dovel::delimit {

// The number of species over the replicates.
struct SpeciesCounts {
  std::size_t replicates = 0;
  std::size_t pointEstimate = 0;  // the main tree's delimitation
  double median = 0;
  std::size_t low = 0, high = 0;  // the central 95 % of the replicates (nearest rank)
  std::vector<std::pair<std::size_t, std::size_t>> counts;  // (species, replicates), ascending
};

struct Delimitation {
  MethodResult result;          // with each group's support when there were replicates
  std::vector<double> support;  // per group of result.partition, when there were replicates
  std::optional<SpeciesCounts> counts;
};

// Runs the method on inputs.tree, then, when inputs.replicates holds trees, on each of them on
// inputs.threads threads (0: every core). Raises FormatError for a replicate whose tips are not
// those of the main tree (naming the replicate and a tip), the method's own errors for a
// replicate it refuses (the first such replicate in file order), and Cancelled when inputs.cancel
// is set. inputs.progress is called after each replicate, one call at a time.
Delimitation delimit(const Method& method, const MethodInputs& inputs, const Settings& settings);

// The trees of a replicate file: Newick trees (one per line, as bootstrap programs write them) or
// the trees block of a NEXUS file, without the first `burnin`. Raises FormatError for a file
// without trees, or one whose burn-in leaves none, and the tree reader's errors. Newick text is
// cut between lines that end a tree and read on `threads` threads (0: every core), each part's
// lines and columns counted as in the whole file, so that trees and messages are those of one
// reading.
std::vector<PhyloTree> readReplicateTrees(const std::filesystem::path& path, std::size_t burnin,
                                          std::size_t threads = 0);

}  // namespace dovel::delimit
