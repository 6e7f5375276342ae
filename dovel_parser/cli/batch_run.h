// What the commands that convert many files share: their options (-j N, --quiet) and the progress
// line they draw on standard error.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/batch.h"

namespace dovel::cli {

// The rows of the option table for a batch.
Option jobsOption();
Option quietOption();

// The threads asked for with -j N (a whole number of at least one), or 0 for one per core.
// UsageError for any other N.
unsigned jobsOf(const Arguments& arguments);

// The line "dovel: 12/40 frogs.dovel" on standard error, redrawn in place with a carriage return
// as the batch goes on and cleared at its end. Drawn only when standard error is a terminal and
// --quiet was not given; otherwise every call does nothing but the failure lines.
class ProgressLine {
 public:
  explicit ProgressLine(const Arguments& arguments);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // Clears the line.
  ~ProgressLine();

  void show(const BatchProgress& progress);
  // One line on standard error ("dovel: " and the error's one-line message); the progress line is
  // cleared first and drawn again at the next show.
  void fail(const std::exception_ptr& error);

 private:
  void clear();

  bool drawn_ = false;
  bool enabled_ = false;
  std::size_t width_ = 80;
};

}  // namespace dovel::cli
