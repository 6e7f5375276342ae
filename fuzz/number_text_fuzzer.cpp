// Number text on any bytes: reading gives a value or a ValueError, and what is read comes back
// from its own text unchanged (reals to the bit, integers exactly).
#include <charconv>
#include <cmath>
#include <cstring>

#include "dovel_parser/base/number_text.h"
#include "fuzz/fuzz_support.h"

namespace {

bool sameReal(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dovel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  try {
    const double value = parseReal(text);
    const std::string written = formatReal(value);
    double again = 0;
    try {
      again = parseReal(written);
    } catch (const ValueError& error) {
      fuzz::finding("the number text " + written + " does not read: " + error.what());
    }
    if (!sameReal(value, again)) fuzz::finding("the real does not come back from " + written);
    if (formatReal(again) != written) fuzz::finding("the text of a real changes: " + written);
  } catch (const ValueError&) {
  }

  try {
    const std::int64_t value = parseInteger(text);
    const std::string written = std::to_string(value);
    if (parseInteger(written) != value) fuzz::finding("the integer does not come back: " + written);
    // An integer reads as the real of the same value where a double holds it exactly.
    if (value > -(std::int64_t{1} << 53) && value < (std::int64_t{1} << 53) &&
        parseReal(written) != static_cast<double>(value)) {
      fuzz::finding("the integer " + written + " reads as another real");
    }
  } catch (const ValueError&) {
  }

  isNumericText(text);
  return 0;
}
