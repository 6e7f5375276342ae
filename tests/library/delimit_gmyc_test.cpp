// GMYC with a single threshold: the public Geophagus tree against the established R
// implementation's result on it, generated trees whose species are plain to see, the trees it must
// refuse, and the optimiser it is fitted with.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/delimit/gmyc.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/delimit/optimise.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/tree/newick.h"
#include "tests/library/error_message.h"
#include "tests/library/newick_text.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel::delimit {
namespace {

namespace fs = std::filesystem;

const fs::path kGeophagus = fs::path(DOVEL_DELIMIT_DATA) / "geophagus";

// ---- The reference result, read from its JSON file ----

// Just enough JSON for the reference files: objects, arrays, strings without escapes beyond \" and
// \\, numbers and literals, each value kept as its text (strings without their quotes).
struct Json {
  std::string text;  // a string's or a number's text
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  const Json& operator[](const std::string& key) const {
    const auto found = fields.find(key);
    if (found == fields.end()) throw std::runtime_error("the reference has no field " + key);
    return found->second;
  }
  double number() const { return parseReal(text); }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}
  Json value() {
    skip();
    Json json;
    if (at_ >= text_.size()) throw std::runtime_error("JSON ends early");
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      for (skip(); peek() != '}'; skip()) {
        const std::string key = value().text;
        expect(':');
        json.fields[key] = value();
        skip();
        if (peek() == ',') ++at_;
      }
      ++at_;
    } else if (c == '[') {
      ++at_;
      for (skip(); peek() != ']'; skip()) {
        json.items.push_back(value());
        skip();
        if (peek() == ',') ++at_;
      }
      ++at_;
    } else if (c == '"') {
      for (++at_; text_.at(at_) != '"'; ++at_) {
        if (text_[at_] == '\\') ++at_;
        json.text += text_.at(at_);
      }
      ++at_;
    } else {
      while (at_ < text_.size() && std::string_view(",]} \n\t\r").find(text_[at_]) == npos) {
        json.text += text_[at_++];
      }
    }
    return json;
  }

 private:
  static constexpr std::size_t npos = std::string_view::npos;
  void skip() {
    while (at_ < text_.size() && std::string_view(" \n\t\r").find(text_[at_]) != npos) ++at_;
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void expect(char c) {
    skip();
    if (peek() != c) throw std::runtime_error(std::string("JSON lacks a ") + c);
    ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

const Json& reference() {
  static const Json json = [] {
    const std::string text = readWholeFile(kGeophagus / "gmyc_single.json");
    return JsonReader(text).value();
  }();
  return json;
}

const PhyloTree& geophagusTree() {
  static const PhyloTree tree = readFirstTree(kGeophagus / "coi.beast.tre");
  return tree;
}

const GmycFit& geophagusFit() {
  static const GmycFit fit = fitGmyc(geophagusTree(), "coi.beast.tre");
  return fit;
}

double relative(double actual, double expected) {
  return std::fabs(actual - expected) / std::fabs(expected);
}

using MemberSets = std::set<std::set<std::string>>;

MemberSets speciesOf(const PhyloTree& tree, const GmycFit& fit) {
  MemberSets sets;
  for (const auto& species : fit.species) {
    std::set<std::string> members;
    for (const std::uint32_t tip : species) members.insert(tree.nodes[tip].label);
    sets.insert(members);
  }
  return sets;
}

// "18-20" as the reference prints a range.
std::string rangeText(std::size_t low, std::size_t high) {
  return std::to_string(low) + "-" + std::to_string(high);
}

// ---- The public tree ----

TEST(GmycReference, LikelihoodsAndTestAgreeWithTheEstablishedImplementation) {
  const Json& full = reference()["scores_full"];
  const GmycFit& fit = geophagusFit();
  const GmycModel& best = fit.models[fit.best];
  EXPECT_LT(relative(fit.nullLogLikelihood, full["lik_null"].number()), 1e-6);
  EXPECT_LT(relative(best.logLikelihood, full["lik_gmyc"].number()), 1e-6);
  EXPECT_LT(relative(fit.likelihoodRatio, full["LR"].number()), 1e-5);
  EXPECT_LT(relative(fit.pValue, full["pvalue"].number()), 1e-4);
}

// What Rscript prints for an expression, or "" (and a failure) when it cannot run.
std::string rscript(const std::string& expression) {
  const std::string command = "Rscript -e '" + expression + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (::pclose(pipe) != 0) ADD_FAILURE() << "Rscript (with ape) is needed: " << command;
  return out;
}

// The test's p-value is the upper tail of chi-squared with 2 degrees of freedom, as R's pchisq
// gives it for the same likelihood ratio.
TEST(GmycReference, ThePValueIsRsChiSquaredTail) {
  const GmycFit& fit = geophagusFit();
  char expression[128];
  std::snprintf(expression, sizeof expression,
                "cat(sprintf(\"%%.17g\", pchisq(%.17g, 2, lower.tail = FALSE)))",
                fit.likelihoodRatio);
  const std::string printed = rscript(expression);
  ASSERT_FALSE(printed.empty());
  EXPECT_LT(relative(fit.pValue, std::strtod(printed.c_str(), nullptr)), 1e-12) << printed;
}

TEST(GmycReference, ThresholdCountsAndRangesAreTheEstablishedOnes) {
  const Json& json = reference();
  const Json& printed = json["scores_as_printed"];
  const GmycFit& fit = geophagusFit();
  const GmycModel& best = fit.models[fit.best];
  // The threshold is a branching time of the tree, so it is the same number, not a near one.
  EXPECT_LT(relative(-best.time, json["scores_full"]["threshold_time"].number()), 1e-12);
  EXPECT_EQ(std::to_string(best.clusters), printed["n_clusters"].text);
  EXPECT_EQ(std::to_string(best.entities), printed["n_entities"].text);
  EXPECT_EQ(rangeText(fit.clustersLow, fit.clustersHigh), printed["clusters_ci"].text);
  EXPECT_EQ(rangeText(fit.entitiesLow, fit.entitiesHigh), printed["entities_ci"].text);
  EXPECT_EQ(std::to_string(fit.models.size()), json["n_models_evaluated"].text);
}

TEST(GmycReference, SpeciesAreTheEstablishedMemberSets) {
  MemberSets expected;
  for (const Json& subset : reference()["subsets"].items) {
    std::set<std::string> members;
    for (const Json& member : subset.items) members.insert(member.text);
    expected.insert(members);
  }
  EXPECT_EQ(speciesOf(geophagusTree(), geophagusFit()), expected);
}

// The model itself, apart from any search: at the established implementation's threshold and
// exponents the likelihoods are its likelihoods, for the null model (the threshold at the root)
// and for the mixed one.
TEST(GmycReference, TheLikelihoodAtTheEstablishedExponentsIsTheirs) {
  const Json& full = reference()["scores_full"];
  const PhyloTree& tree = geophagusTree();
  const double root = branchingTimes(tree).front();
  const GmycModel null =
      evaluateGmyc(tree, "coi.beast.tre", root, 0.0, full["null_p_div"].number());
  EXPECT_EQ(null.entities, 1u);
  EXPECT_LT(relative(null.logLikelihood, full["lik_null"].number()), 1e-11);
  EXPECT_LT(relative(null.lambdaCoal, full["null_lambda_div"].number()), 1e-6);
  const GmycModel mixed = evaluateGmyc(tree, "coi.beast.tre", -full["threshold_time"].number(),
                                       full["p_div"].number(), full["p_coal"].number());
  EXPECT_EQ(mixed.entities, 20u);
  EXPECT_LT(relative(mixed.logLikelihood, full["lik_gmyc"].number()), 1e-11);
  EXPECT_LT(relative(mixed.lambdaCoal, full["lambda_coal"].number()), 1e-5);
}

// The rates and exponents where the likelihood is flat at its top: the established implementation
// stops its search a little short of it (its likelihood is 1e-5 below ours), and the rate of
// speciation it reports goes with an exponent of 1.60279, a point of its search a little away
// from the exponent it reports. The exponent of speciation and its rate therefore agree to a few
// parts in a thousand, the others closer.
TEST(GmycReference, ParametersAgreeWithTheEstablishedOnes) {
  const Json& full = reference()["scores_full"];
  const GmycFit& fit = geophagusFit();
  const GmycModel& best = fit.models[fit.best];
  EXPECT_LT(relative(best.lambdaCoal, full["lambda_coal"].number()), 1e-4);
  EXPECT_NEAR(best.pCoal, full["p_coal"].number(), 1e-4);
  EXPECT_LT(relative(best.pDiv, full["p_div"].number()), 1e-3);
  EXPECT_LT(relative(best.lambdaDiv, full["lambda_div"].number()), 2e-3);
  EXPECT_LT(relative(fit.nullLambda, full["null_lambda_div"].number()), 1e-4);
  EXPECT_LT(relative(fit.nullP, full["null_p_div"].number()), 1e-4);
  // Our search is at least as high as theirs.
  EXPECT_GE(best.logLikelihood, full["lik_gmyc"].number() - 1e-9);
}

// Branching times as ape's branching.times gives them on the same tree, read from Rscript.
TEST(GmycReference, BranchingTimesAreApes) {
  const std::string printed =
      rscript("suppressMessages(library(ape)); tr <- read.nexus(\"" +
              (kGeophagus / "coi.beast.tre").string() +
              "\"); cat(sprintf(\"%.17g\", sort(branching.times(tr), decreasing = TRUE)), sep = "
              "\"\\n\")");
  std::vector<double> expected;
  for (std::size_t at = 0; at < printed.size();) {
    const std::size_t end = std::min(printed.find('\n', at), printed.size());
    if (end > at) expected.push_back(std::strtod(printed.c_str() + at, nullptr));
    at = end + 1;
  }

  const PhyloTree& tree = geophagusTree();
  const std::vector<double> ages = branchingTimes(tree);
  std::vector<double> internal;
  for (std::uint32_t node = 0; node < tree.nodes.size(); ++node) {
    if (!tree.nodes[node].isTip()) internal.push_back(ages[node]);
  }
  std::sort(internal.rbegin(), internal.rend());
  ASSERT_EQ(internal.size(), expected.size());
  for (std::size_t k = 0; k < internal.size(); ++k) {
    EXPECT_NEAR(internal[k], expected[k], 1e-12 * expected.front()) << "branching " << k;
  }
}

TEST(GmycReference, TheMethodTableRunsItAsTheDelimitCommandWill) {
  const Method* method = methodNamed("gmyc");
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->input, MethodInput::Tree);
  MethodInputs inputs;
  inputs.name = "coi.beast.tre";
  inputs.tree = &geophagusTree();
  const MethodResult result = method->run(inputs, Settings());

  const ImportedPartition& partition = result.partition;
  EXPECT_EQ(partition.name, "gmyc");
  EXPECT_EQ(partition.scoreType, "GMYC log-likelihood");
  ASSERT_TRUE(partition.score);
  EXPECT_LT(relative(*partition.score, reference()["scores_full"]["lik_gmyc"].number()), 1e-6);
  // Groups "1", "2", … in the order of their first specimen in the tree, each specimen once.
  const std::vector<std::uint32_t> tips = geophagusTree().tips();
  std::vector<std::string> tipOrder;
  for (const std::uint32_t tip : tips) tipOrder.push_back(geophagusTree().nodes[tip].label);
  ASSERT_EQ(partition.groups.size(), reference()["subsets"].items.size());
  std::size_t lastFirst = 0;
  std::set<std::uint32_t> seen;
  for (std::size_t g = 0; g < partition.groups.size(); ++g) {
    const ImportedGroup& group = partition.groups[g];
    EXPECT_EQ(group.label, std::to_string(g + 1));
    ASSERT_FALSE(group.members.empty());
    const std::size_t first = group.members.front().index;
    if (g > 0) {
      EXPECT_GT(first, lastFirst);
    }
    lastFirst = first;
    for (const ImportedMember& member : group.members) {
      EXPECT_EQ(member.id, tipOrder.at(member.index));
      EXPECT_TRUE(seen.insert(member.index).second) << member.id;
    }
  }
  EXPECT_EQ(seen.size(), tips.size());

  const Map& report = result.report;
  ASSERT_NE(report.find("method"), nullptr);
  EXPECT_EQ(report.at("method").asText(), "gmyc");
  EXPECT_EQ(report.at("interval of the exponents").asText(), "0.0,5.0");
  EXPECT_EQ(report.at("clusters").asInteger(), 19);
  EXPECT_EQ(report.at("species").asInteger(), 20);
  EXPECT_EQ(report.at("clusters within 2 log-likelihood units").asText(),
            reference()["scores_as_printed"]["clusters_ci"].text);
  EXPECT_EQ(report.at("species within 2 log-likelihood units").asText(),
            reference()["scores_as_printed"]["entities_ci"].text);
  EXPECT_EQ(report.at("thresholds tried").asInteger(), 137);
  EXPECT_LT(relative(report.at("threshold time").asReal(),
                     reference()["scores_full"]["threshold_time"].number()),
            1e-12);
}

// The replicate support runs the method on several trees at once: every run is its own.
TEST(GmycReference, RunsOnSeveralThreadsAtOnceGiveTheSameResult) {
  const Method* method = methodNamed("gmyc");
  ASSERT_NE(method, nullptr);
  MethodInputs inputs;
  inputs.name = "coi.beast.tre";
  inputs.tree = &geophagusTree();
  std::vector<double> scores(4);
  std::vector<std::size_t> groups(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < scores.size(); ++t) {
    threads.emplace_back([&, t] {
      const MethodResult result = method->run(inputs, Settings());
      scores[t] = *result.partition.score;
      groups[t] = result.partition.groups.size();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < scores.size(); ++t) {
    EXPECT_EQ(scores[t], geophagusFit().models[geophagusFit().best].logLikelihood);
    EXPECT_EQ(groups[t], geophagusFit().species.size());
  }
}

TEST(GmycReference, ACancelledRunStops) {
  const std::atomic<bool> cancel{true};
  EXPECT_THROW_MSG(fitGmyc(geophagusTree(), "coi.beast.tre", {}, &cancel), Cancelled,
                   "the GMYC delimitation of coi.beast.tre was cancelled");
  const std::atomic<bool> goOn{false};
  EXPECT_EQ(fitGmyc(geophagusTree(), "coi.beast.tre", {}, &goOn).best, geophagusFit().best);
}

// ---- The command line ----

// `dovel delimit gmyc` end to end: the study it writes holds the established species as one
// dovelition "gmyc" scored by the log-likelihood, and the JSON report says what was done.
TEST(GmycCommandLine, DelimitsThePublicTreeIntoAStudy) {
  TempFolder folder;
  const ProcessOutcome outcome =
      runDovel({"delimit", "gmyc", (kGeophagus / "coi.beast.tre").string(), "-o", "gmyc.dovel",
                "--report", "report.json", "--to", "json"},
               folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Dovel study = Dovel::fromMatricial((folder / "gmyc.dovel").string());
  const Placements placements = placeIndividuals(study.dovelDict());
  ASSERT_EQ(placements.dovelitions.size(), 1u);
  const DovelitionColumn& column = placements.dovelitions.front();
  EXPECT_EQ(column.heading, "gmyc");
  std::map<std::uint32_t, std::set<std::string>> bySubset;
  for (std::size_t i = 0; i < placements.individuals.size(); ++i) {
    ASSERT_NE(column.subsetOf[i], kUnplaced) << placements.individuals[i].view();
    bySubset[column.subsetOf[i]].insert(placements.individuals[i].str());
  }
  MemberSets written;
  for (const auto& [subset, members] : bySubset) written.insert(members);
  EXPECT_EQ(written, speciesOf(geophagusTree(), geophagusFit()));

  const std::string report = readWholeFile(folder / "report.json");
  EXPECT_NE(report.find("\"method\": \"gmyc\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"species within 2 log-likelihood units\": \"19-24\""), std::string::npos)
      << report;
}

// Replicates on several threads: copies of the main tree support every species fully.
TEST(GmycCommandLine, CopiesOfTheTreeSupportEverySpecies) {
  TempFolder folder;
  const std::string copy = testing::newickText(geophagusTree()) + "\n";
  writeFileAtomically(folder / "copies.nwk", copy + copy + copy + copy);
  const ProcessOutcome outcome =
      runDovel({"delimit", "gmyc", (kGeophagus / "coi.beast.tre").string(), "--replicates",
                "copies.nwk", "-j", "4", "-o", "gmyc.dovel", "--to", "json"},
               folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("\"replicates\": 4,"), std::string::npos) << outcome.err;
  std::string support = "\"support\": {";
  for (int subset = 1; subset <= 20; ++subset) {
    support += (subset > 1 ? ", \"" : "\"") + std::to_string(subset) + "\": 1.0";
  }
  EXPECT_NE(outcome.err.find(support + "}"), std::string::npos) << outcome.err;
}

TEST(GmycCommandLine, RefusesATreeThatIsNotUltrametricAndWritesNothing) {
  TempFolder folder;
  const ProcessOutcome outcome =
      runDovel({"delimit", "gmyc", (kGeophagus / "coi.raxml.nwk").string(), "-o", "gmyc.dovel"},
               folder.path());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("dovel: " + (kGeophagus / "coi.raxml.nwk").string() + ":1:", 0), 0u)
      << outcome.err;
  EXPECT_NE(outcome.err.find("GMYC needs an ultrametric tree"), std::string::npos);
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
  EXPECT_FALSE(fs::exists(folder / "gmyc.dovel"));
}

// ---- Generated trees ----

// An ultrametric tree whose species are plain: a random species tree whose speciations lie
// between `speciationFrom` and the root at `height`, and in each species a random coalescent tree
// of its specimens whose branchings are all younger than `coalescenceTo`.
struct Generated {
  std::string newick;
  MemberSets species;
};

Generated generateTree(unsigned seed, const std::vector<std::size_t>& sizes, double height,
                       double speciationFrom, double coalescenceTo) {
  std::mt19937_64 random(seed);
  auto uniform = [&](double low, double high) {
    return low + (high - low) * (static_cast<double>(random() >> 11) * 0x1.0p-53);
  };
  struct Clade {
    std::string text;
    double age;
  };
  // Joins random pairs of clades at the given ages, youngest first, until one is left.
  auto join = [&](std::vector<Clade> clades, std::vector<double> ages) {
    std::sort(ages.begin(), ages.end());
    for (const double age : ages) {
      const std::size_t a = random() % clades.size();
      std::size_t b = random() % (clades.size() - 1);
      if (b >= a) ++b;
      char left[32];
      char right[32];
      std::snprintf(left, sizeof left, ":%.17g", age - clades[a].age);
      std::snprintf(right, sizeof right, ":%.17g", age - clades[b].age);
      Clade joined{"(" + clades[a].text + left + "," + clades[b].text + right + ")", age};
      clades[a] = joined;
      clades.erase(clades.begin() + static_cast<std::ptrdiff_t>(b));
    }
    return clades.front();
  };
  Generated generated;
  std::vector<Clade> species;
  std::size_t specimen = 0;
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    std::vector<Clade> tips;
    std::set<std::string> members;
    for (std::size_t i = 0; i < sizes[s]; ++i) {
      const std::string label = "s" + std::to_string(s) + "t" + std::to_string(specimen++);
      tips.push_back(Clade{label, 0.0});
      members.insert(label);
    }
    std::vector<double> ages;
    for (std::size_t i = 1; i < sizes[s]; ++i) ages.push_back(uniform(0.05, 1.0) * coalescenceTo);
    species.push_back(join(tips, ages));
    generated.species.insert(members);
  }
  std::vector<double> ages;
  for (std::size_t i = 2; i < sizes.size(); ++i) ages.push_back(uniform(speciationFrom, height));
  ages.push_back(height);
  generated.newick = join(species, ages).text + ";";
  return generated;
}

struct GeneratedCase {
  const char* what;
  unsigned seed;
  std::vector<std::size_t> sizes;
};

class GmycGenerated : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(GmycGenerated, FindsThePlainSpecies) {
  const GeneratedCase& c = GetParam();
  const Generated generated = generateTree(c.seed, c.sizes, 10.0, 1.0, 0.05);
  const PhyloTree tree = readNewick(generated.newick, "generated.nwk").front();
  const GmycFit fit = fitGmyc(tree, "generated.nwk");
  const GmycModel& best = fit.models[fit.best];
  EXPECT_EQ(speciesOf(tree, fit), generated.species);
  const std::size_t singletons =
      static_cast<std::size_t>(std::count(c.sizes.begin(), c.sizes.end(), std::size_t{1}));
  EXPECT_EQ(best.entities, c.sizes.size());
  EXPECT_EQ(best.clusters, c.sizes.size() - singletons);
  // The threshold is the oldest coalescence, below every speciation.
  EXPECT_LT(best.time, 0.05);
  EXPECT_GE(best.logLikelihood, fit.nullLogLikelihood);
  EXPECT_LT(fit.pValue, 0.001);
  EXPECT_LE(fit.entitiesLow, best.entities);
  EXPECT_GE(fit.entitiesHigh, best.entities);
  EXPECT_EQ(fit.models.size(), tree.tips().size() - 1);
  for (const GmycModel& model : fit.models) {
    EXPECT_GE(model.pCoal, 0.0);
    EXPECT_LE(model.pCoal, 5.0);
    EXPECT_GE(model.pDiv, 0.0);
    EXPECT_LE(model.pDiv, 5.0);
    EXPECT_LE(model.logLikelihood, best.logLikelihood);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, GmycGenerated,
    ::testing::Values(GeneratedCase{"EightSpeciesOfFive", 1, {5, 5, 5, 5, 5, 5, 5, 5}},
                      GeneratedCase{"UnevenSpecies", 2, {12, 3, 7, 2, 9, 4, 15, 6, 3, 8}},
                      GeneratedCase{"WithSingletons", 3, {6, 1, 8, 1, 5, 7, 1, 9, 4, 6}},
                      GeneratedCase{"ManySpecies", 4, std::vector<std::size_t>(40, 6)}),
    [](const ::testing::TestParamInfo<GeneratedCase>& info) { return info.param.what; });

// The same tree with its exponents held in a narrower interval: every fitted exponent stays in
// it, and the likelihood cannot rise above the free fit's.
TEST(GmycSettings, ExponentsStayWithinTheInterval) {
  const Generated generated = generateTree(2, {12, 3, 7, 2, 9, 4, 15, 6, 3, 8}, 10.0, 1.0, 0.05);
  const PhyloTree tree = readNewick(generated.newick, "generated.nwk").front();
  const GmycFit free = fitGmyc(tree, "generated.nwk");
  GmycSettings narrow;
  narrow.pLow = 0.5;
  narrow.pHigh = 0.75;
  const GmycFit held = fitGmyc(tree, "generated.nwk", narrow);
  for (const GmycModel& model : held.models) {
    EXPECT_GE(model.pCoal, 0.5);
    EXPECT_LE(model.pCoal, 0.75);
    if (model.lambdaDiv > 0) {
      EXPECT_GE(model.pDiv, 0.5);
      EXPECT_LE(model.pDiv, 0.75);
    }
  }
  EXPECT_LE(held.models[held.best].logLikelihood, free.models[free.best].logLikelihood + 1e-9);
}

TEST(GmycSettings, TheMethodReadsItsOptions) {
  const Method* method = methodNamed("gmyc");
  ASSERT_NE(method, nullptr);
  const PhyloTree tree = readNewick("((A:1,B:1):2,(C:0.5,D:0.5):2.5);", "t.nwk").front();
  MethodInputs inputs;
  inputs.name = "t.nwk";
  inputs.tree = &tree;
  struct Case {
    const char* interval;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {"5,0", "--interval: \"5,0\" is not two numbers A,B with A below B"},
           {"1", "--interval: \"1\" is not two numbers A,B with A below B"},
           {"a,b", "--interval: \"a,b\" is not two numbers A,B with A below B"},
           {"0,inf", "--interval: \"0,inf\" is not two numbers A,B with A below B"},
       }) {
    Settings settings;
    settings.set("interval", c.interval);
    EXPECT_THROW_MSG(method->run(inputs, settings), ValueError, c.message);
  }
  Settings settings;
  settings.set("ultrametric-tolerance", "-1");
  EXPECT_THROW_MSG(method->run(inputs, settings), ValueError,
                   "--ultrametric-tolerance: \"-1\" is not a number of 0 or more");

  // A tolerance wide enough takes a tree that the default refuses.
  const PhyloTree uneven = readNewick("((A:1,B:1.001):2,(C:0.5,D:0.5):2.5);", "u.nwk").front();
  inputs.tree = &uneven;
  EXPECT_THROW(method->run(inputs, Settings()), FormatError);
  settings.set("ultrametric-tolerance", "0.01");
  EXPECT_EQ(method->run(inputs, settings).partition.placed(), 4u);
}

// The fitted exponents are the top of the likelihood surface, not a ridge that the search stopped
// on: no point of a grid over the interval lies higher, at the best threshold and at others.
TEST(GmycSearch, NoPointOfAGridLiesAboveTheFit) {
  const PhyloTree& tree = geophagusTree();
  const GmycFit& fit = geophagusFit();
  for (const std::size_t s : {fit.best, std::size_t{3}, std::size_t{60}, fit.models.size() - 1}) {
    const GmycModel& model = fit.models[s];
    double highest = -std::numeric_limits<double>::infinity();
    for (int i = 0; i <= 50; ++i) {
      for (int j = 0; j <= 50; ++j) {
        highest = std::max(
            highest,
            evaluateGmyc(tree, "coi.beast.tre", model.time, 0.1 * i, 0.1 * j).logLikelihood);
      }
    }
    EXPECT_GE(model.logLikelihood, highest - 1e-9) << "threshold " << s;
    // And the fit is a point of the surface: its figures are the model's at its exponents.
    const GmycModel again =
        evaluateGmyc(tree, "coi.beast.tre", model.time, model.pDiv, model.pCoal);
    EXPECT_EQ(again.logLikelihood, model.logLikelihood);
    EXPECT_EQ(again.clusters, model.clusters);
    EXPECT_EQ(again.entities, model.entities);
  }
}

// Trees of every shape the reader gives: random topologies with branching times drawn from a few
// values, so that times tie and branches of length 0 occur. Every fit is finite, its species
// cover every tip once, and its best model is the greatest.
TEST(GmycSearch, TreesWithTiedTimesGiveFiniteFits) {
  std::mt19937_64 random(5);
  for (int trial = 0; trial < 200; ++trial) {
    const std::size_t tips = 3 + random() % 30;
    struct Clade {
      std::string text;
      double age;
    };
    std::vector<Clade> clades;
    for (std::size_t i = 0; i < tips; ++i) clades.push_back({"t" + std::to_string(i), 0.0});
    double age = 0;
    while (clades.size() > 1) {
      if (age == 0 || random() % 3 != 0) age += static_cast<double>(1 + random() % 3);
      const std::size_t a = random() % clades.size();
      std::size_t b = random() % (clades.size() - 1);
      if (b >= a) ++b;
      char left[32];
      char right[32];
      std::snprintf(left, sizeof left, ":%g", age - clades[a].age);
      std::snprintf(right, sizeof right, ":%g", age - clades[b].age);
      clades[a] = {"(" + clades[a].text + left + "," + clades[b].text + right + ")", age};
      clades.erase(clades.begin() + static_cast<std::ptrdiff_t>(b));
    }
    const std::string newick = clades.front().text + ";";
    const PhyloTree tree = readNewick(newick, "random.nwk").front();
    const GmycFit fit = fitGmyc(tree, "random.nwk");
    SCOPED_TRACE(newick);
    ASSERT_EQ(fit.models.size(), tips - 1);
    EXPECT_TRUE(std::isfinite(fit.nullLogLikelihood));
    EXPECT_TRUE(std::isfinite(fit.models[fit.best].logLikelihood));
    EXPECT_TRUE(std::isfinite(fit.pValue));
    for (const GmycModel& model : fit.models) {
      EXPECT_FALSE(std::isnan(model.logLikelihood));
      EXPECT_LE(model.logLikelihood, fit.models[fit.best].logLikelihood);
    }
    std::set<std::uint32_t> placed;
    for (const auto& species : fit.species) {
      for (const std::uint32_t tip : species) EXPECT_TRUE(placed.insert(tip).second);
    }
    EXPECT_EQ(placed.size(), tips);
    EXPECT_EQ(fit.species.size(), fit.models[fit.best].entities);
  }
}

// The unit of time is no part of the model: with every length multiplied by c, each rate is
// divided by c and the likelihood falls by (intervals) log c, the threshold and species stay.
// Units far from 1 also take the rates outside the band in which their logarithms are summed as
// one product.
TEST(GmycSearch, TheUnitOfTimeChangesNothingButTheLikelihoodsOrigin) {
  const GmycFit& fit = geophagusFit();
  const double intervals = static_cast<double>(fit.models.size());
  for (const double unit : {1e-160, 1e-3, 1e3, 1e160}) {
    PhyloTree scaled = geophagusTree();
    for (PhyloTree::Node& node : scaled.nodes) {
      if (node.length) *node.length *= unit;
    }
    const GmycFit again = fitGmyc(scaled, "scaled.tre");
    SCOPED_TRACE(unit);
    EXPECT_EQ(again.best, fit.best);
    EXPECT_EQ(speciesOf(scaled, again), speciesOf(geophagusTree(), fit));
    EXPECT_LT(relative(again.models[again.best].logLikelihood + intervals * std::log(unit),
                       fit.models[fit.best].logLikelihood),
              1e-9);
    EXPECT_LT(relative(again.nullLogLikelihood + intervals * std::log(unit), fit.nullLogLikelihood),
              1e-9);
    EXPECT_LT(relative(again.models[again.best].lambdaCoal * unit, fit.models[fit.best].lambdaCoal),
              1e-6);
  }
}

// ---- Trees refused ----

struct RefusedCase {
  const char* what;
  const char* newick;
  const char* message;
};

class GmycRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GmycRefused, NamesTheFileAndTheNode) {
  const RefusedCase& c = GetParam();
  const PhyloTree tree = readNewick(c.newick, "tree.nwk").front();
  EXPECT_THROW_MSG(fitGmyc(tree, "tree.nwk"), FormatError, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, GmycRefused,
    ::testing::Values(
        RefusedCase{"TwoTips", "(A:1,B:1);",
                    "tree.nwk:1:10: GMYC needs a tree of at least 3 tips, and this one has 2"},
        RefusedCase{
            "NoLengths", "((A,B),C);",
            "tree.nwk:1:7: the branch above the node joining \"A\" and \"B\" has no length; "
            "GMYC needs a tree with branch lengths"},
        RefusedCase{
            "OneTipWithoutLength", "((A:1,B:1):1,C);",
            "tree.nwk:1:14: the branch above tip \"C\" has no length; GMYC needs a tree with "
            "branch lengths"},
        RefusedCase{
            "NegativeLength", "((A:1,B:1):-1,C:0);",
            "tree.nwk:1:11: the branch above the node joining \"A\" and \"B\" has the length "
            "-1; GMYC needs lengths of 0 or more"},
        RefusedCase{
            "Polytomy", "((A:1,B:1,C:1):1,D:2);",
            "tree.nwk:1:15: GMYC needs a rooted binary tree, but the node joining \"A\", \"B\" "
            "and \"C\" has 3 children"},
        RefusedCase{
            "WidePolytomy", "((A:1,B:1,C:1,D:1,E:1):1,F:2);",
            "tree.nwk:1:23: GMYC needs a rooted binary tree, but the node joining \"A\", \"B\", "
            "\"C\" and 2 more has 5 children"},
        RefusedCase{"Unrooted", "((A:1,B:1):1,C:2,D:2);",
                    "tree.nwk:1:22: GMYC needs a rooted binary tree, but the root (joining \"A\", "
                    "\"C\" and \"D\") has 3 children (the tree is unrooted)"},
        RefusedCase{"LabelledNodeOfOneChild", "(((A:1)X:1,B:2):1,C:3);",
                    "tree.nwk:1:8: GMYC needs a rooted binary tree, but node \"X\" has 1 child"},
        RefusedCase{
            "NotUltrametric", "((A:1,B:1):1,(C:1,D:1.5):1);",
            "tree.nwk:1:19: GMYC needs an ultrametric tree, but tip \"A\" is 2 from the root "
            "and tip \"D\" 2.5, a relative difference of 0.2 above the tolerance 1e-06"},
        RefusedCase{
            "BranchingAtThePresent", "((A:0,B:0):1,C:1);",
            "tree.nwk:1:11: the node joining \"A\" and \"B\" branches at the present (its tips "
            "are no distance apart); GMYC needs every branching before the present, so "
            "identical sequences are best kept once"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.what; });

TEST(GmycRefusedTrees, TheGeophagusMaximumLikelihoodTreeIsNotUltrametric) {
  const PhyloTree tree = readFirstTree(kGeophagus / "coi.raxml.nwk");
  const std::string message =
      testing::thrownMessage<FormatError>([&] { fitGmyc(tree, "coi.raxml.nwk"); });
  EXPECT_EQ(message.rfind("coi.raxml.nwk:1:", 0), 0u) << message;
  EXPECT_NE(message.find(": GMYC needs an ultrametric tree, but tip \""), std::string::npos)
      << message;
}

// ---- The optimiser ----

struct OptimiseCase {
  const char* what;
  double (*f)(double);
  double low;
  double high;
  double at;
};

class Optimise : public ::testing::TestWithParam<OptimiseCase> {};

TEST_P(Optimise, FindsTheMaximumFromAnyStart) {
  const OptimiseCase& c = GetParam();
  for (const std::optional<double> start :
       {std::optional<double>(), std::optional<double>(c.low + 0.1 * (c.high - c.low)),
        std::optional<double>(c.high - 0.01 * (c.high - c.low))}) {
    const Maximum found = maximiseOnInterval(c.f, c.low, c.high, 1e-9, start);
    EXPECT_NEAR(found.at, c.at, 1e-7) << (start ? *start : -1);
    EXPECT_EQ(found.value, c.f(found.at));
    EXPECT_LT(found.evaluations, 100u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, Optimise,
    ::testing::Values(
        OptimiseCase{"Parabola", [](double x) { return -(x - 1.25) * (x - 1.25); }, 0, 5, 1.25},
        OptimiseCase{"LogLikelihoodOfARate", [](double x) { return 7 * std::log(x) - 3.5 * x; },
                     0.01, 10, 2.0},
        OptimiseCase{"AtTheLowEnd", [](double x) { return -x; }, 0, 5, 0},
        OptimiseCase{"AtTheHighEnd", [](double x) { return std::log(x); }, 1, 5, 5},
        OptimiseCase{"Kinked", [](double x) { return -std::fabs(x - 0.3); }, 0, 1, 0.3},
        OptimiseCase{"Flat", [](double x) { return -1e-6 * (x - 3) * (x - 3) * (x - 3) * (x - 3); },
                     0, 5, 3}),
    [](const ::testing::TestParamInfo<OptimiseCase>& info) { return info.param.what; });

}  // namespace
}  // namespace dovel::delimit
