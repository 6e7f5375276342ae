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

// Writes JSON objects and arrays item by item, in the same layout (", " between items, ": " after
// a key, texts escaped to plain ASCII), for results that are not held as one value: the tools'
// reports. Each value or nested object follows a key inside an object, or stands as an item of an
// array; the writer puts the separators.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The name of the next member of the object that is open.
  void key(std::string_view name);
  void value(const Value& value);

 private:
  void beforeItem();

  std::string& out_;
  std::vector<bool> itemWritten_;  // per open object or array: whether it holds an item yet
  bool afterKey_ = false;
};

}  // namespace dovel
