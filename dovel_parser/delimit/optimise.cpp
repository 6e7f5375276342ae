#include "dovel_parser/delimit/optimise.h"

#include <cmath>
#include <limits>

namespace dovel::delimit {

namespace {

// The golden section's smaller part, (3 - sqrt 5) / 2.
constexpr double kGolden = 0.38196601125010515;

}  // namespace

Maximum maximiseOnInterval(const std::function<double(double)>& f, double low, double high,
                           double tolerance, std::optional<double> start) {
  Maximum result;
  // The search minimises the negated function, so that "better" reads as "smaller" throughout.
  auto cost = [&](double at) {
    ++result.evaluations;
    const double value = f(at);
    return std::isnan(value) ? std::numeric_limits<double>::infinity() : -value;
  };
  if (!(high > low)) {
    result.at = low;
    result.value = -cost(low);
    return result;
  }
  const double rounding = 2 * std::sqrt(std::numeric_limits<double>::epsilon());
  double a = low;
  double b = high;
  // x: the best point so far; w: the second best; v: the one before w.
  double x = start && *start > low && *start < high ? *start : a + kGolden * (b - a);
  double w = x;
  double v = x;
  double fx = cost(x);
  double fw = fx;
  double fv = fx;
  double step = 0;      // the last step taken
  double stepPrev = 0;  // the step before it, which a parabolic step must halve at least
  for (;;) {
    const double middle = (a + b) / 2;
    const double tol1 = rounding * std::fabs(x) + tolerance / 3;
    const double tol2 = 2 * tol1;
    if (std::fabs(x - middle) <= tol2 - (b - a) / 2) break;
    bool golden = true;
    if (std::fabs(stepPrev) > tol1) {
      // The vertex of the parabola through x, w and v, as p / q from x.
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) {
        p = -p;
      } else {
        q = -q;
      }
      const double before = stepPrev;
      stepPrev = step;
      if (std::fabs(p) < std::fabs(q * before / 2) && p > q * (a - x) && p < q * (b - x)) {
        step = p / q;
        const double u = x + step;
        // Never evaluate right next to an end of the bracket.
        if (u - a < tol2 || b - u < tol2) step = x < middle ? tol1 : -tol1;
        golden = false;
      }
    }
    if (golden) {
      stepPrev = (x < middle ? b : a) - x;
      step = kGolden * stepPrev;
    }
    const double u = std::fabs(step) >= tol1 ? x + step : x + (step > 0 ? tol1 : -tol1);
    const double fu = cost(u);
    if (fu <= fx) {
      if (u < x) {
        b = x;
      } else {
        a = x;
      }
      v = w;
      fv = fw;
      w = x;
      fw = fx;
      x = u;
      fx = fu;
    } else {
      if (u < x) {
        a = u;
      } else {
        b = u;
      }
      if (fu <= fw || w == x) {
        v = w;
        fv = fw;
        w = u;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  // The search never steps onto an end; a maximum there is taken at the end itself.
  for (const double end : {low, high}) {
    if (std::fabs(x - end) <= 4 * (rounding * std::fabs(end) + tolerance)) {
      const double fe = cost(end);
      if (fe <= fx) {
        x = end;
        fx = fe;
      }
    }
  }
  result.at = x;
  result.value = -fx;
  return result;
}

}  // namespace dovel::delimit
