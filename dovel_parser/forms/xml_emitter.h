// The indented XML emitter: SAX-style calls in, XML text out, with a line feed and indentation
// before every tag. Every character it writes ends up in a file a user reads, so the text is
// exact: the declaration, the indentation, the self-closing form, the escaping and the choice of
// quotes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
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
  // Hands over what is held and flushes the sink; no line feed follows the last tag.
  void endDocument();

  int level() const noexcept { return level_; }

  // ---- Streaming ----
  //
  // A writer of a whole document holds the text of its calls in one growing buffer and hands it
  // to the sink in pieces of at least `piece` bytes, instead of one small write per tag. Only
  // whole calls are held: what a refused call began never reaches the sink. endDocument and
  // handOver pass on the rest.
  void holdOutput(std::size_t piece) noexcept { piece_ = piece; }
  void handOver();

  // A start tag or a self-closing tag composed in place, attribute by attribute, for a writer
  // that renders its records' values itself. beginTag writes the line feed, the indentation and
  // "<name" (the level as startElement, with `diff` 1, or startEndElement, with 0, leave it);
  // each attribute comes with its " name=" ready; finishStartTag (">") or finishEmptyTag ("/>")
  // completes the call; dropTag takes back all of it, the level too. The names are written as
  // given; the caller checks them.
  void beginTag(int diff, std::string_view name);
  // False, with nothing written, for a value that needs the checks of the attribute rules to
  // decide (anything but printable ASCII without quotes, "&", "<" and ">"): the caller then
  // takes the call back and makes it through startElement or startEndElement.
  bool appendPlainAttribute(std::string_view spacedName, std::string_view value);
  // A value that the caller knows needs no escaping and no other quotes (number text), in
  // double quotes.
  void appendSafeAttribute(std::string_view spacedName, std::string_view value);
  void finishStartTag() {
    put(">");
    commit();
  }
  void finishEmptyTag() {
    put("/>");
    commit();
  }
  void dropTag() noexcept;

 private:
  void openTag(std::string_view name, const Map& attributes);
  // The line feed and indentation of the level.
  std::string_view indentation();
  // The held text grows by its own rule: a tag is a dozen appends of a few bytes each, and each
  // is a copy after one test of the room left.
  char* room(std::size_t size) {
    if (capacity_ - size_ < size) grow(size);
    return held_.get() + size_;
  }
  void grow(std::size_t size);
  void put(std::string_view text) {
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    size_ += text.size();
  }
  // The call in progress is whole: it is held, or handed to the sink.
  void commit();
  // The text composed in `scratch_` by a call through an attribute map is whole.
  void commitScratch();
  // Takes back what the call in progress wrote.
  void discard() noexcept {
    size_ = committed_;
    scratch_.clear();
  }
  // Text outside any tag (the declaration, white space), before what an `indent` call left
  // waiting for its tag.
  void putBeforePending(std::string_view text);

  TextSink& sink_;
  std::string indentUnit_;
  std::string indents_;  // a line feed and the indentation of the deepest level met so far
  int level_ = 0;
  int levelBefore_ = 0;  // the level before the tag being composed in place
  std::size_t piece_ = 0;
  // Whole calls held, then the call in progress.
  std::unique_ptr<char[]> held_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t committed_ = 0;  // the end of the whole calls
  // A call through an attribute map composes its text here first, with the checks of every
  // value, and moves it to the held text once it is whole.
  std::string scratch_;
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
