// `dovel compare --index/--reference/--individuals` and `dovel consensus` as a user runs them, on
// the three methods of ten specimens (tests/data/agreement). Not built yet: it joins the suite
// once compare and consensus are units of the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/dovel.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

using Outcome = ProcessOutcome;

// Kept as a string because the path is used both as a command argument and, word for word, inside
// the expected error messages.
const std::string kStudy =
    (fs::path(DOVEL_TEST_DATA) / "agreement" / "three_methods.dovel").string();

// Without `--index`, compare prints a section for each of the six titles below. With it, only the
// index asked for is printed, followed by a table of each dovelition's own figures.
TEST(CliCompareIndices, TheTextShowsTheIndicesAsked) {
  TempFolder folder;
  const Outcome all = runDovel({"compare", kStudy}, folder.path());
  EXPECT_EQ(all.status, 0) << all.err;
  // The leading line break ties a title to the start of a line. Without it "Rand index\n" would
  // also be found inside "adjusted Rand index\n". The first title has none, so it may open the
  // output.
  for (const char* title :
       {"adjusted Rand index\n", "\nmatch ratio\n", "\nRand index\n", "\nCtax\n",
        "\nnormalized mutual information\n", "\nvariation of information (bits)\n"}) {
    EXPECT_NE(all.out.find(title), std::string::npos) << title;
  }
  const Outcome ctax = runDovel({"compare", kStudy, "--index", "ctax"}, folder.path());
  EXPECT_EQ(ctax.status, 0) << ctax.err;
  // `rfind(text, 0)` can match only at position 0, so comparing it with 0 asks whether the output
  // starts with the text. The table is symmetric, with 1.000 on its diagonal.
  EXPECT_EQ(ctax.out.rfind("Ctax\n"
                           "       A      B      C\n"
                           "A  1.000  0.750  0.250\n"
                           "B  0.750  1.000  0.200\n"
                           "C  0.250  0.200  1.000\n",
                           0),
            0u)
      << ctax.out;
  // A's Ctax here is the mean of its row above, without the diagonal: (0.750 + 0.250) / 2 = 0.500.
  // The JSON test below finds the same number under `mean_ctax`.
  EXPECT_NE(ctax.out.find("    Ctax   Rtax\nA  0.500  0.600\n"), std::string::npos) << ctax.out;
  EXPECT_EQ(ctax.out.find("adjusted Rand index"), std::string::npos);
}

TEST(CliCompareIndices, TsvAndJsonCarryEveryIndex) {
  TempFolder folder;
  const Outcome tsv = runDovel({"compare", kStudy, "--to", "tsv"}, folder.path());
  // The header is compared whole, up to the first line break, so adding, renaming or reordering a
  // column fails here.
  EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')),
            "first\tsecond\tadjusted_rand_index\tmatch_ratio\tidentical_subsets\t"
            "individuals_compared\trand_index\tctax\tnormalized_mutual_information\t"
            "variation_of_information");
  const Outcome json = runDovel({"compare", kStudy, "--json"}, folder.path());
  EXPECT_EQ(json.status, 0) << json.err;
  // The opening quote in each key matters: `"rand_index"` cannot match inside
  // `"adjusted_rand_index"`, nor `"ctax"` inside `"mean_ctax"`. The values 0.5, 0.6 and 0.75 are
  // those the text tables show for A and for the pair A and B.
  for (const char* key :
       {"\"mean_adjusted_rand_index\": ", "\"mean_match_ratio\": ",
        "\"mean_ctax\": 0.5, \"rtax\": 0.6}", "\"rand_index\": ", "\"ctax\": 0.75, ",
        "\"normalized_mutual_information\": ", "\"variation_of_information\": "}) {
    EXPECT_NE(json.out.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(json.out.back(), '\n');
}

// Each subset of the reference gets one fate per other dovelition: kept as it is, divided, joined
// with other subsets of the reference, or both divided and joined.
TEST(CliCompareIndices, Reference) {
  TempFolder folder;
  const Outcome text = runDovel({"compare", kStudy, "--reference", "A"}, folder.path());
  EXPECT_EQ(text.status, 0) << text.err;
  // The counts in a heading may add up to more than the reference's subsets, because
  // `split_and_lump` counts on both sides. Against C, A's subset 1 is split and lumped and 2, 3
  // and 4 are lumped, which gives 1 split and 4 lumped for four subsets.
  EXPECT_EQ(text.out,
            "reference: A\n"
            "\n"
            "B: 3 matched, 1 split, 0 lumped, over 10 individuals\n"
            "  1  match  as 1\n"
            "  2  match  as 2\n"
            "  3  split  into 2: 3, 4\n"
            "  4  match  as 5\n"
            "\n"
            "C: 0 matched, 1 split, 4 lumped, over 10 individuals\n"
            "  1  split_and_lump  into 2: 1, 2; with 2\n"
            "  2  lump            as 2; with 1\n"
            "  3  lump            as 3; with 4\n"
            "  4  lump            as 3; with 3\n");
  // By number, the same.
  EXPECT_EQ(runDovel({"compare", kStudy, "--reference", "1"}, folder.path()).out, text.out);
  // The reference given by number comes back with its label as the heading, and the number stays a
  // string in the JSON.
  const Outcome json = runDovel({"compare", kStudy, "--reference", "3", "--json"}, folder.path());
  EXPECT_EQ(json.out.rfind("{\"reference\": \"3\", \"heading\": \"C\", \"others\": [{\"number\": "
                           "\"1\", \"heading\": \"A\", \"individuals_compared\": 10, ",
                           0),
            0u)
      << json.out;
  // The same relation seen from the other side: the text above lumps A's subsets 3 and 4 into C's
  // 3, so with C as reference its 3 splits into those two. `lumped_with` is empty because neither
  // part reaches outside C's 3.
  EXPECT_NE(json.out.find("{\"subset\": \"3\", \"fate\": \"split\", \"parts\": 2, "
                          "\"other_subsets\": [\"3\", \"4\"], \"lumped_with\": []}"),
            std::string::npos)
      << json.out;
  const Outcome tsv =
      runDovel({"compare", kStudy, "--reference", "A", "--to", "tsv"}, folder.path());
  // This row carries the fields of the text line "1 split_and_lump into 2: 1, 2; with 2", with the
  // lists joined by commas inside one column.
  EXPECT_NE(tsv.out.find("\nA\tC\t1\tsplit_and_lump\t2\t1,2\t2\n"), std::string::npos) << tsv.out;

  // The call is well formed and only the study lacks the label, hence status 1 and not the 2 of a
  // usage error.
  const Outcome absent = runDovel({"compare", kStudy, "--reference", "D"}, folder.path());
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.err, "dovel: " + std::string(kStudy) +
                            ": no dovelition is labelled \"D\"; the dovelitions are \"A\", \"B\", "
                            "\"C\"\n");
}

// Three dovelitions make three pairs, and an individual's share is its same pairs over its pairs.
// The lowest shares come first, so the individuals on which the dovelitions disagree most head the
// list.
TEST(CliCompareIndices, Individuals) {
  TempFolder folder;
  const Outcome text = runDovel({"compare", kStudy, "--individuals"}, folder.path());
  EXPECT_EQ(text.status, 0) << text.err;
  // The cut is at "S1 " with its space, so that "S10" cannot end the excerpt early. It leaves the
  // title, the header and the individuals listed before S1.
  EXPECT_EQ(text.out.substr(0, text.out.find("S1 ")),
            "individuals with the same companions across pairs of dovelitions\n"
            "individual  share  same pairs  pairs  placed by\n"
            "S6          0.000           0      3          3\n"
            "S7          0.000           0      3          3\n"
            "S8          0.000           0      3          3\n");
  const Outcome json = runDovel({"compare", kStudy, "--individuals", "--json"}, folder.path());
  EXPECT_EQ(json.out.rfind("{\"individuals\": [{\"individual\": \"S6\", \"share\": 0.0, "
                           "\"same_pairs\": 0, \"pairs\": 3, \"placed_by\": 3}, ",
                           0),
            0u)
      << json.out;
  // One pair of three gives 1/3, written in JSON with its full digits, where the text table has
  // three decimals.
  EXPECT_NE(json.out.find("{\"individual\": \"S1\", \"share\": 0.3333333333333333, "
                          "\"same_pairs\": 1, \"pairs\": 3, \"placed_by\": 3}"),
            std::string::npos);
  const Outcome tsv = runDovel({"compare", kStudy, "--individuals", "--to", "tsv"}, folder.path());
  EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n') + 1),
            "individual\tshare\tsame_pairs\tpairs\tplaced_by\n");
}

TEST(CliCompareIndices, CallsThatMakeNoSenseAreUsageErrors) {
  TempFolder folder;
  // The first call spells out its type because nothing can be deduced from the nested braces of
  // the others. The calls cover unknown names, options that exclude each other, and values that
  // are malformed or out of range.
  for (const std::vector<std::string>& call :
       {std::vector<std::string>{"compare", kStudy, "--index", "bogus"},
        {"compare", kStudy, "--index", "ctax", "--to", "tsv"},
        {"compare", kStudy, "--index", "ctax", "--individuals"},
        {"compare", kStudy, "--reference", "A", "--individuals"},
        {"consensus", kStudy, "--min", "2", "--min-share", "0.5"},
        {"consensus", kStudy, "--min", "two"},
        {"consensus", kStudy, "--min", "0"},
        {"consensus", kStudy, "--min-share", "1.5"},
        {"consensus", kStudy, "--to", "xml"}}) {
    const Outcome outcome = runDovel(call, folder.path());
    // A failure is labelled with `call[2]`, the first option after the study, so each call needs
    // at least three words.
    EXPECT_EQ(outcome.status, 2) << call[2];
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("dovel: ", 0), 0u) << outcome.err;
  }
}

// With neither `-o` nor `--to`, standard output is the whole study in Matricial form, so it must
// parse again with the new dovelition last.
TEST(CliConsensus, TheStudyWithTheConsensusOnStandardOutput) {
  TempFolder folder;
  const Outcome outcome = runDovel({"consensus", kStudy}, folder.path());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const Dovel study = Dovel::fromMatricialText(outcome.out, "out.dovel");
  EXPECT_EQ(study.getDovelitions().back(), Text("consensus"));
  EXPECT_EQ(study.getSubsetIndividuals("consensus", "3"),
            (std::vector<Text>{Text("S9"), Text("S10")}));
  EXPECT_EQ(study.getSubsetScoreType("consensus"), Value(Text("support")));
  // The fourth entry is the consensus: 3 subsets, the first scored 0.666…, or 2 votes of 3.
  EXPECT_NE(outcome.out.find("n_subsets = 4 / 5 / 3 / 3: 0.6666666666666666, "), std::string::npos)
      << outcome.out;
  // S8 has a subset in A, B and C but none in the consensus, which is written as "?".
  EXPECT_NE(outcome.out.find("S8 : 3 / 4 / 3 / ?\n"), std::string::npos) << outcome.out;
}

// Once `-o` takes the study, standard output is free for the report.
TEST(CliConsensus, IntoAFileWithAReport) {
  TempFolder folder;
  const Outcome outcome = runDovel(
      {"consensus", kStudy, "--min", "2", "--label", "majority", "-o", "out.xml"}, folder.path());
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // S6, S7 and S8 are placed by every dovelition, yet no subset holding them has two votes, so
  // they end up unplaced.
  EXPECT_EQ(outcome.out,
            "consensus of 3 dovelitions (A, B, C): subsets held by at least 2\n"
            "subset 1, support 0.667 (2): S1, S2, S3\n"
            "subset 2, support 0.667 (2): S4, S5\n"
            "subset 3, support 0.667 (2): S9, S10\n"
            "unplaced (3): S6, S7, S8\n");
  const Dovel study = Dovel::fromXML(folder / "out.xml");
  EXPECT_EQ(study.getDovelitions().back(), Text("majority"));

  // Here `--to json` without `-o` prints the report in place of the study. Two votes of two make
  // each support 1.0, and the three subsets are as many as the matches of B against A in the
  // reference test.
  const Outcome json =
      runDovel({"consensus", kStudy, "--of", "A,B", "--to", "json"}, folder.path());
  EXPECT_EQ(json.status, 0) << json.err;
  // Of A and B, both must hold a subset: A3 is split by B.
  EXPECT_EQ(json.out,
            "{\"dovelitions\": [\"1\", \"2\"], \"minimum\": 2, \"subsets\": ["
            "{\"subset\": \"1\", \"support\": 1.0, \"votes\": 2, \"members\": [\"S1\", \"S2\", "
            "\"S3\"]}, "
            "{\"subset\": \"2\", \"support\": 1.0, \"votes\": 2, \"members\": [\"S4\", \"S5\"]}, "
            "{\"subset\": \"3\", \"support\": 1.0, \"votes\": 2, \"members\": [\"S9\", \"S10\"]}], "
            "\"left_out\": [], \"unplaced\": [\"S6\", \"S7\", \"S8\"]}\n");
  const Outcome tsv = runDovel({"consensus", kStudy, "--to", "tsv"}, folder.path());
  // An unplaced individual keeps its row, with the three other columns empty.
  EXPECT_NE(tsv.out.find("\nS6\t\t\t\n"), std::string::npos) << tsv.out;
}

TEST(CliConsensus, FailuresLeaveNoFile) {
  TempFolder folder;
  // A label that the study already carries.
  const Outcome taken =
      runDovel({"consensus", kStudy, "--label", "B", "-o", "out.dovel"}, folder.path());
  EXPECT_EQ(taken.status, 1);
  EXPECT_NE(taken.err.find("already has a dovelition labelled \"B\""), std::string::npos)
      << taken.err;
  // Three votes: no subset is held by all.
  const Outcome none =
      runDovel({"consensus", kStudy, "--min", "3", "-o", "out.dovel"}, folder.path());
  EXPECT_EQ(none.status, 1);
  // Three votes are out of reach because, as the reference test shows, C matches none of A's
  // subsets.
  EXPECT_NE(none.err.find("no subset is held by at least 3"), std::string::npos) << none.err;
  // Both failing calls above name this same file, so one check covers them.
  EXPECT_FALSE(fs::exists(folder / "out.dovel"));
  const Outcome unknown = runDovel({"consensus", kStudy, "--of", "A,Z"}, folder.path());
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "dovel: " + std::string(kStudy) +
                             ": no dovelition is labelled \"Z\"; the dovelitions are \"A\", "
                             "\"B\", \"C\"\n");
}

}  // namespace
}  // namespace dovel
