/*
 * Adds a tree to the plot command: an option table that is joined to the command's own, and the
 * step from parsed arguments to a finished SVG. The arguments are turned into drawing options
 * twice, once early for the checks alone and once when the figure is made. The root is chosen as
 * the tree is read, and the rooted tree then goes through layout and SVG writing with the same
 * options.
 */
#include "dovel_parser/cli/plot_tree.h"

#include <charconv>
#include <cmath>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/tip_match_option.h"
#include "dovel_parser/cli/tree_root_option.h"
#include "dovel_parser/tree/newick.h"

namespace dovel::cli {

// The table is built on the first call, so another file's static command table can use it during
// start-up, whatever order the files are initialised in.
const std::vector<Option>& plotTreeOptions() {
  static const std::vector<Option> options = withTreeRootOptions({
      {"tree", 0, "TREE", "draw the tree of TREE (Newick or NEXUS) beside the partitions"},
      {"ladderize", 0, nullptr, "with --tree: each node's smaller clades above its larger ones"},
      {"no-lengths", 0, nullptr, "with --tree: a cladogram, without branch lengths"},
      {"support", 0, "MIN", "with --tree: write support values of at least MIN on the branches"},
      tipMatchOption(),
  });
  return options;
}

namespace {

double supportFrom(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text such as "70%". std::from_chars also reads "inf" and "nan",
  // which the last test turns away.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    throw UsageError{"--support takes a number, not " + quoteForMessage(text)};
  }
  return value;
}

}  // namespace

TreePictureOptions treePictureOptions(const Arguments& arguments) {
  if (!arguments.has("tree")) {
    for (const char* option : {"ladderize", "no-lengths", "support", "match"}) {
      if (arguments.has(option)) {
        throw UsageError{"--" + std::string(option) + " draws a tree: give it with --tree TREE"};
      }
    }
  }
  TreePictureOptions options;
  options.ladderize = arguments.has("ladderize");
  options.lengths = !arguments.has("no-lengths");
  if (const auto support = arguments.value("support")) options.support = supportFrom(*support);
  options.match = tipMatchOf(arguments);
  // The result is dropped: the call only brings the root options into this early pass, and
  // treeFigureSvg asks for the choice again.
  rootChoiceOf(arguments);
  return options;
}

std::string treeFigureSvg(const Arguments& arguments, const Placements& placements,
                          std::string title, std::optional<double> width) {
  TreePictureOptions options = treePictureOptions(arguments);
  options.width = width;
  const ChosenRoot rooted = readRootedTree(arguments, rootChoiceOf(arguments));
  options.rooted = rooted.note;
  // The picture is laid out from the same rooted tree and options that the SVG writer gets next;
  // the two calls have to agree on both.
  const TreePicture picture = drawTreePicture(placements, rooted.tree, options, std::move(title));
  return treePictureSvg(picture, placements, rooted.tree, options);
}

}  // namespace dovel::cli
