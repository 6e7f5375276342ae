// The two limits the readers are held to: what parsing the XML file costs with nothing done on any
// event, and what reading the Matricial file and cutting it into lines costs. Both are used in a
// measuring process (beside the library's own operations) and as small programs of their own
// (beside the whole `dovel` program).
#pragma once

#include <cstddef>
#include <string>

namespace dovel::bench {

// Parses the file with expat (no namespace processing) in chunks of the size the library feeds
// its parser, with start and end handlers that do nothing. Returns the bytes read; raises
// std::runtime_error when the file cannot be opened or is not well-formed.
std::size_t bareExpat(const std::string& path);

// Reads the file whole and cuts it into lines at every line feed. Returns the bytes read; raises
// std::runtime_error when the file cannot be opened.
std::size_t splitIntoLines(const std::string& path);

}  // namespace dovel::bench
