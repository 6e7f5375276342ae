// The indented XML emitter: SAX-style calls in, XML text out, with a line feed and indentation
// before every tag. Every character it writes ends up in a file a user reads, so the text is
// exact: the declaration, the indentation, the self-closing form, the escaping and the choice of
// quotes.
#pragma once

#include <string>
#include <string_view>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/value.h"

namespace dovel {

class PrettyXMLGenerator {
 public:
  explicit PrettyXMLGenerator(TextSink& sink, std::string indentUnit = "\t");

  // `<?xml version="1.0" ?>`, with no line feed after it.
  void startDocument();
  // A line feed, the indentation, then the start tag; the level rises by one.
  void startElement(std::string_view name, const Map& attributes = Map());
  // The level falls by one; a line feed, the indentation, then the end tag.
  void endElement(std::string_view name);
  // A line feed, the indentation, then the whole element on one line: with its escaped characters
  // and an end tag when there are characters, else in the self-closing form.
  void startEndElement(std::string_view name, const Map& attributes = Map(),
                       std::string_view characters = {});
  // Escaped text.
  void characters(std::string_view text);
  // Text written as it is.
  void ignorableWhitespace(std::string_view text);
  // Lowers the level first when `diff` is negative, writes a line feed and the indentation of the
  // level, and raises the level afterwards when `diff` is positive.
  void indent(int diff = 0);
  // Flushes the sink; no line feed follows the last tag.
  void endDocument();

  int level() const noexcept { return level_; }

 private:
  void openTag(std::string_view name, const Map& attributes);
  void flushTag();

  TextSink& sink_;
  std::string indentUnit_;
  int level_ = 0;
  std::string tag_;  // the text of the call in progress, written only once it is whole
};

// ---- What XML can carry ----
//
// Attribute names, element names, attribute values and text are written as given. What XML 1.0
// cannot carry is refused with ValueError rather than written into a file no XML reader takes:
// bytes that are not UTF-8, the control characters other than tab, line feed and carriage return,
// and U+FFFE and U+FFFF.

// The text escaped for element content: &, < and > as entities, and the carriage return as a
// character reference (written raw, a reader would turn it into a line feed).
void appendEscapedText(std::string& out, std::string_view text);
// The attribute value escaped and quoted: &, <, > as entities, line feed, carriage return and tab
// as character references; in double quotes unless it holds a double quote and no apostrophe, then
// in apostrophes; holding both, in double quotes with each double quote as &quot;.
void appendQuotedAttribute(std::string& out, std::string_view value);

// True when the name is a name of XML 1.0 (fifth edition) without a colon: a name that means the
// same with and without namespace processing.
bool isXmlNameWithoutColon(std::string_view name);

}  // namespace dovel
