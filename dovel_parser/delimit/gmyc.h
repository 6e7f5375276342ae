// GMYC, the generalised mixed Yule–coalescent model with a single threshold (Pons et al. 2006,
// Systematic Biology 55:595; Monaghan et al. 2009, Systematic Biology 58:298; Fujisawa &
// Barraclough 2013, Systematic Biology 62:707).
//
// On an ultrametric, rooted, binary tree the branching times split the time from the root to the
// present into intervals, the i-th holding n_i lineages and lasting x_i. A threshold T at one of
// the branching times divides the tree: branchings older than T are speciation between species
// (a Yule process of rate λ_d·n_d^p_d on the n_d lineages of the species tree), branchings at T
// and younger are coalescences inside the species (each species j with n_j lineages coalescing at
// rate λ_c·(n_j(n_j − 1))^p_c). In interval i the rate of the next branching is the sum of the
// processes' rates b_i, and the tree's log-likelihood is Σ_i (log b_i − b_i·x_i). Each λ is the
// number of intervals of its process divided by that process's exposure Σ_i n^p·x_i, and the
// exponents p are fitted within the interval the user gives. The null model is one coalescent
// over the whole tree. The threshold of greatest likelihood gives the species: the clades below
// it, as clusters of several tips and singletons of one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dovel_parser/tree/newick.h"

namespace dovel::delimit {

struct GmycSettings {
  // Where the scaling exponents p_d and p_c are sought.
  double pLow = 0.0;
  double pHigh = 5.0;
  // The most that the tips' distances from the root may differ, relative to the greatest.
  double ultrametricTolerance = 1e-6;
};

// The model fitted with one threshold.
struct GmycModel {
  double time = 0;  // the threshold's branching time, before the present (> 0)
  double logLikelihood = 0;
  std::size_t clusters = 0;  // species of two tips or more
  std::size_t entities = 0;  // species, singletons included
  double lambdaDiv = 0;      // 0 where no branching is older than the threshold
  double pDiv = 0;
  double lambdaCoal = 0;
  double pCoal = 0;
};

struct GmycFit {
  // One model per internal node, oldest threshold first; the first, at the root, is the null
  // model itself (one coalescent over the whole tree).
  std::vector<GmycModel> models;
  std::size_t best = 0;  // the model of greatest likelihood (the oldest among equals)
  double nullLogLikelihood = 0;
  double nullLambda = 0;
  double nullP = 0;
  double likelihoodRatio = 0;  // 2 (best - null)
  double pValue = 1;           // chi-squared with 2 degrees of freedom: exp(-LR / 2)
  // The least and greatest numbers over the models within 2 log-likelihood units of the best.
  std::size_t clustersLow = 0;
  std::size_t clustersHigh = 0;
  std::size_t entitiesLow = 0;
  std::size_t entitiesHigh = 0;
  // The species of the best model: the tips (nodes of the tree) of each in tree order, the species
  // in the order of their first tip.
  std::vector<std::vector<std::uint32_t>> species;
};

// The age of every node of the tree (its branching time; tips about 0): the depth of the last tip
// in tree order less the node's depth from the root. Branches without a length count as 0.
std::vector<double> branchingTimes(const PhyloTree& tree);

// Fits GMYC to the tree. `name` names the tree's file in messages. Raises FormatError, naming the
// file and the node, for a tree of fewer than 3 tips, a branch without a length or with a
// negative one, a node that does not have exactly two children, a tree whose tips stand at
// distances from the root that differ by more than the tolerance (the nearest and farthest tips
// named), and a branching at the present (tips no distance apart); ValueError for an interval
// that is empty or not finite. When `cancel` is set from another thread the fit stops at the next
// threshold and raises Cancelled.
GmycFit fitGmyc(const PhyloTree& tree, const std::string& name, const GmycSettings& settings = {},
                const std::atomic<bool>* cancel = nullptr);

// The model with its threshold at the branching nearest to `thresholdTime` (an age, before the
// present) and the exponents given rather than fitted, the rates at their estimates for those
// exponents: a point of the likelihood surface, for profiles and for comparing with another
// program's search. The tree is checked as fitGmyc checks it; the interval is not used.
GmycModel evaluateGmyc(const PhyloTree& tree, const std::string& name, double thresholdTime,
                       double pDiv, double pCoal, const GmycSettings& settings = {});

}  // namespace dovel::delimit
