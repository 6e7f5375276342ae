// The JSON text of a dataset document: one line, ", " and ": " between items, plain ASCII.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/value.h"

namespace dovel {

class TextSink;

// Appends the JSON text of a value. Texts are escaped to plain ASCII (\uXXXX, surrogate pairs above
// U+FFFF), null keys are written "null", reals as number text with NaN, Infinity and -Infinity.
// A text that is not valid UTF-8 raises ValueError.
void appendJson(std::string& out, const Value& value);
std::string toJson(const Map& document);

// Writes the same text as toJson to the sink, in pieces of about a megabyte, so that the text of
// a large study is never held whole. Errors of the sink pass through unchanged.
void writeJson(const Map& document, TextSink& sink);

// Writes a JSON text of objects and arrays item by item, in the layout of toJson (", " between
// items, ": " after a key), for texts that are not a document: a report, a table of figures. Each
// value is written as appendJson writes it. The calls must make well-formed JSON: a key only
// inside an object, each followed by one value, an object or an array.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& beginObject() { return open('{'); }
  JsonWriter& endObject() { return close('}'); }
  JsonWriter& beginArray() { return open('['); }
  JsonWriter& endArray() { return close(']'); }
  // The name of the next member of the object being written.
  JsonWriter& key(std::string_view name);
  JsonWriter& value(const Value& value);
  // A member of the object being written: key(name), then value(value).
  JsonWriter& member(std::string_view name, const Value& value) { return key(name).value(value); }

 private:
  // What goes before an item: ", " after an item of the same object or array.
  void separate();
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);

  std::string& out_;
  std::vector<bool> empty_;  // per object or array being written: no item in it yet
  bool afterKey_ = false;
};

}  // namespace dovel
