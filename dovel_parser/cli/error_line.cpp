/*
 * Hands the command line the library's own one-line wording of an exception.
 */
#include "dovel_parser/cli/error_line.h"

#include "dovel_parser/forms/error_line.h"

namespace dovel::cli {

std::string oneLine(const std::exception& error) {
  return dovel::errorLine(error);
}

}  // namespace dovel::cli
