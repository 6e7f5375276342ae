// The consensus partition: the subsets that enough dovelitions hold identically, the tie rule for
// overlapping ones, and the new dovelition appended to the study.
#include "dovel_parser/tools/consensus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/partition_studies.h"

namespace dovel {
namespace {

using partition_studies::kA;
using partition_studies::kB;
using partition_studies::kC;
using partition_studies::Partition;

Dovel studyOf(std::size_t individuals, const std::vector<std::pair<std::string, Partition>>& all) {
  return partition_studies::studyOf(individuals, all, partition_studies::SubsetLabels::Numbered);
}

Dovel workedExample() {
  return partition_studies::workedExample(partition_studies::SubsetLabels::Numbered);
}

// The consensus subsets as member names, and the unplaced individuals.
struct Outcome {
  std::vector<std::vector<std::string>> subsets;
  std::vector<double> supports;
  std::vector<std::string> unplaced;
};

Outcome outcomeOf(const Placements& placements, const Consensus& consensus) {
  Outcome outcome;
  for (const Consensus::Subset& subset : consensus.subsets) {
    std::vector<std::string> members;
    for (const std::uint32_t member : subset.members) {
      members.push_back(placements.individuals[member].str());
    }
    outcome.subsets.push_back(members);
    outcome.supports.push_back(subset.support);
  }
  for (const std::uint32_t member : consensus.unplaced) {
    outcome.unplaced.push_back(placements.individuals[member].str());
  }
  return outcome;
}

TEST(Consensus, WorkedExampleWithTwoVotesAndByDefault) {
  const Dovel study = workedExample();
  const Placements placements = placeIndividuals(study.dovelDict());
  ConsensusOptions two;
  two.minimum = 2;
  ConsensusOptions share;
  share.minimumShare = 0.5;  // 1.5 of 3: two votes
  for (const ConsensusOptions& options : {two, ConsensusOptions{}, share}) {
    const Consensus consensus = consensusOf(placements, options);
    EXPECT_EQ(consensus.minimum, 2u);  // more than half of three
    const Outcome outcome = outcomeOf(placements, consensus);
    EXPECT_EQ(outcome.subsets,
              (std::vector<std::vector<std::string>>{{"1", "2", "3"}, {"4", "5"}, {"9", "10"}}));
    EXPECT_EQ(outcome.supports, (std::vector<double>{2.0 / 3, 2.0 / 3, 2.0 / 3}));
    EXPECT_EQ(outcome.unplaced, (std::vector<std::string>{"6", "7", "8"}));
    EXPECT_TRUE(consensus.leftOut.empty());
  }
  // Of A and C alone, more than half is both: no subset of A is in C.
  ConsensusOptions apart;
  apart.dovelitions = {0, 2};
  const Consensus none = consensusOf(placements, apart);
  EXPECT_EQ(none.minimum, 2u);
  EXPECT_TRUE(none.subsets.empty());
  EXPECT_EQ(none.unplaced.size(), 10u);
}

// Four dovelitions: more than half is three, and a share of 0.7 (2.8) asks for three too, while
// a share of exactly 0.75 of four asks for three and not four.
TEST(Consensus, DefaultAndShareThresholds) {
  const Dovel study = studyOf(4, {{"A", {{"1", "2"}, {"3", "4"}}},
                                  {"B", {{"1", "2"}, {"3", "4"}}},
                                  {"C", {{"1", "2"}, {"3"}, {"4"}}},
                                  {"D", {{"1"}, {"2"}, {"3", "4"}}}});
  const Placements placements = placeIndividuals(study.dovelDict());
  const Consensus byDefault = consensusOf(placements);
  EXPECT_EQ(byDefault.minimum, 3u);
  EXPECT_EQ(outcomeOf(placements, byDefault).subsets,
            (std::vector<std::vector<std::string>>{{"1", "2"}, {"3", "4"}}));
  EXPECT_EQ(byDefault.subsets[0].support, 0.75);
  for (const auto& [share, minimum] : std::vector<std::pair<double, std::size_t>>{
           {0.7, 3}, {0.75, 3}, {0.76, 4}, {1.0, 4}, {0.01, 1}}) {
    ConsensusOptions options;
    options.minimumShare = share;
    EXPECT_EQ(consensusOf(placements, options).minimum, minimum) << share;
  }
  ConsensusOptions all;
  all.minimum = 4;
  EXPECT_TRUE(consensusOf(placements, all).subsets.empty());
}

// With one vote enough, overlapping subsets are taken by falling vote; those that tie and overlap
// are all left out, and their individuals stay unplaced even where a subset with fewer votes
// would take them.
TEST(Consensus, OverlappingSubsetsAndTies) {
  // {1} has three votes; {2,3}, {4} and {3,4} two each, overlapping in a chain; {2} and {1,2} one.
  const Dovel study = studyOf(4, {{"D1", {{"1"}, {"2", "3"}, {"4"}}},
                                  {"D2", {{"1"}, {"2", "3"}, {"4"}}},
                                  {"D3", {{"1"}, {"2"}, {"3", "4"}}},
                                  {"D4", {{"1", "2"}, {"3", "4"}}}});
  const Placements placements = placeIndividuals(study.dovelDict());
  for (const std::size_t minimum : {1u, 2u}) {
    SCOPED_TRACE(minimum);
    ConsensusOptions options;
    options.minimum = minimum;
    const Consensus consensus = consensusOf(placements, options);
    const Outcome outcome = outcomeOf(placements, consensus);
    EXPECT_EQ(outcome.subsets, (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_EQ(outcome.supports, (std::vector<double>{0.75}));
    // {2} would take 2 with one vote, but the tie at two votes held 2: it stays unplaced.
    EXPECT_EQ(outcome.unplaced, (std::vector<std::string>{"2", "3", "4"}));
    // Left out: the three that tie, and with one vote also {1,2} (overlaps {1}) and {2}.
    EXPECT_EQ(consensus.leftOut.size(), minimum == 1 ? 5u : 3u);
  }
  // D1 and D4 alone, one vote each: every subset overlaps another, nothing is decided.
  ConsensusOptions pair;
  pair.dovelitions = {0, 3};
  pair.minimum = 1;
  const Consensus undecided = consensusOf(placements, pair);
  EXPECT_TRUE(undecided.subsets.empty());
  EXPECT_EQ(undecided.unplaced.size(), 4u);
  // The subset with most votes is taken; below it {1,2}, {1} and {2} tie and overlap.
  const Dovel apart =
      studyOf(4, {{"A", {{"1", "2"}, {"3", "4"}}}, {"B", {{"1"}, {"2"}, {"3", "4"}}}});
  const Placements apartPlacements = placeIndividuals(apart.dovelDict());
  ConsensusOptions anyOne;
  anyOne.minimum = 1;
  EXPECT_EQ(outcomeOf(apartPlacements, consensusOf(apartPlacements, anyOne)).subsets,
            (std::vector<std::vector<std::string>>{{"3", "4"}}));
}

TEST(Consensus, OptionsOutsideTheirRangeAreRefused) {
  const Dovel study = workedExample();
  const Placements placements = placeIndividuals(study.dovelDict());
  std::vector<ConsensusOptions> wrong(6);
  wrong[0].minimum = 0;
  wrong[1].minimum = 4;
  wrong[2].minimumShare = 0.0;
  wrong[3].minimumShare = 1.5;
  wrong[4].minimum = 2;
  wrong[4].minimumShare = 0.5;
  wrong[5].dovelitions = {1, 1};
  for (const ConsensusOptions& options : wrong) {
    EXPECT_THROW(consensusOf(placements, options), ValueError);
  }
  const Dovel empty;
  EXPECT_THROW(consensusOf(placeIndividuals(empty.dovelDict())), ValueError);
}

// The consensus becomes the study's last dovelition, with support scores, and both forms carry it.
TEST(Consensus, AppendedToTheStudyAsADovelition) {
  Dovel study = workedExample();
  const Placements placements = placeIndividuals(study.dovelDict());
  const Consensus consensus = consensusOf(placements);
  appendConsensus(study, placements, consensus);
  EXPECT_EQ(study.getDovelitions(),
            (std::vector<Text>{Text("A"), Text("B"), Text("C"), Text("consensus")}));
  EXPECT_EQ(study.getDovelitionSubsets("consensus"),
            (std::vector<Text>{Text("1"), Text("2"), Text("3")}));
  EXPECT_EQ(study.getSubsetIndividuals("consensus", "3"),
            (std::vector<Text>{Text("9"), Text("10")}));
  EXPECT_EQ(study.getSubsetScore("consensus", "1"), Value(2.0 / 3));
  EXPECT_EQ(study.getSubsetScoreType("consensus"), Value(Text("support")));
  // The other dovelitions are as they were.
  EXPECT_EQ(study.getDovelitionSubsets("C").size(), 3u);
  EXPECT_EQ(study.getSubsetScoreType("A"), Value());

  const std::string matricial = matricialText(study);
  EXPECT_NE(matricial.find("subset_score_type = ? / ? / ? / support;"), std::string::npos)
      << matricial;
  const Dovel again = Dovel::fromMatricialText(matricial, "again.dovel");
  EXPECT_EQ(again.getSubsetIndividuals("consensus", "1"),
            (std::vector<Text>{Text("1"), Text("2"), Text("3")}));
  const Dovel fromXml = Dovel::fromXMLText(xmlText(study), "again.xml");
  EXPECT_EQ(fromXml.getSubsetScoreType("consensus"), Value(Text("support")));

  // A label already in the study is refused, and the study stays as it is.
  const std::string before = matricialText(study);
  EXPECT_THROW(appendConsensus(study, placements, consensus, Text("A")), ValueError);
  EXPECT_EQ(matricialText(study), before);
  ConsensusOptions all;
  all.minimum = 3;
  EXPECT_THROW(appendConsensus(study, placements, consensusOf(placements, all), Text("none")),
               ValueError);
  EXPECT_EQ(matricialText(study), before);
  appendConsensus(study, placements, consensus, Text("majority"));
  EXPECT_EQ(study.getDovelitions().back(), Text("majority"));
}

TEST(Consensus, Renderings) {
  const Dovel study = workedExample();
  const Placements placements = placeIndividuals(study.dovelDict());
  const Consensus consensus = consensusOf(placements);
  EXPECT_EQ(consensusText(placements, consensus),
            "consensus of 3 dovelitions (A, B, C): subsets held by at least 2\n"
            "subset 1, support 0.667 (2): 1, 2, 3\n"
            "subset 2, support 0.667 (2): 4, 5\n"
            "subset 3, support 0.667 (2): 9, 10\n"
            "unplaced (3): 6, 7, 8\n");
  const std::string tsv = consensusTsv(placements, consensus);
  EXPECT_EQ(tsv.substr(0, tsv.find("\n7\t")),
            "individual\tsubset\tsupport\tvotes\n"
            "1\t1\t0.6666666666666666\t2\n"
            "2\t1\t0.6666666666666666\t2\n"
            "3\t1\t0.6666666666666666\t2\n"
            "4\t2\t0.6666666666666666\t2\n"
            "5\t2\t0.6666666666666666\t2\n"
            "6\t\t\t");
  EXPECT_EQ(consensusJson(placements, consensus),
            "{\"dovelitions\": [\"1\", \"2\", \"3\"], \"minimum\": 2, \"subsets\": ["
            "{\"subset\": \"1\", \"support\": 0.6666666666666666, \"votes\": 2, "
            "\"members\": [\"1\", \"2\", \"3\"]}, "
            "{\"subset\": \"2\", \"support\": 0.6666666666666666, \"votes\": 2, "
            "\"members\": [\"4\", \"5\"]}, "
            "{\"subset\": \"3\", \"support\": 0.6666666666666666, \"votes\": 2, "
            "\"members\": [\"9\", \"10\"]}], "
            "\"left_out\": [], \"unplaced\": [\"6\", \"7\", \"8\"]}");
}

}  // namespace
}  // namespace dovel
