// The command line writes no study that it cannot read back: a study the Matricial form cannot
// hold (subsets numbered with a gap or from 0, named, no project name) is refused as a .dovel
// output with nothing written, and written as XML, with a note, where no form was named.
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

void put(const fs::path& path, const std::string& text) {
  writeFileAtomically(path, text);
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

const char* const kGapNote =
    "dovel: standard output: written as XML, since the Matricial form numbers the subsets of a "
    "dovelition from 1 to their count, and \"gap\" has 2 subsets, one numbered \"3\"\n";

// An mPTP column after its outgroup's group was dropped: groups 2 and 3.
TEST(CliWrittenReadsBack, ImportOfGroupsWithAGap) {
  TempFolder folder;
  put(folder / "gap.csv", "a,2\nb,3\nc,3\n");

  const ProcessOutcome out = runDovel({"import", "gap.csv"}, folder.path());
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_TRUE(startsWith(out.out, "<?xml")) << out.out;
  EXPECT_TRUE(startsWith(out.err, kGapNote)) << out.err;
  put(folder / "back.xml", out.out);
  const Dovel back = Dovel::fromPath(folder / "back.xml");
  EXPECT_EQ(back.getSubsetIndividuals("gap", "3"), (std::vector<Text>{"b", "c"}));

  const ProcessOutcome refused = runDovel({"import", "gap.csv", "-o", "gap.dovel"}, folder.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "dovel: gap.dovel: the Matricial form numbers the subsets of a dovelition from 1 to "
            "their count, and \"gap\" has 2 subsets, one numbered \"3\"; write the study as XML "
            "(an output ending in .xml)\n");
  EXPECT_FALSE(fs::exists(folder / "gap.dovel"));

  // Groups numbered from 0, as ABGD's partitions are.
  put(folder / "zero.csv", "a,0\nb,1\n");
  const ProcessOutcome zero = runDovel({"import", "zero.csv", "-o", "zero.dovel"}, folder.path());
  EXPECT_EQ(zero.status, 1);
  EXPECT_NE(zero.err.find("\"zero\" has 2 subsets, one numbered \"0\""), std::string::npos)
      << zero.err;
  EXPECT_FALSE(fs::exists(folder / "zero.dovel"));
}

TEST(CliWrittenReadsBack, ConvertOfNamedSubsets) {
  TempFolder folder;
  put(folder / "mixed.xml",
      "<root><individuals><individual id=\"a\"/><individual id=\"b\"/><individual id=\"c\"/>"
      "</individuals><dovelitions><dovelition label=\"places\"><subsets>"
      "<subset label=\"north\"><individual ref=\"a\"/></subset>"
      "<subset label=\"1\"><individual ref=\"b\"/></subset>"
      "<subset label=\"south B\"><individual ref=\"c\"/></subset>"
      "</subsets></dovelition></dovelitions></root>");
  put(folder / "mixed.dovel", "the earlier file");
  const ProcessOutcome refused = runDovel({"convert", "mixed.xml", "mixed.dovel"}, folder.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "dovel: mixed.dovel: the Matricial form numbers subsets, and \"places\" has a subset "
            "named \"north\"; write the study as XML (an output ending in .xml)\n");
  EXPECT_EQ(readWholeFile(folder / "mixed.dovel"), "the earlier file");

  // The consensus of such a study, to standard output, is XML.
  const ProcessOutcome consensus =
      runDovel({"consensus", "mixed.xml", "--min", "1"}, folder.path());
  ASSERT_EQ(consensus.status, 0) << consensus.err;
  EXPECT_TRUE(startsWith(consensus.out, "<?xml")) << consensus.out;
}

// A Matricial study whose project_name statement holds nothing reads without a project name; its
// copy in the Matricial form would not read, so it is refused there and written as XML where no
// form is named.
TEST(CliWrittenReadsBack, StudyWithoutAProjectName) {
  TempFolder folder;
  put(folder / "nameless.dovel",
      "begin dovel;\n\nproject_name =;\n\ndate = 2024-05-01;\n\nn_dovelitions = 1 : d;\n\n"
      "n_individuals = 2;\n\nn_subsets = 2;\n\nindividual_assignment = \na : 1\nb : 2 ;\nend;");
  const ProcessOutcome refused =
      runDovel({"convert", "nameless.dovel", "copy.dovel"}, folder.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "dovel: copy.dovel: a Matricial file without a project_name statement does not read, "
            "and the study has no project name; write the study as XML (an output ending in "
            ".xml)\n");
  EXPECT_FALSE(fs::exists(folder / "copy.dovel"));

  put(folder / "more.csv", "a,1\nb,1\n");
  const ProcessOutcome merged =
      runDovel({"import", "--into", "nameless.dovel", "more.csv"}, folder.path());
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_TRUE(startsWith(merged.out, "<?xml")) << merged.out;
  EXPECT_NE(merged.err.find("dovel: standard output: written as XML, since a Matricial file "
                            "without a project_name statement does not read"),
            std::string::npos)
      << merged.err;
}

}  // namespace
}  // namespace dovel
