// The alignment reader on any bytes: an alignment or a clear error naming the text, never a crash
// or a hang. What it reads must hold together (ids unique and not empty, every sequence as long as
// the first, only the sites it stores), and the distances of a small one must be none or a
// distance of 0 or more under every model, with clusters and haplotypes covering every sequence.
#include <cmath>
#include <string>
#include <unordered_set>

#include "dovel_parser/delimit/threshold.h"
#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/sequences/distance.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace dovel;

void checkAlignment(const Alignment& alignment) {
  if (alignment.size() == 0) fuzz::finding("an alignment without sequences");
  if (alignment.sequences.size() != alignment.size() ||
      alignment.lines.size() != alignment.size()) {
    fuzz::finding("ids, sequences and lines differ in number");
  }
  std::unordered_set<std::string> ids;
  for (std::size_t s = 0; s < alignment.size(); ++s) {
    if (alignment.ids[s].empty()) fuzz::finding("an empty id");
    if (!ids.insert(alignment.ids[s]).second) fuzz::finding("an id given twice was taken");
    if (alignment.sequences[s].size() != alignment.sites() || alignment.sites() == 0) {
      fuzz::finding("sequences of unequal or no length");
    }
    for (const char c : alignment.sequences[s]) {
      if (std::string_view("ACGTRYSWKMBDHVN-?").find(c) == std::string_view::npos) {
        fuzz::finding(std::string("a site stored as ") + c);
      }
    }
  }
}

void checkDistances(const Alignment& alignment) {
  for (const DistanceModel model : kDistanceModels) {
    for (const bool complete : {false, true}) {
      const DistanceMatrix matrix = pairwiseDistances(alignment, {model, complete, 2});
      for (const double d : matrix.values()) {
        if (!std::isnan(d) && !(d >= 0 && std::isfinite(d))) {
          fuzz::finding("a distance that is neither none nor finite and at least 0");
        }
      }
    }
  }
  const DistanceCalculator calculator(alignment, {});
  const Haplotypes haplotypes = findHaplotypes(alignment);
  const delimit::DistanceClusters clusters =
      delimit::clustersAtThreshold(calculator, haplotypes, 0.02);
  if (clusters.clusterOf.size() != alignment.size()) fuzz::finding("a sequence without cluster");
  for (const std::uint32_t c : clusters.clusterOf) {
    if (c >= clusters.count) fuzz::finding("a cluster number past the count");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = "input.fasta";
  Alignment alignment;
  try {
    alignment = readAlignment(fuzz::textOf(data, size), name);
  } catch (const Error& error) {
    fuzz::checkReadFailure(error, name);
    if (std::string(error.what()).rfind(name, 0) != 0) {
      fuzz::finding(std::string("the message does not begin with the file: ") + error.what());
    }
    return 0;
  }
  checkAlignment(alignment);
  if (alignment.size() <= 64 && alignment.sites() <= 4096) checkDistances(alignment);
  return 0;
}
