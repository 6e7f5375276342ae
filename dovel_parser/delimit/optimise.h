// One-dimensional maximisation on a closed interval, for the parameters of the delimitation models
// that have no closed form (the scaling exponents of GMYC). Brent's method: golden-section steps
// that always shrink the bracket, and parabolic steps through the three best points where the
// function is smooth, so that a smooth unimodal function is found in a few tens of evaluations.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace dovel::delimit {

struct Maximum {
  double at = 0;
  double value = 0;
  std::size_t evaluations = 0;
};

// The greatest value of `f` on [low, high], located to within `tolerance` (absolute, plus a few
// units of rounding relative to the point). `start`, when given and inside the interval, is the
// first point tried: a search warm-started from a nearby optimum needs fewer evaluations. A
// maximum at an end of the interval is returned at that end exactly. For a function with several
// local maxima the one found is a local one.
Maximum maximiseOnInterval(const std::function<double(double)>& f, double low, double high,
                           double tolerance, std::optional<double> start = std::nullopt);

}  // namespace dovel::delimit
