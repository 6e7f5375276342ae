/*
 * Turns SAX-style calls into indented XML text, escaping values and refusing characters that XML
 * cannot carry. Calls that take an attribute map compose their text in a scratch string and move
 * it to the held buffer once it is whole; tags begun with beginTag are composed in the held buffer
 * itself. There, committed_ separates whole calls from text still in progress, so a refused call
 * is undone by going back to that mark. Committed text goes to the sink once it reaches the piece
 * size, and endDocument must come last to pass on the rest.
 */
#include "dovel_parser/forms/xml_emitter.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

namespace {

[[noreturn]] void failCharacter(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  throw ValueError(std::string("the character ") + name + " cannot be written in XML");
}

[[noreturn]] void failEncoding() {
  throw ValueError("bytes that are not UTF-8 cannot be written in XML");
}

// Appends `text` with the characters that need it replaced by `replace` (which returns the
// replacement, or an empty view for a character written as it is), and refuses what XML 1.0 cannot
// carry.
template <typename Replace>
void appendChecked(std::string& out, std::string_view text, Replace replace) {
  // Start of the run not yet copied, so plain text is appended in runs. For "a<b", the "<" at 1
  // appends "a" and "&lt;" and moves this to 2, and the last append adds "b".
  std::size_t plainFrom = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      // The decoder moves pos past the whole sequence, which is why this branch skips the
      // increment below. When a check throws, out may already hold the earlier part of the text,
      // so the caller has to take that back.
      const char32_t codePoint = unicode::decodeUtf8(text, pos);
      if (codePoint == unicode::kInvalidCodePoint) failEncoding();
      if (codePoint == 0xFFFE || codePoint == 0xFFFF) failCharacter(codePoint);
      continue;
    }
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') failCharacter(byte);
    const std::string_view replacement = replace(static_cast<char>(byte));
    if (!replacement.empty()) {
      out.append(text, plainFrom, pos - plainFrom);
      out += replacement;
      plainFrom = pos + 1;
    }
    ++pos;
  }
  out.append(text, plainFrom, text.size() - plainFrom);
}

std::string_view textReplacement(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      // Escaped everywhere because "]]>" may not stand in element content as it is.
      return "&gt;";
    case '\r':
      return "&#13;";
    default:
      return {};
  }
}

// An attribute escapes what text escapes, and the line feed and tab besides, which a reader would
// otherwise take for blanks.
std::string_view attributeReplacement(char c) {
  switch (c) {
    case '\n':
      return "&#10;";
    case '\t':
      return "&#9;";
    default:
      return textReplacement(c);
  }
}

bool isAsciiNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isAsciiNameChar(char c) {
  return isAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Names beyond ASCII are rare; the XML parser that reads our files decides on them, so a name is
// never written that the reader would refuse.
bool parserTakesName(std::string_view name) {
  // The name is tried as the document "<name/>". The caller must already have refused ASCII
  // characters outside names: a blank, "=" or "/" in the name could otherwise make a different,
  // well-formed tag that passes.
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
      XML_ParserCreate("UTF-8"), &XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  std::string probe = "<";
  probe += name;
  probe += "/>";
  return XML_Parse(parser.get(), probe.data(), static_cast<int>(probe.size()), XML_TRUE) ==
         XML_STATUS_OK;
}

}  // namespace

void appendEscapedText(std::string& out, std::string_view text) {
  appendChecked(out, text, textReplacement);
}

void appendQuotedAttribute(std::string& out, std::string_view value) {
  // One pass over the value (usually a few characters) for both quote characters.
  bool hasDouble = false;
  bool hasApostrophe = false;
  for (const char c : value) {
    hasDouble = hasDouble || c == '"';
    hasApostrophe = hasApostrophe || c == '\'';
  }
  if (hasDouble && !hasApostrophe) {
    out += '\'';
    appendChecked(out, value, attributeReplacement);
    out += '\'';
    return;
  }
  out += '"';
  // A double quote here means that the value holds an apostrophe too, since the case without one
  // has returned. The apostrophe stays as it is inside double quotes.
  if (hasDouble) {
    appendChecked(out, value, [](char c) -> std::string_view {
      return c == '"' ? std::string_view("&quot;") : attributeReplacement(c);
    });
  } else {
    appendChecked(out, value, attributeReplacement);
  }
  out += '"';
}

bool isXmlNameWithoutColon(std::string_view name) {
  if (name.empty()) return false;
  bool ascii = true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      // The loop goes on, so that ASCII characters after this byte are still checked before the
      // name reaches the parser.
      ascii = false;
    } else if (i == 0 ? !isAsciiNameStart(c) : !isAsciiNameChar(c)) {
      return false;
    }
  }
  if (ascii) return true;
  if (!unicode::isValidUtf8(name)) return false;
  return parserTakesName(name);
}

// ---- PrettyXMLGenerator ----

namespace {

// The bytes an attribute value holds as they are in every case: printable ASCII but the double
// quote (which decides the quotes), "&", "<" and ">".
constexpr auto kPlainAttributeBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[c] = c != '"' && c != '&' && c != '<' && c != '>';
  return plain;
}();

}  // namespace

PrettyXMLGenerator::PrettyXMLGenerator(TextSink& sink, std::string indentUnit)
    : sink_(sink), indentUnit_(std::move(indentUnit)) {}

void PrettyXMLGenerator::grow(std::size_t size) {
  // Doubling keeps the total copying linear, and the second term covers a request larger than
  // that: with 4096 bytes of room, 4000 used and 5000 asked for, the new capacity is 9000. Growing
  // moves the buffer, so pointers from an earlier room call no longer hold.
  const std::size_t capacity = std::max({capacity_ * 2, size_ + size, std::size_t{4096}});
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_ > 0) std::memcpy(grown.get(), held_.get(), size_);
  held_ = std::move(grown);
  capacity_ = capacity;
}

void PrettyXMLGenerator::putBeforePending(std::string_view text) {
  const std::size_t pending = size_ - committed_;
  // Taken after any growth, this points at the end of the held text. With 10 bytes committed, 12
  // held and a text of 3, bytes 10 and 11 move to 13 and 14, the text fills 10 to 12, and the
  // marks become 13 and 15. The ranges can overlap, hence memmove.
  char* at = room(text.size());
  std::memmove(at - pending + text.size(), at - pending, pending);
  std::memcpy(at - pending, text.data(), text.size());
  size_ += text.size();
  committed_ += text.size();
  if (committed_ >= piece_) handOver();
}

void PrettyXMLGenerator::startDocument() {
  putBeforePending("<?xml version=\"1.0\" ?>");
}

std::string_view PrettyXMLGenerator::indentation() {
  if (level_ <= 0) return "\n";
  const std::size_t size = 1 + static_cast<std::size_t>(level_) * indentUnit_.size();
  // Shallower levels reuse the start of the string built for a deeper one. With a tab as unit,
  // level 2 builds a line feed and two tabs, and level 1 then takes its first 2 bytes. The view
  // holds until a deeper level rebuilds the string.
  if (indents_.size() < size) {
    indents_.assign(1, '\n');
    for (int i = 0; i < level_; ++i) indents_.append(indentUnit_);
  }
  return std::string_view(indents_.data(), size);
}

void PrettyXMLGenerator::indent(int diff) {
  if (diff < 0) level_ += diff;
  // This is put but not committed, so it waits in the buffer for the next call that commits.
  put(indentation());
  if (diff > 0) level_ += diff;
}

void PrettyXMLGenerator::openTag(std::string_view name, const Map& attributes) {
  // The tag is left without its end, so that the caller can choose ">" or "/>". Names are copied
  // unchecked.
  scratch_ += '<';
  scratch_ += name;
  for (const Entry& attribute : attributes) {
    const std::string_view attributeName = attribute.key.view();
    if (!attribute.value.isText()) {
      throw ValueError("the attribute " + quoteForMessage(attributeName) + " of <" +
                       std::string(name) + "> has a " + kindName(attribute.value.kind()) +
                       " value; only text can be written");
    }
    scratch_ += ' ';
    scratch_ += attributeName;
    scratch_ += '=';
    try {
      appendQuotedAttribute(scratch_, attribute.value.textView());
    } catch (const ValueError& error) {
      throwWithCause(ValueError("the attribute " + quoteForMessage(attributeName) + " of <" +
                                std::string(name) + ">: " + error.what()));
    }
  }
}

void PrettyXMLGenerator::commit() {
  committed_ = size_;
  // With piece_ at its initial 0 this holds after every call, so each one goes to the sink at
  // once; holdOutput raises the mark.
  if (committed_ >= piece_) handOver();
}

void PrettyXMLGenerator::commitScratch() {
  put(scratch_);
  scratch_.clear();
  commit();
}

void PrettyXMLGenerator::handOver() {
  if (committed_ == 0) return;
  // The destructor runs after the write, whether it returns or throws, so the same bytes are not
  // sent twice. With 12 bytes held and 10 committed, the last 2 move to the front and size_
  // becomes 2.
  struct Drop {
    PrettyXMLGenerator& emitter;
    ~Drop() {
      // What follows the whole calls (an indentation waiting for its tag) stays.
      const std::size_t pending = emitter.size_ - emitter.committed_;
      if (pending > 0) {
        std::memmove(emitter.held_.get(), emitter.held_.get() + emitter.committed_, pending);
      }
      emitter.size_ = pending;
      emitter.committed_ = 0;
    }
  } drop{*this};  // also when the sink fails
  sink_.write(std::string_view(held_.get(), committed_));
}

// Each call composes its text first and commits it only when it is whole, so a refused value
// leaves nothing of its element behind; the level changes only with the text it belongs to.
void PrettyXMLGenerator::startElement(std::string_view name, const Map& attributes) {
  const int levelBefore = level_;
  try {
    scratch_ += indentation();
    ++level_;
    openTag(name, attributes);
  } catch (...) {
    level_ = levelBefore;
    discard();
    throw;
  }
  scratch_ += '>';
  commitScratch();
}

void PrettyXMLGenerator::endElement(std::string_view name) {
  // No scratch text is needed, because nothing here is checked or refused. The name is not
  // compared with that of the start tag.
  indent(-1);
  put("</");
  put(name);
  put(">");
  commit();
}

void PrettyXMLGenerator::startEndElement(std::string_view name, const Map& attributes,
                                         std::string_view characters) {
  try {
    scratch_ += indentation();
    openTag(name, attributes);
    if (characters.empty()) {
      scratch_ += "/>";
    } else {
      scratch_ += '>';
      try {
        appendEscapedText(scratch_, characters);
      } catch (const ValueError& error) {
        throwWithCause(ValueError("the text of <" + std::string(name) + ">: " + error.what()));
      }
      scratch_ += "</";
      scratch_ += name;
      scratch_ += '>';
    }
  } catch (...) {
    discard();
    throw;
  }
  commitScratch();
}

void PrettyXMLGenerator::characters(std::string_view text) {
  if (text.empty()) return;
  try {
    appendEscapedText(scratch_, text);
  } catch (...) {
    discard();
    throw;
  }
  commitScratch();
}

void PrettyXMLGenerator::ignorableWhitespace(std::string_view text) {
  // Goes ahead of a waiting indentation, while characters() puts its text after it.
  if (!text.empty()) putBeforePending(text);
}

void PrettyXMLGenerator::beginTag(int diff, std::string_view name) {
  // One saved level is enough for one open tag: finish or drop it before beginning the next.
  levelBefore_ = level_;
  const std::string_view indentText = indentation();
  level_ += diff;
  // Room for all three parts is reserved at once, so the copies below need no further test.
  // indentText points into indents_, not the held buffer, and survives a growth here.
  char* at = room(indentText.size() + 1 + name.size());
  std::memcpy(at, indentText.data(), indentText.size());
  at += indentText.size();
  *at++ = '<';
  std::memcpy(at, name.data(), name.size());
  size_ += indentText.size() + 1 + name.size();
}

bool PrettyXMLGenerator::appendPlainAttribute(std::string_view spacedName, std::string_view value) {
  char* const start = room(spacedName.size() + value.size() + 2);
  char* at = start;
  std::memcpy(at, spacedName.data(), spacedName.size());
  at += spacedName.size();
  *at++ = '"';
  for (const char c : value) {
    // size_ has not moved yet, so the bytes copied so far do not count and the next append
    // overwrites them.
    if (!kPlainAttributeBytes[static_cast<unsigned char>(c)]) return false;
    *at++ = c;
  }
  *at++ = '"';
  size_ += static_cast<std::size_t>(at - start);
  return true;
}

void PrettyXMLGenerator::appendSafeAttribute(std::string_view spacedName, std::string_view value) {
  char* at = room(spacedName.size() + value.size() + 2);
  std::memcpy(at, spacedName.data(), spacedName.size());
  at += spacedName.size();
  *at++ = '"';
  // No byte is tested here; a double quote in the value would end the attribute early.
  std::memcpy(at, value.data(), value.size());
  at[value.size()] = '"';
  size_ += spacedName.size() + value.size() + 2;
}

void PrettyXMLGenerator::dropTag() noexcept {
  level_ = levelBefore_;
  // Going back to the committed end removes the tag's indentation too, so a caller that repeats
  // the call through startElement gets it once, at the restored level.
  size_ = committed_;
}

void PrettyXMLGenerator::endDocument() {
  // Passes on whole calls even when they fall short of a piece; an indentation still waiting for a
  // tag is not written.
  handOver();
  sink_.flush();
}

}  // namespace dovel
