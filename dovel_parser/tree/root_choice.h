// The root a user asks for before a tree is checked or drawn: the tree as read, rooted on an
// outgroup, or at the midpoint of its longest path; and the words that tell a reader of the
// figure how the tree came to be rooted where it is.
#pragma once

#include <string>
#include <vector>

#include "dovel_parser/tree/newick.h"

namespace dovel {

struct RootChoice {
  // The tips of the outgroup, by their labels as written ('_' or ' ' alike); empty for none.
  std::vector<std::string> outgroup;
  bool midpoint = false;  // at the midpoint; not together with an outgroup
};

struct ChosenRoot {
  PhyloTree tree;
  // How it was rooted ("rooted on the outgroup A, B", "rooted at the midpoint"); empty for a tree
  // as read.
  std::string note;
};

// The tree rooted as chosen (see rooting.h), or as read when the choice asks for nothing. An
// outgroup label that is no tip raises LookupError naming it; an outgroup that is not one side
// of a branch, ValueError; an outgroup together with the midpoint, ValueError.
ChosenRoot rootAsChosen(const PhyloTree& tree, const RootChoice& choice);

// What a figure says of an unrooted tree drawn as read: where its root stands.
inline constexpr const char* kUnrootedNote =
    "unrooted tree drawn from the node where its file begins; its root there means nothing";

}  // namespace dovel
