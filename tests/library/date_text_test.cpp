/*
 * Pins down the pair parseDateText and formatDateText, which turn ISO-style text into a DateTime
 * and back. A table of accepted texts is parsed, compared field by field with a hand-built value,
 * rendered, and the rendering parsed again, so the full form that formatDateText writes must also
 * be readable. A second table lists texts that must throw ValueError, and two further tests cover
 * the wording of those errors and the refusal to render values outside the calendar or clock. The
 * last test looks at negative offsets whose hour part is zero.
 */
#include "dovel_parser/base/date_text.h"

#include <gtest/gtest.h>

#include <string>

#include "dovel_parser/base/errors.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

// Offsets from UTC are counted in microseconds. An hour is 3,600,000,000 of them, more than a
// 32-bit integer holds, hence long long.
constexpr long long kSecond = 1'000'000;
constexpr long long kMinute = 60 * kSecond;
constexpr long long kHour = 60 * kMinute;

// The rendering is kept apart from the text because many inputs are shorter than the full form:
// "2021-03-05T14" comes back as "2021-03-05T14:00:00".
struct ReadCase {
  const char* text;
  DateTime value;
  const char* rendering;
};

// Does no range check, so the refusal test can build impossible values with it. An absent offset
// is not the same as an offset of 0: the first renders without a suffix, the second as "+00:00".
DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
            int microsecond = 0, std::optional<long long> offset = std::nullopt) {
  return DateTime{year, month, day, hour, minute, second, microsecond, offset};
}

TEST(DateText, ReadsAndRendersIsoDates) {
  // A fraction has three or six digits, and ".123" means 123000 microseconds. An offset's sign
  // covers all its parts, so "-05:30" is -(5 h + 30 min), and "-00:00" equals "+00:00". Since the
  // character after the date is a separator whatever it is, "2021-03-05+05:00" is five o'clock
  // without an offset, and in "2021-03-05114:07" the first 1 after the day is skipped.
  const ReadCase cases[] = {
      {"2021-03-05", at(2021, 3, 5), "2021-03-05T00:00:00"},
      {"2021-03-05 14:07", at(2021, 3, 5, 14, 7), "2021-03-05T14:07:00"},
      {"2021-03-05T14", at(2021, 3, 5, 14), "2021-03-05T14:00:00"},
      {"2021-03-05T14:07:09", at(2021, 3, 5, 14, 7, 9), "2021-03-05T14:07:09"},
      {"2021-03-05T14:07:09.123", at(2021, 3, 5, 14, 7, 9, 123000), "2021-03-05T14:07:09.123000"},
      {"2021-03-05T14:07:09.000", at(2021, 3, 5, 14, 7, 9), "2021-03-05T14:07:09"},
      {"2021-03-05T14:07:09.000001", at(2021, 3, 5, 14, 7, 9, 1), "2021-03-05T14:07:09.000001"},
      {"2021-03-05T14:07:09.123456-05:30",
       at(2021, 3, 5, 14, 7, 9, 123456, -(5 * kHour + 30 * kMinute)),
       "2021-03-05T14:07:09.123456-05:30"},
      {"2021-03-05T14+01:00", at(2021, 3, 5, 14, 0, 0, 0, kHour), "2021-03-05T14:00:00+01:00"},
      {"2021-03-05T14:07+00:00", at(2021, 3, 5, 14, 7, 0, 0, 0), "2021-03-05T14:07:00+00:00"},
      {"2021-03-05T14:07-00:00", at(2021, 3, 5, 14, 7, 0, 0, 0), "2021-03-05T14:07:00+00:00"},
      {"2021-03-05T14:07+05:30:15",
       at(2021, 3, 5, 14, 7, 0, 0, 5 * kHour + 30 * kMinute + 15 * kSecond),
       "2021-03-05T14:07:00+05:30:15"},
      {"2021-03-05T14:07-05:30:00.000250",
       at(2021, 3, 5, 14, 7, 0, 0, -(5 * kHour + 30 * kMinute + 250)),
       "2021-03-05T14:07:00-05:30:00.000250"},
      {"2021-03-05T14:07+05:30:00.000000", at(2021, 3, 5, 14, 7, 0, 0, 5 * kHour + 30 * kMinute),
       "2021-03-05T14:07:00+05:30"},
      {"2021-03-05T00:00+23:59:59.999999", at(2021, 3, 5, 0, 0, 0, 0, 24 * kHour - 1),
       "2021-03-05T00:00:00+23:59:59.999999"},
      // Any one character separates date and time, "+" included.
      {"2021-03-05x23:59:59", at(2021, 3, 5, 23, 59, 59), "2021-03-05T23:59:59"},
      {"2021-03-05\u00e914:07", at(2021, 3, 5, 14, 7), "2021-03-05T14:07:00"},
      {"2021-03-05\U0001F438"
       "14:07",
       at(2021, 3, 5, 14, 7), "2021-03-05T14:07:00"},
      {"2021-03-05+05:00", at(2021, 3, 5, 5), "2021-03-05T05:00:00"},
      {"2021-03-05114:07", at(2021, 3, 5, 14, 7), "2021-03-05T14:07:00"},
      {"0001-01-01", at(1, 1, 1), "0001-01-01T00:00:00"},
      {"9999-12-31T23:59:59.999999", at(9999, 12, 31, 23, 59, 59, 999999),
       "9999-12-31T23:59:59.999999"},
      {"2020-02-29", at(2020, 2, 29), "2020-02-29T00:00:00"},
      {"2000-02-29", at(2000, 2, 29), "2000-02-29T00:00:00"},
      {"2021-04-30", at(2021, 4, 30), "2021-04-30T00:00:00"},
  };
  for (const auto& c : cases) {
    const DateTime value = parseDateText(c.text);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(formatDateText(value), c.rendering) << c.text;
    // Reading the rendering back must give the same value, which shows that filling in seconds or
    // dropping a zero fraction loses nothing.
    EXPECT_EQ(parseDateText(c.rendering), c.value) << c.rendering;
  }
}

TEST(DateText, RefusesOtherText) {
  // 1900 is no leap year, being divisible by 100 but not by 400, while 2000-02-29 is accepted
  // above. The literal with \xff is split because a hex escape would otherwise swallow the digits
  // 14 that follow; that byte cannot occur in UTF-8, so it does not pass as a separator character.
  const char* cases[] = {
      "",
      "2021",
      "2021-03",
      "2021-3-05",
      "2021-03-5",
      "21-03-05",
      "20210305",
      "2021/03/05",
      " 2021-03-05",
      "2021-03-05 ",
      "2021-03-05\n",
      "\t2021-03-05",
      "2021-03-05T",
      "2021-03-05T1",
      "2021-03-05T14:7",
      "2021-03-05T14:07:9",
      "2021-03-05T14:07:09.",
      "2021-03-05T14:07:09.1",
      "2021-03-05T14:07:09.12",
      "2021-03-05T14:07:09.1234",
      "2021-03-05T14:07:09.1234567",
      "2021-03-05T14.123",
      "2021-03-05T14:07.123",
      "2021-03-05T14:07:09Z",
      "2021-03-05T14:07:09 ",
      "2021-03-05T14:07:09+05",
      "2021-03-05T14:07:09+0530",
      "2021-03-05T14:07:09+05:30:1",
      "2021-03-05T14:07:09+05:30:00.123",
      "2021-03-05T14:07:09+05:30:00.1234567",
      "2021-03-05T14:07:09+05:30 ",
      "2021-03-05T14:07:09+24:00",
      "2021-03-05T14:07:09+05:60",
      "2021-03-05T14:07:09+05:30:60",
      "2021-03-05T14:07:09++05:30",
      "2021-03-05T:14:07",
      "2021-03-05TT14:07",
      "2021-03-05T14:07:09:10",
      "0000-01-01",
      "2021-00-05",
      "2021-13-05",
      "2021-03-00",
      "2021-03-32",
      "2021-02-29",
      "1900-02-29",
      "2021-04-31",
      "2021-03-05T24:00",
      "2021-03-05T23:60",
      "2021-03-05T23:59:60",
      "+2021-03-05",
      "2021-03-05\xff"
      "14:07",
      "\u0662\u0660\u0662\u0661-03-05",
      "2021-03-05T\uff11\uff14:07",
  };
  for (const char* text : cases) {
    // The quotes in the failure message make leading and trailing blanks visible.
    EXPECT_THROW(parseDateText(text), ValueError) << '"' << text << '"';
  }
}

// Text of the wrong shape is just called not a date, whereas well-shaped text with an impossible
// field also gets the reason. The day is judged against its month: 30 is refused here because of
// February.
TEST(DateText, ErrorQuotesTheTextAndTellsRangeProblems) {
  EXPECT_THROW_MSG(parseDateText(" 2021-03-05"), ValueError, "\" 2021-03-05\" is not a date");
  EXPECT_THROW_MSG(parseDateText("2021-02-30"), ValueError,
                   "\"2021-02-30\" is not a date: day is out of range for month");
  EXPECT_THROW_MSG(parseDateText("2021-13-01"), ValueError,
                   "\"2021-13-01\" is not a date: month must be from 1 to 12");
}

TEST(DateText, RefusesToRenderValuesOutOfRange) {
  // One field per value lies just past its range. The offset must stay below 24 hours in size: 24
  // * kHour is refused, while one microsecond less is rendered in the reading test.
  const DateTime cases[] = {
      at(0, 1, 1),
      at(10000, 1, 1),
      at(2021, 13, 1),
      at(2021, 2, 29),
      at(2021, 1, 1, 24),
      at(2021, 1, 1, 0, 60),
      at(2021, 1, 1, 0, 0, 60),
      at(2021, 1, 1, 0, 0, 0, 1000000),
      at(2021, 1, 1, 0, 0, 0, 0, 24 * kHour),
      at(2021, 1, 1, 0, 0, 0, 0, -24 * kHour),
  };
  for (const auto& value : cases) {
    EXPECT_THROW(formatDateText(value), ValueError);
  }
}

// The hour part is 0 in both values, so the minus sign has to come from the whole offset and not
// from the hour. Seconds and fraction appear when they are needed: -1 microsecond gives
// "-00:00:00.000001", but -30 minutes gives "-00:30".
TEST(DateText, RendersNegativeOffsetsOfLessThanAnHour) {
  EXPECT_EQ(formatDateText(at(2021, 3, 5, 0, 0, 0, 0, -30 * kMinute)), "2021-03-05T00:00:00-00:30");
  EXPECT_EQ(formatDateText(at(2021, 3, 5, 0, 0, 0, 0, -1)), "2021-03-05T00:00:00-00:00:00.000001");
}

}  // namespace
}  // namespace dovel
