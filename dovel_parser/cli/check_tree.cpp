/*
 * Supplies the tree options of the check command and turns them into a report, checking the
 * options before the tree is read and leaving the plain check to the caller when --tree is absent.
 */
#include "dovel_parser/cli/check_tree.h"

#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/cli/tip_match_option.h"
#include "dovel_parser/cli/tree_root_option.h"
#include "dovel_parser/tree/newick.h"

namespace dovel::cli {

const std::vector<Option>& checkTreeOptions() {
  // Built at the first call, so that a command table initialised in another unit can already copy
  // it.
  static const std::vector<Option> options = withTreeRootOptions({
      {"tree", 0, "TREE",
       "also warn of each subset whose members fall into several clades of TREE"},
      tipMatchOption(),
  });
  return options;
}

std::optional<CheckReport> checkWithTree(const Arguments& arguments, const ReadStudy& study) {
  // Read ahead of the --tree test, so the root options are looked at even when no tree is given.
  const RootChoice choice = rootChoiceOf(arguments);
  if (!arguments.has("tree")) {
    if (arguments.has("match")) throw UsageError{"--match needs --tree TREE"};
    return std::nullopt;
  }
  // Settled before the tree is read, so that a wrong --match word is reported first.
  const TipMatch match = tipMatchOf(arguments);
  return checkStudy(study, readRootedTree(arguments, choice).tree, match);
}

}  // namespace dovel::cli
