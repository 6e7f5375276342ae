// PTP and mPTP on any tree the tree reader gives: a delimitation that holds together, or one
// clear error naming the file (and, for a fault of a node, its line and column), never a crash or
// a hang. A delimitation places every tip of the tree delimited in exactly one species, its best
// score is at least the null model's (the null model is one of the candidates), and PTP's
// p-value is a probability.
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dovel_parser/delimit/ptp.h"
#include "dovel_parser/tree/newick.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace dovel;

void delimitBoth(const PhyloTree& tree, const std::string& name) {
  for (const bool single : {false, true}) {
    delimit::PtpOptions options;
    options.rates = single ? delimit::CoalescentRates::One : delimit::CoalescentRates::PerSpecies;
    delimit::PtpResult result;
    try {
      result = delimit::delimitPtp(tree, options, name);
    } catch (const Error& error) {
      if (std::string(error.what()).rfind(name + ":", 0) != 0) {
        fuzz::finding(std::string("the message does not begin with the file: ") + error.what());
      }
      if (std::string(error.what()).find('\n') != std::string::npos) {
        fuzz::finding("a message of more than one line");
      }
      continue;
    }
    std::set<std::string> placed;
    std::size_t members = 0;
    for (const auto& species : result.species) {
      if (species.empty()) fuzz::finding("an empty species");
      members += species.size();
      placed.insert(species.begin(), species.end());
    }
    const std::size_t tips = result.rooted.tips().size();
    if (members != tips || placed.size() != tips) {
      fuzz::finding("the species do not place every tip once");
    }
    if (!(result.bestScore >= result.nullScore - 1e-9 * std::fabs(result.nullScore)) &&
        std::isfinite(result.nullScore)) {
      fuzz::finding("the best score is below the null model's");
    }
    if (single && (!result.pValue || !(*result.pValue >= 0 && *result.pValue <= 1))) {
      fuzz::finding("the p-value is not a probability");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = "input.tre";
  // The reader's own target holds its errors to their form.
  const std::optional<std::vector<PhyloTree>> read = fuzz::treesOf(data, size, name);
  if (!read) return 0;
  const std::vector<PhyloTree>& trees = *read;
  // The programme is quadratic in the tips: keep each run short.
  std::size_t nodes = 0;
  for (const PhyloTree& tree : trees) nodes += tree.nodes.size();
  if (nodes > 3000) return 0;
  for (const PhyloTree& tree : trees) delimitBoth(tree, name);
  return 0;
}
