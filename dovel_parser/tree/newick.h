// Phylogenetic trees as they are written beside a study: Newick text (one tree or several, each
// ending with ';') and the trees block of a NEXUS file with its translate table. The reader walks
// the text with a stack of its own, so that however deep a tree is nested (a caterpillar of a
// hundred thousand tips) it needs no more of the call stack than a flat one, and what it keeps
// grows with the text and never beyond it.
//
// Newick as read here: a tip or an internal node may carry a label and, after ':', a branch
// length; an unquoted label reads '_' as a space, a label in single quotes keeps every character
// and writes a quote as two; text in square brackets is a comment and is skipped (brackets nest);
// white space between the parts is ignored. The label of an internal node that reads as a number
// is its support value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovel {

// A tree rooted as it was written: node 0 is the root, every node before its children (preorder),
// children in the order the text gives them.
struct PhyloTree {
  static constexpr std::uint32_t kNone = 0xffffffffu;

  struct Node {
    std::uint32_t parent = kNone;
    std::uint32_t firstChild = kNone;
    std::uint32_t nextSibling = kNone;
    std::string label;              // as read, with '_' of an unquoted label read as a space
    std::optional<double> length;   // the branch to the parent
    std::optional<double> support;  // an internal node's label that reads as a number
    // Where the node's label stands in the text it was read from (for an inner node, the place
    // just after its ')'), counted from 1; 0 for a node not read from text. Messages about a
    // node (its branch, its children) name this place.
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool isTip() const noexcept { return firstChild == kNone; }
  };

  std::string name;  // the name a NEXUS tree statement gives it; empty in Newick text
  std::vector<Node> nodes;

  // The tips from top to bottom as written (left to right in the text).
  std::vector<std::uint32_t> tips() const;
  // Whether any branch carries a length.
  bool hasLengths() const noexcept;
};

// The trees of Newick text, in order. `name` names the text in messages ("trees.nwk"); a text that
// is not Newick raises FormatError "NAME:LINE:COLUMN: what was expected", its content quoted
// through the message helpers. A tree holds at least one node; a tip label given twice in one
// tree is refused, since the tips must name specimens one to one.
std::vector<PhyloTree> readNewick(std::string_view text, const std::string& name);

// The trees of the trees blocks of a NEXUS text, with the tips' labels translated by the block's
// translate table. Other blocks are skipped.
std::vector<PhyloTree> readNexusTrees(std::string_view text, const std::string& name);

// Either of the two, told by the text: NEXUS when it begins with "#NEXUS" (in any case, after white
// space), Newick otherwise.
std::vector<PhyloTree> readTrees(std::string_view text, const std::string& name);

// Reads the file and its trees; a file that cannot be read raises FileError.
std::vector<PhyloTree> readTreeFile(const std::filesystem::path& path);

// The first tree of the file, for the tools that draw or check one tree; a file without a tree
// raises FormatError.
PhyloTree readFirstTree(const std::filesystem::path& path);

}  // namespace dovel
