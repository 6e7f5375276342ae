// --outgroup TIP[,TIP...] and --midpoint, the options that root a tree before it is checked or
// drawn: one pair of rows and one reading of them for every command that takes --tree (check,
// table --to itol, plot).
#pragma once

#include <vector>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/tree/root_choice.h"

namespace dovel::cli {

// A command's option table with the rows of --outgroup and --midpoint after its own.
std::vector<Option> withTreeRootOptions(std::vector<Option> options);

// The root the arguments ask for. Both options together, or either without --tree, raise
// UsageError; an empty tip in the list too.
RootChoice rootChoiceOf(const Arguments& arguments);

// The tree of --tree rooted as asked: the reader's errors for the file, and the rooting's (a tip
// that is not in the tree, an outgroup that is no side of a branch) as errors that name the file.
ChosenRoot readRootedTree(const Arguments& arguments, const RootChoice& choice);

}  // namespace dovel::cli
