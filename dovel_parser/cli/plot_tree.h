// `dovel plot FILE OUT --tree TREE`: the options a tree brings to the plot command and the figure
// they ask for. The plot unit appends `plotTreeOptions()` to its own table and calls
// `treeFigureSvg` in place of the picture without a tree when --tree is given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/tools/picture.h"

namespace dovel::cli {

// --tree TREE, --ladderize, --no-lengths, --support MIN, --match exact|loose, --outgroup TIP,...
// and --midpoint.
const std::vector<Option>& plotTreeOptions();

// The figure's options from the arguments. --ladderize, --no-lengths, --support or --match
// without --tree, a --support that is not a number and a --match that is neither word raise
// UsageError.
TreePictureOptions treePictureOptions(const Arguments& arguments);

// The SVG text of the study beside the tree that --tree names (Newick or NEXUS, its first tree),
// at the width given (--width) or its natural one. A tree file that cannot be read raises the
// reader's error, which names it.
std::string treeFigureSvg(const Arguments& arguments, const Placements& placements,
                          std::string title, std::optional<double> width = std::nullopt);

}  // namespace dovel::cli
