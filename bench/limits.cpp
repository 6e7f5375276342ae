/*
 * Does the least work that reading each file form needs, as a yardstick for the real readers.
 * bareExpat streams the file through expat in fixed chunks, while splitIntoLines loads it whole
 * and records a view of each line. Both open the file through openOrThrow, close it themselves and
 * return the bytes read.
 */
#include "bench/limits.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace dovel::bench {

namespace {

// Chunks of the same size as the library feeds its parser.
constexpr int kChunk = 256 << 10;

// Registered so that the cost of calling a handler for each element stays in the measurement.
void XMLCALL ignoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ignoreEnd(void*, const XML_Char*) {}

// Keeps a result alive so that the optimiser cannot drop the work that made it.
volatile std::size_t sink = 0;

// The caller owns the descriptor and must close it.
int openOrThrow(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  return descriptor;
}

}  // namespace

std::size_t bareExpat(const std::string& path) {
  const int descriptor = openOrThrow(path);
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetElementHandler(parser, ignoreStart, ignoreEnd);
  std::size_t total = 0;
  bool good = true;
  for (;;) {
    // Reading straight into expat's own buffer saves a copy. A buffer must be asked for again
    // before each XML_ParseBuffer call.
    void* buffer = XML_GetBuffer(parser, kChunk);
    const ssize_t got = ::read(descriptor, buffer, kChunk);
    if (got < 0) break;
    total += static_cast<std::size_t>(got);
    // The read of 0 bytes is passed on too, marked as final, before the loop ends. That is how
    // expat finds an unclosed element or an empty file.
    if (XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK) {
      good = false;
      break;
    }
    if (got == 0) break;
  }
  XML_ParserFree(parser);
  ::close(descriptor);
  // Thrown after the parser and the descriptor are released, so neither leaks.
  if (!good) throw std::runtime_error(path + ": not well-formed XML");
  return total;
}

std::size_t splitIntoLines(const std::string& path) {
  const int descriptor = openOrThrow(path);
  struct stat status {};
  ::fstat(descriptor, &status);
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t used = 0;
  // One read may return less than was asked for, so the loop goes on from where the last one
  // ended.
  while (used < text.size()) {
    const ssize_t got = ::read(descriptor, text.data() + used, text.size() - used);
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  text.resize(used);

  // The views point into text, which must not change while they are in use.
  std::vector<std::string_view> lines;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* lineEnd = feed ? static_cast<const char*>(feed) : end;
    lines.emplace_back(at, static_cast<std::size_t>(lineEnd - at));
    // A last line without a line feed moves this to end + 1, still a valid pointer because the
    // string keeps a terminator at end. "a\nb" and "a\nb\n" both give two lines.
    at = lineEnd + 1;
  }
  sink = sink + lines.size();
  return text.size();
}

}  // namespace dovel::bench
