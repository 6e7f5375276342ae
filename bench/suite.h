// The whole measurement: studies of 10⁴, 10⁵ and 10⁶ memberships in four shapes, every reading
// and writing operation measured in a process of its own, the `dovel` program timed whole beside
// the limits as programs of their own, medians of several runs, and the ratios to the limits the
// library is held to; optionally beside an older build, taking turns with it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace dovel::bench {

struct SuiteOptions {
  // Small studies and one run each: shows that every step works, in a few seconds.
  bool quick = false;
  int runs = 0;                // runs per operation; 0 picks 5, or 1 when quick
  bool largestOnly = false;    // only the largest study of each family: the targets' size
  std::filesystem::path work;  // where the studies are written; empty: a fresh temporary folder
  bool keep = false;           // keep the work folder afterwards
  std::string self;            // this program, to run each measurement in a process of its own
  std::string cli;             // the `dovel` program; empty: the whole programs are left out
  std::string limit;           // the limit program; empty: the limits as whole programs left out
  std::string desktop;         // the desktop measurement program; empty: left out
  // A build to compare with: its measuring program and its `dovel`, each step of theirs run right
  // after the same step of this build. Empty: no comparison.
  std::string baselineSelf;
  std::string baselineCli;
  std::string baselineName;  // how the tables name that build (a commit, say)

  bool baselined() const { return !baselineSelf.empty() && !baselineCli.empty(); }
};

// Runs the measurements and prints the tables. Returns 0, or 1 when a step failed (which it
// reports); no timing decides the result.
int runSuite(const SuiteOptions& options, std::ostream& out);

}  // namespace dovel::bench
