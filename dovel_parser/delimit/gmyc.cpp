#include "dovel_parser/delimit/gmyc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <string_view>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/delimit/optimise.h"

namespace dovel::delimit {

namespace {

constexpr std::uint32_t kNone = PhyloTree::kNone;

// How finely the exponents are located. The likelihood is flat near its top, so that a step of
// this size changes it by far less than its last printed digit.
constexpr double kExponentTolerance = 1e-8;
// Coordinate rounds stop once a round gains less than this much log-likelihood.
constexpr double kRoundGain = 1e-10;
constexpr int kMostRounds = 100;
// Models within this many log-likelihood units of the best make the confidence ranges.
constexpr double kConfidenceUnits = 2.0;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::uint32_t firstTip(const PhyloTree& tree, std::uint32_t node) {
  while (!tree.nodes[node].isTip()) node = tree.nodes[node].firstChild;
  return node;
}

std::vector<std::uint32_t> childrenOf(const PhyloTree& tree, std::uint32_t node) {
  std::vector<std::uint32_t> children;
  for (std::uint32_t child = tree.nodes[node].firstChild; child != kNone;
       child = tree.nodes[child].nextSibling) {
    children.push_back(child);
  }
  return children;
}

// A node as a message names it: a tip by its label, an internal node by its own label when it has
// one that is no support value, and otherwise by the tips that it joins (the first tip of each of
// its first children).
std::string describeNode(const PhyloTree& tree, std::uint32_t node) {
  const PhyloTree::Node& at = tree.nodes[node];
  if (at.isTip()) return "tip " + quoteForMessage(at.label);
  if (!at.label.empty() && !at.support) return "node " + quoteForMessage(at.label);
  const std::vector<std::uint32_t> children = childrenOf(tree, node);
  constexpr std::size_t kNamed = 3;
  std::string text = node == 0 ? "the root (joining " : "the node joining ";
  const std::size_t named = std::min(children.size(), kNamed);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == named && children.size() <= kNamed ? " and " : ", ";
    text += quoteForMessage(tree.nodes[firstTip(tree, children[i])].label);
  }
  if (children.size() > kNamed)
    text += " and " + std::to_string(children.size() - kNamed) + " more";
  if (node == 0) text += ")";
  return text;
}

// A fault of the tree, told at the place in its text of the node it is about.
[[noreturn]] void refuse(const std::string& name, const PhyloTree& tree, std::uint32_t node,
                         const std::string& reason) {
  const PhyloTree::Node& at = tree.nodes[node];
  throw FormatError(FilePlace{name, at.line, at.column}, reason);
}

// Each node's distance from the root; a branch without a length counts as 0.
std::vector<double> depthsOf(const PhyloTree& tree) {
  std::vector<double> depth(tree.nodes.size(), 0.0);
  for (std::size_t node = 1; node < tree.nodes.size(); ++node) {
    const PhyloTree::Node& at = tree.nodes[node];
    depth[node] = depth[at.parent] + at.length.value_or(0.0);
  }
  return depth;
}

// Everything GMYC needs of a tree, refused in the order a user would mend it: the tips, the
// lengths, the shape, then the times.
void checkTree(const PhyloTree& tree, const std::string& name, const std::vector<double>& ages,
               const GmycSettings& settings) {
  const std::vector<std::uint32_t> tips = tree.tips();
  if (tips.size() < 3) {
    refuse(name, tree, 0,
           "GMYC needs a tree of at least 3 tips, and this one has " + std::to_string(tips.size()));
  }
  for (std::uint32_t node = 1; node < tree.nodes.size(); ++node) {
    const std::optional<double>& length = tree.nodes[node].length;
    if (!length) {
      refuse(name, tree, node,
             "the branch above " + describeNode(tree, node) +
                 " has no length; GMYC needs a tree with branch lengths");
    }
    if (!std::isfinite(*length) || *length < 0) {
      refuse(name, tree, node,
             "the branch above " + describeNode(tree, node) + " has the length " + number(*length) +
                 "; GMYC needs lengths of 0 or more");
    }
  }
  for (std::uint32_t node = 0; node < tree.nodes.size(); ++node) {
    if (tree.nodes[node].isTip()) continue;
    const std::size_t children = childrenOf(tree, node).size();
    if (children == 2) continue;
    std::string reason = "GMYC needs a rooted binary tree, but " + describeNode(tree, node) +
                         " has " + std::to_string(children) +
                         (children == 1 ? " child" : " children");
    if (node == 0 && children == 3) reason += " (the tree is unrooted)";
    refuse(name, tree, node, reason);
  }
  const std::vector<double> depth = depthsOf(tree);
  std::uint32_t nearest = tips.front();
  std::uint32_t farthest = tips.front();
  for (const std::uint32_t tip : tips) {
    if (depth[tip] < depth[nearest]) nearest = tip;
    if (depth[tip] > depth[farthest]) farthest = tip;
  }
  const double height = depth[farthest];
  if (!(height > 0)) refuse(name, tree, 0, "the tree has no height: every tip stands at its root");
  const double deviation = (depth[farthest] - depth[nearest]) / height;
  if (deviation > settings.ultrametricTolerance) {
    // Told at the tip that stands farthest from the median tip's distance: where most tips
    // agree, the one that does not.
    std::vector<double> tipDepths;
    for (const std::uint32_t tip : tips) tipDepths.push_back(depth[tip]);
    std::nth_element(tipDepths.begin(), tipDepths.begin() + tipDepths.size() / 2, tipDepths.end());
    const double median = tipDepths[tipDepths.size() / 2];
    const std::uint32_t place =
        median - depth[nearest] > depth[farthest] - median ? nearest : farthest;
    refuse(name, tree, place,
           "GMYC needs an ultrametric tree, but " + describeNode(tree, nearest) + " is " +
               number(depth[nearest]) + " from the root and " + describeNode(tree, farthest) + " " +
               number(depth[farthest]) + ", a relative difference of " + number(deviation) +
               " above the tolerance " + number(settings.ultrametricTolerance));
  }
  for (std::uint32_t node = 0; node < tree.nodes.size(); ++node) {
    if (tree.nodes[node].isTip()) continue;
    if (ages[node] <= settings.ultrametricTolerance * height) {
      refuse(name, tree, node,
             describeNode(tree, node) +
                 " branches at the present (its tips are no distance apart); GMYC needs every "
                 "branching before the present, so identical sequences are best kept once");
    }
  }
}

// The likelihood of the mixed model at each threshold, with the exponents fitted. The intervals
// between branchings are numbered from the root, interval k following the k-th branching; a
// threshold at branching s makes branchings 0 … s-1 speciation and s … m-1 coalescence.
class Engine {
 public:
  Engine(const PhyloTree& tree, const std::vector<double>& ages, const GmycSettings& settings)
      : tree_(tree), settings_(settings) {
    for (std::uint32_t node = 0; node < tree.nodes.size(); ++node) {
      if (!tree.nodes[node].isTip()) order_.push_back(node);
    }
    // Oldest first; among equal times a parent (earlier in preorder) before its child, so that
    // the speciation branchings always form the top of the tree.
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return ages[a] > ages[b]; });
    const std::size_t m = order_.size();
    rank_.assign(tree.nodes.size(), kNone);
    times_.resize(m);
    waits_.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
      rank_[order_[k]] = static_cast<std::uint32_t>(k);
      times_[k] = ages[order_[k]];
    }
    for (std::size_t k = 0; k + 1 < m; ++k) waits_[k] = times_[k] - times_[k + 1];
    waits_[m - 1] = times_[m - 1];
    // log j for counts of lineages, log j(j-1) for counts of pairs, and the sums of log(k+2)
    // over the speciation intervals before each threshold.
    logCount_.assign(m + 2, 0.0);
    logPairs_.assign(m + 2, 0.0);
    for (std::size_t j = 1; j < m + 2; ++j) logCount_[j] = std::log(static_cast<double>(j));
    for (std::size_t j = 2; j < m + 2; ++j) {
      logPairs_[j] = std::log(static_cast<double>(j) * static_cast<double>(j - 1));
    }
    preLogSum_.assign(m + 1, 0.0);
    for (std::size_t s = 0; s < m; ++s) preLogSum_[s + 1] = preLogSum_[s] + logCount_[s + 2];
    crown_.assign(tree.nodes.size(), kNone);
    lineages_.assign(tree.nodes.size(), 0);
  }

  std::size_t thresholds() const noexcept { return order_.size(); }

  // The model with its threshold at branching s, the exponents sought from `start` (p_d, p_c).
  GmycModel fit(std::size_t s, double startDiv, double startCoal) {
    prepare(s);
    const double low = settings_.pLow;
    const double high = settings_.pHigh;
    double pDiv = std::clamp(startDiv, low, high);
    double pCoal = std::clamp(startCoal, low, high);
    if (s > 0) setDiv(pDiv);
    setCoal(pCoal);
    double value = logLikelihood(pDiv);
    for (int round = 0; round < kMostRounds; ++round) {
      const double before = value;
      if (s > 0) {
        pDiv = maximiseOnInterval(
                   [&](double p) {
                     setDiv(p);
                     return logLikelihood(p);
                   },
                   low, high, kExponentTolerance, pDiv)
                   .at;
        setDiv(pDiv);
      }
      pCoal = maximiseOnInterval(
                  [&](double p) {
                    setCoal(p);
                    return logLikelihood(pDiv);
                  },
                  low, high, kExponentTolerance, pCoal)
                  .at;
      setCoal(pCoal);
      value = logLikelihood(pDiv);
      // With one exponent free the first round is the whole search.
      if (s == 0 || value - before <= kRoundGain) break;
    }
    return modelAt(s, value, pDiv, pCoal);
  }

  // The model with its threshold at branching s and the exponents given, unfitted.
  GmycModel evaluate(std::size_t s, double pDiv, double pCoal) {
    prepare(s);
    if (s > 0) setDiv(pDiv);
    setCoal(pCoal);
    return modelAt(s, logLikelihood(pDiv), pDiv, pCoal);
  }

  // The branching nearest to the time: the threshold there.
  std::size_t thresholdAt(double time) const {
    std::size_t nearest = 0;
    for (std::size_t k = 1; k < times_.size(); ++k) {
      if (std::fabs(times_[k] - time) < std::fabs(times_[nearest] - time)) nearest = k;
    }
    return nearest;
  }

  // The species at threshold s: per tip, the node whose clade is its species.
  std::vector<std::vector<std::uint32_t>> species(std::size_t s) {
    prepare(s);
    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<std::uint32_t> groupOf(tree_.nodes.size(), kNone);
    for (const std::uint32_t tip : tree_.tips()) {
      const std::uint32_t parent = tree_.nodes[tip].parent;
      const std::uint32_t top = rank_[parent] < s ? tip : crown_[parent];
      if (groupOf[top] == kNone) {
        groupOf[top] = static_cast<std::uint32_t>(groups.size());
        groups.emplace_back();
      }
      groups[groupOf[top]].push_back(tip);
    }
    return groups;
  }

 private:
  struct Interval {
    double wait;
    std::uint32_t divLineages;  // species-tree lineages that have not begun to coalesce
    std::uint32_t before;       // lineages of the species that branched, before and after
    std::uint32_t after;
  };

  GmycModel modelAt(std::size_t s, double value, double pDiv, double pCoal) const {
    GmycModel model;
    model.time = times_[s];
    model.logLikelihood = value;
    model.entities = s + 1;
    model.clusters = clusters_;
    model.lambdaDiv = s > 0 ? static_cast<double>(s) / divExposure_ : 0.0;
    model.pDiv = s > 0 ? pDiv : 0.0;
    model.lambdaCoal = static_cast<double>(order_.size() - s) / coalExposure_;
    model.pCoal = pCoal;
    return model;
  }

  // The intervals after threshold s: which species each coalescence falls in, and how many
  // lineages each process holds.
  void prepare(std::size_t s) {
    if (prepared_ == s) return;
    prepared_ = s;
    // Preorder: a parent's crown is known before its children's.
    for (std::uint32_t node = 0; node < tree_.nodes.size(); ++node) {
      if (tree_.nodes[node].isTip()) continue;
      if (rank_[node] < s) {
        crown_[node] = kNone;
        continue;
      }
      const std::uint32_t parent = tree_.nodes[node].parent;
      crown_[node] = parent == kNone || rank_[parent] < s ? node : crown_[parent];
      lineages_[node] = 1;
    }
    post_.clear();
    clusters_ = 0;
    std::uint32_t divLineages = static_cast<std::uint32_t>(s + 1);
    std::uint32_t largest = 2;
    for (std::size_t k = s; k < order_.size(); ++k) {
      const std::uint32_t node = order_[k];
      const std::uint32_t crown = crown_[node];
      if (crown == node) {
        --divLineages;
        ++clusters_;
      }
      const std::uint32_t before = lineages_[crown];
      lineages_[crown] = before + 1;
      largest = std::max(largest, before + 1);
      post_.push_back(Interval{waits_[k], divLineages, before, before + 1});
    }
    divRate_.assign(post_.size(), 0.0);
    coalRate_.assign(post_.size(), 0.0);
    power_.assign(std::max<std::size_t>(s + 2, largest + 1), 0.0);
    largest_ = largest;
  }

  // n_d^p_d on every interval, and the speciation process's exposure Σ n_d^p_d·x.
  void setDiv(double p) {
    const std::size_t s = prepared_;
    // Counts of lineages up to s+1; a count of 0 has rate 0 whatever p is.
    for (std::size_t j = 1; j < s + 2; ++j) power_[j] = std::exp(p * logCount_[j]);
    power_[0] = 0.0;
    double exposure = 0;
    for (std::size_t k = 0; k < s; ++k) exposure += power_[k + 2] * waits_[k];
    for (std::size_t i = 0; i < post_.size(); ++i) {
      divRate_[i] = power_[post_[i].divLineages];
      exposure += divRate_[i] * post_[i].wait;
    }
    divExposure_ = exposure;
  }

  // Σ_j (n_j(n_j − 1))^p_c on every interval after the threshold, kept up to date one
  // coalescence at a time, and the coalescent process's exposure.
  void setCoal(double p) {
    power_[1] = 0.0;
    for (std::size_t j = 2; j <= largest_; ++j) power_[j] = std::exp(p * logPairs_[j]);
    double rate = 0;
    double exposure = 0;
    for (std::size_t i = 0; i < post_.size(); ++i) {
      rate += power_[post_[i].after] - power_[post_[i].before];
      coalRate_[i] = rate;
      exposure += rate * post_[i].wait;
    }
    coalExposure_ = exposure;
  }

  // The log-likelihood with each λ at its estimate given the exponents: every interval's process
  // has as many events as intervals, so the exposures sum to the number of intervals.
  double logLikelihood(double pDiv) const {
    const std::size_t s = prepared_;
    const std::size_t m = order_.size();
    const double coal = static_cast<double>(m - s) / coalExposure_;
    double value = -static_cast<double>(m);
    double div = 0;
    if (s > 0) {
      // Speciation in no time at all (branches of length 0 at the top of the tree) has no
      // finite rate: the threshold is no model.
      if (!(divExposure_ > 0)) return -std::numeric_limits<double>::infinity();
      div = static_cast<double>(s) / divExposure_;
      value += static_cast<double>(s) * std::log(div) + pDiv * preLogSum_[s];
    }
    // Σ log b_i as the logarithm of the product of the rates, its binary exponent taken apart
    // whenever it leaves a wide band so that it neither overflows nor underflows: one logarithm
    // for the intervals instead of one each, which is most of the cost of a likelihood. A rate
    // outside the band has its logarithm taken on its own.
    constexpr double kBand = 1e150;
    double product = 1;
    double exponent = 0;
    for (std::size_t i = 0; i < post_.size(); ++i) {
      const double rate = div * divRate_[i] + coal * coalRate_[i];
      if (rate > 1 / kBand && rate < kBand) {
        product *= rate;
        if (!(product > 1 / kBand && product < kBand)) {
          int binary = 0;
          product = std::frexp(product, &binary);
          exponent += binary;
        }
      } else {
        value += std::log(rate);
      }
    }
    return value + std::log(product) + exponent * std::numbers::ln2;
  }

  const PhyloTree& tree_;
  const GmycSettings& settings_;
  std::vector<std::uint32_t> order_;  // internal nodes, oldest first
  std::vector<std::uint32_t> rank_;   // per node: its place in order_, kNone for tips
  std::vector<double> times_;
  std::vector<double> waits_;
  std::vector<double> logCount_;
  std::vector<double> logPairs_;
  std::vector<double> preLogSum_;
  // For the threshold prepared.
  std::size_t prepared_ = static_cast<std::size_t>(-1);
  std::vector<std::uint32_t> crown_;     // per node below the threshold: its species' crown
  std::vector<std::uint32_t> lineages_;  // per crown: lineages so far
  std::vector<Interval> post_;
  std::size_t clusters_ = 0;
  std::size_t largest_ = 2;
  std::vector<double> power_;
  std::vector<double> divRate_;
  std::vector<double> coalRate_;
  double divExposure_ = 0;
  double coalExposure_ = 0;
};

}  // namespace

std::vector<double> branchingTimes(const PhyloTree& tree) {
  std::vector<double> ages = depthsOf(tree);
  if (ages.empty()) return ages;
  const std::vector<std::uint32_t> tips = tree.tips();
  const double height = ages[tips.back()];
  for (double& age : ages) age = height - age;
  return ages;
}

namespace {

void checkInterval(const GmycSettings& settings) {
  if (!std::isfinite(settings.pLow) || !std::isfinite(settings.pHigh) ||
      !(settings.pLow < settings.pHigh)) {
    throw ValueError(
        "the interval of the scaling exponents must run from a smaller number to a "
        "greater one, not " +
        number(settings.pLow) + "," + number(settings.pHigh));
  }
}

}  // namespace

GmycModel evaluateGmyc(const PhyloTree& tree, const std::string& name, double thresholdTime,
                       double pDiv, double pCoal, const GmycSettings& settings) {
  const std::vector<double> ages = branchingTimes(tree);
  checkTree(tree, name, ages, settings);
  Engine engine(tree, ages, settings);
  return engine.evaluate(engine.thresholdAt(thresholdTime), pDiv, pCoal);
}

GmycFit fitGmyc(const PhyloTree& tree, const std::string& name, const GmycSettings& settings,
                const std::atomic<bool>* cancel) {
  checkInterval(settings);
  const std::vector<double> ages = branchingTimes(tree);
  checkTree(tree, name, ages, settings);
  Engine engine(tree, ages, settings);
  GmycFit fit;
  const std::size_t m = engine.thresholds();
  fit.models.reserve(m);
  // Each threshold starts from the exponents of the one before it, where the optimum rarely
  // lies far.
  double startDiv = (settings.pLow + settings.pHigh) / 2;
  double startCoal = startDiv;
  for (std::size_t s = 0; s < m; ++s) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      throw Cancelled("the GMYC delimitation of " + name + " was cancelled");
    }
    GmycModel model = engine.fit(s, startDiv, startCoal);
    if (s > 0) startDiv = model.pDiv;
    startCoal = model.pCoal;
    fit.models.push_back(model);
  }
  for (std::size_t s = 1; s < m; ++s) {
    if (fit.models[s].logLikelihood > fit.models[fit.best].logLikelihood) fit.best = s;
  }
  const GmycModel& null = fit.models.front();
  const GmycModel& best = fit.models[fit.best];
  fit.nullLogLikelihood = null.logLikelihood;
  fit.nullLambda = null.lambdaCoal;
  fit.nullP = null.pCoal;
  fit.likelihoodRatio = std::max(0.0, 2 * (best.logLikelihood - null.logLikelihood));
  fit.pValue = std::exp(-fit.likelihoodRatio / 2);
  fit.clustersLow = fit.clustersHigh = best.clusters;
  fit.entitiesLow = fit.entitiesHigh = best.entities;
  for (const GmycModel& model : fit.models) {
    if (model.logLikelihood < best.logLikelihood - kConfidenceUnits) continue;
    fit.clustersLow = std::min(fit.clustersLow, model.clusters);
    fit.clustersHigh = std::max(fit.clustersHigh, model.clusters);
    fit.entitiesLow = std::min(fit.entitiesLow, model.entities);
    fit.entitiesHigh = std::max(fit.entitiesHigh, model.entities);
  }
  fit.species = engine.species(fit.best);
  return fit;
}

namespace {

GmycSettings settingsOf(const Settings& given) {
  GmycSettings settings;
  if (const std::optional<std::string> interval = given.value("interval")) {
    const std::size_t comma = interval->find(',');
    std::optional<double> low;
    std::optional<double> high;
    if (comma != std::string::npos) {
      try {
        low = parseReal(std::string_view(*interval).substr(0, comma));
        high = parseReal(std::string_view(*interval).substr(comma + 1));
      } catch (const ValueError&) {
        low.reset();
      }
    }
    if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high) || !(*low < *high)) {
      throw ValueError("--interval: " + quoteForMessage(*interval) +
                       " is not two numbers A,B with A below B");
    }
    settings.pLow = *low;
    settings.pHigh = *high;
  }
  if (const std::optional<std::string> tolerance = given.value("ultrametric-tolerance")) {
    double value = -1;
    try {
      value = parseReal(*tolerance);
    } catch (const ValueError&) {
    }
    if (!std::isfinite(value) || value < 0) {
      throw ValueError("--ultrametric-tolerance: " + quoteForMessage(*tolerance) +
                       " is not a number of 0 or more");
    }
    settings.ultrametricTolerance = value;
  }
  return settings;
}

MethodResult runGmyc(const MethodInputs& inputs, const Settings& given) {
  if (!inputs.tree) throw ValueError("GMYC delimits a tree, and none was given");
  const GmycSettings settings = settingsOf(given);
  const PhyloTree& tree = *inputs.tree;
  const GmycFit fit = fitGmyc(tree, inputs.name, settings, inputs.cancel);
  const GmycModel& best = fit.models[fit.best];

  MethodResult result;
  ImportedPartition& partition = result.partition;
  partition.name = "gmyc";
  partition.score = best.logLikelihood;
  partition.scoreType = "GMYC log-likelihood";
  std::vector<std::uint32_t> tipIndex(tree.nodes.size(), 0);
  {
    std::uint32_t index = 0;
    for (const std::uint32_t tip : tree.tips()) tipIndex[tip] = index++;
  }
  for (std::size_t g = 0; g < fit.species.size(); ++g) {
    ImportedGroup group;
    group.label = std::to_string(g + 1);
    for (const std::uint32_t tip : fit.species[g]) {
      group.members.push_back(ImportedMember{tree.nodes[tip].label, 0, tipIndex[tip]});
    }
    partition.groups.push_back(std::move(group));
  }

  Map& report = result.report;
  report.set("method", "gmyc");
  report.set("model", "GMYC: one threshold between speciation and coalescence");
  report.set("tree", inputs.name);
  report.set("interval of the exponents",
             formatReal(settings.pLow) + "," + formatReal(settings.pHigh));
  report.set("ultrametric tolerance", settings.ultrametricTolerance);
  report.set("null-model log-likelihood", fit.nullLogLikelihood);
  report.set("GMYC log-likelihood", best.logLikelihood);
  report.set("likelihood ratio", fit.likelihoodRatio);
  report.set("likelihood-ratio test p-value", fit.pValue);
  // As branching times are printed beside a tree: before the present, negative.
  report.set("threshold time", -best.time);
  report.set("thresholds tried", static_cast<std::int64_t>(fit.models.size()));
  report.set("clusters", static_cast<std::int64_t>(best.clusters));
  report.set("clusters within 2 log-likelihood units",
             std::to_string(fit.clustersLow) + "-" + std::to_string(fit.clustersHigh));
  report.set("species", static_cast<std::int64_t>(best.entities));
  report.set("species within 2 log-likelihood units",
             std::to_string(fit.entitiesLow) + "-" + std::to_string(fit.entitiesHigh));
  report.set("parameters", Map{{"speciation rate (lambda)", best.lambdaDiv},
                               {"speciation exponent (p)", best.pDiv},
                               {"coalescence rate (lambda)", best.lambdaCoal},
                               {"coalescence exponent (p)", best.pCoal},
                               {"null-model rate (lambda)", fit.nullLambda},
                               {"null-model exponent (p)", fit.nullP}});
  return result;
}

}  // namespace

extern const Method gmycMethod;
const Method gmycMethod DOVEL_METHOD_STORAGE = {
    "gmyc",
    "GMYC: generalised mixed Yule-coalescent, single threshold",
    MethodInput::Tree,
    {
        {"interval", "A,B", "seek the exponents of speciation and coalescence between A and B",
         "0,5"},
        {"ultrametric-tolerance", "X",
         "how much the tips' distances from the root may differ, relative to the greatest", "1e-6"},
    },
    &runGmyc,
};

}  // namespace dovel::delimit
