// Date text on any bytes: reading gives a date-time or a ValueError, and a date-time that was read
// is written as text that reads back as the same value, and is written the same again.
#include "dovel_parser/base/date_text.h"
#include "dovel_parser/base/errors.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dovel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DateTime value;
  try {
    value = parseDateText(text);
  } catch (const ValueError&) {
    return 0;
  }
  std::string written;
  try {
    written = formatDateText(value);
  } catch (const ValueError& error) {
    fuzz::finding(std::string("a date that was read cannot be written: ") + error.what());
  }
  DateTime again;
  try {
    again = parseDateText(written);
  } catch (const ValueError& error) {
    fuzz::finding("the written date " + written + " does not read: " + error.what());
  }
  if (!(again == value)) fuzz::finding("the date does not come back from " + written);
  if (formatDateText(again) != written) fuzz::finding("the date text changes: " + written);
  return 0;
}
