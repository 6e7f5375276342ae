// The tree reader on any bytes: trees or a clear error naming the text with a line and a column,
// never a crash, a hang or memory out of proportion to the text. What it reads must hold together
// (parents before their children, as many nodes as the text can give at most), and the clade
// count and the figure must take it whole.
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tree/clades.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace dovel;

// The tips as the individuals of a study with one dovelition that puts every other tip in one of
// two subsets, and the figure of the study beside the tree.
void drawBeside(const PhyloTree& tree) {
  Placements placements;
  DovelitionColumn column;
  column.heading = "halves";
  column.subsetLabels = {Text("a"), Text("b")};
  for (const std::uint32_t tip : tree.tips()) {
    placements.individuals.emplace_back(tree.nodes[tip].label);
    placements.records.push_back(nullptr);
    column.subsetOf.push_back(static_cast<std::uint32_t>(placements.individuals.size() % 2));
    column.membershipOf.push_back(nullptr);
  }
  placements.listed = placements.individuals.size();
  placements.dovelitions.push_back(column);
  const TipMatching matching = matchTips(tree, placements.individuals, TipMatch::Loose);
  const std::vector<std::size_t> clades = cladesPerSubset(tree, matching, column);
  if (clades.size() != 2) fuzz::finding("a clade count per subset is missing");
  TreePictureOptions options;
  options.ladderize = true;
  options.support = 0;
  const TreePicture picture = drawTreePicture(placements, tree, options);
  if (treePictureSvg(picture, placements, tree, options).find("</svg>") == std::string::npos) {
    fuzz::finding("the figure is not a whole SVG document");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = "input.tre";
  const std::optional<std::vector<PhyloTree>> read =
      fuzz::treesOf(data, size, name, [&name](const Error& error) {
        fuzz::checkReadFailure(error, name);
        if (std::string(error.what()).rfind(name + ":", 0) != 0) {
          fuzz::finding(std::string("the message does not begin with the place: ") + error.what());
        }
      });
  if (!read) return 0;
  const std::vector<PhyloTree>& trees = *read;
  std::size_t nodes = 0;
  for (const PhyloTree& tree : trees) {
    if (tree.nodes.empty()) fuzz::finding("a tree without nodes");
    nodes += tree.nodes.size();
    for (std::uint32_t n = 1; n < tree.nodes.size(); ++n) {
      if (tree.nodes[n].parent >= n) fuzz::finding("a node stands before its parent");
    }
    if (tree.nodes[0].parent != PhyloTree::kNone) fuzz::finding("the root has a parent");
  }
  // Every node but a tree's first takes a character of the text ('(' or ',').
  if (nodes > size + trees.size()) fuzz::finding("more nodes than the text can give");
  if (size <= 4096) {
    for (const PhyloTree& tree : trees) drawBeside(tree);
  }
  return 0;
}
