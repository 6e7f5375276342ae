// The tools on a dataset as a user runs them: `dovel check`, `dovel table` and `dovel compare`.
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

using Outcome = ProcessOutcome;

// The tools run with a temporary folder as their working folder, so a study path built from this
// has to hold from there too.
const fs::path kExamples = DOVEL_EXAMPLES;
const fs::path kCheckFixtures = fs::path(DOVEL_TEST_DATA) / "check";

TEST(CliTools, HelpOfEachTool) {
  TempFolder folder;
  for (const char* tool : {"check", "table", "compare"}) {
    const Outcome outcome = runDovel({tool, "--help"}, folder.path());
    EXPECT_EQ(outcome.status, 0) << tool;
    // Searching backwards from position 0 can only match at position 0, so this tests how the text
    // starts; the other rfind calls with 0 do the same.
    EXPECT_EQ(outcome.out.rfind(std::string("usage: dovel ") + tool + " FILE", 0), 0u)
        << outcome.out;
    EXPECT_EQ(outcome.err, "");
  }
  const Outcome overview = runDovel({"--help"}, folder.path());
  for (const char* tool : {"  check FILE", "  table FILE", "  compare FILE"}) {
    EXPECT_NE(overview.out.find(tool), std::string::npos) << tool;
  }
}

TEST(CliTools, WrongCallsExitTwo) {
  TempFolder folder;
  const std::string study = (kExamples / "frogs.dovel").string();
  // Only the first entry spells out its type; the loop's element type is deduced from it and the
  // other braces convert to it. The calls cover a missing FILE, one FILE too many, an unknown
  // option, an option without its value, and options or formats that only another tool takes:
  // table writes csv, compare does not.
  for (const std::vector<std::string>& call : {std::vector<std::string>{"check"},
                                               {"check", study, study},
                                               {"check", study, "--to", "csv"},
                                               {"check", study, "--scores"},
                                               {"table", study, "--to", "xml"},
                                               {"table", study, "-o"},
                                               {"table", study, "--bogus"},
                                               {"compare"},
                                               {"compare", study, "--to", "csv"},
                                               {"compare", study, "-o", "x.tsv"}}) {
    const Outcome outcome = runDovel(call, folder.path());
    EXPECT_EQ(outcome.status, 2) << call.back();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
    // Exactly one newline means that the message is a single line, with no usage text after it.
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
}

// A file that cannot be read is reported as the read failure, as `dovel json` does.
TEST(CliTools, FileProblemsExitOneNamingTheFile) {
  TempFolder folder;
  put(folder / "broken.dovel", "begin dovel;\nproject_name = x;\n");
  for (const char* tool : {"check", "table", "compare"}) {
    // The first file is absent; the second is there but stops after its second statement, so both
    // opening and parsing failures are covered.
    for (const char* name : {"missing.dovel", "broken.dovel"}) {
      const Outcome outcome = runDovel({tool, name}, folder.path());
      const Outcome json = runDovel({"json", name}, folder.path());
      EXPECT_EQ(outcome.status, 1) << tool << ' ' << name;
      EXPECT_EQ(outcome.out, "");
      // The expected text is taken from a run of json, not spelled out, so a reworded message
      // needs no change here as long as the tools keep sharing it.
      EXPECT_EQ(outcome.err, json.err) << tool << ' ' << name;
    }
  }
}

TEST(CliTools, CheckExitsOneOnErrorFindingsOnly) {
  TempFolder folder;
  struct Case {
    const char* file;
    int status;
  };
  // The second and third fixtures must still give 0: the status follows errors, not the presence
  // of findings.
  const Case cases[] = {{"clean.xml", 0},
                        {"xml_unplaced.xml", 0},
                        {"xml_scores_without_type.xml", 0},
                        {"xml_unknown_member.xml", 1}};
  for (const Case& c : cases) {
    const Outcome outcome = runDovel({"check", (kCheckFixtures / c.file).string()}, folder.path());
    EXPECT_EQ(outcome.status, c.status) << c.file;
    // Findings are the tool's result and go to standard output, even with status 1. That separates
    // them from an unreadable file, which also exits 1 but leaves standard output empty.
    EXPECT_EQ(outcome.err, "");
    const Outcome json =
        runDovel({"check", (kCheckFixtures / c.file).string(), "--json"}, folder.path());
    // Asking for JSON changes the form of the report, not the status.
    EXPECT_EQ(json.status, c.status) << c.file;
    EXPECT_EQ(json.out.rfind("{\"file\": ", 0), 0u) << json.out;
  }
  // Running inside the fixture folder lets the file be given by its bare name, so the whole output
  // can be compared without a machine's own paths in it.
  const Outcome clean = runDovel({"check", "clean.xml"}, kCheckFixtures);
  EXPECT_EQ(clean.out, "clean.xml: 0 errors, 0 warnings, 0 notes\n");
}

TEST(CliTools, TableToStandardOutputOrAFile) {
  TempFolder folder;
  const std::string study = (kExamples / "newts.dovel").string();
  const Outcome printed = runDovel({"table", study, "--scores"}, folder.path());
  EXPECT_EQ(printed.status, 0);
  // The inner find gives the end of line one, the outer the end of line two, and the + 1 keeps
  // that newline. Here they are at 72 and 95, so 96 characters are compared. If either newline is
  // missing, npos + 1 wraps to 0 and the comparison fails on an empty text instead of throwing.
  EXPECT_EQ(printed.out.substr(0, printed.out.find('\n', printed.out.find('\n') + 1) + 1),
            "individual\tbody size\tbody size score\tcall structure\tcall structure score\n"
            "NT-101\t2\t0.604\t1\t0.655\n");
  // The heading line accounts for one newline, which leaves 24 for the rows.
  EXPECT_EQ(occurrences(printed.out, "\n"), 25u);

  const Outcome written = runDovel({"table", study, "--scores", "-o", "newts.tsv"}, folder.path());
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.out, "");
  // The relative output name resolves against the working folder, and the file must hold exactly
  // what was printed.
  EXPECT_EQ(readWholeFile(folder / "newts.tsv"), printed.out);
  // A second file here would be a leftover of the writing.
  EXPECT_EQ(filesIn(folder.path()), 1u);

  const Outcome csv = runDovel({"table", study, "--to", "csv"}, folder.path());
  // CSV lines end in \r\n, where the tab-separated form ends them in \n alone.
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n') + 1), "individual,body size,call structure\r\n");
  const Outcome json = runDovel({"table", study, "--json"}, folder.path());
  EXPECT_EQ(json.out.rfind("{\"columns\": [\"individual\", \"body size\"", 0), 0u);
  EXPECT_EQ(json.out.back(), '\n');
}

// A table that cannot be written leaves no file behind and no half of one.
TEST(CliTools, TableIntoAMissingFolderFails) {
  TempFolder folder;
  // The call itself is well formed and the study readable; only the folder of the output is
  // lacking. Hence status 1, not the 2 of a wrong call.
  const Outcome outcome = runDovel(
      {"table", (kExamples / "frogs.dovel").string(), "-o", "absent/frogs.tsv"}, folder.path());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u);
  EXPECT_NE(outcome.err.find("absent/frogs.tsv"), std::string::npos) << outcome.err;
  EXPECT_EQ(filesIn(folder.path()), 0u);
}

TEST(CliTools, CompareInEachForm) {
  TempFolder folder;
  const std::string study = (kExamples / "salamanders.xml").string();
  const Outcome text = runDovel({"compare", study}, folder.path());
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out.rfind("adjusted Rand index\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("mean agreement with the others\n"), std::string::npos);
  const Outcome tsv = runDovel({"compare", study, "--to", "tsv"}, folder.path());
  // The heading and one row per pair: n dovelitions give n (n - 1) / 2 rows, so the two here give
  // one.
  EXPECT_EQ(occurrences(tsv.out, "\n"), 2u) << tsv.out;
  // The row must start right after the first newline. Were both searches to fail, npos would be
  // compared with 0, so the check cannot pass by accident.
  EXPECT_EQ(tsv.out.find("colour pattern\tmicrosatellites\t"), tsv.out.find('\n') + 1);
  const Outcome json = runDovel({"compare", study, "--json"}, folder.path());
  EXPECT_EQ(json.out.rfind("{\"dovelitions\": [", 0), 0u) << json.out;
  EXPECT_EQ(json.status, 0);
}

}  // namespace
}  // namespace dovel
