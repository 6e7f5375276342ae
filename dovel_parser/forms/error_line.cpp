/*
 * Words a failure as one line and finds its place by looking for a NotWellFormedXmlError nested in
 * the exception; both functions fall back to the error itself when there is no such cause.
 */
#include "dovel_parser/forms/error_line.h"

#include "dovel_parser/base/errors.h"
#include "dovel_parser/forms/file_entry.h"

namespace dovel {

namespace {

// Both verdicts on a damaged XML file: the XML parser's, then the Matricial reader's.
std::string bothVerdicts(const NotWellFormedXmlError& xml, const FormatError& matricial) {
  std::string line = xml.file() + ": not well-formed XML at line " + std::to_string(xml.line()) +
                     ", column " + std::to_string(xml.column()) + ": " + xml.reason() +
                     "; read as Matricial: ";
  if (matricial.line() != 0) line += "line " + std::to_string(matricial.line()) + ": ";
  return line + matricial.reason();
}

}  // namespace

std::string errorLine(const std::exception& error) {
  try {
    // Does nothing when no exception is nested; a nested one of another type lands in the empty
    // catch, and the plain message is used.
    std::rethrow_if_nested(error);
  } catch (const NotWellFormedXmlError& cause) {
    const auto* failure = dynamic_cast<const FormatError*>(&error);
    // Naming the file once is only right when both failures concern the same file; otherwise the
    // cause follows in brackets.
    if (failure && failure->hasPlace() && failure->file() == cause.file()) {
      return bothVerdicts(cause, *failure);
    }
    return std::string(error.what()) + " (" + cause.what() + ")";
  } catch (...) {
  }
  return error.what();
}

FilePlace failurePlace(const FormatError& error) {
  FilePlace place = error.place();
  try {
    std::rethrow_if_nested(error);
  } catch (const NotWellFormedXmlError& cause) {
    place = cause.place();
  } catch (...) {
  }
  return place;
}

}  // namespace dovel
