// The density of a set of distances as R's density() estimates it with its defaults: a Gaussian
// kernel whose standard deviation is the bandwidth of bw.nrd0, on 512 points from 3 bandwidths
// below the smallest value to 3 above the largest. The values are binned linearly onto a grid of
// 512 points that reaches 4 bandwidths further on each side, convolved with the kernel sampled at
// the spacing R's transform uses, and read off the output points by linear interpolation. The
// convolution is summed directly instead of through a Fourier transform, which gives R's values
// without its rounding.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace dovel::delimit {

struct DistanceDensity {
  std::vector<double> x;  // 512 points
  std::vector<double> y;
  double bandwidth = 0;
  std::size_t values = 0;  // how many values were estimated from
};

// Silverman's rule of thumb as bw.nrd0 takes it: 0.9 min(sd, IQR / 1.34) n^(-1/5), falling back to
// the standard deviation, then |first value|, then 1 where the smaller is 0. Needs two values.
double bandwidthNrd0(const std::vector<double>& values);

// Needs at least two values; raises ValueError otherwise.
DistanceDensity densityOf(const std::vector<double>& values);

// The first point lower than both its neighbours, as the field takes the local minimum; none for a
// density without one.
std::optional<std::size_t> firstLocalMinimum(const DistanceDensity& density);

}  // namespace dovel::delimit
