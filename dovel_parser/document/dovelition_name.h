// Which dovelition a user means by a name: every option that names one (`compare --reference`,
// `consensus --of`, `plot --order-by`, the bindings' arguments) resolves it here, so that one name
// chooses the same dovelition everywhere.
#pragma once

#include <cstddef>
#include <string_view>

#include "dovel_parser/document/placement.h"

namespace dovel {

// The position among the placements' dovelitions of the one that `name` names:
// - its number ("2"), when no other dovelition is labelled so;
// - else its label, when exactly one dovelition carries it;
// - else its heading ("twin (3)").
// Raises LookupError for a number that is also another dovelition's label (the message names
// both), for a label that several carry (it gives their numbers) and for a name that names none
// (it lists the dovelitions there are). With `file`, every message starts "FILE: ".
std::size_t resolveDovelition(const Placements& placements, std::string_view name,
                              std::string_view file = {});

}  // namespace dovel
