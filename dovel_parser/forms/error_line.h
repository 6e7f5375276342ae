// The one line that tells a person why a study could not be read or written, as the command line
// prints it after "dovel: ".
#pragma once

#include <exception>
#include <string>

namespace dovel {

// The error's message; for a file that looked like XML but was not well-formed, and then failed
// as Matricial text too, both verdicts in one line with the file named once:
// "f.xml: not well-formed XML at line 8, column 3: mismatched tag; read as Matricial: line 4: …".
// Built from the errors' fields (file, line, column, reason), not from their messages.
std::string errorLine(const std::exception& error);

}  // namespace dovel
