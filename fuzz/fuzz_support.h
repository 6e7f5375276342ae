// What the fuzz targets share: the input as text, the name under which the readers take it from
// memory, the checks every failure must pass, and the trees of an input.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/tree/newick.h"

namespace dovel::fuzz {

// The bytes libFuzzer hands a target, as the text a reader reads.
inline std::string_view textOf(const std::uint8_t* data, std::size_t size) noexcept {
  return {reinterpret_cast<const char*>(data), size};
}

// Stops the run with a message: libFuzzer keeps the input that led here.
[[noreturn]] inline void finding(const std::string& what) {
  ::fprintf(stderr, "\n*** fuzz finding: %s\n", what.c_str());
  ::fflush(stderr);
  abort();
}

// A failure of reading a text must be one of ours, say what went wrong and name the text as it
// would name a file, so that a person can tell which file to look at. Anything else escaping the
// library (a standard exception such as std::out_of_range) is a fault, and libFuzzer reports it as
// a crash.
inline void checkReadFailure(const dovel::Error& error, std::string_view name) {
  const std::string message = error.what();
  if (message.find(name) == std::string::npos) {
    finding("the message does not name the file: " + message);
  }
}

// The trees the tree reader makes of the input under `name`, or none when it refuses the input;
// `refused`, when given, first looks at the reader's error.
inline std::optional<std::vector<dovel::PhyloTree>> treesOf(
    const std::uint8_t* data, std::size_t size, const std::string& name,
    const std::function<void(const dovel::Error&)>& refused = nullptr) {
  try {
    return dovel::readTrees(textOf(data, size), name);
  } catch (const dovel::Error& error) {
    if (refused) refused(error);
    return std::nullopt;
  }
}

}  // namespace dovel::fuzz
