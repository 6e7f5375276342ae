// One name, one dovelition: the resolver behind every option that names a dovelition, and the
// command line's options that use it.
#include "dovel_parser/document/dovelition_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/document/dataset.h"
#include "tests/library/error_message.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// Dovelition 1 is labelled "2", 2 is "beta", 3 and 4 are both "twin", 5 is "5".
Dovel confusingStudy() {
  Dovel study;
  // Numbers follow the order of adding, so "2" is both the label of dovelition 1 and the number of
  // "beta".
  for (const char* label : {"2", "beta", "twin", "twin", "5"}) study.addDovelition(label);
  return study;
}

// Names count dovelitions from 1 but `chosen` is an index from 0, so "3" expects 2. `message` is
// looked at only when `chosen` is empty.
struct NameCase {
  const char* name;
  std::optional<std::size_t> chosen;  // none: refused with `message`
  const char* message;
};

// A name may be a number, a label, or the heading that tells shared labels apart, such as "twin
// (4)". It is refused when number and label point to different dovelitions, but "5" passes because
// both point to the same one.
TEST(DovelitionName, NumberThenLabelThenHeading) {
  const Dovel study = confusingStudy();
  const Placements placements = placeIndividuals(study.dovelDict());
  const std::vector<NameCase> cases = {
      {"1", 0, ""},
      {"beta", 1, ""},
      {"3", 2, ""},
      {"4", 3, ""},
      {"5", 4, ""},  // its own number and its own label
      {"twin (4)", 3, ""},
      {"2", std::nullopt,
       "s.dovel: \"2\" names two dovelitions: dovelition 2 (\"beta\") by its number and "
       "dovelition 1 by its label; name dovelition 1 by its number"},
      {"twin", std::nullopt,
       "s.dovel: several dovelitions are labelled \"twin\" (3, 4): name one by its number"},
      {"nosuch", std::nullopt,
       "s.dovel: no dovelition is labelled \"nosuch\"; the dovelitions are \"2\", \"beta\", "
       "\"twin (3)\", \"twin (4)\", \"5\""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This asks whether an index is present, not whether it is nonzero: the name "1" expects index
    // 0 and must take this branch.
    if (c.chosen) {
      EXPECT_EQ(resolveDovelition(placements, c.name, "s.dovel"), *c.chosen);
    } else {
      EXPECT_THROW_MSG(resolveDovelition(placements, c.name, "s.dovel"), LookupError, c.message);
    }
  }
  // Without the third argument the message has no file name in front, and a study with no
  // dovelitions gets its own ending in place of a list.
  EXPECT_THROW_MSG(resolveDovelition(placeIndividuals(Dovel().dovelDict()), "1"), LookupError,
                   "no dovelition is labelled \"1\": the study has none");
}

// `compare --reference`, `consensus --of` and `plot --order-by` choose by the one rule: with
// dovelition 1 labelled "2", the number 2 no longer means one dovelition to compare and another
// to plot.
TEST(DovelitionName, EveryOptionChoosesTheSame) {
  TempFolder folder;
  // Three dovelitions labelled "2", "beta" and "gamma". They group a, b and c as {a,b} {c}, then
  // all together, then each alone, which agrees with the subset counts 2 / 1 / 3.
  writeFileAtomically(folder / "s.dovel",
                      "begin dovel;\n\nproject_name = p;\n\ndate = 2024-01-01;\n\n"
                      "n_dovelitions = 3 : 2 / beta / gamma;\n\nn_individuals = 3 / 3 / 3;\n\n"
                      "n_subsets = 2 / 1 / 3;\n\nindividual_assignment = \na : 1 / 1 / 1\n"
                      "b : 1 / 1 / 2\nc : 2 / 1 / 3 ;\nend;");
  // The part all three commands must share word for word; each puts its own text around it.
  const std::string ambiguous =
      "\"2\" names two dovelitions: dovelition 2 (\"beta\") by its number and dovelition 1 by "
      "its label; name dovelition 1 by its number";
  const ProcessOutcome compare =
      runDovel({"compare", "s.dovel", "--reference", "2"}, folder.path());
  EXPECT_EQ(compare.status, 1);
  EXPECT_EQ(compare.err, "dovel: s.dovel: " + ambiguous + "\n");
  // One ambiguous name in the list is enough to refuse the whole consensus, though "3" is clear.
  const ProcessOutcome consensus = runDovel({"consensus", "s.dovel", "--of", "2,3"}, folder.path());
  EXPECT_EQ(consensus.status, 1);
  EXPECT_EQ(consensus.err, "dovel: s.dovel: " + ambiguous + "\n");
  const ProcessOutcome plot =
      runDovel({"plot", "s.dovel", "p.svg", "--order-by", "2"}, folder.path());
  // Here the refusal ends with status 2 and a pointer to the help, without the file name, while
  // compare and consensus end with 1 and name the study. No picture may be left behind.
  EXPECT_EQ(plot.status, 2);
  EXPECT_EQ(plot.err, "dovel: " + ambiguous + " (see dovel plot --help)\n");
  EXPECT_FALSE(fs::exists(folder / "p.svg"));

  // By its number, dovelition 3 is the reference of both.
  const ProcessOutcome byNumber =
      runDovel({"compare", "s.dovel", "--reference", "3"}, folder.path());
  // Stops the test here and shows the program's own error, since the output checks below mean
  // nothing after a failed run.
  ASSERT_EQ(byNumber.status, 0) << byNumber.err;
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // output begins with the reference line.
  EXPECT_EQ(byNumber.out.rfind("reference: gamma\n", 0), 0u) << byNumber.out;
  const ProcessOutcome plotted =
      runDovel({"plot", "s.dovel", "p.svg", "--order-by", "3"}, folder.path());
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  EXPECT_NE(readWholeFile(folder / "p.svg").find("ordered by gamma"), std::string::npos);
}

// Every refusal of `consensus` names the study.
TEST(DovelitionName, ConsensusMessagesNameTheFile) {
  TempFolder folder;
  // The macro has to expand to a string literal, which the compiler joins with the path after it.
  const std::string study = DOVEL_TEST_DATA "/agreement/three_methods.dovel";
  // Each case pairs the extra options with the message expected after the file name. The study has
  // three dovelitions, so a minimum of 5 lies outside 1 to 3.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--min", "5"},
       "a consensus of 3 dovelitions takes subsets held by at least a number of them from 1 to 3, "
       "not 5"},
      {{"--of", "A,A"}, "dovelition \"A\" is given twice for the consensus"},
      {{"--label", "B", "-o", "out.dovel"},
       "the study already has a dovelition labelled \"B\": give the consensus another label"},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> arguments = {"consensus", study};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // Runs in the temporary folder so that a relative output name such as out.dovel would land
    // there.
    const ProcessOutcome outcome = runDovel(arguments, folder.path());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "dovel: " + study + ": " + message + "\n");
  }
}

}  // namespace
}  // namespace dovel
