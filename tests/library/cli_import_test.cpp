// The command line of import, merge and table --to dwc. These subcommands are units of the rebuilt
// command line; this file joins the suite (move it to tests/library/) once they are linked into
// `dovel`.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/document/dataset.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// Runs the dovel program through runDovel for import, merge and table, and compares its exit
// status, standard output and standard error with what a user should see. Each test works in its
// own TempFolder, so messages can be matched with bare file names and the shared examples stay
// unchanged. Written studies are read back with Dovel::fromPath, other files as text with
// readWholeFile. Calls that must fail are mostly checked for what they left behind as well: an
// earlier output keeps its text and a new one does not appear. Status 1 marks refused input, 2 a
// wrong call.
const fs::path kExamples = DOVEL_EXAMPLES;
const fs::path kData = DOVEL_TEST_DATA;

void put(const fs::path& path, const std::string& text) {
  writeFileAtomically(path, text);
}

TEST(CliImport, EveryExampleIntoOneStudy) {
  TempFolder folder;
  std::vector<std::string> arguments = {"import", "--match", "loose", "-o", "newts.xml"};
  // The iterator gives the files in no fixed order, so the checks below look for single lines of
  // the report and for totals, not for the whole text.
  for (const auto& entry : fs::directory_iterator(fs::path(DOVEL_IMPORT_EXAMPLES))) {
    arguments.push_back(entry.path().string());
  }
  const ProcessOutcome outcome = runDovel(arguments, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("methods_wide.csv: wide (detected), 6 partitions\n"),
            std::string::npos);
  EXPECT_NE(outcome.err.find("\"NMBE|1043571\" matched loosely to \"NMBE_1043571\""),
            std::string::npos);
  const Dovel study = Dovel::fromPath(folder / "newts.xml");
  // Identifiers joined by --match loose count once: "NMBE|1043571" and "NMBE_1043571" are one of
  // these 12.
  EXPECT_EQ(study.getIndividuals().size(), 12u);
  EXPECT_EQ(study.getDovelitions().size(), 18u);

  const ProcessOutcome check = runDovel({"check", "newts.xml"}, folder.path());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(CliImport, MatricialToStandardOutput) {
  TempFolder folder;
  // The table has no heading row, so "a" is already an individual. The label "p" in the expected
  // text comes from the file name, and as a and b stand in different groups, the report adds
  // "every individual alone".
  put(folder / "p.csv", "a,1\nb,2\n");
  const ProcessOutcome outcome = runDovel({"import", "p.csv", "-o", "-"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(
      outcome.out,
      "begin dovel;\n\nproject_name = ;\n\ndate = ;\n\nn_dovelitions = 1 : p;\n\n"
      "n_individuals = 2;\n\nn_subsets = 2;\n\nindividual_assignment = \na : 1\nb : 2 ;\nend;");
  // The report goes to standard error even here, so that standard output holds the study and
  // nothing else.
  EXPECT_EQ(outcome.err,
            "p.csv: table (detected), 1 partition\n  \"p\": 2 subsets, 2 individuals "
            "placed; every individual alone\n");
}

TEST(CliImport, BadInputWritesNothing) {
  TempFolder folder;
  // The good file comes first in the call, so the failure in bad.csv arrives after one input that
  // could be read. The row "b" is the second line, hence "bad.csv:2". The text "earlier" shows
  // whether the old output was touched.
  put(folder / "good.csv", "a,1\n");
  put(folder / "bad.csv", "a,1\nb\n");
  put(folder / "out.xml", "earlier");
  const ProcessOutcome outcome = runDovel(
      {"import", "good.csv", "bad.csv", "-o", "out.xml", "--report", "r.json"}, folder.path());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "dovel: bad.csv:2: the row has 1 column where the table has 2 (comma-separated)\n");
  EXPECT_EQ(readWholeFile(folder / "out.xml"), "earlier");
  EXPECT_FALSE(fs::exists(folder / "r.json"));

  // Named subsets cannot be written as Matricial text: refused before anything is written.
  put(folder / "named.csv", "a,north\n");
  // The ending .dovel asks for the Matricial form, in which a subset is a number; "north" has
  // none.
  const ProcessOutcome named = runDovel({"import", "named.csv", "-o", "n.dovel"}, folder.path());
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err,
            "dovel: n.dovel: the Matricial form numbers subsets, and \"named\" has a subset named "
            "\"north\"; write the study as XML (an output ending in .xml)\n");
  EXPECT_FALSE(fs::exists(folder / "n.dovel"));
}

// The study and its report are one outcome: a report that cannot be written (a folder that takes
// no file) leaves the study as it was, or missing when it was missing, and nothing goes to
// standard output.
TEST(CliImport, ReportThatCannotBeWrittenLeavesTheStudyAsItWas) {
  TempFolder folder;
  put(folder / "bins.csv", "a,1\nb,2\n");
  put(folder / "old.xml", "earlier");
  put(folder / "file", "a file, not a folder");
  // Neither path can be created: /proc takes no new files, and "file" is a regular file, so
  // nothing can lie beneath it. Each is tried with an output that exists, one that does not, and
  // standard output, six calls in all.
  for (const char* report : {"/proc/r.json", "file/r.json"}) {
    for (const char* out : {"old.xml", "new.dovel", "-"}) {
      const ProcessOutcome outcome =
          runDovel({"import", "bins.csv", "--report", report, "-o", out}, folder.path());
      EXPECT_EQ(outcome.status, 1) << report << ' ' << out;
      EXPECT_EQ(outcome.out, "") << report << ' ' << out;
      EXPECT_NE(outcome.err.find(report), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(readWholeFile(folder / "old.xml"), "earlier");
    EXPECT_FALSE(fs::exists(folder / "new.dovel"));
  }
  // The three entries are bins.csv, old.xml and file, so a temporary file left behind by a failed
  // write would be noticed here.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
}

// A program's output given where a study is wanted is named for what it is, with the import
// that makes a study of it; a damaged study keeps its reader's own message.
TEST(CliImport, AProgramsOutputIsNoStudyAndImportIsSuggested) {
  const fs::path imports = DOVEL_IMPORT_EXAMPLES;
  const struct {
    const char* file;
    const char* what;
  } outputs[] = {
      {"bins.csv", "a table of ids and their groups"},
      {"methods_wide.csv", "a table with one partition a column"},
      {"newts.Partition_1.txt", "an ASAP result"},
      {"newts.mptp.txt", "an mPTP result"},
      {"newts.Imap.txt", "a BPP Imap file"},
  };
  TempFolder folder;
  for (const auto& output : outputs) {
    fs::copy_file(imports / output.file, folder / output.file);
    // stem() drops the last ending only: newts.Partition_1.txt gives newts.Partition_1, and the
    // message must suggest "-o newts.Partition_1.dovel".
    const std::string stem = fs::path(output.file).stem().string();
    const std::string expected = std::string("dovel: ") + output.file + ": not a study but " +
                                 output.what + "; make a study of it with: dovel import " +
                                 output.file + " -o " + stem + ".dovel\n";
    // Four commands that read a study must give the same message word for word. The second operand
    // of plot is its output and has no part in it.
    for (const std::vector<std::string>& call :
         {std::vector<std::string>{"check", output.file},
          std::vector<std::string>{"plot", output.file, "p.svg"},
          std::vector<std::string>{"compare", output.file},
          std::vector<std::string>{"info", output.file}}) {
      const ProcessOutcome outcome = runDovel(call, folder.path());
      EXPECT_EQ(outcome.status, 1) << call[0] << ' ' << output.file;
      EXPECT_EQ(outcome.err, expected) << call[0];
    }
  }
  // The opening "begin dovel;" makes this a study, though an incomplete one, so the advice to
  // import it would mislead.
  put(folder / "broken.dovel", "begin dovel;\ndate = 2020-01-01;\nend;");
  const ProcessOutcome broken = runDovel({"info", "broken.dovel"}, folder.path());
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err.find("not a study"), std::string::npos) << broken.err;
}

TEST(CliImport, IntoAStudyReplacesItOnlyWhenAsked) {
  TempFolder folder;
  fs::copy_file(kExamples / "frogs.dovel", folder / "frogs.dovel");
  const std::string before = readWholeFile(folder / "frogs.dovel");
  put(folder / "coi.csv", "RT01,1\nRT02,2\n");
  ProcessOutcome outcome =
      runDovel({"import", "--into", "frogs.dovel", "coi.csv", "-o", "out.dovel"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(readWholeFile(folder / "frogs.dovel"), before);
  // The three dovelitions of frogs.dovel (morphology, mtDNA COI, nuclear SNPs) and the one from
  // coi.csv make four.
  EXPECT_EQ(Dovel::fromPath(folder / "out.dovel").getDovelitions().size(), 4u);

  outcome =
      runDovel({"import", "--into", "frogs.dovel", "coi.csv", "-o", "frogs.dovel"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Still four and not five: the first import wrote to out.dovel, so this one started again from
  // the three original dovelitions. Naming the study itself as the output is what permits
  // replacing it.
  EXPECT_EQ(Dovel::fromPath(folder / "frogs.dovel").getDovelitions().size(), 4u);

  put(folder / "new.csv", "RT01,1\nXX99,2\n");
  // RT01 is known and passes; XX99 on the second line is not, and one unknown individual refuses
  // the whole import.
  outcome = runDovel({"import", "--into", "frogs.dovel", "new.csv", "-o", "-"}, folder.path());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "dovel: new.csv:2: \"XX99\" is not among the individuals of frogs.dovel (give "
            "--add-individuals to add it)\n");
}

TEST(CliImport, ReportAsJsonAndUsageErrors) {
  TempFolder folder;
  put(folder / "p.csv", "a,1\nb,1\n");
  put(folder / "q.csv", "a,1\n");
  ProcessOutcome outcome =
      runDovel({"import", "p.csv", "--report", "r.json", "-o", "s.xml"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // Both rows of p.csv are in group 1, so the partition separates nothing and the report flags it.
  EXPECT_NE(readWholeFile(folder / "r.json").find("\"one_group\": true"), std::string::npos);

  // Wrong in turn are one label for two files, an unknown format, an unknown way of matching, and
  // an output ending that names no form of study. The input files exist, so status 2 can only come
  // from the arguments, not from a missing file.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"import", "--label", "x", "p.csv", "q.csv"},
        std::vector<std::string>{"import", "--format", "newick", "p.csv"},
        std::vector<std::string>{"import", "--match", "fuzzy", "p.csv"},
        std::vector<std::string>{"import", "p.csv", "-o", "s.txt"}}) {
    outcome = runDovel(wrong, folder.path());
    EXPECT_EQ(outcome.status, 2) << wrong[1] << ": " << outcome.err;
  }
}

TEST(CliMerge, PreferDecidesBetweenDifferingValues) {
  TempFolder folder;
  // The two studies differ in the sex of A1 alone; the dovelition "m" has the same label and the
  // same subsets in both.
  put(folder / "a.xml",
      "<root><individuals><individual id='A1' sex='f'/></individuals><dovelitions><dovelition "
      "label='m'><subsets><subset label='1'><individual ref='A1'/></subset></subsets>"
      "</dovelition></dovelitions></root>");
  put(folder / "b.xml",
      "<root><individuals><individual id='A1' sex='m'/></individuals><dovelitions><dovelition "
      "label='m'><subsets><subset label='1'><individual ref='A1'/></subset></subsets>"
      "</dovelition></dovelitions></root>");
  ProcessOutcome outcome = runDovel({"merge", "a.xml", "b.xml", "-o", "ab.xml"}, folder.path());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "dovel: individual \"A1\": \"sex\" is \"f\" in a.xml and \"m\" in b.xml (give --prefer "
            "first or --prefer last)\n");
  EXPECT_FALSE(fs::exists(folder / "ab.xml"));

  outcome =
      runDovel({"merge", "a.xml", "b.xml", "--prefer", "last", "-o", "ab.xml"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Dovel merged = Dovel::fromPath(folder / "ab.xml");
  EXPECT_EQ(merged.getIndividualData("A1").at("sex").textView(), "m");
  // Only the attribute is settled by --prefer. The two dovelitions labelled "m" are both kept,
  // equal as they are.
  EXPECT_EQ(merged.getDovelitions().size(), 2u);
}

TEST(CliTable, DarwinCoreOfFrogs) {
  TempFolder folder;
  const ProcessOutcome outcome =
      runDovel({"table", (kExamples / "frogs.dovel").string(), "--to", "dwc"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, readWholeFile(kData / "darwin_core" / "frogs.csv"));

  // GBIF's terms from options: the basis and the names of a dovelition, by label or number.
  for (const char* dovelition : {"mtDNA COI", "2"}) {
    // The number counts from 1 in the order of the study: 2 is "mtDNA COI", as the remarks in the
    // expected row show. Both ways of naming it must therefore give the same row.
    const ProcessOutcome named =
        runDovel({"table", (kExamples / "frogs.dovel").string(), "--to", "dwc", "--name-from",
                  dovelition, "--basis-of-record", "MaterialSample"},
                 folder.path());
    ASSERT_EQ(named.status, 0) << named.err;
    // The inner find stops at the end of the heading and the outer one at the end of the first
    // row, so the text compared is those two lines. Rows end in \r\n and the cut falls before the
    // second \n, which is why the expected text closes with \r.
    EXPECT_EQ(named.out.substr(0, named.out.find('\n', named.out.find('\n') + 1)),
              "occurrenceID,basisOfRecord,scientificName,catalogNumber,locality,decimalLatitude,"
              "decimalLongitude,geodeticDatum,minimumElevationInMeters,maximumElevationInMeters,"
              "typeStatus,identificationRemarks\r\nRT01,MaterialSample,1,,,,,,,,,morphology: 1 | "
              "mtDNA COI: 1 | nuclear SNPs: 1\r")
        << dovelition;
  }
  // The first names no dovelition of the study, the second gives a Darwin Core option without --to
  // dwc, and the third has an empty basis. Nothing may reach standard output, not even a heading.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--to", "dwc", "--name-from", "nosuch"},
        std::vector<std::string>{"--name-from", "2"},
        std::vector<std::string>{"--to", "dwc", "--basis-of-record", ""}}) {
    std::vector<std::string> call = {"table", (kExamples / "frogs.dovel").string()};
    call.insert(call.end(), wrong.begin(), wrong.end());
    const ProcessOutcome outcome = runDovel(call, folder.path());
    EXPECT_NE(outcome.status, 0) << wrong.back();
    EXPECT_EQ(outcome.out, "") << wrong.back();
  }
}

}  // namespace
}  // namespace dovel
