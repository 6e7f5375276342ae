#include "dovel_parser/cli/error_line.h"

#include <cstddef>
#include <string_view>

#include "dovel_parser/forms/file_entry.h"

namespace dovel::cli {

std::string oneLine(const std::exception& error) {
  const std::string message = error.what();
  try {
    std::rethrow_if_nested(error);
  } catch (const dovel::NotWellFormedXmlError& cause) {
    std::string_view rest = message;
    const std::string file = cause.file() + ":";
    if (rest.starts_with(file)) {
      rest.remove_prefix(file.size());
      // "f.xml:7: what" names a line of the Matricial reading.
      const std::size_t digits = rest.find_first_not_of("0123456789");
      const bool numbered = digits > 0 && digits != std::string_view::npos && rest[digits] == ':';
      const std::string line = numbered ? "line " + std::string(rest.substr(0, digits)) : "";
      rest.remove_prefix(numbered ? digits + 1 : 0);
      if (rest.starts_with(' ')) rest.remove_prefix(1);
      return cause.file() + ": not well-formed XML at line " + std::to_string(cause.line()) +
             ", column " + std::to_string(cause.column()) + ": " + cause.reason() +
             "; read as Matricial: " + (line.empty() ? "" : line + ": ") + std::string(rest);
    }
    return message + " (" + cause.what() + ")";
  } catch (...) {
  }
  return message;
}

}  // namespace dovel::cli
