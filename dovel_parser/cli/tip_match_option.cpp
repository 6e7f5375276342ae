/*
 * Offers the --match row and reads its value, leaving the accepted words to tipMatchNamed.
 */
#include "dovel_parser/cli/tip_match_option.h"

#include <string>

#include "dovel_parser/base/errors.h"

namespace dovel::cli {

Option tipMatchOption() {
  return {"match", 0, "exact|loose",
          "with --tree: match tips to ids exactly (the default) or ignoring case and _ | space"};
}

TipMatch tipMatchOf(const Arguments& arguments) {
  const auto named = arguments.value("match");
  if (!named) return TipMatch::Exact;
  try {
    return tipMatchNamed(*named);
  } catch (const ValueError& error) {
    // Rethrown as a UsageError so that a wrong word counts as misuse of the option.
    throw UsageError{std::string("--match: ") + error.what()};
  }
}

}  // namespace dovel::cli
