/*
 * Decodes and encodes UTF-8 by hand and asks ICU about character properties and lower case. The
 * validity check, forward trimming and backward decoding all rest on decodeUtf8, so they agree on
 * what is malformed. A bad sequence costs one byte in either direction, which keeps every scan
 * moving. kInvalidCodePoint lies above U+10FFFF, so the property tests reject it before it reaches
 * ICU.
 */
#include "dovel_parser/base/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <climits>

namespace dovel::unicode {

namespace {

bool isContinuation(unsigned char byte) noexcept {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// The lead byte gives the length, its payload bits and the smallest value that length may encode;
// each continuation byte then adds six bits. For C3 A9, 3 shifted by six is 192, plus 0x29 gives
// 233, U+00E9.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) noexcept {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t minimum = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 only values past U+10FFFF, so
  // they fall through to the invalid branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kInvalidCodePoint;
  }
  if (text.size() - pos < length) {
    ++pos;
    return kInvalidCodePoint;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!isContinuation(byte)) {
      ++pos;
      return kInvalidCodePoint;
    }
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // Catches what the lead byte alone cannot: E0 80 80 is overlong, ED A0 80 is the surrogate
  // U+D800, and F4 90 80 80 is 0x110000.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    ++pos;
    return kInvalidCodePoint;
  }
  pos += length;
  return codePoint;
}

char32_t decodeUtf8Backward(std::string_view text, std::size_t& end) noexcept {
  if (static_cast<unsigned char>(text[end - 1]) < 0x80)
    return static_cast<unsigned char>(text[--end]);
  std::size_t start = end - 1;
  // Steps back over continuation bytes to a possible lead, at most four bytes from the end, the
  // longest form.
  while (start > 0 && end - start < 4 && isContinuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  std::size_t pos = start;
  const char32_t codePoint = decodeUtf8(text.substr(0, end), pos);
  // The sequence must finish exactly at the end. In C3 A9 A9 the decoder stops after two bytes, so
  // the last A9 is a stray and is given up alone.
  if (codePoint == kInvalidCodePoint || pos != end) {
    --end;
    return kInvalidCodePoint;
  }
  end = start;
  return codePoint;
}

// The size of the value picks one to four bytes, the lead taking the high bits and each later byte
// six more. U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = 0xFFFD;
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

bool isAscii(std::string_view text) noexcept {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool isValidUtf8(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (decodeUtf8(text, pos) == kInvalidCodePoint) return false;
  }
  return true;
}

// The range test comes before the cast, because kInvalidCodePoint would not fit the signed
// UChar32.
bool isWhiteSpaceNonAscii(char32_t codePoint) noexcept {
  return codePoint <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(codePoint));
}

int decimalDigitValueNonAscii(char32_t codePoint) noexcept {
  if (codePoint > 0x10FFFF) return -1;
  const auto c = static_cast<UChar32>(codePoint);
  if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_DECIMAL) return -1;
  return u_charDigitValue(c);
}

bool isNumericNonAscii(char32_t codePoint) noexcept {
  return codePoint <= 0x10FFFF &&
         u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string_view trimWhiteSpaceNonAscii(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    // Decoding moves a copy of the position, so the first character that is not white space stays
    // in the result. Malformed bytes also stop the trimming.
    if (!isWhiteSpace(decodeUtf8(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t previous = end;
    if (!isWhiteSpace(decodeUtf8Backward(text, previous))) break;
    end = previous;
  }
  return text.substr(begin, end - begin);
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  if (isAscii(text) || text.size() > INT32_MAX / 8) {
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }
  UErrorCode status = U_ZERO_ERROR;
  // UTF-16 never needs more units than UTF-8 has bytes, so the text's size is room enough.
  std::u16string wide(text.size(), u'\0');
  int32_t wideLength = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
                static_cast<int32_t>(text.size()), &status);
  // Malformed UTF-8 fails here, while lower is still an unchanged copy of the text.
  if (U_FAILURE(status)) return lower;
  // One UTF-16 unit lowers to at most three, and each unit takes at most three bytes of UTF-8.
  std::u16string folded(static_cast<std::size_t>(wideLength) * 3 + 1, u'\0');
  const int32_t foldedLength = u_strToLower(folded.data(), static_cast<int32_t>(folded.size()),
                                            wide.data(), wideLength, "", &status);
  if (U_FAILURE(status)) return lower;
  lower.assign(static_cast<std::size_t>(foldedLength) * 3, '\0');
  int32_t lowerLength = 0;
  u_strToUTF8(lower.data(), static_cast<int32_t>(lower.size()), &lowerLength, folded.data(),
              foldedLength, &status);
  // By now lower has been overwritten as the output buffer, so the original is copied afresh.
  if (U_FAILURE(status)) return std::string(text);
  // Cuts the buffer to the bytes written: U+00C9 gets three bytes of room, but its lower case
  // U+00E9 fills two.
  lower.resize(static_cast<std::size_t>(lowerLength));
  return lower;
}

ByteOrderMark byteOrderMarkOf(std::string_view bytes) noexcept {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {ByteOrderMark::Utf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return {ByteOrderMark::Utf16LittleEndian, 2};
  if (bytes.starts_with("\xFE\xFF")) return {ByteOrderMark::Utf16BigEndian, 2};
  return {};
}

}  // namespace dovel::unicode
