// What the fuzz targets share: the input as text, the name under which the readers take it from
// memory, and the checks every failure must pass.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "dovel_parser/base/errors.h"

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

}  // namespace dovel::fuzz
