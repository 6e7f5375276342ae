/*
 * Pairs tree tips with study ids in one pass over the nodes, after indexing the ids by their text
 * and, in loose mode, also by a normalised key. Each pairing is written in both directions, so the
 * two index arrays stay inverses of one another. Every tip ends up either counted as matched or
 * listed as foreign.
 */
#include "dovel_parser/tree/tip_match.h"

#include <unordered_map>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

namespace {

constexpr std::uint32_t kNone = PhyloTree::kNone;
// Marks a loose key that several ids produce; it sits in the map where an index would, so it must
// be tested before use as one.
constexpr std::uint32_t kShared = 0xfffffffeu;

bool isSeparator(char c) noexcept {
  return c == '_' || c == ' ' || c == '|';
}

}  // namespace

TipMatch tipMatchNamed(std::string_view name) {
  if (name == "exact") return TipMatch::Exact;
  if (name == "loose") return TipMatch::Loose;
  throw ValueError("the matching of tips is \"exact\" or \"loose\", not " + quoteForMessage(name));
}

std::string looseMatchKey(std::string_view id) {
  std::string joined;
  joined.reserve(id.size());
  bool pending = false;
  for (const char c : id) {
    if (isSeparator(c)) {
      // A separator is only remembered here and written before the next other character, so
      // leading and trailing runs vanish: "_RT |01_" gives "rt_01".
      pending = !joined.empty();
      continue;
    }
    if (pending) joined += '_';
    pending = false;
    joined += c;
  }
  return unicode::lowerCase(joined);
}

TipMatching matchTips(const PhyloTree& tree, const std::vector<Text>& ids, TipMatch mode) {
  TipMatching matching;
  matching.individualOfNode.assign(tree.nodes.size(), kNone);
  matching.tipOfIndividual.assign(ids.size(), kNone);

  std::unordered_map<std::string_view, std::uint32_t> exact;
  exact.reserve(ids.size());
  // emplace keeps the first of equal ids, so a later duplicate never gets a tip.
  for (std::uint32_t i = 0; i < ids.size(); ++i) exact.emplace(ids[i].view(), i);
  std::unordered_map<std::string, std::uint32_t> loose;
  if (mode == TipMatch::Loose) {
    loose.reserve(ids.size());
    for (std::uint32_t i = 0; i < ids.size(); ++i) {
      const auto [at, added] = loose.emplace(looseMatchKey(ids[i].view()), i);
      // The entry stays in the map, so a third id with this key also fails to claim it.
      if (!added) at->second = kShared;
    }
  }

  for (std::uint32_t n = 0; n < tree.nodes.size(); ++n) {
    const PhyloTree::Node& node = tree.nodes[n];
    if (!node.isTip()) continue;
    std::uint32_t individual = kNone;
    if (const auto found = exact.find(node.label); found != exact.end()) {
      individual = found->second;
    } else if (mode == TipMatch::Loose) {
      const auto found = loose.find(looseMatchKey(node.label));
      if (found != loose.end() && found->second != kShared) individual = found->second;
    }
    // Two tips may loosely name one individual ("A b" and "a_b"): the first keeps it.
    if (individual != kNone && matching.tipOfIndividual[individual] == kNone) {
      matching.individualOfNode[n] = individual;
      matching.tipOfIndividual[individual] = n;
      ++matching.matched;
    } else {
      matching.foreignTips.push_back(n);
    }
  }
  return matching;
}

}  // namespace dovel
