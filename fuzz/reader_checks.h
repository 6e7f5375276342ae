// The checks shared by the reader targets: a read either gives a document whose JSON text is plain
// ASCII, or fails with one of our errors that names the file.
#pragma once

#include <functional>

#include "dovel_parser/json.h"
#include "dovel_parser/value.h"
#include "fuzz/fuzz_support.h"

namespace dovel::fuzz {

inline void checkRead(const std::filesystem::path& file,
                      const std::function<Map(const std::filesystem::path&)>& read) {
  Map document;
  try {
    document = read(file);
  } catch (const dovel::Error& error) {
    checkReadFailure(error, file);
    return;
  }
  // Whatever a reader stores (any text the file held) has a JSON form, written as ASCII.
  const std::string json = toJson(document);
  for (const char c : json) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      finding("the JSON text holds a byte that is not printable ASCII");
    }
  }
}

}  // namespace dovel::fuzz
