// The delimitation methods measured on generated trees: each method on a tree of the size its
// target names, in a process of its own, beside the target.
#pragma once

#include <filesystem>
#include <ostream>

#include "bench/suite.h"

namespace dovel::bench {

// Writes the trees into `work`, measures every step `runs` times and prints the table; small
// trees when quick. Returns false when a step failed (and says so in the table); no timing
// decides it.
bool measureDelimitation(const SuiteOptions& options, const std::filesystem::path& work, int runs,
                         std::ostream& out);

}  // namespace dovel::bench
