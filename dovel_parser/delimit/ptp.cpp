#include "dovel_parser/delimit/ptp.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/tree/rooting.h"

namespace dovel::delimit {
namespace {

using Node = PhyloTree::Node;
constexpr std::uint32_t kNone = PhyloTree::kNone;
constexpr double kUnfilled = -std::numeric_limits<double>::infinity();

FilePlace placeOf(const std::string& name, const Node& node) {
  return FilePlace{name, node.line, node.column};
}

std::string nodeText(const Node& node) {
  if (node.isTip()) return "tip " + quoteForMessage(node.label);
  if (!node.label.empty()) return "node " + quoteForMessage(node.label);
  return "inner node";
}

std::size_t childCount(const PhyloTree& tree, std::uint32_t n) {
  std::size_t count = 0;
  for (std::uint32_t c = tree.nodes[n].firstChild; c != kNone; c = tree.nodes[c].nextSibling) {
    ++count;
  }
  return count;
}

// What the methods need of a tree: lengths on every branch, none negative, two children at every
// inner node (three allowed at the root of an unrooted tree), and three tips at least.
void checkTree(const PhyloTree& tree, const std::string& name) {
  if (tree.nodes.empty()) throw FormatError(FilePlace{name, 0, 0}, "the file holds no tree");
  const Node& root = tree.nodes[0];
  if (!tree.hasLengths()) {
    throw FormatError(placeOf(name, root), "the tree has no branch lengths");
  }
  std::size_t tips = 0;
  for (std::uint32_t n = 0; n < tree.nodes.size(); ++n) {
    const Node& node = tree.nodes[n];
    if (node.isTip()) {
      ++tips;
      // The tips name the specimens that the species are made of.
      if (node.label.empty()) throw FormatError(placeOf(name, node), "a tip has no label");
    }
    if (n != 0) {
      if (!node.length) {
        throw FormatError(placeOf(name, node),
                          "the branch of " + nodeText(node) + " has no length");
      }
      if (*node.length < 0) {
        throw FormatError(placeOf(name, node), "the branch of " + nodeText(node) +
                                                   " has a negative length, " +
                                                   formatReal(*node.length));
      }
    }
    if (node.isTip()) continue;
    const std::size_t children = childCount(tree, n);
    if (children == 1) {
      throw FormatError(placeOf(name, node),
                        "the " + nodeText(node) + " has one child; a binary tree is needed");
    }
    if (children > 3 || (children == 3 && n != 0)) {
      throw FormatError(placeOf(name, node), "the " + nodeText(node) + " has " +
                                                 std::to_string(children) +
                                                 " children (a polytomy); a binary tree is needed");
    }
  }
  if (tips < 3) {
    throw FormatError(placeOf(name, root), "the tree has " + std::to_string(tips) +
                                               (tips == 1 ? " tip" : " tips") +
                                               "; delimiting needs 3 at least");
  }
}

std::size_t tipsBelow(const PhyloTree& tree, std::uint32_t node) {
  std::size_t tips = 0;
  std::vector<std::uint32_t> stack = {node};
  while (!stack.empty()) {
    const std::uint32_t at = stack.back();
    stack.pop_back();
    if (tree.nodes[at].isTip()) ++tips;
    for (std::uint32_t c = tree.nodes[at].firstChild; c != kNone; c = tree.nodes[c].nextSibling) {
      stack.push_back(c);
    }
  }
  return tips;
}

std::size_t distinctCount(const std::vector<std::string>& labels) {
  std::unordered_map<std::string_view, bool> seen;
  for (const std::string& label : labels) seen.emplace(label, true);
  return seen.size();
}

// Roots and crops the tree as the options ask. On a tree that is rooted already the root stays
// where it was written and an outgroup only says what to crop, as the reference program does.
PhyloTree rootedTree(const PhyloTree& tree, const PtpOptions& options, const std::string& name,
                     PtpResult& result) {
  try {
    if (!isUnrooted(tree)) {
      result.rooting = Rooting::AsWritten;
      if (!options.cropOutgroup || options.outgroup.empty()) return tree;
      const std::uint32_t node = outgroupNode(tree, options.outgroup);
      result.outgroupCropped = true;
      // The outgroup's own clade comes out under the written root; where only the other tips
      // form a clade, the outgroup is a side of the root's branch and the tree is rooted on it.
      if (tipsBelow(tree, node) == distinctCount(options.outgroup)) return withoutClade(tree, node);
      return withoutClade(rootOnOutgroup(tree, options.outgroup), 1);
    }
    PhyloTree rooted;
    if (options.outgroup.empty()) {
      const std::uint32_t tip = longestTipBranch(tree);
      result.rooting = Rooting::LongestTipBranch;
      result.rootTip = tree.nodes[tip].label;
      rooted = rootOnBranch(tree, tip);
    } else {
      result.rooting = Rooting::Outgroup;
      rooted = rootOnOutgroup(tree, options.outgroup);
      if (options.cropOutgroup) {
        result.outgroupCropped = true;
        return withoutClade(rooted, 1);
      }
    }
    return rooted;
  } catch (const FormatError&) {
    throw;
  } catch (const Error& error) {
    throwWithCause(FormatError(FilePlace{name, 0, 0}, error.what()));
  }
}

// The dynamic programme. For each node and each number k of counted speciation branches below
// it, the best partial delimitation of its clade: either the node is a species' root (k = 0), or
// both branches to its children are speciation branches and each child contributes one of its
// own entries. An entry is scored with the speciation branches already known to lie above it in
// any delimitation that makes the node a speciation node (the branches along its path to the root
// and those to the siblings along it) and the coalescent likelihood of the species below: the
// sum of each species' own (mPTP) or the one of all coalescent branches below (PTP). The root's
// entries are whole delimitations; PTP takes the best score, mPTP the best corrected Akaike
// criterion, which keeps one rate per species from splitting every clade.
class Programme {
 public:
  Programme(const PhyloTree& tree, const PtpOptions& options)
      : tree_(tree), options_(options), count_(tree.nodes.size()) {}

  struct Outcome {
    std::vector<std::uint32_t> speciesRoots;  // nodes of the rooted tree
    double nullScore = 0;
    double bestScore = 0;
    std::size_t countedEdges = 0;
  };

  Outcome run() {
    measure();
    for (std::uint32_t v = static_cast<std::uint32_t>(count_); v-- > 0;) fill(v);
    Outcome outcome;
    outcome.nullScore = exponentialLogLikelihood(inside_[0], insideSum_[0]);
    outcome.countedEdges = inside_[0];
    const std::size_t best = chooseAtRoot();
    outcome.bestScore = bins_[0][best].score;
    collect(best, outcome.speciesRoots);
    return outcome;
  }

 private:
  struct Bin {
    double score = kUnfilled;
    double coalescent = 0;  // mPTP: the sum of the species' log-likelihoods
    double speciation = 0;  // the summed length of the counted speciation branches below
    std::uint32_t species = 0;
  };
  // The left child's entry an entry was made of (the right one's follows from k, the stems and
  // it), or kNone where the node is a species' root: four bytes per entry, the only table kept
  // for the whole tree.
  using Back = std::uint32_t;

  bool counted(std::uint32_t n) const {
    return n != 0 && *tree_.nodes[n].length > options_.minimumBranch;
  }
  double lengthOf(std::uint32_t n) const { return counted(n) ? *tree_.nodes[n].length : 0.0; }

  // The counted branches inside each clade, and along each node's path and the siblings' branches
  // (what is speciation whenever the node is).
  void measure() {
    inside_.assign(count_, 0);
    insideSum_.assign(count_, 0.0);
    above_.assign(count_, 0);
    aboveSum_.assign(count_, 0.0);
    tips_ = 0;
    for (std::uint32_t v = static_cast<std::uint32_t>(count_); v-- > 0;) {
      const Node& node = tree_.nodes[v];
      if (node.isTip()) ++tips_;
      for (std::uint32_t c = node.firstChild; c != kNone; c = tree_.nodes[c].nextSibling) {
        inside_[v] += inside_[c] + (counted(c) ? 1 : 0);
        insideSum_[v] += insideSum_[c] + lengthOf(c);
      }
    }
    for (std::uint32_t v = 0; v < count_; ++v) {
      std::size_t edges = above_[v];
      double sum = aboveSum_[v];
      const Node& node = tree_.nodes[v];
      for (std::uint32_t c = node.firstChild; c != kNone; c = tree_.nodes[c].nextSibling) {
        edges += counted(c) ? 1 : 0;
        sum += lengthOf(c);
      }
      for (std::uint32_t c = node.firstChild; c != kNone; c = tree_.nodes[c].nextSibling) {
        above_[c] = edges;
        aboveSum_[c] = sum;
      }
    }
    bins_.assign(count_, {});
    backs_.assign(count_, {});
    logOf_.assign(inside_.empty() ? 1 : inside_[0] + 1, 0.0);
    for (std::size_t n = 1; n < logOf_.size(); ++n) logOf_[n] = std::log(static_cast<double>(n));
  }

  // exponentialLogLikelihood with the logarithm of the count from a table: the same value, one
  // logarithm fewer in the programme's inner loop.
  double logLikelihood(std::size_t count, double sum) const {
    if (count == 0) return 0.0;
    return static_cast<double>(count) * (logOf_[count] - 1.0 - std::log(sum));
  }

  double scoreOf(std::uint32_t v, std::size_t k, double speciation, double coalescent) const {
    const double speciationPart = logLikelihood(above_[v] + k, aboveSum_[v] + speciation);
    if (options_.rates == CoalescentRates::PerSpecies) return coalescent + speciationPart;
    return speciationPart + logLikelihood(inside_[v] - k, insideSum_[v] - speciation);
  }

  void fill(std::uint32_t v) {
    std::vector<Bin>& bins = bins_[v];
    bins.assign(inside_[v] + 1, Bin{});
    backs_[v].assign(inside_[v] + 1, kNone);
    Bin& root = bins[0];
    root.coalescent = exponentialLogLikelihood(inside_[v], insideSum_[v]);
    root.speciation = 0;
    root.species = 1;
    root.score = scoreOf(v, 0, 0.0, root.coalescent);
    const Node& node = tree_.nodes[v];
    if (node.isTip()) return;
    const std::uint32_t a = node.firstChild;
    const std::uint32_t b = tree_.nodes[a].nextSibling;
    const std::size_t stems = (counted(a) ? 1 : 0) + (counted(b) ? 1 : 0);
    const std::vector<Bin>& left = bins_[a];
    const std::vector<Bin>& right = bins_[b];
    for (std::uint32_t i = 0; i < left.size(); ++i) {
      if (left[i].score == kUnfilled) continue;
      for (std::uint32_t j = 0; j < right.size(); ++j) {
        if (right[j].score == kUnfilled) continue;
        const std::size_t k = i + j + stems;
        const double speciation =
            left[i].speciation + right[j].speciation + lengthOf(a) + lengthOf(b);
        const double coalescent = left[i].coalescent + right[j].coalescent;
        const double score = scoreOf(v, k, speciation, coalescent);
        if (score > bins[k].score) {
          bins[k] = Bin{score, coalescent, speciation, left[i].species + right[j].species};
          backs_[v][k] = i;
        }
      }
    }
    // The children's scores are no longer needed; their back pointers are.
    std::vector<Bin>().swap(bins_[a]);
    std::vector<Bin>().swap(bins_[b]);
  }

  // The corrected Akaike criterion of a delimitation, in log-likelihood units (higher is better):
  // one coalescent rate per species and one speciation rate, except for the null model, which
  // has the coalescent rate alone.
  double criterion(const Bin& bin) const {
    const double parameters = bin.species > 1 ? bin.species + 1.0 : 1.0;
    const double sample = static_cast<double>(tips_) + 2.0;
    return bin.score - parameters - parameters * (parameters + 1.0) / (sample - parameters - 1.0);
  }

  std::size_t chooseAtRoot() const {
    const std::vector<Bin>& bins = bins_[0];
    std::size_t best = 0;
    const bool multi = options_.rates == CoalescentRates::PerSpecies;
    double bestValue = multi ? criterion(bins[0]) : bins[0].score;
    for (std::size_t k = 1; k < bins.size(); ++k) {
      if (bins[k].score == kUnfilled) continue;
      const double value = multi ? criterion(bins[k]) : bins[k].score;
      // Among equals the delimitation with more speciation branches, as the reference does.
      if (value >= bestValue) {
        best = k;
        bestValue = value;
      }
    }
    return best;
  }

  void collect(std::size_t best, std::vector<std::uint32_t>& roots) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack = {
        {0, static_cast<std::uint32_t>(best)}};
    while (!stack.empty()) {
      const auto [v, k] = stack.back();
      stack.pop_back();
      const Back left = backs_[v][k];
      if (left == kNone) {
        roots.push_back(v);
        continue;
      }
      const std::uint32_t a = tree_.nodes[v].firstChild;
      const std::uint32_t b = tree_.nodes[a].nextSibling;
      const std::uint32_t stems = (counted(a) ? 1 : 0) + (counted(b) ? 1 : 0);
      stack.emplace_back(b, k - left - stems);
      stack.emplace_back(a, left);
    }
  }

  const PhyloTree& tree_;
  const PtpOptions& options_;
  std::size_t count_;
  std::size_t tips_ = 0;
  std::vector<std::size_t> inside_, above_;
  std::vector<double> insideSum_, aboveSum_;
  std::vector<double> logOf_;
  std::vector<std::vector<Bin>> bins_;
  std::vector<std::vector<Back>> backs_;
};

}  // namespace

double exponentialLogLikelihood(std::size_t count, double sum) noexcept {
  if (count == 0) return 0.0;
  const auto n = static_cast<double>(count);
  return n * (std::log(n) - 1.0 - std::log(sum));
}

double chiSquaredOneTail(double statistic) noexcept {
  if (!(statistic > 0)) return 1.0;
  return std::erfc(std::sqrt(statistic / 2.0));
}

PtpResult delimitPtp(const PhyloTree& tree, const PtpOptions& options, const std::string& name) {
  checkTree(tree, name);
  PtpResult result;
  result.rooted = rootedTree(tree, options, name, result);
  const PhyloTree& rooted = result.rooted;
  result.edges = rooted.nodes.size() - 1;
  const Programme::Outcome outcome = Programme(rooted, options).run();
  result.nullScore = outcome.nullScore;
  result.bestScore = outcome.bestScore;
  result.countedEdges = outcome.countedEdges;
  result.bestSpecies = outcome.speciesRoots.size();
  std::vector<std::uint32_t> roots = outcome.speciesRoots;
  if (options.rates == CoalescentRates::One) {
    result.pValue = chiSquaredOneTail(2.0 * (result.bestScore - result.nullScore));
    result.testPassed = *result.pValue < options.pValue;
    if (!result.testPassed) roots = {0};
  }
  // Each tip's species, then the species in the order of their first tip in the tree given.
  std::unordered_map<std::string_view, std::uint32_t> speciesOf;
  for (std::uint32_t s = 0; s < roots.size(); ++s) {
    std::vector<std::uint32_t> stack = {roots[s]};
    while (!stack.empty()) {
      const std::uint32_t at = stack.back();
      stack.pop_back();
      const Node& node = rooted.nodes[at];
      if (node.isTip()) speciesOf.emplace(node.label, s);
      for (std::uint32_t c = node.firstChild; c != kNone; c = rooted.nodes[c].nextSibling) {
        stack.push_back(c);
      }
    }
  }
  std::vector<std::uint32_t> order(roots.size(), kNone);
  for (const std::uint32_t tip : tree.tips()) {
    const auto found = speciesOf.find(tree.nodes[tip].label);
    if (found == speciesOf.end()) continue;  // a cropped outgroup's tip
    std::uint32_t& place = order[found->second];
    if (place == kNone) {
      place = static_cast<std::uint32_t>(result.species.size());
      result.species.emplace_back();
    }
    result.species[place].push_back(tree.nodes[tip].label);
  }
  return result;
}

}  // namespace dovel::delimit
