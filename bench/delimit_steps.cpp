/*
 * Times the delimitation methods and prints a Markdown table with one row per step. Each step
 * makes its tree file if needed, runs the benchmark program as a child with its output in a log,
 * and reads the measurement back from that log. The row shows medians over the runs; a failure
 * becomes a row of its own and the remaining steps still run.
 */
#include "bench/delimit_steps.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/tree_generator.h"
#include "dovel_parser/base/file_io.h"

namespace dovel::bench {

namespace fs = std::filesystem;

namespace {

struct DelimitStep {
  const char* name;
  const char* operation;  // of `dovel_bench measure`, given the tree file
  std::size_t tips;       // the size the target is set for
  std::size_t quickTips;
  double targetSeconds;  // processor time on one core
};

const std::vector<DelimitStep> kDelimitSteps = {
    {"GMYC single threshold", "gmyc", 1'000, 200, 2.0},
};

std::string formatted(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; 1, 2, 3, 4
// gives 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

bool measureDelimitation(const SuiteOptions& options, const fs::path& work, int runs,
                         std::ostream& out) {
  bool good = true;
  out << "\n### Delimitation on generated ultrametric trees\n\n"
      << "| method | tips | processor time (s) | wall-clock (s) | peak MiB | target (s) |\n"
      << "| --- | ---: | ---: | ---: | ---: | ---: |\n";
  for (const DelimitStep& step : kDelimitSteps) {
    const std::size_t tips = options.quick ? step.quickTips : step.tips;
    // Named by its size alone and reused when present, so a change to the tree generator needs a
    // fresh work folder.
    const fs::path tree = work / ("tree-" + std::to_string(tips) + ".nwk");
    const fs::path log = work / "delimit.log";
    std::vector<double> cpu, wall, peak;
    try {
      if (!fs::exists(tree)) writeFileAtomically(tree, ultrametricSpeciesTree(tips, 11) + "\n");
      // Makes at least one run, even for zero or less, so that the medians have a value.
      for (int run = 0; run < std::max(1, runs); ++run) {
        measureProgram({options.self, "measure", step.operation, tree.string()}, log);
        std::ifstream in(log);
        std::string line;
        std::optional<Measurement> parsed;
        // Lines that are no measurement are passed over, and the last one that parses counts.
        while (std::getline(in, line)) {
          if (auto reading = Measurement::parse(line)) parsed = reading;
        }
        if (!parsed) throw std::runtime_error("no measurement in the output");
        cpu.push_back(parsed->cpuSeconds);
        wall.push_back(parsed->seconds);
        peak.push_back(static_cast<double>(parsed->peakKiB) / 1024);
      }
    } catch (const std::exception& error) {
      good = false;
      out << "| " << step.name << " | " << tips << " | FAILED: " << error.what() << " | | | |\n";
      continue;
    }
    // The target is set for the full size, so a quick run at 200 tips shows a dash.
    out << "| " << step.name << " | " << tips << " | " << formatted("%.3f", median(cpu)) << " | "
        << formatted("%.3f", median(wall)) << " | " << formatted("%.1f", median(peak)) << " | "
        << (tips == step.tips ? formatted("%.1f", step.targetSeconds) : std::string("—")) << " |\n";
  }
  out.flush();
  return good;
}

}  // namespace dovel::bench
