// The commands on alignments as a user runs them: `dovel distance` in each form, and `dovel gap`
// with its table and picture; bad input ends with one line, status 1 and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// As the program runs in a temporary folder, this path must be absolute to be found from there.
const fs::path kData = fs::path(DOVEL_TEST_DATA) / "sequences";

// a-b one transition in ten; c is a copy of a; d has no base.
constexpr const char* kFasta = ">a\nACGTACGTAC\n>b\nGCGTACGTAC\n>c\nACGTACGTAC\n>d\nNNNN------\n";

// Writes the text as it stands, without translating line ends, replaces a file of that name and
// returns its path. The stream is a temporary, so it is closed at the end of its statement and the
// program run next sees the whole text.
fs::path written(const TempFolder& folder, const std::string& name, const std::string& text) {
  std::ofstream(folder / name, std::ios::binary) << text;
  return folder / name;
}

TEST(CliDistance, EachForm) {
  TempFolder folder;
  written(folder, "four.fasta", kFasta);
  const ProcessOutcome tsv = runDovel({"distance", "four.fasta"}, folder.path());
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  // Each pair appears once, the later sequence first: 4 * 3 / 2 = 6 rows. a and b differ at one
  // site of ten, hence 0.1. No site can be compared with d, so its distances are NaN and not 0.
  EXPECT_EQ(tsv.out,
            "label_i\tlabel_j\tdistance\n"
            "b\ta\t0.1\n"
            "c\ta\t0.0\n"
            "c\tb\t0.1\n"
            "d\ta\tNaN\n"
            "d\tb\tNaN\n"
            "d\tc\tNaN\n");
  EXPECT_EQ(tsv.err, "");
  const ProcessOutcome phylip =
      runDovel({"distance", "four.fasta", "--model", "K80", "--to", "phylip"}, folder.path());
  // The full square this time, after a line with the number of sequences. The diagonal is 0.0 even
  // for d, which cannot be compared with the others. With 0.1 transitions and no transversions K80
  // gives -0.5 * ln(1 - 0.2) = 0.11157.
  EXPECT_EQ(phylip.out,
            "4\n"
            "a 0.0 0.11157177565710485 0.0 NaN\n"
            "b 0.11157177565710485 0.0 0.11157177565710485 NaN\n"
            "c 0.0 0.11157177565710485 0.0 NaN\n"
            "d NaN NaN NaN 0.0\n");
  const ProcessOutcome json =
      runDovel({"distance", "four.fasta", "--model", "JC69", "--to", "json"}, folder.path());
  // JSON has no NaN, so null stands in its place. JC69 gives -0.75 * ln(1 - 4 / 3 * 0.1) = 0.10733
  // for the one difference in ten. The deletion is reported as pairwise though the call did not
  // ask for it.
  EXPECT_EQ(json.out,
            "{\"model\":\"JC69\",\"deletion\":\"pairwise\",\"ids\":[\"a\",\"b\",\"c\",\"d\"],"
            "\"rows\":[[0.0,0.10732563273050497,0.0,null],[0.10732563273050497,0.0,"
            "0.10732563273050497,null],[0.0,0.10732563273050497,0.0,null],[null,null,null,0.0]]}"
            "\n");
}

TEST(CliDistance, HaplotypesGiveTheSameMatrixAndAreListed) {
  TempFolder folder;
  written(folder, "four.fasta", kFasta);
  const ProcessOutcome plain =
      runDovel({"distance", "four.fasta", "--model", "TN93"}, folder.path());
  const ProcessOutcome collapsed =
      runDovel({"distance", "four.fasta", "--model", "TN93", "--haplotypes", "-o", "out.tsv"},
               folder.path());
  EXPECT_EQ(collapsed.status, 0) << collapsed.err;
  // With -o the matrix goes to the file, and the haplotypes are listed on standard error, where
  // they cannot mix with it.
  EXPECT_EQ(collapsed.out, "");
  // The matrix still has a row for each pair of the four sequences, c included, and the file holds
  // the same bytes that standard output gets without -o.
  EXPECT_EQ(readWholeFile(folder / "out.tsv"), plain.out);
  // c repeats a, and b and d each stand alone, so four sequences make three haplotypes; just the
  // one that stands for another is listed.
  EXPECT_EQ(collapsed.err, "four.fasta: 4 sequences, 3 haplotypes\n  a stands for c\n");
}

TEST(CliDistance, BadInputWritesNothing) {
  TempFolder folder;
  written(folder, "short.fasta", ">a\nACGT\n>b\nACG\n");
  // A result from before is put in place, to show that a failed run does not empty or replace it.
  written(folder, "out.tsv", "kept");
  const ProcessOutcome unequal =
      runDovel({"distance", "short.fasta", "-o", "out.tsv"}, folder.path());
  EXPECT_EQ(unequal.status, 1);
  // The line named is that of the header ">b", the third in the file, not that of the short
  // sequence under it.
  EXPECT_EQ(unequal.err, "dovel: short.fasta:3: the sequence \"b\" has 3 sites, but \"a\" has 4\n");
  EXPECT_EQ(readWholeFile(folder / "out.tsv"), "kept");
  const ProcessOutcome model =
      runDovel({"distance", "short.fasta", "--model", "F84"}, folder.path());
  // The file is the same bad one, but the status is 2 and not 1: the option's value is refused
  // before the alignment is judged.
  EXPECT_EQ(model.status, 2);
  EXPECT_EQ(model.err,
            "dovel: unknown value \"F84\" for --model: use raw, JC69, K80, TN93 (see dovel "
            "distance --help)\n");
}

TEST(CliGap, TableAndPicture) {
  TempFolder folder;
  const ProcessOutcome text =
      runDovel({"gap", (kData / "gap.dovel").string(), "--alignment",
                (kData / "gap.fasta").string(), "--dovelition", "2", "--plot", "gap.svg"},
               folder.path());
  EXPECT_EQ(text.status, 0) << text.err;
  // The gap is the nearest distance outside less the largest inside: 0.5 - 1.0 = -0.5 for subset 2
  // and 0.5 - 0.2 = 0.3 for subset 1. Only a positive one counts as a gap here, so the share is 1
  // of 2. The alignment holds 7 sequences, as the threshold test below reports, but 6 of them
  // enter the table, 3 in each subset.
  EXPECT_EQ(text.out,
            "dovelition: lumped (raw distances, pairwise deletion, 6 sequences)\n"
            "subsets: 2, with a gap: 1, without: 1, not computable: 0\n"
            "share with a gap: 0.5\n"
            "subset  members  largest inside  nearest outside  nearest pair  gap\n"
            "2       3        1.0             0.5              b1 - a1       -0.5\n"
            "1       3        0.2             0.5              a1 - b1       0.3\n");
  const std::string svg = readWholeFile(folder / "gap.svg");
  // The picture starts with its root element, with no XML declaration before it.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("Barcode gap of lumped"), std::string::npos);

  const ProcessOutcome json = runDovel({"gap", (kData / "gap.dovel").string(), "--alignment",
                                        (kData / "gap.fasta").string(), "--to", "json"},
                                       folder.path());
  // Without --dovelition the answer is for morphology, not for lumped, which the first call chose
  // by its number.
  EXPECT_EQ(json.out.rfind("{\"dovelition\":\"morphology\",", 0), 0u) << json.out;
}

TEST(CliGap, AlignmentOfOtherSpecimensSaysSoAndWritesNothing) {
  TempFolder folder;
  // These sequences are sound and of equal length, so nothing but their ids can be the reason for
  // the failure.
  written(folder, "other.fasta", ">p1\nACGT\n>p2\nACGT\n>p3\nACGA\n>p4\nACGA\n");
  const ProcessOutcome outcome = runDovel(
      {"gap", (kData / "gap.dovel").string(), "--alignment", "other.fasta", "--plot", "gap.svg"},
      folder.path());
  EXPECT_EQ(outcome.status, 1);
  // The message counts all four ids but shows the first three of each side, followed by an
  // ellipsis, so that a reader can see how the two namings differ.
  EXPECT_EQ(outcome.err,
            "dovel: other.fasta: none of its 4 sequence ids is an individual of " +
                (kData / "gap.dovel").string() +
                " (sequences: \"p1\", \"p2\", \"p3\", …; individuals: \"a1\", \"a2\", \"b1\", "
                "…)\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(fs::exists(folder / "gap.svg"));
  const ProcessOutcome missing = runDovel({"gap", (kData / "gap.dovel").string()}, folder.path());
  // A call without --alignment is a wrong call and ends with 2, unlike an alignment that does not
  // fit.
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
}  // namespace dovel

namespace dovel {
namespace {

TEST(CliDelimitThreshold, ClustersIntoANewStudyOrAnExistingOne) {
  TempFolder folder;
  const ProcessOutcome made = runDovel({"delimit", "threshold", (kData / "gap.fasta").string(),
                                        "--threshold", "0.1", "--haplotypes", "-o", "new.dovel"},
                                       folder.path());
  ASSERT_EQ(made.status, 0) << made.err;
  // The account of the run goes to standard error, as the study goes to the file. Here
  // --haplotypes merges nothing, since all 7 sequences differ. The four clusters include the two
  // singletons.
  EXPECT_EQ(made.err,
            "method: threshold\n"
            "alignment: " +
                (kData / "gap.fasta").string() +
                "\n"
                "model: raw\n"
                "deletion: pairwise\n"
                "sequences: 7\n"
                "sites: 10\n"
                "haplotypes: 7\n"
                "rule: a given threshold\n"
                "threshold: 0.1\n"
                "clusters: 4\n"
                "singletons: 2\n"
                "dovelition: threshold 0.1\n");
  // a1, a2 and c1 chained at 0.1; b1 and b2; s1 and stray alone: the sequences are the
  // individuals, in their order.
  const ProcessOutcome table = runDovel({"table", "new.dovel", "--to", "tsv"}, folder.path());
  // Clusters are numbered as they first appear going down the list: c1 comes after b1 and b2 but
  // joins a1 and so carries 1, and s1 opens number 3.
  EXPECT_EQ(table.out,
            "individual\tthreshold 0.1\n"
            "a1\t1\n"
            "a2\t1\n"
            "b1\t2\n"
            "b2\t2\n"
            "c1\t1\n"
            "s1\t3\n"
            "stray\t4\n");

  // The second way of working: the threshold is found from the distances, and the result is added
  // to an existing study but saved under a new name. --to json sets the form of the report, as the
  // check on report.json shows.
  const ProcessOutcome into =
      runDovel({"delimit", "threshold", (kData / "gap.fasta").string(), "--local-minimum", "--into",
                (kData / "gap.dovel").string(), "--add-individuals", "-o", "into.dovel", "--to",
                "json", "--report", "report.json"},
               folder.path());
  ASSERT_EQ(into.status, 0) << into.err;
  const std::string report = readWholeFile(folder / "report.json");
  EXPECT_NE(report.find("\"rule\": \"first local minimum of the density of the distances\""),
            std::string::npos)
      << report;
  const ProcessOutcome info = runDovel({"info", "into.dovel"}, folder.path());
  // The label is matched up to its fixed words, so the threshold that was found is not tied down
  // here.
  EXPECT_NE(info.out.find("local minimum "), std::string::npos) << info.out;
}

TEST(CliDelimitThreshold, BadCallsWriteNothing) {
  TempFolder folder;
  written(folder, "short.fasta", ">a\nACGT\n>b\nACG\n");
  const ProcessOutcome unequal =
      runDovel({"delimit", "threshold", "short.fasta", "--threshold", "0.02", "-o", "out.dovel"},
               folder.path());
  EXPECT_EQ(unequal.status, 1);
  EXPECT_EQ(unequal.err, "dovel: short.fasta:3: the sequence \"b\" has 3 sites, but \"a\" has 4\n");
  const ProcessOutcome both =
      runDovel({"delimit", "threshold", (kData / "gap.fasta").string(), "--threshold", "0.02",
                "--local-minimum", "-o", "out.dovel"},
               folder.path());
  // Giving both rules ends with status 1, although the fault lies in the call; the option below
  // that does not belong to this method ends with 2.
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err, "dovel: give either --threshold T or --local-minimum\n");
  const ProcessOutcome treeOption =
      runDovel({"delimit", "threshold", (kData / "gap.fasta").string(), "--threshold", "0.02",
                "--minbr", "0.001", "-o", "out.dovel"},
               folder.path());
  EXPECT_EQ(treeOption.status, 2);
  // All three calls name the same output, so one look at the end is enough.
  EXPECT_FALSE(fs::exists(folder / "out.dovel"));
}

}  // namespace
}  // namespace dovel
