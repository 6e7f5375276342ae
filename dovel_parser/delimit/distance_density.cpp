/*
 * Estimates a smooth density of distances and finds its first dip. densityOf takes a bandwidth
 * from bandwidthNrd0, spreads the values over a working grid, smooths them there with a Gaussian
 * kernel, and interpolates the result onto a narrower output grid. firstLocalMinimum then scans
 * that output for an index into its x and y. The constants and spacings follow R, so changing one
 * moves the results away from R's.
 */
#include "dovel_parser/delimit/distance_density.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dovel_parser/base/errors.h"

namespace dovel::delimit {

namespace {

constexpr std::size_t kPoints = 512;

// R's quantile of type 7 of sorted-on-demand values.
double quantile7(std::vector<double>& values, double p) {
  // The rank is fractional: for four values and p = 0.25, h is 0.75, so the result lies three
  // quarters of the way from the smallest value to the second.
  const double h = (static_cast<double>(values.size()) - 1) * p;
  const std::size_t low = static_cast<std::size_t>(std::floor(h));
  // This reorders the caller's vector, which is why bandwidthNrd0 passes a copy.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(low), values.end());
  const double below = values[low];
  if (low + 1 >= values.size()) return below;
  // Everything after `low` is now no smaller than values[low], so the least of it is the next
  // value in sorted order, found without a full sort.
  const double above =
      *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(low) + 1, values.end());
  return below + (h - static_cast<double>(low)) * (above - below);
}

double standardDeviation(const std::vector<double>& values) {
  long double sum = 0;
  for (const double v : values) sum += v;
  const long double mean = sum / static_cast<long double>(values.size());
  long double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  // The divisor n - 1 needs two values, which bandwidthNrd0 has checked.
  return static_cast<double>(std::sqrt(squares / static_cast<long double>(values.size() - 1)));
}

// `count` equally spaced points from `from` to `to`, both included.
std::vector<double> sequence(double from, double to, std::size_t count) {
  std::vector<double> points(count);
  const double by = (to - from) / static_cast<double>(count - 1);
  for (std::size_t i = 0; i < count; ++i) points[i] = from + static_cast<double>(i) * by;
  // Set outright, since the multiplication above may miss the end by a rounding error.
  points.back() = to;
  return points;
}

double normalDensity(double x, double sd) {
  const double z = x / sd;
  return std::exp(-0.5 * z * z) / (sd * std::sqrt(2 * std::numbers::pi));
}

}  // namespace

double bandwidthNrd0(const std::vector<double>& values) {
  if (values.size() < 2) throw ValueError("a bandwidth needs at least two distances");
  std::vector<double> copy = values;
  const double sd = standardDeviation(values);
  const double iqr = quantile7(copy, 0.75) - quantile7(copy, 0.25);
  double low = std::min(sd, iqr / 1.34);
  // The bandwidth must not be 0, as the kernel divides by it. For 0, 0, 0, 0, 1 the quartiles
  // coincide, so the standard deviation, about 0.447, is used and the bandwidth is about 0.29.
  if (low == 0) low = sd;
  if (low == 0) low = std::abs(values.front());
  if (low == 0) low = 1;
  return 0.9 * low * std::pow(static_cast<double>(values.size()), -0.2);
}

DistanceDensity densityOf(const std::vector<double>& values) {
  if (values.size() < 2) {
    throw ValueError("the density of the distances needs at least two of them, not " +
                     std::to_string(values.size()));
  }
  DistanceDensity density;
  density.values = values.size();
  const double bw = density.bandwidth = bandwidthNrd0(values);
  const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
  // from and to bound the output; lo and up bound the wider working grid, which keeps values at
  // least 7 bandwidths from its ends.
  const double from = *smallest - 3 * bw;
  const double to = *largest + 3 * bw;
  const double lo = from - 4 * bw;
  const double up = to + 4 * bw;

  // Linear binning: each value's weight 1/n shared between the two grid points around it.
  std::vector<double> mass(kPoints, 0.0);
  const double delta = (up - lo) / static_cast<double>(kPoints - 1);
  const double weight = 1.0 / static_cast<double>(values.size());
  for (const double v : values) {
    // A value at position 10.25 gives 0.75 of its weight to point 10 and 0.25 to point 11.
    const double position = (v - lo) / delta;
    const double cell = std::floor(position);
    const double share = position - cell;
    const auto i = static_cast<std::size_t>(cell);
    if (i + 1 < kPoints) {
      mass[i] += weight * (1 - share);
      mass[i + 1] += weight * share;
    } else if (i + 1 == kPoints) {
      mass[i] += weight * (1 - share);
    }
  }
  // The kernel at lag k is sampled at k times the spacing of 2 kPoints points over twice the grid's
  // span, as the transform's kernel is.
  const double kernelStep = 2 * (up - lo) / static_cast<double>(2 * kPoints - 1);
  // The kernel's step is span / 511.5, slightly less than the grid's span / 511; using delta here
  // would depart from R's values.
  std::vector<double> kernel(kPoints);
  for (std::size_t k = 0; k < kPoints; ++k) {
    kernel[k] = normalDensity(static_cast<double>(k) * kernelStep, bw);
  }
  std::vector<double> gridDensity(kPoints);
  for (std::size_t m = 0; m < kPoints; ++m) {
    double sum = 0;
    for (std::size_t j = 0; j < kPoints; ++j) {
      // The kernel is symmetric, so one table indexed by the absolute lag serves both sides.
      if (mass[j] != 0) sum += mass[j] * kernel[j > m ? j - m : m - j];
    }
    gridDensity[m] = std::max(0.0, sum);
  }
  const std::vector<double> grid = sequence(lo, up, kPoints);
  density.x = sequence(from, to, kPoints);
  density.y.resize(kPoints);
  // The output points ascend, so the cell only moves forward; it stops at the last pair of grid
  // points, keeping cell + 1 in range.
  std::size_t cell = 0;
  for (std::size_t i = 0; i < kPoints; ++i) {
    const double x = density.x[i];
    while (cell + 2 < kPoints && grid[cell + 1] <= x) ++cell;
    const double t = (x - grid[cell]) / (grid[cell + 1] - grid[cell]);
    density.y[i] = gridDensity[cell] + t * (gridDensity[cell + 1] - gridDensity[cell]);
  }
  return density;
}

std::optional<std::size_t> firstLocalMinimum(const DistanceDensity& density) {
  // Both comparisons are strict and the end points are not considered: 3, 1, 2 gives index 1,
  // while the flat bottom of 3, 1, 1, 3 gives none.
  for (std::size_t i = 1; i + 1 < density.y.size(); ++i) {
    if (density.y[i] < density.y[i - 1] && density.y[i] < density.y[i + 1]) return i;
  }
  return std::nullopt;
}

}  // namespace dovel::delimit
