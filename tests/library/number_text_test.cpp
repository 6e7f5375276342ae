/*
 * Holds the conversions between numbers and text to exact results, in both directions. Tables fix
 * the accepted grammar, the refused texts and the wording of errors, while loops over seeded
 * random values compare the results with the standard library or send them through formatReal and
 * parseReal and back. The seeds are constants, so a failing value comes up again on the next run.
 * The integer readers, the test for numeric text, the Unicode helpers under them and the
 * three-decimal rendering follow with tables of their own.
 */
#include "dovel_parser/base/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/unicode.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Rendering -----------------------------------------------------------------------------

struct RenderCase {
  double value;
  const char* text;
};

// The layout depends on magnitude: plain decimals from 0.0001 up to below 1e16, an exponent
// outside that. So 0.0001 and 1e15 stay plain, while 1e-05 and 1e+16 take an exponent with a sign
// and at least two digits. A whole number in plain form gets ".0", which keeps it recognisable as
// a real, and a NaN loses its sign.
TEST(NumberText, RendersShortestRoundTripText) {
  const RenderCase cases[] = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {7.0, "7.0"},
      {10.0, "10.0"},
      {100.25, "100.25"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {0.001, "0.001"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1e-05, "1e-05"},
      {-1e-05, "-1e-05"},
      {1.2345e-05, "1.2345e-05"},
      {123456789012345.0, "123456789012345.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {12345678901234567890.0, "1.2345678901234567e+19"},
      {1e100, "1e+100"},
      {1e-100, "1e-100"},
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.7976931348623157e+308, "1.7976931348623157e+308"},
      {-1.7976931348623157e+308, "-1.7976931348623157e+308"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatReal(c.value), c.text) << "value " << c.text;
  }
}

TEST(NumberText, AppendRealAppendsToExistingText) {
  std::string out = "score = ";
  // The text already in the string must survive, since callers build a line piece by piece in one
  // buffer.
  appendReal(out, 0.95);
  out += " / ";
  appendReal(out, 1e-07);
  EXPECT_EQ(out, "score = 0.95 / 1e-07");
}

// ---- Reading reals -------------------------------------------------------------------------

struct RealCase {
  const char* text;
  double value;
};

TEST(NumberText, ReadsReals) {
  // An underscore may stand only between two digits, so "1_0.2_5e1_0" is 10.25 times ten to the
  // tenth. Magnitudes out of range are no error: they become infinity or zero. The 23-digit
  // exponents do not fit a 64-bit integer, so the reader has to cope with that, and a zero
  // mantissa must still give 0.0 rather than infinity.
  const RealCase cases[] = {
      {"1", 1.0},
      {"1.0", 1.0},
      {"-2.5", -2.5},
      {"+2.5", 2.5},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"1e5", 1e5},
      {"1E+05", 1e5},
      {"1e-05", 1e-05},
      {"2.5E-3", 2.5e-3},
      {"007", 7.0},
      {"0.1", 0.1},
      {"0.30000000000000004", 0.30000000000000004},
      {"1_000.5", 1000.5},
      {"1_0.2_5e1_0", 10.25e10},
      {"  3.25\t\n", 3.25},
      {"\u00a0\u20031.5\u3000", 1.5},
      {"\u0663", 3.0},                 // Arabic-Indic three
      {"\u0969.\u096b", 3.5},          // Devanagari 3.5
      {"\uff11\uff12", 12.0},          // full-width 12
      {"\u0661_\u0660\u0660", 100.0},  // underscore between digits of another script
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {"5e-324", 5e-324},
      {"1e99999999999999999999999", kInf},
      {"0e99999999999999999999999", 0.0},
      {"inf", kInf},
      {"-inf", -kInf},
      {"+Inf", kInf},
      {"INFINITY", kInf},
      {"-Infinity", -kInf},
      {" infinity ", kInf},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseReal(c.text), c.value) << '"' << c.text << '"';
  }
  // These stand outside the table because == cannot judge them: -0.0 equals 0.0, and a NaN equals
  // nothing, itself included. The sign of zero must also survive an underflow, as in "-1e-400".
  EXPECT_TRUE(std::signbit(parseReal("-0.0")));
  EXPECT_TRUE(std::signbit(parseReal("-1e-400")));
  EXPECT_TRUE(std::isnan(parseReal("nan")));
  EXPECT_TRUE(std::isnan(parseReal("NaN")));
  EXPECT_TRUE(std::isnan(parseReal("-nan")));
  EXPECT_TRUE(std::isnan(parseReal("+NAN")));
}

TEST(NumberText, ReadsRealsCorrectlyRounded) {
  // Just above half of the smallest subnormal, so it rounds up to that subnormal and not down to
  // zero.
  EXPECT_EQ(parseReal("2.4703282292062328e-324"), 5e-324);
  // This is 2^53 + 1, halfway between the neighbouring doubles ending in 992 and 994, and the tie
  // goes to the even one, 992. In the next line a single 1 far behind the point breaks the tie
  // upwards, so late digits may not be dropped.
  EXPECT_EQ(parseReal("9007199254740993"), 9007199254740992.0);
  EXPECT_EQ(parseReal("9007199254740993.0000000000000000000000000000001"), 9007199254740994.0);
  const std::string longDigits = "0." + std::string(300, '0') + "1";
  EXPECT_EQ(parseReal(longDigits), 1e-301);
}

// Short plain decimals, the usual scores, take a quicker way; it must give exactly what the full
// reading gives, which the C library's correctly rounded strtod gives too.
TEST(NumberText, ShortDecimalsReadAsTheCorrectlyRoundedValue) {
  std::mt19937_64 random(20211224);
  for (int i = 0; i < 200000; ++i) {
    // One to 17 digits reach past 2^53, about 9.007e15, above which not every integer has its own
    // double. The loop thus covers both texts whose digits a double holds exactly and texts that
    // need rounding.
    const int digits = 1 + static_cast<int>(random() % 17);
    const int decimals = static_cast<int>(random() % (digits + 1));
    std::string text = random() % 2 ? "-" : "";
    for (int d = 0; d < digits; ++d) {
      // The point goes in before the digit where the decimals begin. With 3 digits, 1 decimal
      // gives "12.3" and 3 decimals give "0.123"; with 0 decimals the position is never reached
      // and the text has no point.
      if (d == digits - decimals) text += d == 0 ? "0." : ".";
      text += static_cast<char>('0' + random() % 10);
    }
    const double expected = std::strtod(text.c_str(), nullptr);
    const double read = parseReal(text);
    // Comparing bits also tells -0.0 from 0.0, which texts such as "-0.00" can produce here.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << text;
  }
  EXPECT_EQ(parseReal("0.1"), 0.1);
  EXPECT_EQ(parseReal("999999999999999"), 999999999999999.0);
  EXPECT_EQ(parseReal("0.000000000000001"), 1e-15);
  EXPECT_EQ(parseReal("9007199254740993"), 9007199254740992.0);
}

// Short plain decimals, the usual scores, are rendered a quicker way; the text must be the
// shortest one that reads back, which the standard library's shortest fixed rendering gives too.
TEST(NumberText, ShortDecimalsRenderAsTheShortestText) {
  std::mt19937_64 random(20211225);
  // to_chars writes a whole value without a point, "7" for 7.0, so ".0" is added to match the form
  // formatReal uses.
  const auto shortestFixed = [](double value) {
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::string fixed(text, written.ptr);
    if (fixed.find('.') == std::string::npos) fixed += ".0";
    return fixed;
  };
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    // The exponent may exceed the digit count by up to four, which puts zeros right after the
    // point: digits "12" with exponent -5 give 0.00012.
    const int decimals = static_cast<int>(random() % (digits + 5));
    std::string text = random() % 2 ? "-" : "";
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    text += "e-" + std::to_string(decimals);
    const double value = std::strtod(text.c_str(), nullptr);
    // Keeps to values for which both sides write plain decimals. Below 1e-4 formatReal changes to
    // an exponent, while the reference stays fixed and would differ.
    if (value == 0 || std::fabs(value) < 1e-4 || std::fabs(value) >= 1e15) continue;
    ASSERT_EQ(formatReal(value), shortestFixed(value)) << text;
  }
  EXPECT_EQ(formatReal(0.734), "0.734");
  EXPECT_EQ(formatReal(-12.5), "-12.5");
  EXPECT_EQ(formatReal(100.0), "100.0");
  EXPECT_EQ(formatReal(0.0001), "0.0001");
  EXPECT_EQ(formatReal(0.00012), "0.00012");
  EXPECT_EQ(formatReal(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(formatReal(999999999999999.0), "999999999999999.0");
  EXPECT_EQ(formatReal(-0.0), "-0.0");
}

TEST(NumberText, RefusesWhatIsNotAReal) {
  // Among the near misses are underscores beside a point, an exponent mark or the end, white space
  // inside a number, and malformed UTF-8. The fraction, the superscript and the Roman numeral
  // count as numeric in Unicode but are not decimal digits, so they are refused too.
  const char* cases[] = {
      "",     "  ",        "abc",          "0x10", "7 7",  "1e",     "1e+",    "e5",     ".",
      "-",    "+",         "--1",          "+-1",  "1..2", "1.2.3",  "1e5.5",  "nan(1)", "infinit",
      "in f", "infinityy", "1__0",         "_1",   "1_",   "1_.5",   "1._5",   "1e_5",   "1_e5",
      "1,5",  "1 000",     "1d5",          "0b1",  "1f",   "\u00bd", "\u00b2", "\u216b", "1\u00a02",
      "\xff", "1\xc3",     "\u0663\u00bd", "- 1",  "1-",
  };
  for (const char* text : cases) {
    EXPECT_THROW(parseReal(text), ValueError) << '"' << text << '"';
  }
}

TEST(NumberText, RealErrorQuotesTheText) {
  EXPECT_THROW_MSG(parseReal("1__0"), ValueError, "\"1__0\" is not a number");
  EXPECT_THROW_MSG(parseReal(""), ValueError, "\"\" is not a number");
  const std::string huge(1000, 'x');
  // A long text is quoted only up to its first 100 characters, then an ellipsis, which keeps the
  // message short whatever the input.
  EXPECT_THROW_MSG(parseReal(huge), ValueError,
                   "\"" + std::string(100, 'x') + "\u2026\" is not a number");
}

TEST(NumberText, RandomDoublesRoundTrip) {
  std::mt19937_64 random(20210305);
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns reach subnormals, both signs and the extremes of the exponent. NaNs are
    // skipped because "nan" carries neither their sign nor their payload, so their bits could not
    // come back.
    const double value = std::bit_cast<double>(random());
    if (std::isnan(value)) continue;
    const std::string text = formatReal(value);
    const double back = parseReal(text);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
  }
  // Few random bit patterns fall among everyday magnitudes, so a second round draws from -1000 to
  // 1000.
  std::uniform_real_distribution<double> unit(-1000.0, 1000.0);
  for (int i = 0; i < 100000; ++i) {
    const double value = unit(random);
    ASSERT_EQ(parseReal(formatReal(value)), value);
  }
}

TEST(NumberText, RenderingOfReadTextIsStable) {
  const char* texts[] = {"1.0",
                         "0.5",
                         "0.0001",
                         "1e-05",
                         "1.5e+16",
                         "1e+16",
                         "123456789012345.0",
                         "0.30000000000000004",
                         "-0.0",
                         "5e-324",
                         "inf",
                         "-inf",
                         "nan"};
  for (const char* text : texts) {
    // Comparing texts instead of values lets "nan" and "-0.0" share the table with the rest.
    EXPECT_EQ(formatReal(parseReal(text)), text);
  }
}

// ---- Reading integers ----------------------------------------------------------------------

struct IntegerCase {
  const char* text;
  std::int64_t value;
};

TEST(NumberText, ReadsIntegers) {
  // Leading zeros do not count towards the range, however many there are. The minimum needs care:
  // its magnitude, 9223372036854775808, is one more than the maximum, so it cannot be read as a
  // positive 64-bit value and then negated.
  const IntegerCase cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+7", 7},
      {"42", 42},
      {"-42", -42},
      {"007", 7},
      {" 12\n", 12},
      {"\u2003-3\u2003", -3},
      {"1_000_000", 1000000},
      {"\u0663\u0664", 34},
      {"\u0967_\u0968", 12},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"0000000000000000000000009223372036854775807", std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(NumberText, RefusesWhatIsNotAnInteger) {
  // A point or an exponent is refused even where the value is whole, as in "1.0" and "1e3".
  const char* cases[] = {"",    "  ",     "1.0",    "1e3",    "1.",       ".5",  "abc", "0x10",
                         "7 7", "--1",    "+-1",    "-",      "1__0",     "_1",  "1_",  "inf",
                         "nan", "\u00bd", "\u00b2", "\u216b", "1\u00a02", "\xff"};
  for (const char* text : cases) {
    EXPECT_THROW(parseInteger(text), ValueError) << '"' << text << '"';
  }
  EXPECT_THROW_MSG(parseInteger("1.0"), ValueError, "\"1.0\" is not an integer");
}

TEST(NumberText, RefusesIntegersOutside64Bits) {
  // The first two lie one past each end. They are well-formed integers, so the message speaks of
  // the range and not of the form.
  const char* cases[] = {"9223372036854775808", "-9223372036854775809",
                         "99999999999999999999999999"};
  for (const char* text : cases) {
    EXPECT_THROW_MSG(parseInteger(text), ValueError,
                     std::string("\"") + text + "\" is outside the range of a 64-bit integer");
  }
}

TEST(NumberText, ReadsIntegersOfAnyLengthToTheNearest64BitValue) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* text;
    std::int64_t value;
    IntegerRange range;
  } cases[] = {
      {"9223372036854775807", kMax, IntegerRange::Within},
      {"-9223372036854775808", kMin, IntegerRange::Within},
      {"9223372036854775808", kMax, IntegerRange::Above},
      {"-9223372036854775809", kMin, IntegerRange::Below},
      {" +18_446_744_073_709_551_617 ", kMax, IntegerRange::Above},
      {"-18446744073709551617", kMin, IntegerRange::Below},
      {"-\u0661\u0668446744073709551617", kMin, IntegerRange::Below},  // Arabic-Indic 1 and 8
      {"-000000000000000000000000000042", -42, IntegerRange::Within},
  };
  for (const auto& c : cases) {
    IntegerRange range = IntegerRange::Within;
    EXPECT_EQ(parseIntegerOfAnyLength(c.text, range), c.value) << c.text;
    EXPECT_EQ(range, c.range) << c.text;
  }
  // Being out of range does not excuse bad form: a point or a doubled underscore still throws.
  IntegerRange range = IntegerRange::Within;
  EXPECT_THROW_MSG(parseIntegerOfAnyLength("-18446744073709551617.0", range), ValueError,
                   "\"-18446744073709551617.0\" is not an integer");
  EXPECT_THROW(parseIntegerOfAnyLength("-1__8446744073709551617", range), ValueError);
}

// ---- Numeric text --------------------------------------------------------------------------

TEST(NumberText, TellsNumericText) {
  // This test is wider than the number readers: a fraction, a Roman numeral or a circled digit
  // passes here, though parseReal refuses the first two. It is also narrower, since a sign, a
  // point, an underscore, a blank or an empty text fails.
  const char* numeric[] = {"0",      "12",     "007",     "\u0663", "\u00bd", "\u216b",
                           "\u00b2", "\uff11", "1\u00bd", "\u4e00", "\u2460"};
  for (const char* text : numeric) {
    EXPECT_TRUE(isNumericText(text)) << '"' << text << '"';
  }
  const char* notNumeric[] = {"",   "1.5", "-1",  "+1",   "a",     "1a",    " 1",
                              "1 ", "A",   "1_0", "\xff", "1\xc2", "\u00a0"};
  for (const char* text : notNumeric) {
    EXPECT_FALSE(isNumericText(text)) << '"' << text << '"';
  }
}

// ---- Unicode helpers -----------------------------------------------------------------------

TEST(Unicode, DecodesUtf8AndRefusesMalformedSequences) {
  // The four characters take one, two, three and four bytes, so the position moves through 1, 3, 6
  // and 10. Reading backward starts from 10 and, after two characters, stands at 3.
  const std::string_view text = "a\u00e9\u20ac\U0001d7ce";
  std::size_t pos = 0;
  EXPECT_EQ(unicode::decodeUtf8(text, pos), U'a');
  EXPECT_EQ(unicode::decodeUtf8(text, pos), U'\u00e9');
  EXPECT_EQ(unicode::decodeUtf8(text, pos), U'\u20ac');
  EXPECT_EQ(unicode::decodeUtf8(text, pos), U'\U0001d7ce');
  EXPECT_EQ(pos, text.size());
  std::size_t end = text.size();
  EXPECT_EQ(unicode::decodeUtf8Backward(text, end), U'\U0001d7ce');
  EXPECT_EQ(unicode::decodeUtf8Backward(text, end), U'\u20ac');
  EXPECT_EQ(end, 3u);

  // In order: an overlong form, a surrogate, a code point above U+10FFFF, a sequence cut short and
  // a continuation byte on its own.
  const char* malformed[] = {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80"};
  for (const char* bad : malformed) {
    EXPECT_FALSE(unicode::isValidUtf8(bad)) << bad;
  }
  EXPECT_TRUE(unicode::isValidUtf8(text));
  std::string out;
  unicode::appendUtf8(out, U'\U0001d7ce');
  EXPECT_EQ(out, "\U0001d7ce");
}

TEST(Unicode, ClassifiesCharacters) {
  EXPECT_TRUE(unicode::isWhiteSpace(U' '));
  EXPECT_TRUE(unicode::isWhiteSpace(U'\u3000'));
  EXPECT_TRUE(unicode::isWhiteSpace(U'\u0085'));
  // The zero-width space is not white space in Unicode, so trimming leaves it in place, as a case
  // below shows.
  EXPECT_FALSE(unicode::isWhiteSpace(U'\u200b'));
  EXPECT_FALSE(unicode::isWhiteSpace(U'x'));
  EXPECT_EQ(unicode::decimalDigitValue(U'7'), 7);
  EXPECT_EQ(unicode::decimalDigitValue(U'\u096b'), 5);
  // A superscript two is numeric without being a decimal digit, and -1 is the answer for both that
  // and a letter.
  EXPECT_EQ(unicode::decimalDigitValue(U'\u00b2'), -1);
  EXPECT_EQ(unicode::decimalDigitValue(U'a'), -1);
  EXPECT_TRUE(unicode::isNumeric(U'\u00bd'));
  EXPECT_FALSE(unicode::isNumeric(U'x'));
  EXPECT_EQ(unicode::trimWhiteSpace("\u00a0 a b\t\u2029"), "a b");
  EXPECT_EQ(unicode::trimWhiteSpace(" \u3000 "), "");
  // ASCII blanks around other white space, and other characters at the ends, which stay.
  EXPECT_EQ(unicode::trimWhiteSpace(" \t\u2003a\u00a0\n "), "a");
  EXPECT_EQ(unicode::trimWhiteSpace(" \u00e9t\u00e9\r\n"), "\u00e9t\u00e9");
  EXPECT_EQ(unicode::trimWhiteSpace("\v\f x \u200b"), "x \u200b");
  EXPECT_EQ(unicode::trimWhiteSpace(""), "");
}

// The tools' values for people: support, shares and agreement indices, in every rendering.
TEST(ThreeDecimals, RoundsAndNeverShowsMinusZero) {
  // The sign is settled after rounding: -0.0004 becomes zero and loses its minus, while -0.0006
  // rounds to -0.001 and keeps it.
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0.000"},   {-0.0, "0.000"}, {-0.0004, "0.000"}, {2.0 / 3.0, "0.667"},
      {-0.5, "-0.500"}, {1.0, "1.000"},  {0.0005, "0.001"},  {-0.0006, "-0.001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(threeDecimals(value), text) << value;
}

}  // namespace
}  // namespace dovel
