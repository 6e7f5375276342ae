// --match exact|loose, the option that says how a tree's tips find the study's ids: one row and one
// reading of it for every command that takes --tree (check, table --to itol, plot).
#pragma once

#include "dovel_parser/cli/command.h"
#include "dovel_parser/tree/tip_match.h"

namespace dovel::cli {

// The row of --match in a command's option table.
Option tipMatchOption();

// The matching --match names, or exact when it is not given; another word than exact or loose
// raises UsageError ("--match: " and the reason).
TipMatch tipMatchOf(const Arguments& arguments);

}  // namespace dovel::cli
