// The XML event parser, set up the one safe way every XML reader of ours needs it.
//
// It streams a file through expat in chunks and never builds a tree. Namespace processing is on.
// A document that declares entities is refused (that also stops entity-expansion attacks and
// external entities before they start); a reference to an external entity or an external document
// type definition is never fetched and never silently dropped; a document that depends on a
// document type definition we do not read is refused. Encodings that expat does not know itself
// are read through ICU converters where the parser can take them, and refused by name otherwise.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "dovel_parser/base/errors.h"

namespace dovel {

class InputFile;

// Separates the namespace URI from the local name in the names the parser reports:
// "uri\x01local" for a name in a namespace, "local" otherwise. XML 1.0 text cannot hold it.
inline constexpr char kNamespaceSeparator = '\x01';

// A file that is not well-formed XML: the parser's own verdict, with file, line and column.
class XmlSyntaxError : public FormatError {
 public:
  // The message is "file:line:column: reason"; columns are counted from 1. The reason is what the
  // parser found wrong, such as "unclosed token" or "mismatched tag".
  XmlSyntaxError(const std::string& file, unsigned long line, unsigned long column,
                 const std::string& reason, const char* sourceFile = __builtin_FILE(),
                 int sourceLine = __builtin_LINE());
};

// A file that the parser refuses to read although it may well be well-formed XML: one that
// declares entities, depends on an external document type definition, or is in an encoding that
// cannot be read.
class XmlRefusedError : public FormatError {
 public:
  using FormatError::FormatError;
};

// Receives the events of one parse. Each does nothing unless overridden, so a well-formedness
// trial can use the handler as it is. An exception thrown here stops the parse and reaches the
// caller of parseFile unchanged.
class XmlEventHandler {
 public:
  virtual ~XmlEventHandler() = default;
  // `name` as described at kNamespaceSeparator; `attributes` alternates names and values and ends
  // with a null pointer.
  virtual void startElement(const char* name, const char** attributes);
  virtual void endElement(const char* name);
  // A piece of character data; one text can arrive in several pieces. Delivered only while
  // ExpatParser::setCharacterDataEnabled is on.
  virtual void characterData(std::string_view text);
};

class ExpatParser {
 public:
  explicit ExpatParser(XmlEventHandler& handler);
  ExpatParser(const ExpatParser&) = delete;
  ExpatParser& operator=(const ExpatParser&) = delete;
  ~ExpatParser();

  // Whether character data reaches the handler; may be switched from inside a handler.
  void setCharacterDataEnabled(bool enabled);
  // For a trial of well-formedness: a document type definition that is never read, a reference
  // to an entity that is never fetched and an encoding that cannot be read (taken as Latin-1 for
  // the rest of the trial) no longer stop the parse. It goes on to the end, fetching nothing;
  // a document that is not well-formed then raises XmlSyntaxError, and only a well-formed one
  // the first refusal met. Entity declarations still stop it at once. Set before parsing.
  void setRefusalsDeferred(bool deferred) noexcept { refusalsDeferred_ = deferred; }
  // Whether such a trial has met a refusal so far.
  bool hasDeferredRefusal() const noexcept { return deferred_ != nullptr; }
  // Delivers no more events to the handler, from inside a handler too: the rest of the parse only
  // settles whether the file is well-formed, as a parse with a handler that does nothing would.
  void detachHandler();

  // Parses the whole file, reading it in chunks. Raises XmlSyntaxError or XmlRefusedError
  // ("file:line:column: what", columns counted from 1), FileError when the file cannot be read,
  // or whatever a handler raised. A parser serves one file.
  void parseFile(InputFile& file);
  // Parses a text held in memory in the same chunks; messages name it by `displayName` as they
  // would name a file.
  void parseText(std::string_view text, const std::string& displayName);

  // The file, line and column of the event being handled, for errors raised by handlers, and the
  // same as "file:line:column" for their messages.
  FilePlace place() const;
  std::string location() const;
  // The line and column (both from 1) where the event being handled begins.
  std::uint64_t line() const noexcept;
  std::uint64_t column() const noexcept;

 private:
  struct Callbacks;

  // Feeds what `source.read(buffer, capacity)` gives, chunk by chunk, to the end.
  template <typename Source>
  void parseChunks(Source& source);
  void stopWith(std::exception_ptr error) noexcept;
  // In a trial, keeps the first refusal (at `at`, else where the parser stands) for the end and
  // says to go on; false otherwise.
  bool defer(const std::string& why, std::optional<FilePlace> at = std::nullopt) noexcept;
  FilePlace encodingNamePlace(std::string_view name) const;
  void refuseUnmarkedUtf16(std::string_view start) const;
  [[noreturn]] void failParse();
  [[noreturn]] void failSyntax(const std::string& reason) const;

  XML_Parser parser_ = nullptr;
  XmlEventHandler& handler_;
  std::string fileName_;
  std::exception_ptr pending_;
  std::string refusal_;  // why a safety hook refused the document, for the message
  bool refusalsDeferred_ = false;
  std::exception_ptr deferred_;  // the first refusal of a trial that goes on to the end
};

}  // namespace dovel
