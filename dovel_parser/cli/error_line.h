// The one line that `dovel` writes on standard error for a failure of the library.
#pragma once

#include <exception>
#include <string>

namespace dovel::cli {

// The error's message for the one line on standard error. A damaged XML file was read as
// Matricial text, and both verdicts belong on the line, the XML parser's first and the file named
// once: "f.xml: not well-formed XML at line 3, column 1: mismatched tag; read as Matricial: line 1:
// no begin statement".
std::string oneLine(const std::exception& error);

}  // namespace dovel::cli
