// The checks shared by the reader targets: a read either gives a document whose JSON text is plain
// ASCII, or fails with one of our errors that names the text as it would name a file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dovel_parser/base/value.h"
#include "dovel_parser/forms/json.h"
#include "fuzz/fuzz_support.h"

namespace dovel::fuzz {

// Reads `text` with `read`, which gives it to a reader from memory under `name`.
inline void checkRead(std::string_view text, const std::string& name,
                      const std::function<Map(std::string_view, const std::string&)>& read) {
  Map document;
  try {
    document = read(text, name);
  } catch (const dovel::Error& error) {
    checkReadFailure(error, name);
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
