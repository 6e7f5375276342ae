// `dovel table FILE --to itol -o DIR`: one colour-strip dataset per dovelition for tree viewers,
// written into DIR. The table unit accepts "itol" among the forms of --to, appends
// `tableItolOptions()` to its table, and calls `writeItolDatasets` when --to itol is given.
#pragma once

#include <filesystem>
#include <vector>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/document/placement.h"

namespace dovel::cli {

// --tree TREE and --match exact|loose: the tips' labels and the tree figure's colours.
const std::vector<Option>& tableItolOptions();

// Whether the arguments ask for the datasets (--to itol).
bool wantsItol(const Arguments& arguments);

// Writes the datasets into the folder -o names (made when missing): all of them or none, each to
// a temporary file first, renamed only when every one is complete; returns the files written. A
// folder holding any other file is refused with FileError, naming them. Without -o, or with
// --scores or --attributes (which a colour strip cannot show), raises UsageError.
std::vector<std::filesystem::path> writeItolDatasets(const Arguments& arguments,
                                                     const Placements& placements);

}  // namespace dovel::cli
