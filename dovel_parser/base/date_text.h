// Date text: the strict ISO 8601 date-times that a dataset's date is stored as.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dovel {

struct DateTime {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  // Offset from UTC in microseconds (sign included), when the value has one.
  std::optional<long long> utcOffsetMicroseconds;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Reads YYYY-MM-DD, optionally followed by any one separator character and HH, HH:MM, HH:MM:SS,
// HH:MM:SS.fff or HH:MM:SS.ffffff, optionally followed by +HH:MM or -HH:MM (seconds and
// microseconds allowed in the offset). Anything else, white space included, raises ValueError
// with the message "TEXT" is not a date, followed by ": " and the reason when a field is out of
// range ("2021-02-30" is not a date: day is out of range for month).
DateTime parseDateText(std::string_view text);

// The forms a date may take, in words, for a message that refuses a date.
inline constexpr std::string_view kDateTextForms =
    "a date is written YYYY-MM-DD, optionally followed by any one separator character and a time "
    "HH, HH:MM, HH:MM:SS, HH:MM:SS.fff or HH:MM:SS.ffffff, and after a time optionally by a UTC "
    "offset +HH:MM or -HH:MM, with no white space around it";

// YYYY-MM-DDTHH:MM:SS, then .ffffff when the microseconds are not zero, then the offset in the same
// form (+HH:MM, with :SS[.ffffff] only when seconds or microseconds are not zero).
std::string formatDateText(const DateTime& value);

}  // namespace dovel
