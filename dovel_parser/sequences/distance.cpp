/*
 * Turns aligned sequences into evolutionary distances, from a single pair up to a whole matrix. A
 * DistanceCalculator packs the alignment once; each pair is then counted by PackedBases::compare,
 * and distanceFromCounts applies the chosen model to the counts. The matrix functions compare only
 * the representatives named by a Haplotypes and copy those values out to the sequences that share
 * them. The parallel work goes through forTriangleRows, whose threads share only a row counter and
 * the first exception, so the work passed in must write to separate places for separate rows.
 */
#include "dovel_parser/sequences/distance.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace dovel {

namespace {

// NaN marks a distance that does not exist. It compares unequal to everything, itself included, so
// it has to be tested with std::isnan and not with ==.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Whether a logarithm of the corrections can be taken.
inline bool positive(double w) noexcept {
  // False for NaN as well as for zero and negatives, so an argument that went wrong earlier ends
  // as no distance.
  return w > 0;
}

}  // namespace

const char* distanceModelName(DistanceModel model) noexcept {
  switch (model) {
    case DistanceModel::Raw:
      return "raw";
    case DistanceModel::JC69:
      return "JC69";
    case DistanceModel::K80:
      return "K80";
    case DistanceModel::TN93:
      return "TN93";
  }
  return "raw";
}

// Compares without regard to letter case, so "tn93" gives TN93. An unknown name gives nullopt, not
// a default model.
std::optional<DistanceModel> distanceModelFromName(std::string_view name) noexcept {
  for (const DistanceModel model : kDistanceModels) {
    const std::string_view known = distanceModelName(model);
    // Equal lengths come first because the loop below indexes both strings with the same i.
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
      // The casts keep the argument in the range std::tolower accepts; a negative char would be
      // undefined behaviour.
      same = same && std::tolower(static_cast<unsigned char>(name[i])) ==
                         std::tolower(static_cast<unsigned char>(known[i]));
    }
    if (same) return model;
  }
  return std::nullopt;
}

double distanceFromCounts(const SiteCounts& counts, DistanceModel model,
                          const std::array<double, 4>& frequencies) noexcept {
  // Without this, the divisions below would be 0 / 0.
  if (counts.compared == 0) return kNone;
  const double sites = counts.compared;
  const double p = counts.differences() / sites;
  switch (model) {
    case DistanceModel::Raw:
      return p;
    case DistanceModel::JC69: {
      // d = -3/4 ln(1 - 4p/3)
      const double w = 1 - 4 * p / 3;
      // At p = 0.75 w is 0 and there is no distance; at p = 0.3 w is 0.6 and d is about 0.383.
      // Subtracting from 0.0 makes identical sequences give 0 and not -0.
      return positive(w) ? 0.0 - 0.75 * std::log(w) : kNone;
    }
    case DistanceModel::K80: {
      // P transitions, Q transversions: d = -1/2 ln(1 - 2P - Q) - 1/4 ln(1 - 2Q), taken as
      // -1/2 ln((1 - 2P - Q) sqrt(1 - 2Q)), which gives dist.dna's doubles to the last bit (and
      // so its ties at a threshold).
      const double P = counts.transitions() / sites;
      const double Q = counts.transversions() / sites;
      const double w1 = 1 - 2 * P - Q;
      const double w2 = 1 - 2 * Q;
      // Both arguments are tested before the square root and the logarithm are taken. With P = 0.5
      // and Q = 0, w1 is 0, so the pair is saturated even though w2 is 1.
      return positive(w1) && positive(w2) ? 0.0 - 0.5 * std::log(w1 * std::sqrt(w2)) : kNone;
    }
    case DistanceModel::TN93: {
      // P1 transitions between purines (A, G), P2 between pyrimidines (C, T), Q transversions;
      // gR = gA + gG, gY = gC + gT, k1 = 2 gA gG / gR, k2 = 2 gC gT / gY,
      // k3 = 2 (gR gY - gA gG gY / gR - gC gT gR / gY):
      // d = -k1 ln(1 - P1 / k1 - Q / (2 gR)) - k2 ln(1 - P2 / k2 - Q / (2 gY))
      //     - k3 ln(1 - Q / (2 gR gY)),
      // in this order of operations, dist.dna's doubles to the last bit.
      const double gA = frequencies[0], gC = frequencies[1], gG = frequencies[2],
                   gT = frequencies[3];
      // A base absent from the alignment would make k1 or k2 zero, or gR or gY zero, and the
      // divisions below meaningless. TN93 therefore has no distance for any pair of such an
      // alignment, not even for a sequence and itself.
      if (!(gA > 0 && gC > 0 && gG > 0 && gT > 0)) return kNone;
      const double gR = gA + gG, gY = gC + gT;
      // With all four frequencies at 0.25, gR and gY are 0.5 and k1, k2 and k3 all come to 0.25,
      // so w1 becomes 1 - 4 P1 - Q.
      const double k1 = 2 * gA * gG / gR;
      const double k2 = 2 * gC * gT / gY;
      const double k3 = 2 * (gR * gY - gA * gG * gY / gR - gC * gT * gR / gY);
      const double P1 = counts.purines / sites;
      const double P2 = counts.pyrimidines / sites;
      const double Q = counts.transversions() / sites;
      const double w1 = 1 - P1 / k1 - Q / (2 * gR);
      const double w2 = 1 - P2 / k2 - Q / (2 * gY);
      const double w3 = 1 - Q / (2 * gR * gY);
      if (!(positive(w1) && positive(w2) && positive(w3))) return kNone;
      // Adding 0 writes identical sequences' -0 as 0.
      return 0.0 - k1 * std::log(w1) - k2 * std::log(w2) - k3 * std::log(w3);
    }
  }
  return kNone;
}

DistanceCalculator::DistanceCalculator(const Alignment& alignment, const DistanceSettings& settings)
    : settings_(settings), packed_(alignment.sequences) {
  // The base frequencies are those of the whole alignment, before complete deletion takes sites
  // away, as dist.dna takes them.
  const std::vector<std::uint64_t> counts = packed_.baseCounts();
  const double total = static_cast<double>(counts[0] + counts[1] + counts[2] + counts[3]);
  for (std::size_t base = 0; base < 4; ++base) {
    // An alignment without a single base gets four zeros, which the TN93 branch of
    // distanceFromCounts turns into no distance.
    frequencies_[base] = total > 0 ? static_cast<double>(counts[base]) / total : 0.0;
  }
  if (settings_.completeDeletion) {
    // This clears bases in the packed words for good, so it has to follow baseCounts above. From
    // here on, the ordinary pairwise comparison sees only the kept sites, and no later code needs
    // to know about the deletion rule. Without complete deletion sitesKept_ stays 0.
    packed_.keepSitesKnownEverywhere();
    sitesKept_ = packed_.sitesKnownEverywhere();
  }
}

std::size_t DistanceCalculator::threads() const noexcept {
  if (settings_.threads > 0) return settings_.threads;
  // hardware_concurrency may return 0 when the number is unknown; at least one thread is then
  // still reported.
  return std::max(1u, std::thread::hardware_concurrency());
}

// Maps each sequence to itself, so the haplotype count equals the sequence count.
// pairwiseDistances and forEachDistanceRow take that equality as the sign that nothing has to be
// expanded.
Haplotypes eachSequenceAlone(std::size_t count) {
  Haplotypes haplotypes;
  haplotypes.haplotypeOf.resize(count);
  haplotypes.representatives.resize(count);
  for (std::uint32_t s = 0; s < count; ++s)
    haplotypes.haplotypeOf[s] = haplotypes.representatives[s] = s;
  return haplotypes;
}

Haplotypes findHaplotypes(const Alignment& alignment) {
  Haplotypes haplotypes;
  haplotypes.haplotypeOf.resize(alignment.size());
  std::unordered_map<std::string, std::uint32_t> seen;
  seen.reserve(alignment.size());
  for (std::uint32_t s = 0; s < alignment.size(); ++s) {
    // Every site without a base becomes one mark, whatever it was written as.
    std::string key = alignment.sequences[s];
    for (char& c : key) {
      if (c != 'A' && c != 'C' && c != 'G' && c != 'T') c = '?';
    }
    // The value offered is the number the next new haplotype would get, read before the push_back
    // below. For a key already present emplace changes nothing, and at->second is the earlier
    // number.
    const auto [at, added] =
        seen.emplace(std::move(key), static_cast<std::uint32_t>(haplotypes.representatives.size()));
    if (added) haplotypes.representatives.push_back(s);
    haplotypes.haplotypeOf[s] = at->second;
  }
  return haplotypes;
}

// Threads draw from one atomic counter instead of getting fixed ranges. Row r has r pairs, so
// starting with the last row leaves the short rows to even out the finish. The work runs
// concurrently, and rows are started in descending order but may finish in any.
std::size_t forTriangleRows(std::size_t count, std::size_t threads,
                            const std::function<void(std::size_t row, std::size_t thread)>& work) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than rows, yet at least one when count is 0, so the calling thread still runs
  // the worker and finds nothing to take.
  threads = std::min(threads, std::max<std::size_t>(count, 1));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto worker = [&](std::size_t thread) {
    try {
      for (std::size_t taken = next++; taken < count; taken = next++) {
        work(count - 1 - taken, thread);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      // Pushing the counter to the end stops every thread from taking another row; rows already
      // begun run to their end. Only the first exception is kept.
      next = count;
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  // The calling thread works too, as thread 0, which is why the pool starts at 1. The exception is
  // rethrown only after every join, since the workers refer to local variables here.
  worker(0);
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
  return threads;
}

DistanceMatrix haplotypeDistances(const DistanceCalculator& calculator,
                                  const Haplotypes& haplotypes) {
  const std::size_t count = haplotypes.size();
  const std::vector<std::uint32_t>& reps = haplotypes.representatives;
  DistanceMatrix collapsed(count);
  forTriangleRows(count, calculator.threads(), [&](std::size_t row, std::size_t) {
    for (std::size_t column = 0; column < row; ++column) {
      // Each row owns its own stretch of the triangle, so the threads write without a lock.
      collapsed.lower(row, column) = calculator(reps[row], reps[column]);
    }
  });
  return collapsed;
}

DistanceMatrix pairwiseDistances(const DistanceCalculator& calculator,
                                 const Haplotypes& haplotypes) {
  DistanceMatrix collapsed = haplotypeDistances(calculator, haplotypes);
  const std::size_t count = haplotypes.size();
  const std::vector<std::uint32_t>& reps = haplotypes.representatives;
  const std::size_t sequences = haplotypes.haplotypeOf.size();
  // Assumes that equal counts mean sequence i is haplotype i, as both functions that build a
  // Haplotypes here ensure; the collapsed matrix is then already the full one.
  if (count == sequences) return collapsed;
  DistanceMatrix full(sequences);
  // Within a haplotype, the distance of its representative to itself: 0, or none when it has no
  // base at all.
  std::vector<double> within(count);
  for (std::size_t h = 0; h < count; ++h) within[h] = calculator(reps[h], reps[h]);
  for (std::size_t row = 1; row < sequences; ++row) {
    const std::uint32_t a = haplotypes.haplotypeOf[row];
    for (std::size_t column = 0; column < row; ++column) {
      const std::uint32_t b = haplotypes.haplotypeOf[column];
      // at(a, a) would give 0 even for sequences made of gaps alone, whose distance is none; hence
      // the separate within values. For different haplotypes at() puts the two indices in order
      // itself, as a may be smaller than b.
      full.lower(row, column) = a == b ? within[a] : collapsed.at(a, b);
    }
  }
  return full;
}

namespace {

// Runs work(i) for every i in [0, count) on `threads` threads, each taking the next i.
void parallelFor(std::size_t count, std::size_t threads,
                 const std::function<void(std::size_t)>& work) {
  // forTriangleRows hands out the last row first, so the index is turned round to start from 0:
  // with a count of 5, row 4 becomes i = 0.
  forTriangleRows(count, threads, [&](std::size_t row, std::size_t) { work(count - 1 - row); });
}

}  // namespace

void forEachDistanceRow(
    const DistanceCalculator& calculator, const Haplotypes& haplotypes, bool fullRows,
    const std::function<void(std::size_t row, const double* values, std::size_t count)>& consumer) {
  const std::size_t sequences = haplotypes.haplotypeOf.size();
  const std::size_t count = haplotypes.size();
  const std::vector<std::uint32_t>& reps = haplotypes.representatives;
  const bool collapsed = count < sequences;
  // Must precede the division by sequences below.
  if (sequences == 0) return;
  // As many rows as fit in 2^22 doubles (32 MiB), but at least 1 and at most 4096. For 10,000
  // sequences that is 419 rows a block.
  const std::size_t block = std::clamp<std::size_t>((std::size_t{1} << 22) / sequences, 1, 4096);
  std::vector<double> rows(block * sequences);
  // With haplotypes: per haplotype of the block, its distances to every haplotype.
  std::vector<std::uint32_t> slotOf(collapsed ? count : 0, 0xffffffffu);
  std::vector<std::uint32_t> needed;
  std::vector<double> haplotypeRows;
  std::vector<double> within(collapsed ? count : 0);
  if (collapsed) {
    for (std::size_t h = 0; h < count; ++h) within[h] = calculator(reps[h], reps[h]);
  }
  for (std::size_t first = 0; first < sequences; first += block) {
    const std::size_t last = std::min(sequences, first + block);
    if (!collapsed) {
      // Here reps[row] is read directly and haplotypeOf is not consulted. Each k fills its own
      // slice of rows, and parallelFor returns only when all are done.
      parallelFor(last - first, calculator.threads(), [&](std::size_t k) {
        const std::size_t row = first + k;
        double* out = rows.data() + k * sequences;
        const std::size_t width = fullRows ? sequences : row;
        for (std::size_t column = 0; column < width; ++column) {
          out[column] = column == row ? 0.0 : calculator(reps[row], reps[column]);
        }
      });
    } else {
      needed.clear();
      for (std::size_t row = first; row < last; ++row) {
        const std::uint32_t h = haplotypes.haplotypeOf[row];
        // 0xffffffff marks a haplotype without a slot in this block. One that occurs in several
        // rows of the block gets a single slot and is computed once.
        if (slotOf[h] == 0xffffffffu) {
          slotOf[h] = static_cast<std::uint32_t>(needed.size());
          needed.push_back(h);
        }
      }
      haplotypeRows.resize(needed.size() * count);
      parallelFor(needed.size(), calculator.threads(), [&](std::size_t k) {
        double* out = haplotypeRows.data() + k * count;
        // Every haplotype is needed even for the lower triangle: if the sequences have haplotypes
        // 0, 1, 0, row 2 belongs to haplotype 0 and still looks up haplotype 1.
        for (std::size_t other = 0; other < count; ++other) {
          out[other] =
              other == needed[k] ? within[other] : calculator(reps[needed[k]], reps[other]);
        }
      });
      for (std::size_t row = first; row < last; ++row) {
        const std::uint32_t h = haplotypes.haplotypeOf[row];
        const double* from = haplotypeRows.data() + slotOf[h] * count;
        double* out = rows.data() + (row - first) * sequences;
        const std::size_t width = fullRows ? sequences : row;
        for (std::size_t column = 0; column < width; ++column) {
          // Only the diagonal is 0 outright. Another sequence of the same haplotype gets the
          // within value, which may be NaN.
          out[column] = column == row ? 0.0 : from[haplotypes.haplotypeOf[column]];
        }
      }
      // Only the slots this block used are reset, which spares a pass over all haplotypes for each
      // block.
      for (const std::uint32_t h : needed) slotOf[h] = 0xffffffffu;
    }
    for (std::size_t row = first; row < last; ++row) {
      // Called on the calling thread, in row order, once the block is complete. The next block
      // overwrites the buffer, so a consumer that needs the values later has to copy them. For the
      // lower triangle, row 0 arrives with a count of 0.
      consumer(row, rows.data() + (row - first) * sequences, fullRows ? sequences : row);
    }
  }
}

DistanceMatrix pairwiseDistances(const Alignment& alignment, const DistanceSettings& settings) {
  return pairwiseDistances(DistanceCalculator(alignment, settings),
                           eachSequenceAlone(alignment.size()));
}

}  // namespace dovel
