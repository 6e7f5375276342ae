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

const fs::path kTrees = fs::path(DOVEL_EXAMPLES).parent_path() / "example-trees";

TEST(CliReport, HelpNamesTheCallAndTheOverviewListsIt) {
  TempFolder folder;
  const ProcessOutcome help = runDovel({"report", "--help"}, folder.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: dovel report STUDY [-o OUT] [--tree TREE] [--alignment ALN]", 0),
            0u)
      << help.out;
  EXPECT_NE(runDovel({"--help"}, folder.path()).out.find("  report STUDY"), std::string::npos);
}

TEST(CliReport, WrongCallsExitTwoWithOneLineAndWriteNothing) {
  TempFolder folder;
  const std::string study = (kTrees / "skinks.dovel").string();
  const std::string tree = (kTrees / "skinks.nwk").string();
  for (const std::vector<std::string>& call :
       {std::vector<std::string>{"report"},
        {"report", study},
        {"report", study, study, "-o", "page.html"},
        {"report", study, "-o"},
        {"report", study, "-o", "page.html", "--match", "loose"},
        {"report", study, "-o", "page.html", "--tree", tree, "--match", "nearly"},
        {"report", study, "-o", "page.html", "--alignment", "seqs.fasta"}}) {
    const ProcessOutcome outcome = runDovel(call, folder.path());
    EXPECT_EQ(outcome.status, 2) << call.back();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
  EXPECT_EQ(filesIn(folder.path()), 0u);
}

TEST(CliReport, DataErrorsExitOneNamingTheFile) {
  TempFolder folder;
  put(folder / "strangers.nwk", "(x:1,(y:1,z:1):1);");
  put(folder / "broken.nwk", "(x:1,(y:1");
  const std::string study = (kTrees / "skinks.dovel").string();
  struct Case {
    std::vector<std::string> call;
    std::string named;
  };
  for (const Case& c : std::vector<Case>{
           {{"report", "none.dovel", "-o", "page.html"}, "none.dovel"},
           {{"report", study, "-o", "page.html", "--tree", "none.nwk"}, "none.nwk"},
           {{"report", study, "-o", "page.html", "--tree", "strangers.nwk"}, "strangers.nwk"},
           {{"report", study, "-o", "page.html", "--tree", "broken.nwk"}, "broken.nwk"},
           {{"report", study, "-o", "page.html", "--reference", "nothing"}, "nothing"}}) {
    const ProcessOutcome outcome = runDovel(c.call, folder.path());
    EXPECT_EQ(outcome.status, 1) << c.named;
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(folder / "page.html")) << c.named;
  }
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
  EXPECT_NE(page.find("<h1>Skinks: Tom's page</h1>"), std::string::npos);
  EXPECT_NE(page.find("Against the reference morphology"), std::string::npos);
  EXPECT_NE(page.find("<code>dovel report " + study + " --tree " + tree +
                      " --reference morphology --title 'Skinks: Tom'\\''s page' --output "
                      "page.html</code>"),
            std::string::npos)
      << page.substr(page.find("<footer"));
}

}  // namespace
}  // namespace dovel
