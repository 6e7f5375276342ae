// The JSON text of a dataset document: one line, ", " and ": " between items, plain ASCII.
#pragma once

#include <string>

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

}  // namespace dovel
