#include "dovel_parser/tree/root_choice.h"

#include <algorithm>
#include <set>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/tree/rooting.h"

namespace dovel {

namespace {

// The tip labels of the outgroup as the tree holds them: an unquoted '_' is read as a space, so
// a label given with '_' names the tip written either way.
std::vector<std::string> asTipLabels(const PhyloTree& tree, const std::vector<std::string>& given) {
  std::set<std::string> tips;
  for (const std::uint32_t tip : tree.tips()) tips.insert(tree.nodes[tip].label);
  std::vector<std::string> labels;
  for (std::string label : given) {
    if (!tips.count(label)) {
      std::string spaced = label;
      std::replace(spaced.begin(), spaced.end(), '_', ' ');
      if (tips.count(spaced)) label = spaced;
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace

ChosenRoot rootAsChosen(const PhyloTree& tree, const RootChoice& choice) {
  if (!choice.outgroup.empty() && choice.midpoint) {
    throw ValueError("a tree is rooted on an outgroup or at the midpoint, not both");
  }
  if (choice.midpoint) return {rootAtMidpoint(tree), "rooted at the midpoint"};
  if (choice.outgroup.empty()) return {tree, {}};
  const std::vector<std::string> labels = asTipLabels(tree, choice.outgroup);
  std::string note = "rooted on the outgroup ";
  for (std::size_t i = 0; i < labels.size(); ++i) note += (i == 0 ? "" : ", ") + labels[i];
  return {rootOnOutgroup(tree, labels), std::move(note)};
}

}  // namespace dovel
