// Imports of the files people have: tables whose columns are named by heading, a table with an
// empty cell, a commented Imap, a bGMYC table, a metadata sheet; and the project name and date of
// an import and of a merge. The fixtures stand in tests/data/import/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kImports = fs::path(DOVEL_TEST_DATA) / "import";

// A Matricial study of one dovelition, as import writes it to standard output.
std::string matricial(const std::string& project, const std::string& date, const std::string& label,
                      const std::string& counts, const std::string& rows) {
  return "begin dovel;\n\nproject_name = " + project + ";\n\ndate = " + date +
         ";\n\nn_dovelitions = 1 : " + label + ";\n\n" + counts + "\n\nindividual_assignment = \n" +
         rows + " ;\nend;";
}

TEST(CliImportFiles, EachFileReadsAsItsAuthorMeantIt) {
  const struct {
    std::vector<std::string> call;
    std::string out;
  } cases[] = {
      // The ids in the second column, named by its heading; the other column is the groups.
      {{"headed_gr_labels.csv", "--id", "labels"},
       matricial("", "", "gr", "n_individuals = 3;\n\nn_subsets = 2;",
                 "RT01 : 1\nRT02 : 1\nRT03 : 2")},
      {{"headed_gr_labels.csv", "--id", "labels", "--group", "gr"},
       matricial("", "", "gr", "n_individuals = 3;\n\nn_subsets = 2;",
                 "RT01 : 1\nRT02 : 1\nRT03 : 2")},
      // An empty cell leaves RT02 an individual of the study, in no subset.
      {{"bins_with_gap.csv"},
       matricial("", "", "cluster", "n_individuals = 3;\n\nn_subsets = 2;",
                 "RT01 : 1\nRT03 : 1\nRT04 : 2\nRT02 : ?")},
      // The project and the date as given.
      {{"bins_with_gap.csv", "--project", "Ponds", "--date", "2024-05-01"},
       matricial("Ponds", "2024-05-01", "cluster", "n_individuals = 3;\n\nn_subsets = 2;",
                 "RT01 : 1\nRT03 : 1\nRT04 : 2\nRT02 : ?")},
      // One column of a metadata sheet, chosen by its heading.
      {{"metadata_sheet.csv", "--column", "ASAP"},
       matricial("", "", "ASAP", "n_individuals = 3;\n\nn_subsets = 2;",
                 "RT01 : 1\nRT02 : 1\nRT03 : 2")},
  };
  for (const auto& c : cases) {
    std::vector<std::string> call = {"import", (kImports / c.call[0]).string(), "-o", "-"};
    call.insert(call.end(), c.call.begin() + 1, c.call.end());
    const ProcessOutcome outcome = runDovel(call, kImports);
    EXPECT_EQ(outcome.status, 0) << c.call[0] << ": " << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.call[0];
  }
}

// Comment lines (# and //) anywhere in an Imap, at its end too, are skipped, and so is a comment
// after the two fields.
TEST(CliImportFiles, CommentsOfAnImapAreSkipped) {
  TempFolder folder;
  const ProcessOutcome outcome = runDovel(
      {"import", (kImports / "newts_commented.Imap.txt").string(), "-o", "n.xml"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find(": bpp (detected), 1 partition\n"), std::string::npos) << outcome.err;
  const ProcessOutcome table = runDovel({"table", "n.xml", "--to", "tsv"}, folder.path());
  EXPECT_EQ(table.out,
            "individual\tnewts_commented.Imap\nNMBE_1\talpestris\nNMBE_2\talpestris\n"
            "MHNG_1\tvulgaris\n");
}

TEST(CliImportFiles, FilesThatHoldNoPartitionAreRefusedSayingWhy) {
  const struct {
    std::vector<std::string> call;
    std::string err;
  } cases[] = {
      {{"bgmyc_coassignment.csv"},
       "bgmyc_coassignment.csv:1: a bGMYC table of co-assignment probabilities (\"count\", "
       "\"probability\", \"cluster\") holds how often individuals share a cluster, not a "
       "partition, and is not imported; import the partition of bGMYC's point estimate at the "
       "threshold you choose instead\n"},
      {{"metadata_sheet.csv"},
       "metadata_sheet.csv:1: every value of the column \"photo\" differs, so it groups no two "
       "individuals and is no partition; read one column with --column HEADING, or give "
       "--allow-singletons to take it as it is\n"},
      {{"headed_gr_labels.csv", "--id", "name"},
       "headed_gr_labels.csv:1: no column headed \"name\"\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> call = {"import", c.call[0], "-o", "-"};
    call.insert(call.end(), c.call.begin() + 1, c.call.end());
    const ProcessOutcome outcome = runDovel(call, kImports);
    EXPECT_EQ(outcome.status, 1) << c.call[0];
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "dovel: " + c.err);
  }
  // Taken as it is when the user says so: every photo alone.
  TempFolder folder;
  const ProcessOutcome allowed = runDovel(
      {"import", (kImports / "metadata_sheet.csv").string(), "--allow-singletons", "-o", "m.xml"},
      folder.path());
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_NE(allowed.err.find("\"photo\": 3 subsets, 3 individuals placed; every individual alone"),
            std::string::npos)
      << allowed.err;
  // A date that is no date is a usage error.
  EXPECT_EQ(runDovel({"import", "bins_with_gap.csv", "--date", "2024-13-01"}, kImports).status, 2);
}

// A merge keeps the project name and date of the first study that gives them (an import gives
// none), or of the last with --prefer last.
TEST(CliImportFiles, MergeKeepsTheProjectNameAndDate) {
  TempFolder folder;
  writeFileAtomically(
      folder / "a.dovel",
      matricial("Ponds", "2024-05-01", "one", "n_individuals = 1;\n\nn_subsets = 1;", "RT01 : 1"));
  writeFileAtomically(folder / "b.dovel",
                      matricial("Streams", "2023-01-02", "two",
                                "n_individuals = 1;\n\nn_subsets = 1;", "RT01 : 1"));
  writeFileAtomically(
      folder / "none.dovel",
      matricial("", "", "three", "n_individuals = 1;\n\nn_subsets = 1;", "RT01 : 1"));
  const struct {
    std::vector<std::string> studies;
    const char* expected;
  } cases[] = {
      {{"a.dovel", "b.dovel"}, "project_name = Ponds;\n\ndate = 2024-05-01;"},
      {{"none.dovel", "b.dovel", "a.dovel"}, "project_name = Streams;\n\ndate = 2023-01-02;"},
      {{"a.dovel", "b.dovel", "none.dovel", "--prefer", "last"},
       "project_name = Streams;\n\ndate = 2023-01-02;"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> call = {"merge", "-o", "-"};
    call.insert(call.end(), c.studies.begin(), c.studies.end());
    const ProcessOutcome outcome = runDovel(call, folder.path());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(c.expected), std::string::npos) << c.studies[0] << outcome.out;
  }
}

}  // namespace
}  // namespace dovel
