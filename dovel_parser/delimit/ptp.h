// The Poisson tree processes on a phylogram: speciation and coalescence as two kinds of branches,
// each branch length exponential with the rate of its process. Speciation branches form the top
// of the tree; below each species' root every branch is coalescent. PTP gives all species one
// coalescent rate, mPTP one rate per species. The delimitation is found by dynamic programming
// over the rooted binary tree, keeping for every node and every number of speciation branches
// below it the best partial delimitation, as the reference program for these models does, so that
// the species and the scores are its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/tree/newick.h"

namespace dovel::delimit {

enum class CoalescentRates {
  One,         // PTP: one coalescent rate for every species
  PerSpecies,  // mPTP: one coalescent rate for each species
};

struct PtpOptions {
  CoalescentRates rates = CoalescentRates::PerSpecies;
  // Branches of this length or shorter are left out of the likelihood: they carry no
  // substitution, so neither process can be told from them.
  double minimumBranch = 0.0001;
  // The level of the likelihood-ratio test of one coalescent rate against the null model.
  double pValue = 0.001;
  // The tips to root an unrooted tree on; empty: the tip with the longest branch.
  std::vector<std::string> outgroup;
  // Delimit the tree without the outgroup.
  bool cropOutgroup = false;
};

enum class Rooting {
  AsWritten,         // the tree was rooted (two children at its root)
  Outgroup,          // on the given outgroup
  LongestTipBranch,  // on the tip with the longest branch
};

struct PtpResult {
  PhyloTree rooted;  // the tree that was delimited: rooted, without the outgroup when cropped
  Rooting rooting = Rooting::AsWritten;
  std::string rootTip;  // with LongestTipBranch, the tip rooted on
  bool outgroupCropped = false;
  // The delimitation: each species its tips' labels in the order of the tree given. When the
  // likelihood-ratio test of PTP fails, the null model: every tip in one species.
  std::vector<std::vector<std::string>> species;
  std::size_t bestSpecies = 0;   // how many species the best delimitation has, test or no test
  double nullScore = 0;          // the log-likelihood of all tips as one species
  double bestScore = 0;          // the log-likelihood of the best delimitation
  std::size_t edges = 0;         // the branches of the rooted tree
  std::size_t countedEdges = 0;  // those longer than the minimum length
  // PTP only: the p-value of the likelihood-ratio test against the null model, and whether it is
  // below the level.
  std::optional<double> pValue;
  bool testPassed = true;
};

// The log-likelihood of `count` exponential branch lengths summing to `sum` at the rate that
// explains them best (count / sum); 0 for no branch.
double exponentialLogLikelihood(std::size_t count, double sum) noexcept;

// The chi-squared survival function with one degree of freedom: the p-value of a likelihood
// ratio statistic of one more parameter.
double chiSquaredOneTail(double statistic) noexcept;

// Checks the tree, roots it and delimits it. `name` names the tree's file in messages, which are
// FormatErrors at the node's line and column: a branch without a length, a negative length, a
// node of one child or of more than two (three at the root of an unrooted tree), fewer than three
// tips; and, at the file, an outgroup that names no tip or no side of a branch.
PtpResult delimitPtp(const PhyloTree& tree, const PtpOptions& options, const std::string& name);

}  // namespace dovel::delimit
