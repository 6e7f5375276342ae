/*
 * Groups the sequences of an alignment by single linkage at a distance threshold and builds the
 * partition and the report of the run. The settings decide which sequences are compared, one per
 * haplotype or all of them, and where the threshold comes from. A given threshold is applied to
 * distances as they are computed, with one forest per thread; a local minimum needs the whole
 * matrix first, since its density yields the threshold, and the same matrix is then clustered.
 * Both ways end by turning a forest into cluster numbers that follow the order of the sequences.
 */
#include "dovel_parser/delimit/threshold.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"

namespace dovel::delimit {

namespace {

// A forest of sequences joined by union by size and path halving.
class Forest {
 public:
  // Every item starts as its own root with size 1, which is what root() takes as the end of a
  // chain.
  explicit Forest(std::size_t count) : parent_(count), size_(count, 1) {
    std::iota(parent_.begin(), parent_.end(), 0u);
  }
  std::uint32_t root(std::uint32_t x) noexcept {
    // Each step points the item at its grandparent, so looking up 3 in the chain 3, 2, 1, 0 leaves
    // 3 pointing at 1. A lookup therefore writes to the forest, and two threads must not share one
    // even to read roots.
    while (parent_[x] != x) {
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }
  void join(std::uint32_t a, std::uint32_t b) noexcept {
    a = root(a);
    b = root(b);
    if (a == b) return;
    // Hanging the smaller tree under the larger keeps the chains short. Sizes are kept up to date
    // for roots only, so they are compared after both items have been replaced by their roots.
    if (size_[a] < size_[b]) std::swap(a, b);
    parent_[b] = a;
    size_[a] += size_[b];
  }
  std::size_t size() const noexcept { return parent_.size(); }

 private:
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> size_;
};

// Numbers clusters by their first sequence, not by root, so the result does not depend on which
// item became the root, nor on how rows were shared among threads. With items 0, 1, 0, 2 for four
// sequences and items 0 and 2 joined, the clusters are 0, 1, 0, 0. The value 0xffffffff marks a
// root that has no number yet.
DistanceClusters numbered(Forest& forest, const std::vector<std::uint32_t>& itemOfSequence) {
  DistanceClusters clusters;
  clusters.clusterOf.resize(itemOfSequence.size());
  std::vector<std::uint32_t> clusterOfRoot(forest.size(), 0xffffffffu);
  for (std::size_t s = 0; s < itemOfSequence.size(); ++s) {
    std::uint32_t& cluster = clusterOfRoot[forest.root(itemOfSequence[s])];
    if (cluster == 0xffffffffu) cluster = static_cast<std::uint32_t>(clusters.count++);
    clusters.clusterOf[s] = cluster;
  }
  return clusters;
}

// A distance that cannot be computed is NaN, for which this comparison is false, so it joins
// nothing.
bool joins(double distance, double threshold) noexcept {
  return distance <= threshold;
}

}  // namespace

DistanceClusters clustersAtThreshold(const DistanceCalculator& calculator,
                                     const Haplotypes& haplotypes, double threshold) {
  const std::size_t count = haplotypes.size();
  // More threads than haplotypes would only add idle forests. The bound stays at 1 for an empty
  // alignment, because forests.front() below needs at least one forest.
  const std::size_t threads = std::min(calculator.threads(), std::max<std::size_t>(count, 1));
  std::vector<Forest> forests(threads, Forest(count));
  const std::vector<std::uint32_t>& reps = haplotypes.representatives;
  forTriangleRows(count, threads, [&](std::size_t row, std::size_t thread) {
    // Each thread joins only within its own forest, so no lock is needed while the rows are worked
    // through.
    Forest& forest = forests[thread];
    for (std::size_t column = 0; column < row; ++column) {
      if (joins(calculator(reps[row], reps[column]), threshold)) {
        forest.join(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column));
      }
    }
  });
  Forest& merged = forests.front();
  for (std::size_t t = 1; t < forests.size(); ++t) {
    // Joining every item with its root in the other forest carries over all of that forest's
    // connections. If one thread joined 0 with 1 and another 1 with 2, all three end in one
    // cluster, although no thread saw the whole chain.
    for (std::uint32_t h = 0; h < count; ++h) merged.join(h, forests[t].root(h));
  }
  return numbered(merged, haplotypes.haplotypeOf);
}

DistanceClusters clustersAtThreshold(const DistanceMatrix& betweenHaplotypes,
                                     const Haplotypes& haplotypes, double threshold) {
  Forest forest(betweenHaplotypes.size());
  for (std::uint32_t row = 1; row < betweenHaplotypes.size(); ++row) {
    for (std::uint32_t column = 0; column < row; ++column) {
      if (joins(betweenHaplotypes.at(row, column), threshold)) forest.join(row, column);
    }
  }
  return numbered(forest, haplotypes.haplotypeOf);
}

std::vector<double> computableDistances(const DistanceMatrix& matrix) {
  std::vector<double> distances;
  distances.reserve(matrix.values().size());
  for (const double d : matrix.values()) {
    if (!std::isnan(d)) distances.push_back(d);
  }
  return distances;
}

LocalMinimum localMinimumOf(const std::vector<double>& distances, const std::string& name) {
  if (distances.size() < 2) {
    throw ValueError(name + ": a local minimum needs at least two distances, and there are " +
                     std::to_string(distances.size()));
  }
  LocalMinimum minimum;
  minimum.density = densityOf(distances);
  const std::optional<std::size_t> point = firstLocalMinimum(minimum.density);
  if (!point) {
    throw ValueError(name + ": the density of the " + std::to_string(distances.size()) +
                     " distances has no local minimum (it falls on both sides of one peak)");
  }
  minimum.point = *point;
  // The point is an index into the density's points; the threshold is the distance at that point.
  minimum.threshold = minimum.density.x[*point];
  return minimum;
}

// The clusters must be those of this alignment, since clusterOf is read by sequence position.
// Labels count from 1 where cluster numbers count from 0, and a group takes the line of its first
// member.
ImportedPartition clusterPartition(const Alignment& alignment, const DistanceClusters& clusters,
                                   std::string name, double threshold) {
  ImportedPartition partition;
  partition.name = std::move(name);
  partition.score = threshold;
  partition.scoreType = "distance threshold";
  partition.groups.resize(clusters.count);
  for (std::size_t c = 0; c < clusters.count; ++c)
    partition.groups[c].label = std::to_string(c + 1);
  for (std::size_t s = 0; s < alignment.size(); ++s) {
    ImportedGroup& group = partition.groups[clusters.clusterOf[s]];
    if (group.members.empty()) group.line = alignment.lines[s];
    group.members.push_back({alignment.ids[s], alignment.lines[s], static_cast<std::uint32_t>(s)});
  }
  return partition;
}

// Writes the threshold with four significant digits and reads it back, so that formatReal gets the
// rounded value: 0.0123456 becomes 0.01235. Only the label is rounded; clustering, report and
// partition score use the full value.
std::string thresholdLabel(const char* rule, double threshold) {
  char digits[64];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, threshold, std::chars_format::general, 4).ptr;
  double rounded = threshold;
  std::from_chars(digits, end, rounded);
  return std::string(rule) + ' ' + formatReal(rounded);
}

namespace {

double thresholdSetting(const Settings& settings) {
  // The value is dereferenced unchecked: runThreshold comes here only when the option was given.
  const std::string text = *settings.value("threshold");
  double threshold = 0;
  try {
    threshold = parseReal(text);
  } catch (const ValueError&) {
    throw ValueError("--threshold takes a distance, not " + quoteForMessage(text));
  }
  // The negated comparison also refuses NaN, which a plain test for less than 0 would let through.
  // Zero is accepted and joins only sequences at distance 0.
  if (!(threshold >= 0) || std::isinf(threshold)) {
    throw ValueError("--threshold takes a distance of 0 or more, not " + quoteForMessage(text));
  }
  return threshold;
}

DistanceSettings distanceSettings(const Settings& settings, std::size_t threads) {
  DistanceSettings distance;
  const std::string model = settings.value("model").value_or("raw");
  const std::optional<DistanceModel> chosen = distanceModelFromName(model);
  if (!chosen) {
    throw ValueError("--model takes raw, JC69, K80 or TN93, not " + quoteForMessage(model));
  }
  distance.model = *chosen;
  distance.completeDeletion = settings.has("complete-deletion");
  distance.threads = threads;
  return distance;
}

MethodResult runThreshold(const MethodInputs& inputs, const Settings& settings) {
  if (!inputs.alignment) throw ValueError("the threshold method reads an alignment");
  const Alignment& alignment = *inputs.alignment;
  const bool localMinimum = settings.has("local-minimum");
  // The two flags are equal when both options or neither were given, so one test refuses both
  // cases.
  if (localMinimum == settings.has("threshold")) {
    throw ValueError("give either --threshold T or --local-minimum");
  }
  const DistanceCalculator calculator(alignment, distanceSettings(settings, inputs.threads));
  const bool collapse = settings.has("haplotypes");
  // Without collapsing, each sequence stands as a haplotype of its own, so the code below needs no
  // second path.
  const Haplotypes haplotypes =
      collapse ? findHaplotypes(alignment) : eachSequenceAlone(alignment.size());

  MethodResult result;
  Map& report = result.report;
  report.set("method", "threshold");
  report.set("alignment", Text(inputs.name));
  report.set("model", distanceModelName(calculator.settings().model));
  report.set("deletion", calculator.settings().completeDeletion ? "complete" : "pairwise");
  report.set("sequences", static_cast<long long>(alignment.size()));
  report.set("sites", static_cast<long long>(alignment.sites()));
  if (collapse) report.set("haplotypes", static_cast<long long>(haplotypes.size()));

  double threshold = 0;
  DistanceClusters clusters;
  if (localMinimum) {
    // The density is that of the distances between the sequences compared: one per haplotype when
    // they are collapsed, every sequence otherwise.
    const DistanceMatrix matrix = haplotypeDistances(calculator, haplotypes);
    const LocalMinimum minimum = localMinimumOf(computableDistances(matrix), inputs.name);
    threshold = minimum.threshold;
    clusters = clustersAtThreshold(matrix, haplotypes, threshold);
    report.set("rule", "first local minimum of the density of the distances");
    report.set("distances", static_cast<long long>(minimum.density.values));
    report.set("bandwidth", minimum.density.bandwidth);
    report.set("threshold", threshold);
  } else {
    threshold = thresholdSetting(settings);
    clusters = clustersAtThreshold(calculator, haplotypes, threshold);
    report.set("rule", "a given threshold");
    report.set("threshold", threshold);
  }
  report.set("clusters", static_cast<long long>(clusters.count));
  std::vector<std::size_t> sizes(clusters.count, 0);
  // Sizes count sequences, not haplotypes: two identical sequences collapsed into one haplotype do
  // not make a singleton.
  for (const std::uint32_t c : clusters.clusterOf) ++sizes[c];
  report.set("singletons",
             static_cast<long long>(std::count(sizes.begin(), sizes.end(), std::size_t{1})));
  if (collapse) {
    Map collapsed;
    std::vector<std::string> members(haplotypes.size());
    for (std::uint32_t s = 0; s < alignment.size(); ++s) {
      const std::uint32_t h = haplotypes.haplotypeOf[s];
      // The representative is the key of its entry, so it is left out of the list. If b and c are
      // identical to a, the first of them, the entry reads a: "b, c".
      if (haplotypes.representatives[h] == s) continue;
      std::string& list = members[h];
      if (!list.empty()) list += ", ";
      list += alignment.ids[s];
    }
    for (std::uint32_t h = 0; h < haplotypes.size(); ++h) {
      // Haplotypes of a single sequence get no entry, and when nothing was collapsed the whole
      // heading is left out.
      if (!members[h].empty()) {
        collapsed.set(Text(alignment.ids[haplotypes.representatives[h]]), Text(members[h]));
      }
    }
    if (!collapsed.empty()) report.set("collapsed", std::move(collapsed));
  }
  result.partition = clusterPartition(
      alignment, clusters, thresholdLabel(localMinimum ? "local minimum" : "threshold", threshold),
      threshold);
  return result;
}

}  // namespace

// A const object at namespace scope is local to its file by default; this declaration gives it
// external linkage, so that other files can refer to it.
extern const Method thresholdMethod;
// The option names must be spelled as in the lookups above, and the default "raw" must agree with
// the fallback in distanceSettings.
const Method thresholdMethod DOVEL_METHOD_STORAGE = {
    "threshold",
    "threshold: single-linkage clusters of sequences at most a distance apart",
    MethodInput::Alignment,
    {
        {"threshold", "T", "join sequences at most T apart (a distance equal to T joins)", nullptr},
        {"local-minimum", nullptr,
         "take T at the first local minimum of the density of all pairwise distances", nullptr},
        {"model", "raw|JC69|K80|TN93", "the distance", "raw"},
        {"complete-deletion", nullptr,
         "leave out of every pair the sites where any sequence lacks a base", nullptr},
        {"haplotypes", nullptr,
         "compare identical sequences once; with --local-minimum, the density is that of the "
         "haplotypes",
         nullptr},
    },
    runThreshold,
};

}  // namespace dovel::delimit
