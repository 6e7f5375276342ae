/*
 * Prepares a file's bytes for line-based reading and turns byte offsets into places a person can
 * find. textForReading checks the whole text for a NUL first, then hands on a view without the
 * UTF-8 mark. A NUL goes through placeOfByte, which counts lines by lineEndAt and columns by
 * decoded characters.
 */
#include "dovel_parser/base/text_input.h"

#include <cstring>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

std::string_view withoutByteOrderMark(std::string_view text) noexcept {
  if (const auto mark = unicode::byteOrderMark(text);
      mark && mark->encoding == unicode::MarkedEncoding::Utf8) {
    text.remove_prefix(mark->size);
  }
  return text;
}

std::size_t lineEndAt(std::string_view text, std::size_t position) noexcept {
  if (position >= text.size()) return 0;
  if (text[position] == '\n') return 1;
  if (text[position] == '\r') {
    return position + 1 < text.size() && text[position + 1] == '\n' ? 2 : 1;
  }
  return 0;
}

TextPlace placeOfByte(std::string_view text, std::size_t offset) noexcept {
  TextPlace place;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset && i < text.size();) {
    const std::size_t end = lineEndAt(text, i);
    if (end == 0) {
      ++i;
      continue;
    }
    // A CR LF split by the offset ends the line at the CR.
    i += end;
    ++place.line;
    lineStart = i;
  }
  // A malformed byte counts as one column, since decodeUtf8 steps over it alone.
  for (std::size_t i = lineStart; i < offset && i < text.size();) {
    unicode::decodeUtf8(text, i);
    ++place.column;
  }
  return place;
}

void refuseNulByte(std::string_view text, const std::string& name) {
  const void* found = std::memchr(text.data(), '\0', text.size());
  if (!found) return;
  const std::string_view read = withoutByteOrderMark(text);
  const auto offset = static_cast<std::size_t>(static_cast<const char*>(found) - read.data());
  const TextPlace place = placeOfByte(read, offset);
  throw FormatError(
      FilePlace{name, place.line, place.column},
      "the file holds a NUL byte: it is not UTF-8 text (UTF-16 without a byte-order mark, "
      "or not text at all)");
}

std::string_view textForReading(std::string_view text, const std::string& name) {
  refuseNulByte(text, name);
  return withoutByteOrderMark(text);
}

}  // namespace dovel
