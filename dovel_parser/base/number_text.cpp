#include "dovel_parser/base/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

namespace {

// ---- Rendering --------------------------------------------------------------------------------

// The decimal exponents that are written in plain notation, as Python's repr does.
constexpr int kPlainExponentMin = -4;
constexpr int kPlainExponentMax = 15;

// Lays out the shortest round-trip digits of a finite value by the number-text rules. to_chars in
// scientific form gives them as "[-]d[.ddd]e±XX"; we take the digits and the exponent from there.
void appendFinite(std::string& out, double value) {
  std::array<char, 32> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific);
  const std::string_view scientific(buffer.data(),
                                    static_cast<std::size_t>(result.ptr - buffer.data()));

  std::size_t pos = 0;
  const bool negative = scientific[0] == '-';
  if (negative) ++pos;
  const std::size_t exponentMark = scientific.find('e', pos);
  std::array<char, 20> digits;
  std::size_t digitCount = 0;
  for (; pos < exponentMark; ++pos) {
    if (scientific[pos] != '.') digits[digitCount++] = scientific[pos];
  }
  int exponent = 0;
  std::from_chars(scientific.data() + exponentMark + (scientific[exponentMark + 1] == '+' ? 2 : 1),
                  scientific.data() + scientific.size(), exponent);
  const std::string_view significant(digits.data(), digitCount);

  if (negative) out += '-';
  if (exponent >= kPlainExponentMin && exponent <= kPlainExponentMax) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += significant;
    } else {
      const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
      if (digitCount <= integerDigits) {
        out += significant;
        out.append(integerDigits - digitCount, '0');
        out += ".0";
      } else {
        out += significant.substr(0, integerDigits);
        out += '.';
        out += significant.substr(integerDigits);
      }
    }
    return;
  }
  out += significant[0];
  if (digitCount > 1) {
    out += '.';
    out += significant.substr(1);
  }
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  std::array<char, 8> exponentDigits;
  const auto written = std::to_chars(exponentDigits.data(),
                                     exponentDigits.data() + exponentDigits.size(), magnitude);
  out.append(exponentDigits.data(), written.ptr);
}

// ---- Reading ----------------------------------------------------------------------------------

// Room for the ASCII form of a number: inline for the usual short texts, on the heap for long ones.
class AsciiBuffer {
 public:
  explicit AsciiBuffer(std::size_t capacity) {
    if (capacity > inline_.size()) {
      heap_.resize(capacity);
      data_ = heap_.data();
    }
  }
  char* data() noexcept { return data_; }

 private:
  std::array<char, 128> inline_;
  std::string heap_;
  char* data_ = inline_.data();
};

[[noreturn]] void failNotNumber(std::string_view text) {
  throw ValueError(quoteForMessage(text) + " is not a number");
}

[[noreturn]] void failNotInteger(std::string_view text) {
  throw ValueError(quoteForMessage(text) + " is not an integer");
}

bool isAsciiDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The text without surrounding white space, with the decimal digits of other scripts replaced by
// ASCII digits. Plain ASCII text is returned in place; other text is written into `buffer`. An
// empty view stands for text that cannot be a number (it holds a non-ASCII non-digit character,
// or is malformed UTF-8).
std::string_view asciiNumberText(std::string_view text, AsciiBuffer& buffer, bool& ok) {
  ok = true;
  const std::string_view trimmed = unicode::trimWhiteSpace(text);
  if (unicode::isAscii(trimmed)) return trimmed;
  char* out = buffer.data();
  std::size_t length = 0;
  std::size_t pos = 0;
  while (pos < trimmed.size()) {
    const char32_t codePoint = unicode::decodeUtf8(trimmed, pos);
    if (codePoint < 0x80) {
      out[length++] = static_cast<char>(codePoint);
      continue;
    }
    const int digit = unicode::decimalDigitValue(codePoint);
    if (digit < 0) {
      ok = false;
      return {};
    }
    out[length++] = static_cast<char>('0' + digit);
  }
  return {out, length};
}

// Passes over a run of digits in which single underscores may stand between two digits; returns
// the number of digits. Stops at the first character that does not belong to the run.
std::size_t skipDigits(std::string_view s, std::size_t& i, bool& hasUnderscore) noexcept {
  std::size_t count = 0;
  while (i < s.size()) {
    if (isAsciiDigit(s[i])) {
      ++count;
      ++i;
    } else if (s[i] == '_' && count > 0 && isAsciiDigit(s[i - 1]) && i + 1 < s.size() &&
               isAsciiDigit(s[i + 1])) {
      hasUnderscore = true;
      ++i;
    } else {
      break;
    }
  }
  return count;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord) noexcept {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerWord[i]) return false;
  }
  return true;
}

// The decimal exponent of the leading non-zero digit of a valid, non-zero ASCII real such as
// "-0.00123e-400", saturated far beyond the range of doubles. Tells an overflow from an underflow.
long long leadingExponent(std::string_view s) noexcept {
  std::size_t i = (s[0] == '-') ? 1 : 0;
  const std::size_t mark = s.find_first_of("eE", i);
  const std::string_view mantissa = s.substr(i, mark == std::string_view::npos ? s.npos : mark - i);
  long long exponent = 0;
  if (mark != std::string_view::npos) {
    std::size_t j = mark + 1;
    const bool negative = s[j] == '-';
    if (s[j] == '-' || s[j] == '+') ++j;
    for (; j < s.size(); ++j) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[j] - '0');
    }
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  const auto shift = static_cast<long long>(point) - static_cast<long long>(first);
  return exponent + (first < point ? shift - 1 : shift);
}

}  // namespace

// The usual score, such as 0.734 or -12.5: a value that some decimal of at most 15 digits, with
// the decimal exponent of plain notation, reads back as. Its fewest decimals are found by trying
// the powers of ten; at so few digits no other decimal of as many digits reads back as the same
// value, so this is the text the shortest rendering gives too. Anything else is left to it.
bool appendShortDecimal(std::string& out, double value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return false;  // also NaN
  for (int decimals = 0; decimals <= 15; ++decimals) {
    const double scaled = magnitude * kPowersOfTen[decimals];
    if (scaled >= 1e15) return false;
    const double digits = std::nearbyint(scaled);
    if (digits / kPowersOfTen[decimals] != magnitude) continue;
    std::array<char, 24> text;
    auto written =
        std::to_chars(text.data(), text.data() + text.size(), static_cast<std::uint64_t>(digits));
    std::string_view all(text.data(), static_cast<std::size_t>(written.ptr - text.data()));
    if (std::signbit(value)) out += '-';
    const auto point = static_cast<std::size_t>(decimals);
    if (all.size() <= point) {
      out += "0.";
      out.append(point - all.size(), '0');
      out += all;
    } else if (point == 0) {
      out += all;
      out += ".0";
    } else {
      out += all.substr(0, all.size() - point);
      out += '.';
      out += all.substr(all.size() - point);
    }
    return true;
  }
  return false;
}

void appendReal(std::string& out, double value) {
  if (appendShortDecimal(out, value)) return;
  if (std::isnan(value)) {
    out += "nan";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    appendFinite(out, value);
  }
}

std::string formatReal(double value) {
  std::string text;
  text.reserve(24);
  appendReal(text, value);
  return text;
}

// The usual score, a short plain decimal such as "0.734" or "-12.5" with at most 15 digits, read
// at once: its digits and the power of ten are both held exactly by a double, so their quotient is
// the correctly rounded value of the text, the same that the full reading gives. Anything else
// (more digits, an exponent, a sign "+", underscores, white space, other scripts) is left to it.
std::optional<double> readShortDecimal(std::string_view text) noexcept {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const std::size_t size = text.size();
  const bool negative = size > 0 && text[0] == '-';
  if (negative) ++i;
  std::uint64_t digits = 0;
  int count = 0;
  const std::size_t integerStart = i;
  for (; i < size && isAsciiDigit(text[i]); ++i, ++count) {
    if (count == 15) return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == integerStart) return std::nullopt;
  int decimals = 0;
  if (i < size && text[i] == '.') {
    ++i;
    for (; i < size && isAsciiDigit(text[i]); ++i, ++count, ++decimals) {
      if (count == 15) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (decimals == 0) return std::nullopt;
  }
  if (i != size) return std::nullopt;
  const double value = static_cast<double>(digits) / kPowersOfTen[decimals];
  return negative ? -value : value;
}

double parseReal(std::string_view text) {
  if (const std::optional<double> quick = readShortDecimal(text)) return *quick;
  AsciiBuffer buffer(text.size());
  bool ok = false;
  const std::string_view s = asciiNumberText(text, buffer, ok);
  if (!ok || s.empty()) failNotNumber(text);

  std::size_t i = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '-' || s[0] == '+') ++i;
  const std::string_view word = s.substr(i);
  if (equalsIgnoringCase(word, "inf") || equalsIgnoringCase(word, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (equalsIgnoringCase(word, "nan")) {
    return negative ? -std::numeric_limits<double>::quiet_NaN()
                    : std::numeric_limits<double>::quiet_NaN();
  }

  bool hasUnderscore = false;
  std::size_t digits = skipDigits(s, i, hasUnderscore);
  if (i < s.size() && s[i] == '.') {
    ++i;
    digits += skipDigits(s, i, hasUnderscore);
  }
  if (digits == 0) failNotNumber(text);
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (skipDigits(s, i, hasUnderscore) == 0) failNotNumber(text);
  }
  if (i != s.size()) failNotNumber(text);

  // from_chars takes neither a leading "+" nor underscores: drop them, in place when the text is
  // already in the buffer (the copy only ever shrinks).
  std::string_view clean = s;
  if (hasUnderscore || s[0] == '+') {
    char* out = buffer.data();
    std::size_t length = 0;
    for (std::size_t j = (s[0] == '+') ? 1 : 0; j < s.size(); ++j) {
      if (s[j] != '_') out[length++] = s[j];
    }
    clean = {out, length};
  }
  double value = 0.0;
  const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Python's float() reads such texts as an infinity or a zero of the same sign.
    const bool overflow = leadingExponent(clean) > 0;
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (result.ec != std::errc() || result.ptr != clean.data() + clean.size()) {
    failNotNumber(text);
  }
  return value;
}

std::int64_t parseInteger(std::string_view text) {
  IntegerRange range = IntegerRange::Within;
  const std::int64_t value = parseIntegerOfAnyLength(text, range);
  if (range != IntegerRange::Within) {
    throw ValueError(quoteForMessage(text) + " is outside the range of a 64-bit integer");
  }
  return value;
}

std::int64_t parseIntegerOfAnyLength(std::string_view text, IntegerRange& range) {
  range = IntegerRange::Within;
  AsciiBuffer buffer(text.size());
  bool ok = false;
  const std::string_view s = asciiNumberText(text, buffer, ok);
  if (!ok || s.empty()) failNotInteger(text);

  std::size_t i = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '-' || s[0] == '+') ++i;
  const std::size_t start = i;
  bool hasUnderscore = false;
  if (skipDigits(s, i, hasUnderscore) == 0 || i != s.size()) failNotInteger(text);

  // The magnitude may reach 2^63 for a negative value.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  for (std::size_t j = start; j < s.size(); ++j) {
    if (s[j] == '_') continue;
    const auto digit = static_cast<std::uint64_t>(s[j] - '0');
    if (magnitude > (limit - digit) / 10) {
      range = negative ? IntegerRange::Below : IntegerRange::Above;
      return negative ? std::numeric_limits<std::int64_t>::min()
                      : std::numeric_limits<std::int64_t>::max();
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
}

bool isNumericText(std::string_view text) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (!isAsciiDigit(static_cast<char>(byte))) return false;
      ++pos;
      continue;
    }
    const char32_t codePoint = unicode::decodeUtf8(text, pos);
    if (codePoint == unicode::kInvalidCodePoint || !unicode::isNumeric(codePoint)) return false;
  }
  return true;
}

std::string threeDecimals(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  if (std::string_view(buffer) == "-0.000") return "0.000";
  return buffer;
}

}  // namespace dovel
