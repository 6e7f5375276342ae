// `dovel report` as a user runs it: help, wrong calls, failures that name the file and write
// nothing, and the page written whole with the call in its footer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = DOVEL_EXAMPLES;
// The trees lie in a folder beside the examples. parent_path only drops a trailing slash when
// there is one, so DOVEL_EXAMPLES must not end in a slash, or this would point inside the
// examples.
const fs::path kTrees = kExamples.parent_path() / "example-trees";

TEST(CliReport, HelpNamesTheCallAndTheOverviewListsIt) {
  TempFolder folder;
  const ProcessOutcome help = runDovel({"report", "--help"}, folder.path());
  EXPECT_EQ(help.status, 0);
  // Just the opening of the usage is fixed here, so options listed after --alignment can change
  // without touching this test.
  EXPECT_EQ(help.out.rfind("usage: dovel report STUDY [-o OUT] [--tree TREE] [--alignment ALN]", 0),
            0u)
      << help.out;
  EXPECT_NE(runDovel({"--help"}, folder.path()).out.find("  report STUDY"), std::string::npos);
}

TEST(CliReport, WrongCallsExitTwoWithOneLineAndWriteNothing) {
  TempFolder folder;
  const std::string study = (kTrees / "skinks.dovel").string();
  const std::string tree = (kTrees / "skinks.nwk").string();
  // Besides missing and surplus arguments, these are options that need another one, such as
  // --match without --tree or --model without --alignment, and values outside the accepted set.
  // The file seqs.fasta does not exist, and still the status is 2 and not 1: the options are
  // judged before any input is opened.
  for (const std::vector<std::string>& call :
       {std::vector<std::string>{"report"},
        {"report", study},
        {"report", study, study, "-o", "page.html"},
        {"report", study, "-o"},
        {"report", study, "-o", "page.html", "--match", "loose"},
        {"report", study, "-o", "page.html", "--tree", tree, "--match", "nearly"},
        {"report", study, "-o", "page.html", "--model", "K80"},
        {"report", study, "-o", "page.html", "--alignment", "seqs.fasta", "--model", "nearly"},
        {"report", study, "-o", "page.html", "--alignment", "seqs.fasta", "--id-match", "any"}}) {
    const ProcessOutcome outcome = runDovel(call, folder.path());
    EXPECT_EQ(outcome.status, 2) << call.back();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
  // Most of the calls name page.html, and none may leave it behind, nor anything else.
  EXPECT_EQ(filesIn(folder.path()), 0u);
}

TEST(CliReport, DataErrorsExitOneNamingTheFile) {
  TempFolder folder;
  // Two kinds of bad input are set up for each option. The strangers files are well formed but
  // name nobody in the study, while broken.nwk stops inside its brackets and uneven.fasta has
  // sequences of 4 and 3 sites.
  put(folder / "strangers.nwk", "(x:1,(y:1,z:1):1);");
  put(folder / "broken.nwk", "(x:1,(y:1");
  put(folder / "strangers.fasta", ">x\nACGT\n>y\nACGA\n");
  put(folder / "uneven.fasta", ">x\nACGT\n>y\nACG\n");
  const std::string study = (kTrees / "skinks.dovel").string();
  struct Case {
    std::vector<std::string> call;
    // The text the error line must contain: the file at fault, or for --reference the label that
    // the study lacks.
    std::string named;
  };
  // The study itself is good in every case but the first, so each later failure comes from the one
  // option added to the call.
  for (const Case& c : std::vector<Case>{
           {{"report", "none.dovel", "-o", "page.html"}, "none.dovel"},
           {{"report", study, "-o", "page.html", "--tree", "none.nwk"}, "none.nwk"},
           {{"report", study, "-o", "page.html", "--tree", "strangers.nwk"}, "strangers.nwk"},
           {{"report", study, "-o", "page.html", "--tree", "broken.nwk"}, "broken.nwk"},
           {{"report", study, "-o", "page.html", "--reference", "nothing"}, "nothing"},
           {{"report", study, "-o", "page.html", "--alignment", "none.fasta"}, "none.fasta"},
           {{"report", study, "-o", "page.html", "--alignment", "strangers.fasta"},
            "strangers.fasta"},
           {{"report", study, "-o", "page.html", "--alignment", "uneven.fasta"}, "uneven.fasta"}}) {
    const ProcessOutcome outcome = runDovel(c.call, folder.path());
    EXPECT_EQ(outcome.status, 1) << c.named;
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    // Checked within the loop, so a page written by mistake is reported with the case that wrote
    // it.
    EXPECT_FALSE(fs::exists(folder / "page.html")) << c.named;
  }
}

TEST(CliReport, AnAlignmentNamingNobodyFailsAsGapDoes) {
  TempFolder folder;
  put(folder / "strangers.fasta", ">x\nACGT\n>y\nACGA\n");
  const std::string study = (kExamples / "frogs.dovel").string();
  const ProcessOutcome report = runDovel(
      {"report", study, "-o", "page.html", "--alignment", "strangers.fasta"}, folder.path());
  // The same alignment goes through the gap command, whose error is the measure for the report's:
  // the two must agree to the byte, so a new wording has to reach both.
  const ProcessOutcome gap =
      runDovel({"gap", study, "--alignment", "strangers.fasta"}, folder.path());
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(gap.status, 1);
  EXPECT_EQ(report.err, gap.err);
  EXPECT_FALSE(fs::exists(folder / "page.html"));
}

TEST(CliReport, AnAlignmentAddsTheBarcodeGapAndIsFingerprinted) {
  TempFolder folder;
  const std::string study = (kExamples / "frogs.dovel").string();
  const fs::path alignment = kExamples.parent_path() / "example-sequences" / "frogs_coi.fasta";
  const ProcessOutcome outcome = runDovel(
      {"report", study, "-o", "page.html", "--alignment", alignment.string(), "--model", "K80"},
      folder.path());
  // Everything below reads the page, so there is no point in going on without it.
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string page = readWholeFile(folder / "page.html");
  const std::size_t gap = page.find("<section id=\"gap\">");
  ASSERT_NE(gap, std::string::npos);
  // This also fails when the consensus section is absent, because find then returns npos and no
  // position is greater than that.
  EXPECT_GT(gap, page.find("<section id=\"consensus\">"));
  EXPECT_LT(gap, page.find("id=\"reproducibility\""));
  // The search starts at the section's own position, so the same words or a picture earlier in the
  // page cannot satisfy it.
  EXPECT_NE(page.find("From the K80 distances", gap), std::string::npos);
  EXPECT_NE(page.find("<svg", gap), std::string::npos);
  // The path is expected exactly as passed, which holds as long as it has no character that HTML
  // must escape. The footer's copy of the call, checked next, also needs it free of characters
  // that the shell would want quoted.
  EXPECT_NE(page.find("<td>alignment</td><td>" + alignment.string() + "</td>"), std::string::npos);
  EXPECT_NE(page.find("--alignment " + alignment.string() + " --model K80"), std::string::npos);

  // Without the alignment, no such section.
  ASSERT_EQ(runDovel({"report", study, "-o", "plain.html"}, folder.path()).status, 0);
  // This is the other half of the check: the section depends on the option and is not a fixed part
  // of the page.
  EXPECT_EQ(readWholeFile(folder / "plain.html").find("id=\"gap\""), std::string::npos);
}

TEST(CliReport, WritesThePageWithTheCallInItsFooter) {
  TempFolder folder;
  const std::string study = (kTrees / "skinks.dovel").string();
  const std::string tree = (kTrees / "skinks.nwk").string();
  const ProcessOutcome outcome =
      runDovel({"report", study, "--tree", tree, "--reference", "morphology", "--title",
                "Skinks: Tom's page", "-o", "page.html"},
               folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  const std::string page = readWholeFile(folder / "page.html");
  // The heading shows the title as typed; quoting belongs to the command line in the footer alone.
  EXPECT_NE(page.find("<h1>Skinks: Tom's page</h1>"), std::string::npos);
  EXPECT_NE(page.find("Against the reference morphology"), std::string::npos);
  // The call is repeated in the order given, with -o written out as --output, in a form that can
  // be pasted into a shell. Spaces and the apostrophe force quotes around the title: inside single
  // quotes an apostrophe is written '\'', which closes the quotes, adds an escaped apostrophe and
  // opens them again.
  EXPECT_NE(page.find("<code>dovel report " + study + " --tree " + tree +
                      " --reference morphology --title 'Skinks: Tom'\\''s page' --output "
                      "page.html</code>"),
            std::string::npos)
      << page.substr(page.find("<footer"));
}

}  // namespace
}  // namespace dovel
