// GMYC on any tree the reader makes of the bytes: the tree as read, which is refused with the file
// and a place named or fitted, and the same tree made ultrametric by lengthening its tips'
// branches, so that the likelihood, the search for the exponents and the choice of the threshold
// meet every shape and every length the reader lets through. Never a crash, a hang, a likelihood
// that is not a number, or species that do not cover the tips once each.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/delimit/gmyc.h"
#include "dovel_parser/tree/newick.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace dovel;

// The tree with every tip's branch lengthened so that all tips stand as far from the root as the
// farthest; branches without a length or with a negative one are left as they are, for the check
// to refuse.
PhyloTree madeUltrametric(PhyloTree tree) {
  std::vector<double> depth(tree.nodes.size(), 0.0);
  double height = 0;
  for (std::size_t node = 1; node < tree.nodes.size(); ++node) {
    const PhyloTree::Node& at = tree.nodes[node];
    depth[node] = depth[at.parent] + at.length.value_or(0.0);
    if (at.isTip()) height = std::max(height, depth[node]);
  }
  for (std::size_t node = 1; node < tree.nodes.size(); ++node) {
    PhyloTree::Node& at = tree.nodes[node];
    if (at.isTip() && at.length && *at.length >= 0) *at.length += height - depth[node];
  }
  return tree;
}

void fit(const PhyloTree& tree, const std::string& name) {
  delimit::GmycFit result;
  try {
    result = delimit::fitGmyc(tree, name);
  } catch (const Error& error) {
    const std::string message = error.what();
    if (message.rfind(name + ":", 0) != 0 || message.find('\n') != std::string::npos) {
      fuzz::finding("not one line that begins with the file: " + message);
    }
    return;
  }
  const delimit::GmycModel& best = result.models.at(result.best);
  if (std::isnan(best.logLikelihood) || std::isnan(result.nullLogLikelihood)) {
    fuzz::finding("a likelihood that is not a number");
  }
  // The null model is the threshold at the root, one of the candidates.
  if (best.logLikelihood < result.nullLogLikelihood || !(result.pValue <= 1)) {
    fuzz::finding("the best model is below the null model, or the p-value is no probability");
  }
  if (result.models.size() + 1 != tree.tips().size()) {
    fuzz::finding("not one model per branching");
  }
  std::vector<char> placed(tree.nodes.size(), 0);
  std::size_t count = 0;
  for (const auto& species : result.species) {
    for (const std::uint32_t tip : species) {
      if (tip >= tree.nodes.size() || !tree.nodes[tip].isTip() || placed[tip]) {
        fuzz::finding("a species holds a node that is no tip, or a tip twice");
      }
      placed[tip] = 1;
      ++count;
    }
  }
  if (count != tree.tips().size() || result.species.size() != best.entities) {
    fuzz::finding("the species do not cover the tips");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = "input.tre";
  const std::optional<std::vector<PhyloTree>> read = fuzz::treesOf(data, size, name);
  if (!read) return 0;
  const std::vector<PhyloTree>& trees = *read;
  // A tree of many tips costs time in proportion to the square of its size; the fuzzer's inputs
  // stay small.
  for (std::size_t t = 0; t < trees.size() && t < 4; ++t) {
    if (trees[t].nodes.size() > 1000) continue;
    fit(trees[t], name);
    fit(madeUltrametric(trees[t]), name);
  }
  return 0;
}
