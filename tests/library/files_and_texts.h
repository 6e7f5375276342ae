// Files and texts in tests: putting bytes in a file, reading a study from its text, what each
// writer writes for a dataset, the lines of an expected text, and a folder's content to compare
// before and after an operation.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/xml_writer.h"
#include "tests/library/temp_folder.h"

namespace dovel {

// Replaces the file's content with the bytes, exactly.
inline void put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the text (either form, told apart by content) saved under the given file name, as the
// program reads a file.
inline Dovel studyFromText(const std::string& text, const std::string& name) {
  return Dovel::fromText(text, name);
}

// The text the Matricial writer writes for the dataset.
inline std::string matricialText(const Dovel& dovel) {
  TempFolder folder;
  dovel.toMatricial(folder / "out.dovel");
  return readWholeFile(folder / "out.dovel");
}

// The text the XML writer writes for the dataset.
inline std::string xmlText(const Dovel& dovel) {
  TempFolder folder;
  DovelWriterXML().toPath(dovel, folder / "out.xml");
  return readWholeFile(folder / "out.xml");
}

// The lines joined by line feeds, without one after the last, as the writers end their text.
inline std::string joinLines(std::initializer_list<std::string> lines) {
  std::string text;
  bool first = true;
  for (const std::string& line : lines) {
    if (!first) text += '\n';
    text += line;
    first = false;
  }
  return text;
}

// How often the part occurs in the text, overlapping occurrences counted.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// How many entries a folder holds: a temporary file left behind shows here.
inline std::size_t filesIn(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                std::filesystem::directory_iterator()));
}

// Every entry of a folder, recursively, with the content of each file ("<folder>" for folders and
// "-> target" for links), so that a test can tell that nothing at all changed.
inline std::map<std::string, std::string> folderContent(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> content;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      content[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      content[name] = "<folder>";
    } else if (!entry.is_regular_file()) {
      content[name] = "<not a regular file>";  // never opened: a pipe would wait for a writer
    } else {
      content[name] = readWholeFile(entry.path());
    }
  }
  return content;
}

}  // namespace dovel
