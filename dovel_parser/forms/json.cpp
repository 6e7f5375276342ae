/*
 * Writes dataset values as JSON text by walking them recursively: appendValue picks by kind,
 * appendMap calls it back for nested values, and one JsonOut travels along so that each level
 * appends to the same buffer. That buffer is either kept whole or emptied into a sink as it fills.
 * JsonWriter builds JSON piece by piece instead, placing the commas from the order of its calls.
 */
#include "dovel_parser/forms/json.h"

#include <cmath>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The text of a large study is handed to a sink a megabyte at a time, so that it never lies whole
// in memory and the buffer never grows by copying.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// Where the text goes: a string that grows, emptied into the sink whenever it is full when there
// is a sink, and kept whole when there is none.
struct JsonOut {
  std::string& text;
  TextSink* sink;

  // The limit is tested between map entries, not inside a key or text, so the buffer can pass
  // kChunk by the length of the last entry.
  void flushIfFull() {
    if (sink == nullptr || text.size() < kChunk) return;
    sink->write(text);
    text.clear();
  }
};

void appendValue(JsonOut& out, const Value& value);

void appendUnicodeEscape(std::string& out, unsigned unit) {
  out += "\\u";
  out += kHex[(unit >> 12) & 0xf];
  out += kHex[(unit >> 8) & 0xf];
  out += kHex[(unit >> 4) & 0xf];
  out += kHex[unit & 0xf];
}

// The output is pure ASCII: whatever lies outside 0x20 to 0x7e is decoded and escaped. Bad UTF-8
// raises ValueError, with the part before it already appended to `out`.
void appendString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t position = 0;
  while (position < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[position]);
    if (byte >= 0x20 && byte < 0x7f) {
      if (byte == '"' || byte == '\\') out += '\\';
      out += static_cast<char>(byte);
      ++position;
      continue;
    }
    const std::size_t start = position;
    const char32_t code = unicode::decodeUtf8(text, position);
    if (code == unicode::kInvalidCodePoint) {
      throw ValueError("the text " + quoteForMessage(text) + " is not valid UTF-8 at byte " +
                       std::to_string(start));
    }
    switch (code) {
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (code > 0xffff) {
          const char32_t offset = code - 0x10000;
          appendUnicodeEscape(out, 0xd800 + (offset >> 10));
          appendUnicodeEscape(out, 0xdc00 + (offset & 0x3ff));
        } else {
          appendUnicodeEscape(out, code);
        }
    }
  }
  out += '"';
}

void appendRealJson(std::string& out, double value) {
  // NaN, Infinity and -Infinity are extensions to standard JSON, which has no such numbers;
  // whoever parses the text must accept them.
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "Infinity" : "-Infinity";
  } else {
    appendReal(out, value);
  }
}

void appendMap(JsonOut& out, const Map& map) {
  out.text += '{';
  bool first = true;
  std::size_t position = 0;
  for (const Entry& entry : map) {
    // The keys and records of a large study lie scattered in memory; ask for them early.
    map.prefetchEntry(position + kPrefetchAhead);
    ++position;
    if (!first) out.text += ", ";
    first = false;
    if (entry.key.isNull()) {
      out.text += "\"null\"";
    } else {
      appendString(out.text, entry.key.view());
    }
    out.text += ": ";
    appendValue(out, entry.value);
    out.flushIfFull();
  }
  out.text += '}';
}

void appendValue(JsonOut& out, const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      out.text += "null";
      return;
    case Kind::Boolean:
      out.text += value.asBool() ? "true" : "false";
      return;
    case Kind::Integer:
      out.text += std::to_string(value.asInteger());
      return;
    case Kind::Real:
      appendRealJson(out.text, value.asReal());
      return;
    case Kind::Text:
      appendString(out.text, value.textView());
      return;
    case Kind::Map:
      appendMap(out, value.asMap());
      return;
  }
  throw ValueError("a value of an unknown kind has no JSON form");
}

}  // namespace

void appendJson(std::string& out, const Value& value) {
  JsonOut whole{out, nullptr};
  appendValue(whole, value);
}

std::string toJson(const Map& document) {
  std::string out;
  JsonOut whole{out, nullptr};
  appendMap(whole, document);
  return out;
}

// Runs before each key, value and opening bracket. A value right after its key takes no comma, and
// neither does anything outside brackets; elsewhere the top of empty_ tells whether this is the
// first item. Opening {, then key a, value 1 and key b give {"a": 1, "b": with one comma.
void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (empty_.empty()) return;
  if (!empty_.back()) out_ += ", ";
  empty_.back() = false;
}

JsonWriter& JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
  empty_.pop_back();
  out_ += bracket;
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  appendString(out_, name);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(const Value& value) {
  separate();
  appendJson(out_, value);
  return *this;
}

void writeJson(const Map& document, TextSink& sink) {
  std::string buffer;
  // The spare quarter leaves room for the entry that carries the text past kChunk, so the buffer
  // seldom has to grow.
  buffer.reserve(kChunk + kChunk / 4);
  JsonOut chunked{buffer, &sink};
  appendMap(chunked, document);
  // The outermost closing brace comes after the last flushIfFull, so the tail still has to be
  // written here.
  if (!buffer.empty()) sink.write(buffer);
}

}  // namespace dovel
