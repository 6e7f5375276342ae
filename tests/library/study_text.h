// A small study written in a test as the text of a file, read as the program reads a file.
#pragma once

#include <fstream>
#include <string>

#include "dovel_parser/dovel.h"
#include "tests/library/temp_folder.h"

namespace dovel {

// Reads the text (either form, told apart by content) saved under the given file name.
inline Dovel studyFromText(const std::string& text, const std::string& name) {
  TempFolder folder;
  std::ofstream(folder / name, std::ios::binary) << text;
  return Dovel::fromPath(folder / name);
}

}  // namespace dovel
