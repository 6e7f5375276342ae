// Unicode helpers: UTF-8 decoding and the character classes that number text and the readers need
// (white space, decimal digits of any script, numeric characters). Almost all input is ASCII, so
// each test answers ASCII characters inline and asks ICU only about the others.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dovel::unicode {

// What decodeUtf8 returns for a malformed or truncated sequence.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Reads the code point that starts at byte `pos` and moves `pos` past it. A malformed sequence
// (overlong form, surrogate, beyond U+10FFFF, truncated) reads as kInvalidCodePoint and moves `pos`
// past its first byte only. `pos` must be less than text.size().
char32_t decodeUtf8(std::string_view text, std::size_t& pos) noexcept;

// Reads the code point that ends at byte `end` and moves `end` back to its start; malformed input
// reads as kInvalidCodePoint and moves `end` back by one byte. `end` must be greater than zero.
char32_t decodeUtf8Backward(std::string_view text, std::size_t& end) noexcept;

// Appends the UTF-8 form of a code point (U+FFFD for one that is not a scalar value).
void appendUtf8(std::string& out, char32_t codePoint);

// True when the text is well-formed UTF-8.
bool isValidUtf8(std::string_view text) noexcept;

// True when every byte of the text is ASCII.
bool isAscii(std::string_view text) noexcept;

bool isWhiteSpaceNonAscii(char32_t codePoint) noexcept;
int decimalDigitValueNonAscii(char32_t codePoint) noexcept;
bool isNumericNonAscii(char32_t codePoint) noexcept;

// The Unicode White_Space property: tab, line feed, vertical tab, form feed, carriage return,
// blank, next line, no-break space, the typographic spaces, line and paragraph separators…
inline bool isWhiteSpace(char32_t codePoint) noexcept {
  if (codePoint < 0x80) return codePoint == ' ' || (codePoint >= '\t' && codePoint <= '\r');
  return isWhiteSpaceNonAscii(codePoint);
}

// The value 0 to 9 of a decimal digit of any script (Numeric_Type Decimal: "7", "٣", "३", "７"),
// or -1 for any other character. Superscripts and fractions are not decimal digits.
inline int decimalDigitValue(char32_t codePoint) noexcept {
  if (codePoint < 0x80) return codePoint >= '0' && codePoint <= '9' ? int(codePoint - '0') : -1;
  return decimalDigitValueNonAscii(codePoint);
}

// True for a numeric character in the Unicode sense (Numeric_Type Decimal, Digit or Numeric):
// digits of any script, superscripts, vulgar fractions, Roman numerals, CJK numerals…
inline bool isNumeric(char32_t codePoint) noexcept {
  if (codePoint < 0x80) return codePoint >= '0' && codePoint <= '9';
  return isNumericNonAscii(codePoint);
}

std::string_view trimWhiteSpaceNonAscii(std::string_view text) noexcept;

// The text without the Unicode white space at its start and end. ASCII ends are trimmed inline;
// only a text that then begins or ends with another character is decoded.
inline std::string_view trimWhiteSpace(std::string_view text) noexcept {
  const auto asciiSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && asciiSpace(text[begin])) ++begin;
  while (end > begin && asciiSpace(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
  if (!text.empty() && (static_cast<unsigned char>(text.front()) >= 0x80 ||
                        static_cast<unsigned char>(text.back()) >= 0x80)) {
    return trimWhiteSpaceNonAscii(text);
  }
  return text;
}

// The lower-case form of a key or a name, by Unicode's full lower-casing (the root locale), so that
// a Kelvin sign K counts as k and a dotted capital I does not turn into a plain i. ASCII text, and
// text too long for ICU's 32-bit lengths (which names no key anyway), only has A to Z lowered;
// text that is not UTF-8 comes back as it is.
std::string lowerCase(std::string_view text);

// XML's white space: blank, tab, carriage return and line feed, and no other character.
constexpr bool isXmlSpace(char32_t c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encodings a byte-order mark can name.
enum class MarkedEncoding { Utf8, Utf16BigEndian, Utf16LittleEndian };

// A byte-order mark at the start of a text: the encoding it names and its length in bytes.
struct ByteOrderMark {
  MarkedEncoding encoding;
  std::size_t size;
};

// The byte-order mark the bytes begin with: EF BB BF for UTF-8, FE FF for UTF-16 with the high
// byte first, FF FE with the low byte first; nothing for any other start.
constexpr std::optional<ByteOrderMark> byteOrderMark(std::string_view bytes) noexcept {
  if (bytes.starts_with("\xEF\xBB\xBF")) return ByteOrderMark{MarkedEncoding::Utf8, 3};
  if (bytes.starts_with("\xFE\xFF")) return ByteOrderMark{MarkedEncoding::Utf16BigEndian, 2};
  if (bytes.starts_with("\xFF\xFE")) return ByteOrderMark{MarkedEncoding::Utf16LittleEndian, 2};
  return std::nullopt;
}

}  // namespace dovel::unicode
