// Pairwise distances between aligned DNA sequences as ape's dist.dna computes them: the
// proportion of differing sites (raw), and the corrections of Jukes & Cantor (1969), Kimura (1980)
// and Tamura & Nei (1993). Only sites where both sequences have A, C, G or T are compared: with
// pairwise deletion (the default) a site is left out for the pairs where one of the two lacks a
// base; with complete deletion it is left out of every pair when any sequence lacks one there.
//
// A distance that cannot be computed (no site compared, or a correction whose logarithm has no
// positive argument: saturation) is none, held as NaN and written as NaN or null, never a number.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/sequences/packed_bases.h"

namespace dovel {

enum class DistanceModel { Raw, JC69, K80, TN93 };

inline constexpr DistanceModel kDistanceModels[] = {DistanceModel::Raw, DistanceModel::JC69,
                                                    DistanceModel::K80, DistanceModel::TN93};

// "raw", "JC69", "K80", "TN93", as dist.dna names them; read back in any letter case.
const char* distanceModelName(DistanceModel model) noexcept;
std::optional<DistanceModel> distanceModelFromName(std::string_view name) noexcept;

struct DistanceSettings {
  DistanceModel model = DistanceModel::Raw;
  bool completeDeletion = false;
  std::size_t threads = 0;  // 0: every core
};

// The distance of two sequences from what they share; NaN where it cannot be computed.
// `frequencies` are those of A, C, G and T (used by TN93 only).
double distanceFromCounts(const SiteCounts& counts, DistanceModel model,
                          const std::array<double, 4>& frequencies) noexcept;

// The distances of the sequences of one alignment, computed on demand.
class DistanceCalculator {
 public:
  DistanceCalculator(const Alignment& alignment, const DistanceSettings& settings);

  std::size_t size() const noexcept { return packed_.size(); }
  const DistanceSettings& settings() const noexcept { return settings_; }
  // NaN where none.
  double operator()(std::size_t a, std::size_t b) const noexcept {
    return distanceFromCounts(packed_.compare(a, b), settings_.model, frequencies_);
  }
  SiteCounts counts(std::size_t a, std::size_t b) const noexcept { return packed_.compare(a, b); }
  // The shares of A, C, G and T over every sequence (after complete deletion, over the sites kept).
  const std::array<double, 4>& frequencies() const noexcept { return frequencies_; }
  // With complete deletion: the sites every pair compares.
  std::size_t sitesKept() const noexcept { return sitesKept_; }
  std::size_t threads() const noexcept;

 private:
  DistanceSettings settings_;
  PackedBases packed_;
  std::array<double, 4> frequencies_{};
  std::size_t sitesKept_ = 0;
};

// The lower triangle of a distance matrix, row by row: (1,0), (2,0), (2,1), (3,0), … — 8 bytes a
// pair, so that every value is the double ape computes.
class DistanceMatrix {
 public:
  explicit DistanceMatrix(std::size_t size = 0)
      : size_(size), values_(size < 2 ? 0 : size * (size - 1) / 2) {}
  std::size_t size() const noexcept { return size_; }
  double at(std::size_t a, std::size_t b) const noexcept {
    if (a == b) return 0.0;
    return a > b ? values_[index(a, b)] : values_[index(b, a)];
  }
  double& lower(std::size_t row, std::size_t column) noexcept {
    return values_[index(row, column)];
  }
  const std::vector<double>& values() const noexcept { return values_; }

 private:
  static std::size_t index(std::size_t row, std::size_t column) noexcept {
    return row * (row - 1) / 2 + column;
  }
  std::size_t size_;
  std::vector<double> values_;
};

// Sequences that are the same at every site: the same base wherever one has A, C, G or T, and a
// site without one (a gap, missing data, an ambiguity, whichever) at the same sites. Such
// sequences have the same distance to every other under both deletion rules, so one of them
// stands for all.
struct Haplotypes {
  std::vector<std::uint32_t> haplotypeOf;      // per sequence: its haplotype
  std::vector<std::uint32_t> representatives;  // per haplotype: its first sequence
  std::size_t size() const noexcept { return representatives.size(); }
};

Haplotypes findHaplotypes(const Alignment& alignment);
// Each sequence alone.
Haplotypes eachSequenceAlone(std::size_t count);

// The matrix of the haplotypes' representatives, computed over every core (or the calculator's
// threads); every value is the same whatever the number of threads.
DistanceMatrix haplotypeDistances(const DistanceCalculator& calculator,
                                  const Haplotypes& haplotypes);
// The matrix of the whole alignment: only the haplotypes' representatives are compared, and the
// result expanded to every sequence, the same as without collapsing.
DistanceMatrix pairwiseDistances(const DistanceCalculator& calculator,
                                 const Haplotypes& haplotypes);
DistanceMatrix pairwiseDistances(const Alignment& alignment, const DistanceSettings& settings);

// Hands `consumer` the rows of the whole alignment's matrix in order, without keeping the matrix:
// row i with its distances to the sequences before it (`fullRows` false: the lower triangle) or to
// every sequence (true), the same values as pairwiseDistances. The rows are computed in blocks over
// the calculator's threads, each block a few megabytes, so that memory grows with the sequences
// alone; with haplotypes, only the distances between representatives are computed. Row i is that
// of `haplotypes.haplotypeOf[i]`'s representative, so that a Haplotypes whose haplotypeOf is
// 0, 1, 2, … and whose representatives are some of the alignment's sequences gives the matrix of
// those sequences alone.
void forEachDistanceRow(
    const DistanceCalculator& calculator, const Haplotypes& haplotypes, bool fullRows,
    const std::function<void(std::size_t row, const double* values, std::size_t count)>& consumer);

// Runs `work(row, thread)` for every row of a lower triangle of `count` rows on `threads` threads
// (0: every core; `thread` counts them from 0), the longest rows first and each to the next free
// thread, so that the threads share the pairs evenly. Returns the number of threads used.
std::size_t forTriangleRows(std::size_t count, std::size_t threads,
                            const std::function<void(std::size_t row, std::size_t thread)>& work);

}  // namespace dovel
