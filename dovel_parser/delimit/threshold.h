// Clusters of sequences closer than a distance threshold: single linkage, so that two sequences
// whose distance is at most T are in one cluster, and so is every chain of such pairs. A distance
// equal to T joins, as R's hclust(method = "single") cut by cutree(h = T) joins it; a distance that
// cannot be computed (none) joins nothing. The threshold is given, or taken at the first local
// minimum of the density of all pairwise distances (distance_density.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/delimit/distance_density.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/sequences/distance.h"

namespace dovel::delimit {

struct DistanceClusters {
  // Per sequence: its cluster, numbered from 0 in the order of their first sequence.
  std::vector<std::uint32_t> clusterOf;
  std::size_t count = 0;
};

// Without the matrix: every pair of the haplotypes' representatives is computed once, on the
// calculator's threads, each thread joining the pairs it finds into its own forest, and the forests
// are merged at the end. Memory in proportion to the sequences times the threads. The members of a
// haplotype are in one cluster.
DistanceClusters clustersAtThreshold(const DistanceCalculator& calculator,
                                     const Haplotypes& haplotypes, double threshold);
// The same from the matrix of the haplotypes (haplotypeDistances) already computed.
DistanceClusters clustersAtThreshold(const DistanceMatrix& betweenHaplotypes,
                                     const Haplotypes& haplotypes, double threshold);

// The distances of the matrix that are not none, in the order of its lower triangle.
std::vector<double> computableDistances(const DistanceMatrix& matrix);

// The threshold at the first local minimum of the density of the distances; raises ValueError
// naming `name` when there are fewer than two distances or the density has no local minimum.
struct LocalMinimum {
  double threshold = 0;
  DistanceDensity density;
  std::size_t point = 0;  // the minimum's position among the density's points
};
LocalMinimum localMinimumOf(const std::vector<double>& distances, const std::string& name);

// The partition of the sequences into clusters, as an importer would have read it: groups "1",
// "2", … with the sequences' ids as members.
ImportedPartition clusterPartition(const Alignment& alignment, const DistanceClusters& clusters,
                                   std::string name, double threshold);

// "threshold 0.02", "local minimum 0.0123": the threshold with up to four significant digits.
std::string thresholdLabel(const char* rule, double threshold);

}  // namespace dovel::delimit
