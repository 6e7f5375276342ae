// R and ape as the reference of the distance methods: a test writes its input into a temporary
// folder, runs an R script there through Rscript and reads back the numbers the script printed,
// one a line with 17 significant digits (NA, NaN and Inf as R writes them). A machine without
// Rscript or ape fails the test: the reference is part of the set-up.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "tests/library/temp_folder.h"

namespace dovel::testing {

// Runs the script in `folder` and returns what it wrote to standard output; an R failure (or no
// Rscript) fails the test with R's messages.
inline std::string runRscript(const std::filesystem::path& folder, const std::string& script) {
  const std::filesystem::path scriptPath = folder / "reference.R";
  std::ofstream(scriptPath) << script;
  const std::string command =
      "cd '" + folder.string() + "' && Rscript --vanilla reference.R >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  const std::string err =
      std::filesystem::exists(folder / "err.txt") ? readWholeFile(folder / "err.txt") : "";
  EXPECT_EQ(status, 0) << "Rscript (with ape) is needed as the reference and failed:\n" << err;
  return std::filesystem::exists(folder / "out.txt") ? readWholeFile(folder / "out.txt") : "";
}

// The numbers of R's output, one a line; NA, NaN, Inf and -Inf as NaN and infinities.
inline std::vector<double> rNumbers(const std::string& output) {
  std::vector<double> numbers;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line == "NA" || line == "NaN") {
      numbers.push_back(std::numeric_limits<double>::quiet_NaN());
    } else if (line == "Inf") {
      numbers.push_back(std::numeric_limits<double>::infinity());
    } else if (line == "-Inf") {
      numbers.push_back(-std::numeric_limits<double>::infinity());
    } else {
      numbers.push_back(std::stod(line));
    }
  }
  return numbers;
}

// R's code that prints a numeric vector `v` as rNumbers reads it.
inline const char* kPrintNumbers = "cat(sprintf('%.17g', v), sep = '\\n')\n";

}  // namespace dovel::testing
