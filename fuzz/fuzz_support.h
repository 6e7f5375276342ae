// What the fuzz targets share: a scratch file to hand the input to the readers, which read files,
// and the checks every failure must pass.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "dovel_parser/errors.h"

namespace dovel::fuzz {

// A private folder for the files of this fuzzing process, removed when it ends.
inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    const char* shm = "/dev/shm";
    const std::filesystem::path base = ::access(shm, W_OK) == 0
                                           ? std::filesystem::path(shm)
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "dovel_fuzz_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchFolder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

inline std::filesystem::path scratchPath(std::string_view name) {
  return scratchFolder() / std::string(name);
}

// Replaces the file's content with the bytes.
inline void putFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  FILE* file = ::fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size > 0 && ::fwrite(data, 1, size, file) != size) abort();
  if (::fclose(file) != 0) abort();
}

inline void putFile(const std::filesystem::path& path, std::string_view text) {
  putFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

inline std::string getFile(const std::filesystem::path& path) {
  FILE* file = ::fopen(path.c_str(), "rb");
  if (!file) abort();
  std::string content;
  char buffer[65536];
  for (std::size_t got; (got = ::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    content.append(buffer, got);
  }
  ::fclose(file);
  return content;
}

// Stops the run with a message: libFuzzer keeps the input that led here.
[[noreturn]] inline void finding(const std::string& what) {
  ::fprintf(stderr, "\n*** fuzz finding: %s\n", what.c_str());
  ::fflush(stderr);
  abort();
}

// A failure of reading a file must be one of ours, say what went wrong and name the file, so that
// a person can tell which file to look at. Anything else escaping the library (a standard
// exception such as std::out_of_range) is a fault, and libFuzzer reports it as a crash.
inline void checkReadFailure(const dovel::Error& error, const std::filesystem::path& file) {
  const std::string message = error.what();
  if (message.find(file.string()) == std::string::npos) {
    finding("the message does not name the file: " + message);
  }
}

}  // namespace dovel::fuzz
