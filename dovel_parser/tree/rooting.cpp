/*
 * Moves the root of a tree and cuts clades out of it, each time building a new tree and leaving
 * the given one unchanged. For rooting, the tree is first seen as a graph without direction; a
 * branch is then chosen by node, outgroup, tip length or midpoint, and the new tree is written by
 * walking outwards from its two ends. Removing a clade walks the rooted tree directly. The code
 * counts on the reader's layout: node 0 is the root and each parent stands before its children.
 */
#include "dovel_parser/tree/rooting.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"

namespace dovel {
namespace {

using Node = PhyloTree::Node;
constexpr std::uint32_t kNone = PhyloTree::kNone;

// The sum is absent only when both lengths are; one missing beside 0.3 counts as 0 and gives 0.3.
std::optional<double> sumOfLengths(std::optional<double> a, std::optional<double> b) {
  if (!a && !b) return std::nullopt;
  return a.value_or(0.0) + b.value_or(0.0);
}

// The tree as the unrooted graph it stands for: every node with its neighbours (children in the
// written order, then the parent) and the length of the branch to each. A root with two children
// is left out, its two branches joined into one.
class Graph {
 public:
  struct Edge {
    std::uint32_t to;
    std::optional<double> length;
  };

  // The neighbours of all nodes lie in one array, those of n from start_[n] up to start_[n + 1].
  // The extra last entry closes the range of the last node.
  explicit Graph(const PhyloTree& tree) : tree_(tree), start_(tree.nodes.size() + 1, 0) {
    const std::size_t count = tree.nodes.size();
    // Only a root with exactly two children is left out; kNone matches no node, so otherwise all
    // of them stay.
    suppressed_ = count > 0 && rootDegree(tree) == 2 ? 0 : kNone;
    for (std::uint32_t n = 0; n < count; ++n) {
      // Set before the root may be passed over, which gives a left-out root an empty range.
      start_[n] = edges_.size();
      if (n == suppressed_) continue;
      const Node& node = tree.nodes[n];
      for (std::uint32_t c = node.firstChild; c != kNone; c = tree.nodes[c].nextSibling) {
        edges_.push_back({c, tree.nodes[c].length});
      }
      if (node.parent != kNone) edges_.push_back(up(n));
    }
    start_[count] = edges_.size();
  }

  // The neighbour across the branch above `n` in the written tree.
  Edge up(std::uint32_t n) const {
    // `n` must not be the root, which has no branch above it.
    const Node& node = tree_.nodes[n];
    if (node.parent != suppressed_) return {node.parent, node.length};
    std::uint32_t sibling = tree_.nodes[node.parent].firstChild;
    if (sibling == n) sibling = tree_.nodes[sibling].nextSibling;
    // For (A:1,B:2) the branch above A leads to B with length 3, and the one above B leads to A
    // with the same 3, so both directions agree.
    return {sibling, sumOfLengths(node.length, tree_.nodes[sibling].length)};
  }

  const Edge* begin(std::uint32_t n) const { return edges_.data() + start_[n]; }
  const Edge* end(std::uint32_t n) const { return edges_.data() + start_[n + 1]; }
  bool isNode(std::uint32_t n) const { return n != suppressed_; }

 private:
  // A reference, so the tree must outlive the graph.
  const PhyloTree& tree_;
  std::uint32_t suppressed_ = kNone;
  std::vector<std::size_t> start_;
  std::vector<Edge> edges_;
};

// Builds a tree in the reader's layout, node by node in preorder.
class TreeWriter {
 public:
  explicit TreeWriter(const PhyloTree& from, std::size_t room) {
    out_.name = from.name;
    out_.nodes.reserve(room);
    lastChild_.reserve(room);
  }

  // Keeps the node's label, support and place in the text but resets its links, which hold indices
  // of the old tree. The parent must have been added before.
  std::uint32_t add(Node node, std::uint32_t parent, std::optional<double> length) {
    const auto index = static_cast<std::uint32_t>(out_.nodes.size());
    node.parent = parent;
    node.firstChild = kNone;
    node.nextSibling = kNone;
    node.length = length;
    out_.nodes.push_back(std::move(node));
    lastChild_.push_back(kNone);
    if (parent != kNone) {
      if (lastChild_[parent] == kNone) {
        out_.nodes[parent].firstChild = index;
      } else {
        out_.nodes[lastChild_[parent]].nextSibling = index;
      }
      lastChild_[parent] = index;
    }
    return index;
  }

  // Moves the tree out, so it is the last call on a writer.
  PhyloTree take() { return std::move(out_); }

 private:
  PhyloTree out_;
  std::vector<std::uint32_t> lastChild_;
};

// The tree rooted on the branch between `first` and `second`, the root `toFirst` from `first`
// along it and `toSecond` from `second`; `first`'s side comes first.
PhyloTree rootBetween(const PhyloTree& tree, const Graph& graph, std::uint32_t first,
                      std::uint32_t second, std::optional<double> toFirst,
                      std::optional<double> toSecond) {
  // One more than the old tree, for the new root; a two-child root that is left out makes up for
  // it.
  TreeWriter writer(tree, tree.nodes.size() + 1);
  Node root;
  const std::uint32_t top = writer.add(root, kNone, std::nullopt);
  struct Visit {
    std::uint32_t node, from, parent;
    std::optional<double> length;
  };
  // The last entry is taken first, so `first` goes at the end to become the root's first child.
  std::vector<Visit> stack = {{second, first, top, toSecond}, {first, second, top, toFirst}};
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    const std::uint32_t added = writer.add(tree.nodes[visit.node], visit.parent, visit.length);
    const std::size_t mark = stack.size();
    for (const Graph::Edge* edge = graph.begin(visit.node); edge != graph.end(visit.node); ++edge) {
      // Leaving out the node the walk came from keeps it from turning back. A former parent
      // reached from below becomes a child, after the written children.
      if (edge->to != visit.from) stack.push_back({edge->to, visit.node, added, edge->length});
    }
    // The stack hands out its entries backwards; reversing the new ones makes them come out, and
    // be written, in the graph's order.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  return writer.take();
}

// The two ends of the branch above `node` (as a branch of the unrooted tree) and its length.
struct Ends {
  std::uint32_t below, above;
  std::optional<double> length;
};

// `above` is the parent, or the sibling when the parent is a two-child root that the graph leaves
// out.
Ends endsAbove(const PhyloTree& tree, const Graph& graph, std::uint32_t node) {
  if (node == 0 || node >= tree.nodes.size()) {
    throw ValueError("the root has no branch above it to root the tree on");
  }
  const Graph::Edge up = graph.up(node);
  return {node, up.to, up.length};
}

std::string outgroupText(const std::vector<std::string>& outgroup) {
  std::string text;
  for (const std::string& label : outgroup) {
    if (!text.empty()) text += ", ";
    text += quoteForMessage(label);
  }
  return text;
}

// The outgroup's node, and whether that node's clade is the outgroup (true) or all the other tips.
std::pair<std::uint32_t, bool> findOutgroup(const PhyloTree& tree,
                                            const std::vector<std::string>& outgroup) {
  std::unordered_map<std::string_view, std::uint32_t> tipOf;
  std::size_t tips = 0;
  for (std::uint32_t n = 0; n < tree.nodes.size(); ++n) {
    if (!tree.nodes[n].isTip()) continue;
    // Counted apart from the map, which holds only one entry for tips that share a label, such as
    // unnamed ones.
    ++tips;
    tipOf.emplace(tree.nodes[n].label, n);
  }
  std::vector<std::uint32_t> inside(tree.nodes.size(), 0);
  std::vector<std::uint32_t> size(tree.nodes.size(), 0);
  std::unordered_set<std::uint32_t> chosen;
  for (const std::string& label : outgroup) {
    const auto found = tipOf.find(label);
    if (found == tipOf.end()) {
      throw LookupError("the outgroup's tip " + quoteForMessage(label) + " is not in the tree");
    }
    // A label given twice counts once, so `inside` and `wanted` stay in step.
    if (chosen.insert(found->second).second) inside[found->second] = 1;
  }
  const std::size_t wanted = chosen.size();
  if (wanted == 0) throw ValueError("the outgroup names no tip");
  // With every tip in the outgroup, no tip would be left for the other side of a branch.
  if (wanted == tips) throw ValueError("the outgroup holds every tip of the tree");
  // Backwards through preorder each child comes before its parent, so a node's counts are complete
  // when they are added to the parent's.
  for (std::uint32_t n = static_cast<std::uint32_t>(tree.nodes.size()); n-- > 0;) {
    if (tree.nodes[n].isTip()) size[n] = 1;
    const std::uint32_t parent = tree.nodes[n].parent;
    if (parent != kNone) {
      size[parent] += size[n];
      inside[parent] += inside[n];
    }
  }
  // Looks for a clade holding the chosen tips and no others. Node 0 is left out, as no branch
  // stands above it.
  for (std::uint32_t n = 1; n < tree.nodes.size(); ++n) {
    if (inside[n] == wanted && size[n] == wanted) return {n, true};
  }
  // The outgroup may be spread around the written root. In ((A,B),C,D) with outgroup C and D no
  // clade holds just these two, but (A,B) holds none of them and 4 - 2 = 2 tips, so the branch
  // above it parts the same two groups.
  for (std::uint32_t n = 1; n < tree.nodes.size(); ++n) {
    if (inside[n] == 0 && size[n] == tips - wanted) return {n, false};
  }
  throw ValueError("the outgroup " + outgroupText(outgroup) +
                   " is not one side of a branch of the tree");
}

}  // namespace

std::size_t rootDegree(const PhyloTree& tree) noexcept {
  if (tree.nodes.empty()) return 0;
  std::size_t degree = 0;
  for (std::uint32_t c = tree.nodes[0].firstChild; c != kNone; c = tree.nodes[c].nextSibling) {
    ++degree;
  }
  return degree;
}

bool isUnrooted(const PhyloTree& tree) noexcept {
  // A root with three children is the usual way to write an unrooted tree.
  return rootDegree(tree) == 3;
}

// For a child of a two-child root the length is that of the joined branch, both halves together.
Branch branchAbove(const PhyloTree& tree, std::uint32_t node) {
  const Graph graph(tree);
  return {node, endsAbove(tree, graph, node).length};
}

PhyloTree rootOnBranch(const PhyloTree& tree, std::uint32_t node, std::optional<double> fromNode) {
  const Graph graph(tree);
  const Ends ends = endsAbove(tree, graph, node);
  std::optional<double> toBelow, toAbove;
  if (ends.length) {
    const double length = *ends.length;
    // The distance is held within the branch: with length 4, a distance of 1 gives 1 and 3, a
    // distance of 9 gives 4 and 0, and none gives 2 and 2. The inner max keeps the upper bound
    // from falling below 0, as std::clamp requires ordered bounds.
    toBelow = std::clamp(fromNode.value_or(length / 2), 0.0, std::max(length, 0.0));
    toAbove = fromNode ? length - *toBelow : length / 2;
  }
  return rootBetween(tree, graph, ends.below, ends.above, toBelow, toAbove);
}

std::uint32_t outgroupNode(const PhyloTree& tree, const std::vector<std::string>& outgroup) {
  // The node may head the outgroup's clade or that of all the other tips; which one is not told
  // here.
  return findOutgroup(tree, outgroup).first;
}

PhyloTree rootOnOutgroup(const PhyloTree& tree, const std::vector<std::string>& outgroup) {
  const auto [node, isOutgroup] = findOutgroup(tree, outgroup);
  const Graph graph(tree);
  const Ends ends = endsAbove(tree, graph, node);
  // Stays absent for a branch without a length, so the new root's branches carry none either.
  std::optional<double> half;
  if (ends.length) half = *ends.length / 2;
  // The ends are swapped between the two cases so that the outgroup is the root's first child in
  // both.
  if (isOutgroup) return rootBetween(tree, graph, ends.below, ends.above, half, half);
  return rootBetween(tree, graph, ends.above, ends.below, half, half);
}

std::uint32_t longestTipBranch(const PhyloTree& tree) {
  const Graph graph(tree);
  std::uint32_t best = kNone;
  // Starting below every number lets a tip with length 0 win when there is no longer one. The
  // strict comparison keeps the first of equal tips.
  double longest = -std::numeric_limits<double>::infinity();
  for (std::uint32_t n = 1; n < tree.nodes.size(); ++n) {
    if (!tree.nodes[n].isTip()) continue;
    const double length = graph.up(n).length.value_or(0.0);
    if (length > longest) {
      longest = length;
      best = n;
    }
  }
  return best;
}

PhyloTree rootOnLongestTipBranch(const PhyloTree& tree) {
  const std::uint32_t tip = longestTipBranch(tree);
  // Node 0 is not considered, so a tree of a single node ends here too.
  if (tip == kNone) throw ValueError("the tree has no tip to root it on");
  return rootOnBranch(tree, tip);
}

// Finds the longest path between tips with two walks: the tip farthest from some tip is one end,
// and the tip farthest from that end is the other. The root goes halfway between them.
PhyloTree rootAtMidpoint(const PhyloTree& tree) {
  const Graph graph(tree);
  const std::size_t count = tree.nodes.size();
  // Distances from one node to every other, with the way back, by a walk of the graph.
  std::vector<double> distance(count);
  std::vector<std::uint32_t> back(count);
  auto walkFrom = [&](std::uint32_t start) {
    // -1 marks a node not reached yet, as opposed to the 0 of the start.
    std::fill(distance.begin(), distance.end(), -1.0);
    std::fill(back.begin(), back.end(), kNone);
    std::vector<std::uint32_t> stack = {start};
    distance[start] = 0.0;
    while (!stack.empty()) {
      const std::uint32_t at = stack.back();
      stack.pop_back();
      for (const Graph::Edge* edge = graph.begin(at); edge != graph.end(at); ++edge) {
        if (distance[edge->to] >= 0.0) continue;
        distance[edge->to] = distance[at] + edge->length.value_or(0.0);
        back[edge->to] = at;
        stack.push_back(edge->to);
      }
    }
  };
  auto farthestTip = [&] {
    std::uint32_t best = kNone;
    for (std::uint32_t n = 0; n < count; ++n) {
      // A left-out root is never reached and must not be compared. Of equally distant tips the
      // lowest index wins.
      if (!graph.isNode(n) || !tree.nodes[n].isTip()) continue;
      if (best == kNone || distance[n] > distance[best]) best = n;
    }
    return best;
  };
  std::uint32_t firstTip = kNone;
  for (std::uint32_t n = 0; n < count && firstTip == kNone; ++n) {
    if (graph.isNode(n) && tree.nodes[n].isTip()) firstTip = n;
  }
  if (firstTip == kNone) throw ValueError("the tree has no tip to root it on");
  walkFrom(firstTip);
  const std::uint32_t one = farthestTip();
  walkFrom(one);
  const std::uint32_t other = farthestTip();
  if (one == other) throw ValueError("the tree has one tip only");
  // In ((A:1,B:2):1,C:5) the walk from A finds C at 7, and the walk from C finds B at 8, so half
  // is 4.
  const double half = distance[other] / 2;
  // Walk back from the farther end to the branch that holds the midpoint.
  std::uint32_t at = other;
  while (back[at] != kNone && distance[back[at]] > half) at = back[at];
  // In that example the way back from B passes the inner node at 6, more than 4, and stops there
  // because C is at 0. The root lands on the joined branch of length 6, 4 from C and 2 from the
  // inner node. A node exactly at the midpoint becomes `near`, with distance 0.
  const std::uint32_t near = back[at];  // the end of the branch on `one`'s side
  const double toNear = half - distance[near];
  const double toFar = distance[at] - half;
  // `one`'s side first when it is the first of the two tips in tree order.
  if (one < other) return rootBetween(tree, graph, near, at, toNear, toFar);
  return rootBetween(tree, graph, at, near, toFar, toNear);
}

PhyloTree withoutClade(const PhyloTree& tree, std::uint32_t node) {
  if (node == 0 || node >= tree.nodes.size()) {
    throw ValueError("the root's clade is the whole tree");
  }
  const std::uint32_t parent = tree.nodes[node].parent;
  std::size_t siblings = 0;
  std::uint32_t kept = kNone;
  for (std::uint32_t c = tree.nodes[parent].firstChild; c != kNone; c = tree.nodes[c].nextSibling) {
    if (c == node) continue;
    ++siblings;
    // Ends as the last sibling, and is used only when there is exactly one.
    kept = c;
  }
  // A parent left with a single child would no longer part anything, so it is dropped and the
  // child takes its place.
  const bool parentGoes = siblings == 1;
  TreeWriter writer(tree, tree.nodes.size());
  struct Visit {
    std::uint32_t node, parent;
    std::optional<double> length;
  };
  std::vector<Visit> stack;
  if (parentGoes && parent == 0) {
    // When the root itself goes, the kept child becomes the root and loses its length, as no
    // branch is above it.
    stack.push_back({kept, kNone, std::nullopt});
  } else {
    stack.push_back({0, kNone, tree.nodes[0].length});
  }
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    if (parentGoes && visit.node == parent) {
      // The two branches join into one: taking A out of ((A:1,B:2):3,C:4) puts B under the root
      // with 3 + 2 = 5.
      stack.push_back({kept, visit.parent, sumOfLengths(visit.length, tree.nodes[kept].length)});
      continue;
    }
    const std::uint32_t added = writer.add(tree.nodes[visit.node], visit.parent, visit.length);
    const std::size_t mark = stack.size();
    for (std::uint32_t c = tree.nodes[visit.node].firstChild; c != kNone;
         c = tree.nodes[c].nextSibling) {
      // Not pushing `node` leaves out its whole clade, since its descendants are reached only
      // through it.
      if (c != node) stack.push_back({c, added, tree.nodes[c].length});
    }
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  return writer.take();
}

}  // namespace dovel
