// The one line that tells a person why a study could not be read or written, as the command line
// prints it after "dovel: ".
#pragma once

#include <exception>
#include <string>

#include "dovel_parser/base/errors.h"

namespace dovel {

// The error's message; for a file that looked like XML but was not well-formed, and then failed
// as Matricial text too, both verdicts in one line with the file named once:
// "f.xml: not well-formed XML at line 8, column 3: mismatched tag; read as Matricial: line 4: …".
// Built from the errors' fields (file, line, column, reason), not from their messages.
std::string errorLine(const std::exception& error);

// Where a malformed file went wrong: the error's own place, but for a damaged XML file then read as
// Matricial text (which fails without a line of its own, or at a line that means nothing to its
// writer) the place of the XML parser's verdict.
FilePlace failurePlace(const FormatError& error);

}  // namespace dovel
