// `dovel check FILE --tree TREE`: the subsets held against a tree. The check unit appends
// `checkTreeOptions()` to its table and, when --tree is given, reports `checkWithTree` in place of
// the plain check; the report without --tree stays as it is.
#pragma once

#include <optional>
#include <vector>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/tools/check.h"

namespace dovel::cli {

// --tree TREE, --match exact|loose.
const std::vector<Option>& checkTreeOptions();

// The report with the tree's findings (a warning for each subset whose members fall into several
// clades), or nothing when --tree is not given. --match without --tree, or with another word than
// exact or loose, raises UsageError; a tree file that cannot be read, the reader's error.
std::optional<CheckReport> checkWithTree(const Arguments& arguments, const ReadStudy& study);

}  // namespace dovel::cli
