// Reading alignments: the forms told from their content, the sites as stored, and one exact
// message for each kind of bad input.
#include "dovel_parser/sequences/alignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

// An input text and everything expected of it: the form recognised, the ids, and the sites as
// stored, not as written.
struct ReadCase {
  const char* what;
  std::string text;
  AlignmentFormat format;
  std::vector<std::string> ids;
  std::vector<std::string> sequences;
};

// The stored sites are normalised: letters in upper case, U as T, blanks and line breaks dropped,
// so "acgu-?" becomes "ACGT-?". An id ends at the first blank or tab. In the sequential case the
// header's 12 sites tell where a sequence ends: "ACGTA" and "CGTAAC G" give 5 + 7, so the next
// line starts a new id.
TEST(AlignmentReader, ReadsEachForm) {
  const std::vector<ReadCase> cases = {
      {"FASTA over several lines of any width",
       ">a first specimen\nACGT\nAC\n>b\nAC\nGTAC\n",
       AlignmentFormat::Fasta,
       {"a", "b"},
       {"ACGTAC", "ACGTAC"}},
      {"FASTA with a byte-order mark, CR LF, lower case, U, IUPAC, gaps and missing data",
       "\xEF\xBB\xBF>x\tnote\r\nacgu-?\r\n\r\n>y\r\nRYSWKM\r\n>z\r\nBDHVN-\r\n",
       AlignmentFormat::Fasta,
       {"x", "y", "z"},
       {"ACGT-?", "RYSWKM", "BDHVN-"}},
      {"PHYLIP sequential on one line each",
       "3 5\nalpha ACGTA\nbeta  ACGTT\ngamma   AC-TA\n",
       AlignmentFormat::PhylipSequential,
       {"alpha", "beta", "gamma"},
       {"ACGTA", "ACGTT", "AC-TA"}},
      {"PHYLIP sequential with sites over several lines",
       " 2 12\nlong_name_of_forty_letters_is_fine ACGTA\nCGTAAC G\nb ACG TAC\nGTA ACG\n",
       AlignmentFormat::PhylipSequential,
       {"long_name_of_forty_letters_is_fine", "b"},
       {"ACGTACGTAACG", "ACGTACGTAACG"}},
      {"PHYLIP interleaved in blocks",
       "2 8\na ACGT\nb TTTT\n\nACGT\nGGGG\n",
       AlignmentFormat::PhylipInterleaved,
       {"a", "b"},
       {"ACGTACGT", "TTTTGGGG"}},
  };
  for (const ReadCase& c : cases) {
    const Alignment alignment = readAlignment(c.text, "in.aln");
    EXPECT_EQ(alignment.format, c.format) << c.what;
    EXPECT_EQ(alignment.ids, c.ids) << c.what;
    EXPECT_EQ(alignment.sequences, c.sequences) << c.what;
    EXPECT_EQ(alignment.name, "in.aln");
  }
}

TEST(AlignmentReader, LinesOfTheIds) {
  const Alignment fasta = readAlignment("\n>a\nAC\nGT\n\n>b\nACGT\n", "f");
  EXPECT_EQ(fasta.lines, (std::vector<std::size_t>{2, 6}));
  const Alignment phylip = readAlignment("2 8\na ACGT\nb TTTT\n\nACGT\nGGGG\n", "p");
  EXPECT_EQ(phylip.lines, (std::vector<std::size_t>{2, 3}));
}

struct BadCase {
  std::string text;
  std::string message;
};

// Messages begin with the file, then the line, and for a bad character also its column in the line
// as written: in "a AC!T" the ! is column 5, counted with the id and the blank. A wrong length is
// reported at the id's line, a wrong number of sequences at the header. Tools and users see these
// texts, so they are compared whole.
TEST(AlignmentReader, RefusesBadInputNamingFileAndLine) {
  const std::vector<BadCase> cases = {
      {"", "bad.fa: no sequences"},
      {"\n  \n\r\n", "bad.fa: no sequences"},
      {">a\nACGT\n>b\nACG\n", "bad.fa:3: the sequence \"b\" has 3 sites, but \"a\" has 4"},
      {">a\nACGT\n>b\nACGT\n>a\nACGT\n", "bad.fa:5: the id \"a\" is given twice (first at line 1)"},
      {">a\nACGT\n>b\nACXT\n", "bad.fa:4:3: \"X\" is not a base (an IUPAC code, - or ?)"},
      {">a\nAC.T\n", "bad.fa:2:3: \".\" is not a base (an IUPAC code, - or ?)"},
      {">a\n>b\nACGT\n", "bad.fa:1: the sequence \"a\" has no sites"},
      {"> a\nACGT\n", "bad.fa:1: a '>' line without an id"},
      {"ACGT\n>a\nACGT\n",
       "bad.fa:1: neither FASTA (a line starting with '>') nor PHYLIP (a first line with the "
       "numbers of sequences and sites)"},
      {"2 4\na ACGT\nb ACG\n",
       "bad.fa:3: the sequence \"b\" has 3 sites, but the header (line 1) announces 4"},
      {"3 4\na ACGT\nb ACGT\n", "bad.fa:1: the header announces 3 sequences, the file holds 2"},
      {"2 4\na ACGT\nb ACGT\nc ACGT\n",
       "bad.fa:4: more sequences than the 2 that the header announces, or sequences longer than "
       "its "
       "4 sites"},
      {"2 4\na ACGT\na ACGT\n", "bad.fa:3: the id \"a\" is given twice (first at line 2)"},
      {"2 4\na AC!T\nb ACGT\n", "bad.fa:2:5: \"!\" is not a base (an IUPAC code, - or ?)"},
      {"0 4\n", "bad.fa:1: the header announces no sequences or sites"},
  };
  for (const BadCase& c : cases) {
    EXPECT_THROW_MSG(readAlignment(c.text, "bad.fa"), FormatError, c.message) << c.text;
  }
}

// Exact matching pairs only RT_01. The loose form ignores case and treats | like _, which adds
// "rt|02" for RT_02. Matches can be partial: unmatched ids get kNone in either direction. Only the
// pair that needed the loose form is listed in looseMatches, with the line of its id.
TEST(AlignmentMatching, ExactAndLooseAsTheImportMatches) {
  const Alignment alignment = readAlignment(">RT_01\nA\n>rt|02\nA\n>other\nA\n>Z|1\nA\n", "a.fa");
  const std::vector<Text> individuals = {"RT_02", "RT_01", "z_1", "Z_1"};
  const AlignmentMatching exact = matchAlignment(alignment, individuals, IdMatch::Exact, "s");
  EXPECT_EQ(exact.matched, 1u);
  EXPECT_EQ(exact.individualOfSequence[0], 1u);
  EXPECT_EQ(exact.sequenceOfIndividual[0], AlignmentMatching::kNone);

  const AlignmentMatching loose = matchAlignment(alignment, individuals, IdMatch::Loose, "s");
  EXPECT_EQ(loose.matched, 2u);
  EXPECT_EQ(loose.sequenceOfIndividual[0], 1u);  // "rt|02" for RT_02
  // Two individuals share the loose form of "Z|1": it matches neither.
  EXPECT_EQ(loose.individualOfSequence[3], AlignmentMatching::kNone);
  ASSERT_EQ(loose.looseMatches.size(), 1u);
  EXPECT_EQ(loose.looseMatches[0].id, "rt|02");
  EXPECT_EQ(loose.looseMatches[0].line, 3u);
}

// Some unmatched ids are accepted, but no match at all is an error. The message shows at most
// three ids of each side and marks a cut list with an ellipsis.
TEST(AlignmentMatching, NoIdOfTheStudySaysSoWithThreeOfEach) {
  const Alignment alignment = readAlignment(">p\nA\n>q\nA\n>r\nA\n>s\nA\n", "a.fa");
  EXPECT_THROW_MSG(matchAlignment(alignment, {"x", "y"}, IdMatch::Loose, "study.dovel"),
                   LookupError,
                   "a.fa: none of its 4 sequence ids is an individual of study.dovel (sequences: "
                   "\"p\", \"q\", \"r\", …; individuals: \"x\", \"y\")");
  // Two sequences with the same loose form are refused, although a_b is also an exact match; two
  // individuals sharing one, as above, merely stay unmatched.
  const Alignment clash = readAlignment(">a_b\nA\n>A|b\nA\n", "c.fa");
  EXPECT_THROW(matchAlignment(clash, {"a_b"}, IdMatch::Loose, "s"), FormatError);
}

}  // namespace
}  // namespace dovel
