// A tree back as Newick text, for tests that compare whole trees: labels as read, lengths in
// the shortest text that reads back as the same number.
#pragma once

#include <charconv>
#include <string>
#include <vector>

#include "dovel_parser/tree/newick.h"

namespace dovel::testing {

inline std::string shortestNumber(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

inline std::string newickText(const PhyloTree& tree) {
  if (tree.nodes.empty()) return ";";
  std::string text;
  // (node, children written yet)
  std::vector<std::pair<std::uint32_t, bool>> stack = {{0, false}};
  while (!stack.empty()) {
    auto [node, done] = stack.back();
    const PhyloTree::Node& at = tree.nodes[node];
    if (!done && !at.isTip()) {
      stack.back().second = true;
      text += '(';
      std::vector<std::uint32_t> children;
      for (std::uint32_t c = at.firstChild; c != PhyloTree::kNone; c = tree.nodes[c].nextSibling) {
        children.push_back(c);
      }
      for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, false});
      continue;
    }
    stack.pop_back();
    if (!at.isTip()) text += ')';
    text += at.label;
    if (at.length) text += ':' + shortestNumber(*at.length);
    // A sibling still to write follows after a comma; the parent closes its parenthesis.
    if (!stack.empty() && !stack.back().second) text += ',';
  }
  return text + ';';
}

}  // namespace dovel::testing
