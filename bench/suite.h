// The whole measurement: studies of 10⁴, 10⁵ and 10⁶ memberships in three shapes, every reading
// and writing operation measured in a process of its own, medians of several runs, and the ratios
// to the limits the library is held to.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace dovel::bench {

struct SuiteOptions {
  // Small studies and one run each: shows that every step works, in a few seconds.
  bool quick = false;
  int runs = 0;                // runs per operation; 0 picks 5, or 1 when quick
  std::filesystem::path work;  // where the studies are written; empty: a fresh temporary folder
  bool keep = false;           // keep the work folder afterwards
  std::string self;            // this program, to run each measurement in a process of its own
  std::string cli;             // the `dovel` program; empty: the convert and info rows are left out
  std::string desktop;         // the desktop measurement program; empty: left out
};

// Runs the measurements and prints the tables. Returns 0, or 1 when a step failed (which it
// reports); no timing decides the result.
int runSuite(const SuiteOptions& options, std::ostream& out);

}  // namespace dovel::bench
