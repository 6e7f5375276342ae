/*
 * Reads --outgroup and --midpoint into a RootChoice and applies it to the first tree of the --tree
 * file. The two steps are separate: rootChoiceOf looks only at the arguments, so conflicting
 * options are refused before a file is opened. Its result is then passed to readRootedTree.
 */
#include "dovel_parser/cli/tree_root_option.h"

#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"

namespace dovel::cli {

namespace {

// The rows of --outgroup and --midpoint in a command's option table.
std::vector<Option> treeRootOptions() {
  return {
      {"outgroup", 0, "TIP,...",
       "with --tree: root the tree on the branch that parts these tips\n"
       "from the rest (an unrooted tree, as maximum-likelihood programs\n"
       "write it, has no root of its own)"},
      {"midpoint", 0, nullptr,
       "with --tree: root the tree at the middle of its longest path\n"
       "between two tips"},
  };
}

}  // namespace

std::vector<Option> withTreeRootOptions(std::vector<Option> options) {
  for (const Option& option : treeRootOptions()) options.push_back(option);
  return options;
}

RootChoice rootChoiceOf(const Arguments& arguments) {
  RootChoice choice;
  choice.midpoint = arguments.has("midpoint");
  // Tips from repeated --outgroup options gather in one list.
  for (const std::string& given : arguments.values("outgroup")) {
    std::size_t at = 0;
    // The comparison is <= so that an empty piece at the end is still seen. "A,B" gives A, then B,
    // and stops with `at` at 4; "A," comes round with `at` at 2, its size, finds an empty tip and
    // is refused.
    while (at <= given.size()) {
      const std::size_t comma = std::min(given.find(',', at), given.size());
      const std::string tip = given.substr(at, comma - at);
      if (tip.empty()) {
        throw UsageError{"--outgroup takes tips separated by commas, not " +
                         quoteForMessage(given)};
      }
      choice.outgroup.push_back(tip);
      at = comma + 1;
    }
  }
  if (!arguments.has("tree")) {
    for (const char* option : {"outgroup", "midpoint"}) {
      if (arguments.has(option)) {
        throw UsageError{"--" + std::string(option) + " roots a tree: give it with --tree TREE"};
      }
    }
  }
  if (choice.midpoint && !choice.outgroup.empty()) {
    throw UsageError{"--outgroup and --midpoint each root the tree: give one of them"};
  }
  return choice;
}

ChosenRoot readRootedTree(const Arguments& arguments, const RootChoice& choice) {
  const std::optional<std::string> path = arguments.value("tree");
  if (!path) throw UsageError{"--tree needs the tree's file"};
  const PhyloTree tree = readFirstTree(*path);
  try {
    // Each kind of error is caught and rethrown as itself, so callers can still tell an unknown
    // tip from an impossible rooting once the path is added.
    return rootAsChosen(tree, choice);
  } catch (const LookupError& error) {
    throw LookupError{*path + ": " + error.what()};
  } catch (const ValueError& error) {
    throw ValueError{*path + ": " + error.what()};
  }
}

}  // namespace dovel::cli
