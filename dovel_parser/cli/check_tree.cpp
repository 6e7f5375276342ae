#include "dovel_parser/cli/check_tree.h"

#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"

namespace dovel::cli {

const std::vector<Option>& checkTreeOptions() {
  static const std::vector<Option> options = {
      {"tree", 0, "TREE",
       "also warn of each subset whose members fall into several clades of TREE"},
      {"match", 0, "exact|loose",
       "with --tree: match tips to ids exactly (the default) or ignoring case and _ | space"},
  };
  return options;
}

std::optional<CheckReport> checkWithTree(const Arguments& arguments, const ReadStudy& study) {
  if (!arguments.has("tree")) {
    if (arguments.has("match")) throw UsageError{"--match needs --tree TREE"};
    return std::nullopt;
  }
  TipMatch match = TipMatch::Exact;
  if (const auto named = arguments.value("match")) {
    try {
      match = tipMatchNamed(*named);
    } catch (const ValueError& error) {
      throw UsageError{std::string("--match: ") + error.what()};
    }
  }
  const PhyloTree tree = readFirstTree(*arguments.value("tree"));
  return checkStudy(study, tree, match);
}

}  // namespace dovel::cli
