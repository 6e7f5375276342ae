// Whole texts written line by line in a test, to compare with what a writer made.
#pragma once

#include <initializer_list>
#include <string>

namespace dovel {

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

}  // namespace dovel
