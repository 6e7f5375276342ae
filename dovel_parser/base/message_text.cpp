#include "dovel_parser/base/message_text.h"

#include <algorithm>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/base/value.h"

namespace dovel {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

bool isPlainAscii(char c) noexcept {
  return c >= 0x20 && c < 0x7f && c != '\\';
}

bool isHexDigit(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool hexDigitsAt(std::string_view text, std::size_t pos, std::size_t count) noexcept {
  if (text.size() - pos < count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!isHexDigit(text[pos + i])) return false;
  }
  return true;
}

void appendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// Reads the character at `pos` (a byte other than a backslash or a printable ASCII character) and
// moves past it. Returns true, with its escape in `escape`, when it is shown escaped.
bool escapeOf(std::string_view text, std::size_t& pos, std::string& escape) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    if (byte == '\t') return false;
    if (byte == '\n') {
      escape = "\\n";
    } else if (byte == '\r') {
      escape = "\\r";
    } else {
      escape = "\\x";
      appendHex(escape, byte, 2);
    }
    return true;
  }
  const char32_t codePoint = unicode::decodeUtf8(text, pos);
  if (codePoint == unicode::kInvalidCodePoint) {
    // Each byte that does not belong to a well-formed character is shown on its own.
    escape = "\\x";
    appendHex(escape, byte, 2);
    return true;
  }
  if ((codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x2028 || codePoint == 0x2029) {
    escape = "\\u";
    appendHex(escape, static_cast<unsigned>(codePoint), 4);
    return true;
  }
  return false;
}

// True when the text shown from `pos` on begins like an escape, so that a backslash just before
// it must be written twice to keep its own meaning.
bool readsAsEscape(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const char next = text[pos];
  if (next == '\\' || next == 'n' || next == 'r') return true;
  if (next == 'x') return hexDigitsAt(text, pos + 1, 2);
  if (next == 'u') return hexDigitsAt(text, pos + 1, 4);
  if (isPlainAscii(next)) return false;
  std::string ignored;
  return escapeOf(text, pos, ignored);
}

// Appends the shown form of `text` to `out` while it fits in `limit` bytes. Returns false when the
// text was cut; `out` then ends after the last whole character or escape that fit.
bool appendShown(std::string& out, std::string_view text, std::size_t limit,
                 bool backslashesEscaped) {
  const std::size_t base = out.size();
  std::string escape;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    std::string_view piece;
    if (isPlainAscii(text[pos])) {
      // Most content is plain ASCII: take the whole run at once; it may be cut at any byte.
      while (pos < text.size() && isPlainAscii(text[pos])) ++pos;
      piece = text.substr(start, pos - start);
      const std::size_t room = limit - (out.size() - base);
      if (piece.size() > room) {
        out += piece.substr(0, room);
        return false;
      }
      out += piece;
      continue;
    }
    if (text[pos] == '\\') {
      ++pos;
      piece = backslashesEscaped && readsAsEscape(text, pos) ? "\\\\" : "\\";
    } else if (escapeOf(text, pos, escape)) {
      piece = escape;
    } else {
      piece = text.substr(start, pos - start);
    }
    if (out.size() - base + piece.size() > limit) return false;
    out += piece;
  }
  return true;
}

}  // namespace

std::string escapeForMessage(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  appendShown(shown, text, std::string::npos, true);
  return shown;
}

std::string quoteForMessage(std::string_view text, std::size_t maxBytes) {
  std::string quoted;
  quoted.reserve(std::min(text.size(), maxBytes) + 2 + kEllipsis.size());
  quoted += '"';
  if (!appendShown(quoted, text, maxBytes, true)) quoted += kEllipsis;
  quoted += '"';
  return quoted;
}

std::string quoteTextForMessage(const Text& text) {
  return quoteForMessage(text.view());
}

std::string quoteKeyForMessage(const Text& key) {
  return key.isNull() ? std::string("null") : quoteForMessage(key.view());
}

std::string messageLine(std::string_view message) {
  std::string line;
  line.reserve(message.size());
  appendShown(line, message, std::string::npos, false);
  return line;
}

}  // namespace dovel
