/*
 * Turns date text into a DateTime and back, with one range check shared by both directions.
 * Parsing moves a DateScanner over the text from left to right: the date first, then optionally
 * one separating character, a time and a UTC offset. Ranges are checked only once the whole text
 * has matched, so a misshapen text fails without a reason and an impossible date fails with one.
 * Formatting checks the ranges first, then writes a form that the parser reads back to the same
 * fields.
 */
#include "dovel_parser/base/date_text.h"

#include <array>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

namespace {

constexpr long long kMicrosecondsPerSecond = 1'000'000;
constexpr long long kMicrosecondsPerDay = 86'400 * kMicrosecondsPerSecond;

// Centuries are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool isLeapYear(int year) noexcept {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be from 1 to 12, since it indexes the table; rangeProblem checks it before
// calling here.
int daysInMonth(int year, int month) noexcept {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The text of the reason a date-time is out of range, or empty when every field is in range.
std::string rangeProblem(const DateTime& value) {
  if (value.year < 1 || value.year > 9999) return "year must be from 1 to 9999";
  if (value.month < 1 || value.month > 12) return "month must be from 1 to 12";
  if (value.day < 1 || value.day > daysInMonth(value.year, value.month)) {
    return "day is out of range for month";
  }
  if (value.hour < 0 || value.hour > 23) return "hour must be from 0 to 23";
  if (value.minute < 0 || value.minute > 59) return "minute must be from 0 to 59";
  if (value.second < 0 || value.second > 59) return "second must be from 0 to 59";
  if (value.microsecond < 0 || value.microsecond > 999'999) {
    return "microsecond must be from 0 to 999999";
  }
  if (value.utcOffsetMicroseconds && (*value.utcOffsetMicroseconds <= -kMicrosecondsPerDay ||
                                      *value.utcOffsetMicroseconds >= kMicrosecondsPerDay)) {
    return "UTC offset must be strictly between -24:00 and +24:00";
  }
  return {};
}

// A cursor over the date text that reads fixed-width fields of ASCII digits and literal marks.
class DateScanner {
 public:
  explicit DateScanner(std::string_view text) : text_(text) {}

  bool atEnd() const noexcept { return pos_ == text_.size(); }
  std::size_t remaining() const noexcept { return text_.size() - pos_; }
  char peek() const noexcept { return text_[pos_]; }

  // Moves on and sets the value only when all the digits are there. After a failure the position
  // is unchanged, so a caller can try another width at the same place.
  bool digits(std::size_t width, int& value) noexcept {
    if (remaining() < width) return false;
    int result = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return false;
      result = result * 10 + (c - '0');
    }
    pos_ += width;
    value = result;
    return true;
  }

  bool mark(char expected) noexcept {
    if (atEnd() || text_[pos_] != expected) return false;
    ++pos_;
    return true;
  }

  // Passes over one code point, whatever it is; false for malformed UTF-8.
  bool anyCodePoint() noexcept {
    return unicode::decodeUtf8(text_, pos_) != unicode::kInvalidCodePoint;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// HH, HH:MM or HH:MM:SS, the last optionally followed by .fff or .ffffff.
bool readTime(DateScanner& scan, int& hour, int& minute, int& second, int& microsecond) {
  if (!scan.digits(2, hour)) return false;
  if (!scan.mark(':')) return true;
  if (!scan.digits(2, minute)) return false;
  if (!scan.mark(':')) return true;
  if (!scan.digits(2, second)) return false;
  if (!scan.mark('.')) return true;
  // Six digits must be tried before three, or ".123456" would stop after "123" and leave "456"
  // behind. With four digits, as in ".1234", three are taken and parseDateText then rejects the
  // "4" left over.
  if (scan.digits(6, microsecond)) return true;
  if (scan.digits(3, microsecond)) {
    // Three digits are milliseconds: ".250" reads as 250 and becomes 250000 microseconds.
    microsecond *= 1000;
    return true;
  }
  return false;
}

// +HH:MM, +HH:MM:SS or +HH:MM:SS.ffffff (or with "-"), as microseconds with the sign.
bool readOffset(DateScanner& scan, long long& offset) {
  // The text must not be at its end here, as peek does not check; parseDateText has already seen a
  // sign at this place.
  const bool negative = scan.peek() == '-';
  scan.mark(negative ? '-' : '+');
  int hours = 0, minutes = 0, seconds = 0, microseconds = 0;
  if (!scan.digits(2, hours) || !scan.mark(':') || !scan.digits(2, minutes)) return false;
  if (scan.mark(':')) {
    if (!scan.digits(2, seconds)) return false;
    if (scan.mark('.') && !scan.digits(6, microseconds)) return false;
  }
  // Each part is checked here because the sum hides it: "+01:75" would otherwise pass as 02:15.
  if (hours > 23 || minutes > 59 || seconds > 59) return false;
  // For "-05:30" this is (5 * 60 + 30) * 60 = 19800 seconds, or 19,800,000,000 microseconds,
  // negated below. The 60LL keeps the arithmetic in long long, where such values fit.
  offset = ((hours * 60LL + minutes) * 60 + seconds) * kMicrosecondsPerSecond + microseconds;
  if (negative) offset = -offset;
  return true;
}

// Never returns, and parseDateText relies on that: it carries on after a call as if the step had
// succeeded.
[[noreturn]] void failNotDate(std::string_view text, const std::string& reason = {}) {
  std::string message = quoteForMessage(text) + " is not a date";
  if (!reason.empty()) message += ": " + reason;
  throw ValueError(message);
}

// Takes only 0 to 99; a larger value would give a first character that is not a digit.
void appendTwoDigits(std::string& out, long long value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

// Filled from the right so that leading zeros stay: 1500 gives "001500".
void appendSixDigits(std::string& out, long long value) {
  std::array<char, 6> digits;
  for (int i = 5; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits.data(), digits.size());
}

}  // namespace

DateTime parseDateText(std::string_view text) {
  DateTime value;
  DateScanner scan(text);
  if (!scan.digits(4, value.year) || !scan.mark('-') || !scan.digits(2, value.month) ||
      !scan.mark('-') || !scan.digits(2, value.day)) {
    failNotDate(text);
  }
  if (!scan.atEnd()) {
    // Any one character separates the date from the time; an offset may only follow a time.
    if (!scan.anyCodePoint() || scan.atEnd()) failNotDate(text);
    if (!readTime(scan, value.hour, value.minute, value.second, value.microsecond)) {
      failNotDate(text);
    }
    if (!scan.atEnd()) {
      long long offset = 0;
      // The sign is tested before readOffset, which would take any other character for a plus. A
      // closing "Z" is therefore rejected.
      if ((scan.peek() != '+' && scan.peek() != '-') || !readOffset(scan, offset) ||
          !scan.atEnd()) {
        failNotDate(text);
      }
      value.utcOffsetMicroseconds = offset;
    }
  }
  const std::string problem = rangeProblem(value);
  if (!problem.empty()) failNotDate(text, problem);
  return value;
}

std::string formatDateText(const DateTime& value) {
  const std::string problem = rangeProblem(value);
  if (!problem.empty())
    throw ValueError("The date-time cannot be written as date text: " + problem);
  std::string out;
  // Enough for the longest text, 42 characters with fractions in both the time and the offset.
  out.reserve(48);
  const int year = value.year;
  out += static_cast<char>('0' + year / 1000);
  out += static_cast<char>('0' + year / 100 % 10);
  appendTwoDigits(out, year % 100);
  out += '-';
  appendTwoDigits(out, value.month);
  out += '-';
  appendTwoDigits(out, value.day);
  out += 'T';
  appendTwoDigits(out, value.hour);
  out += ':';
  appendTwoDigits(out, value.minute);
  out += ':';
  appendTwoDigits(out, value.second);
  if (value.microsecond != 0) {
    out += '.';
    appendSixDigits(out, value.microsecond);
  }
  if (value.utcOffsetMicroseconds) {
    long long offset = *value.utcOffsetMicroseconds;
    out += offset < 0 ? '-' : '+';
    // The sign is already written; the division and remainder below need a positive value to give
    // digits.
    if (offset < 0) offset = -offset;
    const long long microseconds = offset % kMicrosecondsPerSecond;
    const long long totalSeconds = offset / kMicrosecondsPerSecond;
    appendTwoDigits(out, totalSeconds / 3600);
    out += ':';
    appendTwoDigits(out, totalSeconds / 60 % 60);
    // Seconds are written even when zero if a fraction follows, because readOffset accepts a
    // fraction only after seconds.
    if (totalSeconds % 60 != 0 || microseconds != 0) {
      out += ':';
      appendTwoDigits(out, totalSeconds % 60);
      if (microseconds != 0) {
        out += '.';
        appendSixDigits(out, microseconds);
      }
    }
  }
  return out;
}

}  // namespace dovel
