// The replicates of a delimitation on every core against one thread, in one process and one run:
// the trees are made in memory (a generated tree of TIPS tips and REPLICATES copies with every
// branch length scaled by a random factor, as bootstrap trees differ), so that only the delimiting
// is timed, not the reading of a file.
//   dovel_bench_delimit [TIPS [REPLICATES]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "dovel_parser/delimit/method.h"
#include "dovel_parser/delimit/replicates.h"
#include "dovel_parser/tree/newick.h"
#include "tests/library/generated_trees.h"

int main(int argc, char** argv) {
  using namespace dovel;
  const std::size_t tips = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
  testing::TreeShape shape;
  shape.seed = 2;
  shape.tips = tips;
  shape.odd = 0.02;
  const PhyloTree tree = readNewick(testing::generatedTree(shape), "main.nwk").at(0);
  std::vector<PhyloTree> replicates;
  std::mt19937 random(7);
  std::lognormal_distribution<double> factor(0.0, 0.3);
  for (std::size_t r = 0; r < count; ++r) {
    PhyloTree copy = tree;
    for (PhyloTree::Node& node : copy.nodes) {
      if (node.length) node.length = *node.length * factor(random);
    }
    replicates.push_back(std::move(copy));
  }
  const delimit::Method& method = *delimit::methodNamed("mptp");
  auto seconds = [&](std::size_t threads) {
    delimit::MethodInputs inputs;
    inputs.name = "main.nwk";
    inputs.tree = &tree;
    inputs.replicates = &replicates;
    inputs.threads = threads;
    const auto start = std::chrono::steady_clock::now();
    const delimit::Delimitation done = delimit::delimit(method, inputs, {});
    const auto end = std::chrono::steady_clock::now();
    if (!done.counts) std::abort();
    return std::chrono::duration<double>(end - start).count();
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const double one = seconds(1);
  const double all = seconds(cores);
  std::printf(
      "| mPTP, %zu replicates of %zu tips, in memory (wall clock) | %.2f | %.2f | %.2f | "
      "%.2f |\n",
      count, tips, one, all, one / all, one / all / static_cast<double>(cores));
  return 0;
}
