/*
 * Builds the messages of the library's errors and flattens an exception with its nested causes
 * into a list of links for reports. A fault at a place keeps its place and reason as fields beside
 * the composed message, so nothing has to parse them back out. errorChain starts collect, which
 * follows the nesting and has linkOf turn each std::exception it meets into a link.
 */
#include "dovel_parser/base/errors.h"

#include <cstring>
#include <utility>

namespace dovel {

Error::Error(const std::string& message, const char* sourceFile, int sourceLine)
    : std::runtime_error(message), sourceFile_(sourceFile), sourceLine_(sourceLine) {}

FileError::FileError(const std::string& message, std::string path, int errorNumber,
                     const char* sourceFile, int sourceLine)
    : Error(message, sourceFile, sourceLine), path_(std::move(path)), errorNumber_(errorNumber) {}

std::string placeText(const FilePlace& place) {
  std::string text = place.file;
  if (place.line != 0) text += ":" + std::to_string(place.line);
  if (place.line != 0 && place.column != 0) text += ":" + std::to_string(place.column);
  return text;
}

FormatError::FormatError(const std::string& message, const char* sourceFile, int sourceLine)
    : Error(message, sourceFile, sourceLine), reason_(message) {}

// The base is initialised before the members, so the message is built while place and reason are
// still whole; only then are they moved from.
FormatError::FormatError(FilePlace place, std::string reason, const char* sourceFile,
                         int sourceLine)
    : Error(placeText(place) + ": " + reason, sourceFile, sourceLine),
      place_(std::move(place)),
      reason_(std::move(reason)),
      hasPlace_(true) {}

FormatError::FormatError(const std::string& message, FilePlace place, std::string reason,
                         const char* sourceFile, int sourceLine)
    : Error(message, sourceFile, sourceLine),
      place_(std::move(place)),
      reason_(std::move(reason)),
      hasPlace_(true) {}

namespace {

ErrorLink linkOf(const std::exception& error) {
  ErrorLink link;
  link.message = error.what();
  if (const auto* ours = dynamic_cast<const Error*>(&error)) {
    link.kind = ours->kind();
    link.sourceFile = ours->sourceFile();
    link.sourceLine = ours->sourceLine();
    if (const auto* format = dynamic_cast<const FormatError*>(&error)) {
      link.file = format->file();
      link.line = format->line();
      link.column = format->column();
    }
  } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
    link.kind = "out of memory";
  } else {
    link.kind = "error";
  }
  return link;
}

void collect(const std::exception& error, std::vector<ErrorLink>& chain) {
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    // Recursing before this error's own link is added puts causes first: A nested in B gives A, B.
    collect(cause, chain);
  } catch (...) {
    // What is thrown here is no std::exception, so it has no what() to show and its own causes are
    // not followed.
    ErrorLink unknown;
    unknown.kind = "error";
    unknown.message = "unknown error";
    chain.push_back(std::move(unknown));
  }
  chain.push_back(linkOf(error));
}

}  // namespace

std::vector<ErrorLink> errorChain(const std::exception& error) {
  std::vector<ErrorLink> chain;
  collect(error, chain);
  return chain;
}

std::string systemMessage(int errorNumber) {
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  // The return copies the characters into a string before buffer goes out of scope.
  return text;
}

}  // namespace dovel
