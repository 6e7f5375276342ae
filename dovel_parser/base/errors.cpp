#include "dovel_parser/base/errors.h"

#include <cstring>

namespace dovel {

Error::Error(const std::string& message, const char* sourceFile, int sourceLine)
    : std::runtime_error(message), sourceFile_(sourceFile), sourceLine_(sourceLine) {}

namespace {

ErrorLink linkOf(const std::exception& error) {
  ErrorLink link;
  link.message = error.what();
  if (const auto* ours = dynamic_cast<const Error*>(&error)) {
    link.kind = ours->kind();
    link.sourceFile = ours->sourceFile();
    link.sourceLine = ours->sourceLine();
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
    collect(cause, chain);
  } catch (...) {
    chain.push_back({"error", "unknown error", "", 0});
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
  return text;
}

}  // namespace dovel
