// dovel delimit: a study made from a tree or appended to, the dovelition's label, score and
// supports, the report, and nothing written when anything fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/tree/newick.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// Kept as a path because the library reads the tree from it directly, while the commands take its
// string form.
const fs::path kCoi = fs::path(DOVEL_SHARED_DELIMIT) / "geophagus" / "coi.raxml.nwk";

// Copies the ids to plain strings, so that whole lists can be compared, order included, with what
// the tree or the library gives.
std::vector<std::string> texts(const std::vector<Text>& values) {
  std::vector<std::string> out;
  for (const Text& value : values) out.push_back(value.str());
  return out;
}

// The command's study is held against the library's own reading of the same tree and its own run
// of the method, so the two must agree on tips, order and members.
TEST(CliDelimit, MakesAStudyOfTheTipsInTreeOrder) {
  TempFolder folder;
  const ProcessOutcome outcome =
      runDovel({"delimit", "mptp", kCoi.string(), "-o", "coi.dovel"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // With `-o` for the study and no `--report`, the report goes to standard error.
  EXPECT_NE(outcome.err.find("best score: 729.383135\n"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("species: 15\n"), std::string::npos) << outcome.err;
  const Dovel study = Dovel::fromPath(folder / "coi.dovel");
  const PhyloTree tree = readFirstTree(kCoi);
  std::vector<std::string> tips;
  for (const std::uint32_t tip : tree.tips()) tips.push_back(tree.nodes[tip].label);
  // `tips()` yields indices into `nodes`, and their order must be the order of the study's
  // individuals.
  EXPECT_EQ(texts(study.getIndividuals()), tips);
  ASSERT_EQ(texts(study.getDovelitions()), std::vector<std::string>{"mptp"});
  // The stored score is the number the report prints, with its six decimals.
  EXPECT_EQ(study.getDovelitionScore(Text("mptp")), Value(729.383135));
  EXPECT_EQ(study.getDovelitionScoreType(Text("mptp")), Value(Text("mPTP score")));
  // The subsets are the library's species, numbered in the order of their first tip.
  delimit::MethodInputs inputs;
  // The inputs take only the tree's address, so the tree must outlive the run.
  inputs.tree = &tree;
  const delimit::MethodResult expected = delimit::methodNamed("mptp")->run(inputs, {});
  // Without this check an empty partition would skip the loop below and pass unnoticed.
  ASSERT_EQ(expected.partition.groups.size(), 15u);
  for (const ImportedGroup& group : expected.partition.groups) {
    std::vector<std::string> members;
    for (const ImportedMember& member : group.members) members.push_back(member.id);
    EXPECT_EQ(texts(study.getSubsetIndividuals(Text("mptp"), Text(group.label))), members);
  }
}

// Three runs form a chain: the first makes a study, and each later one reads the previous file
// through `--into` and writes a new one with one more dovelition.
TEST(CliDelimit, AppendsToAStudyWithTheLabelNumbered) {
  TempFolder folder;
  ASSERT_EQ(runDovel({"delimit", "mptp", kCoi.string(), "-o", "a.dovel"}, folder.path()).status, 0);
  const ProcessOutcome second = runDovel({"delimit", "ptp", kCoi.string(), "--into", "a.dovel",
                                          "--minbr", "0.001735", "-o", "b.dovel", "--to", "json"},
                                         folder.path());
  ASSERT_EQ(second.status, 0) << second.err;
  // `--to` sets the format of the report, here on standard error, and not that of the study.
  EXPECT_EQ(second.err.rfind("{\"method\": \"ptp\"", 0), 0u) << second.err;
  const ProcessOutcome third =
      runDovel({"delimit", "mptp", kCoi.string(), "--into", "b.dovel", "--single", "-o", "c.dovel"},
               folder.path());
  ASSERT_EQ(third.status, 0) << third.err;
  const Dovel study = Dovel::fromPath(folder / "c.dovel");
  // The third run's default label is already taken by the first, so it becomes "mptp 2", and
  // earlier dovelitions keep their places.
  EXPECT_EQ(texts(study.getDovelitions()), (std::vector<std::string>{"mptp", "ptp", "mptp 2"}));
  EXPECT_EQ(study.getDovelitionScoreType(Text("ptp")), Value(Text("PTP score")));
  EXPECT_EQ(study.getDovelitionScore(Text("ptp")), Value(664.855827));
  // With `--single` the mptp method records the score type "PTP score", although the label still
  // follows the method's name.
  EXPECT_EQ(study.getDovelitionScoreType(Text("mptp 2")), Value(Text("PTP score")));
  EXPECT_EQ(study.getDovelitionSubsets(Text("ptp")).size(), 17u);
}

TEST(CliDelimit, WritesNothingWhenAnythingFails) {
  TempFolder folder;
  // Five tips, A to E. In the second tree tip B has a negative branch, and its label is the ninth
  // character of the line, which the expected message gives as 1:9.
  writeFileAtomically(folder / "small.nwk", "((A:0.1,B:0.2):0.05,(C:0.3,D:0.02):0.04,E:0.5);\n");
  writeFileAtomically(folder / "bad.nwk", "((A:0.1,B:-0.2):0.05,C:0.3,D:0.5);\n");
  ASSERT_EQ(
      runDovel({"delimit", "mptp", "small.nwk", "--label", "x", "-o", "s.dovel"}, folder.path())
          .status,
      0);
  // The bytes of a good study labelled "x". The failing calls below all aim at this file, so any
  // write would show as a difference.
  const std::string before = readWholeFile(folder / "s.dovel");
  ASSERT_EQ(runDovel({"delimit", "mptp", "small.nwk", "-o", "t.dovel"}, folder.path()).status, 0);
  struct Failing {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  // Status 1 stands for input that cannot be used and 2 for a wrong command line. Messages are
  // matched as prefixes, so the last two may stop before the list of methods and the reason.
  const std::vector<Failing> failing = {
      {{"delimit", "mptp", "bad.nwk", "-o", "s.dovel", "--report", "r.txt"},
       1,
       "dovel: bad.nwk:1:9: the branch of tip \"B\" has a negative length, -0.2\n"},
      {{"delimit", "mptp", "small.nwk", "--outgroup", "A,Q", "-o", "s.dovel", "--report", "r.txt"},
       1,
       "dovel: small.nwk: the outgroup's tip \"Q\" is not in the tree\n"},
      {{"delimit", "ptp", "small.nwk", "--single", "-o", "s.dovel"},
       2,
       "dovel: --single is not an option of ptp (see dovel delimit --help)\n"},
      {{"delimit", "nope", "small.nwk", "-o", "s.dovel"},
       2,
       "dovel: no delimitation method nope (methods: "},
      {{"delimit", "mptp", "small.nwk", "--replicates", "empty.nwk", "-o", "s.dovel"},
       1,
       "dovel: empty.nwk: "},
  };
  // The table above only names this file, so it is enough that it exists before the loop runs.
  writeFileAtomically(folder / "empty.nwk", "");
  for (const Failing& f : failing) {
    const ProcessOutcome outcome = runDovel(f.arguments, folder.path());
    EXPECT_EQ(outcome.status, f.status) << f.arguments[2] << outcome.err;
    EXPECT_EQ(outcome.err.rfind(f.message, 0), 0u) << outcome.err;
    EXPECT_EQ(readWholeFile(folder / "s.dovel"), before);
    // The first two calls ask for a report file, which must not be left behind either when the run
    // fails.
    EXPECT_FALSE(fs::exists(folder / "r.txt"));
  }
  // A tip that is not an individual of the study, unless individuals may be added.
  writeFileAtomically(folder / "more.nwk", "((A:0.1,B:0.2):0.05,(C:0.3,Z:0.02):0.04,E:0.5);\n");
  // This tree has Z where the study in t.dovel has D, and the message must name the foreign tip.
  const ProcessOutcome foreign = runDovel(
      {"delimit", "mptp", "more.nwk", "--into", "t.dovel", "-o", "s.dovel"}, folder.path());
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.err.find("\"Z\""), std::string::npos) << foreign.err;
  EXPECT_EQ(readWholeFile(folder / "s.dovel"), before);
  const ProcessOutcome added = runDovel(
      {"delimit", "mptp", "more.nwk", "--into", "t.dovel", "--add-individuals", "-o", "u.dovel"},
      folder.path());
  ASSERT_EQ(added.status, 0) << added.err;
  // The five individuals of t.dovel plus Z make 6: D stays although the new tree lacks it.
  EXPECT_EQ(Dovel::fromPath(folder / "u.dovel").getIndividuals().size(), 6u);
}

// The replicates are sixteen copies of the tree itself, so the supports are known beforehand and
// any difference between the runs can come only from the number of threads.
TEST(CliDelimit, ReplicatesGiveTheSameStudyAndReportOnOneThreadAndEight) {
  TempFolder folder;
  const std::string tree = readWholeFile(kCoi);
  std::string replicates;
  for (int i = 0; i < 16; ++i) replicates += tree;
  writeFileAtomically(folder / "boot.nwk", replicates);
  std::string reports[2];
  std::string studies[2];
  // Both runs write to the same names, so the files are read inside the loop before the second run
  // replaces them.
  for (int run = 0; run < 2; ++run) {
    const ProcessOutcome outcome = runDovel(
        {"delimit", "mptp", kCoi.string(), "--replicates", "boot.nwk", "--burnin", "4", "-j",
         run == 0 ? "1" : "8", "--report", "report.tsv", "--to", "tsv", "-o", "study.xml"},
        folder.path());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // `--report` sends the report to its file, which leaves standard error empty.
    EXPECT_EQ(outcome.err, "");
    reports[run] = readWholeFile(folder / "report.tsv");
    studies[run] = readWholeFile(folder / "study.xml");
  }
  EXPECT_EQ(reports[0], reports[1]);
  EXPECT_EQ(studies[0], studies[1]);
  // A burn-in of 4 leaves 16 - 4 = 12 replicates.
  EXPECT_NE(reports[0].find("replicates\t12\n"), std::string::npos) << reports[0];
  EXPECT_NE(reports[0].find("support / 1\t1.0\n"), std::string::npos) << reports[0];
  // Each copy gives the 15 species of the tree, so the count 15 gathers all 12 replicates and
  // subset 1 has support 1.0.
  EXPECT_NE(reports[0].find("species over the replicates / replicates per count / 15\t12\n"),
            std::string::npos)
      << reports[0];
  const Dovel study = Dovel::fromPath(folder / "study.xml");
  // With replicates, the supports are also stored in the study, as subset scores with their type.
  EXPECT_EQ(study.getSubsetScoreType(Text("mptp")), Value(Text("support")));
  EXPECT_EQ(study.getSubsetScore(Text("mptp"), Text("1")), Value(1.0));
}

}  // namespace
}  // namespace dovel
