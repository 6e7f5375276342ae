// The importers of other programs' results: each layout over the team's examples (CR LF, CR alone,
// a byte-order mark, quoted ids, a header and none, several partitions in one file), the quirks of
// the files that studies publish, detection from the first lines, and the bad inputs with their
// exact messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/formats.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

// The trailing slash lets the tests append a bare file name. DOVEL_IMPORT_EXAMPLES has to be
// defined as a string by the build.
const std::string kExamples = std::string(DOVEL_IMPORT_EXAMPLES) + "/";

// A reading as one line per partition: `NAME | LABEL(SUPPORT): ID ID | …`.
std::string describe(const ImportedFile& file) {
  // The result is one string for a whole file, so an expected reading can be a plain literal.
  // Changing a separator here means changing the expected readings in this file that are compared
  // with it.
  std::string out;
  for (const ImportedPartition& partition : file.partitions) {
    // A partition without a name shows as "-", which keeps "no name was read" apart from a missing
    // partition.
    out += partition.name.empty() ? "-" : partition.name;
    if (!partition.supportType.empty()) out += " [" + partition.supportType + "]";
    // The score goes through std::to_string with its six decimals, so a score of 1.5 reads "{asap
    // score 1.500000}".
    if (partition.score)
      out += " {" + partition.scoreType + " " + std::to_string(*partition.score) + "}";
    for (const ImportedGroup& group : partition.groups) {
      out += " | " + group.label;
      // The support is cut, not rounded, to five characters: 0.912 becomes "0.912000" and then
      // "0.912", and 1 becomes "1.000". That gives three decimals for values from 0 up to, but not
      // including, 10.
      if (group.support) out += "(" + std::to_string(*group.support).substr(0, 5) + ")";
      out += ":";
      // Ids are parted by a blank and not quoted, so "MHNG 2741.51" looks the same as two ids
      // here. Where that difference matters, a test has to look at the members themselves.
      for (const ImportedMember& member : group.members) out += " " + member.id;
    }
    // Each partition ends its line, the last one too, which is why the expected readings end in a
    // line break.
    out += "\n";
  }
  return out;
}

// One example file with the layout it must be detected as and the text that describe() must give
// for it.
struct ExampleCase {
  const char* file;
  ImportFormat format;
  const char* reading;
};

// The readings keep what differs between the files: the morphology table writes "MHNG 2741.51"
// with a blank, the support list writes "MHNG|2741.51", and the others use an underscore. Some
// partitions leave individuals out on purpose, such as KU_289905 under COI_ASAP and COI_bPTP, or
// MHNG_2741.53 in the Imap. The import of these files into one study counts on both, so a changed
// example also changes the numbers expected in import_study_test.cpp.
const ExampleCase kExampleCases[] = {
    {"morphology.tsv", ImportFormat::Table,
     "clade | north: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | south A: MHNG 2741.51 "
     "MHNG 2741.52 MHNG 2741.53 | south B: ZFMK_H12 ZFMK_H13 | east: KU_289901 KU_289902 "
     "KU_289905\n"},
    {"bins.csv", ImportFormat::Table,
     "- | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 | 2: NMBE_1043574 | 3: MHNG_2741.51 "
     "MHNG_2741.52 MHNG_2741.53 ZFMK_H12 ZFMK_H13 | 4: KU_289901 KU_289902 KU_289905\n"},
    {"motu_semicolon.txt", ImportFormat::Table,
     "MOTU_GMYCs | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | 2: MHNG_2741.51 "
     "MHNG_2741.52 MHNG_2741.53 | 3: ZFMK_H12 ZFMK_H13 | 4: KU_289901 KU_289902 | 5: KU_289905\n"},
    {"methods_wide.csv", ImportFormat::Wide,
     "COI_ASAP | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | 2: MHNG_2741.51 "
     "MHNG_2741.52 MHNG_2741.53 ZFMK_H12 ZFMK_H13 | 3: KU_289901 KU_289902\n"
     "COI_ABGD | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 | 2: NMBE_1043574 | 3: MHNG_2741.51 "
     "MHNG_2741.52 MHNG_2741.53 | 4: ZFMK_H12 ZFMK_H13 | 5: KU_289901 KU_289902 KU_289905\n"
     "COI_bPTP | 1: NMBE_1043571 NMBE_1043572 | 2: NMBE_1043573 | 3: NMBE_1043574 | 4: "
     "MHNG_2741.51 MHNG_2741.52 MHNG_2741.53 | 5: ZFMK_H12 ZFMK_H13 | 6: KU_289901 KU_289902\n"
     "COI_mPTP | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | 2: MHNG_2741.51 "
     "MHNG_2741.52 MHNG_2741.53 ZFMK_H12 ZFMK_H13 | 3: KU_289901 KU_289902 KU_289905\n"
     "COI_GMYC | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | 2: MHNG_2741.51 "
     "MHNG_2741.52 MHNG_2741.53 | 3: ZFMK_H12 ZFMK_H13 | 4: KU_289901 KU_289902 | 5: KU_289905\n"
     "RAD_BPP | north: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | south: MHNG_2741.51 "
     "MHNG_2741.52 ZFMK_H12 ZFMK_H13 | east: KU_289901 KU_289902 KU_289905\n"},
    {"newts.Partition_1.txt", ImportFormat::Asap,
     "Partition 1 {asap score 1.500000} | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 "
     "| 2: MHNG_2741.51 MHNG_2741.52 MHNG_2741.53 ZFMK_H12 ZFMK_H13 | 3: KU_289901 KU_289902 "
     "KU_289905\n"
     "Partition 2 {asap score 3.500000} | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 | 2: "
     "NMBE_1043574 | 3: MHNG_2741.51 MHNG_2741.52 MHNG_2741.53 | 4: ZFMK_H12 ZFMK_H13 | 5: "
     "KU_289901 KU_289902 KU_289905\n"},
    {"newts.Partition_1.csv", ImportFormat::Asap,
     "- | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | 2: MHNG_2741.51 MHNG_2741.52 "
     "MHNG_2741.53 ZFMK_H12 ZFMK_H13 | 3: KU_289901 KU_289902 KU_289905\n"},
    {"newts.part.2.txt", ImportFormat::Abgd,
     "- | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 | 2: NMBE_1043574 | 3: MHNG_2741.51 "
     "MHNG_2741.52 MHNG_2741.53 | 4: ZFMK_H12 ZFMK_H13 | 5: KU_289901 KU_289902 | 6: KU_289905\n"},
    {"newts.PTPhSupportPartition.txt", ImportFormat::Ptp,
     "- [support] | 1(0.912): NMBE|1043571 NMBE|1043572 NMBE|1043573 | 2(0.458): NMBE|1043574 | "
     "3(0.997): MHNG|2741.51 MHNG|2741.52 MHNG|2741.53 | 4(0.731): ZFMK|H12 ZFMK|H13 | 5(1.000): "
     "KU|289901 KU|289902 KU|289905\n"},
    {"newts.PTPPartitonSummary.txt", ImportFormat::Ptp,
     "- [support] | 1(1.000): NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | 2(1.000): "
     "MHNG_2741.51 MHNG_2741.52 MHNG_2741.53 | 3(1.000): ZFMK_H12 ZFMK_H13 | 4(1.000): KU_289901 "
     "KU_289902 KU_289905\n"},
    {"newts.mptp.txt", ImportFormat::Mptp,
     "- | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | 2: MHNG_2741.51 MHNG_2741.52 "
     "MHNG_2741.53 ZFMK_H12 ZFMK_H13 | 3: KU_289901 KU_289902 KU_289905\n"},
    {"newts_gmyc_species_list.csv", ImportFormat::Gmyc,
     "- | 1: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | 2: MHNG_2741.51 MHNG_2741.52 "
     "MHNG_2741.53 | 3: ZFMK_H12 ZFMK_H13 | 4: KU_289901 KU_289902 | 5: KU_289905\n"},
    {"newts.Imap.txt", ImportFormat::Bpp,
     "- | north: NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 | south: MHNG_2741.51 "
     "MHNG_2741.52 ZFMK_H12 ZFMK_H13 | east: KU_289901 KU_289902 KU_289905\n"},
};

// Detection and reading are checked apart: the file is read with the format of the table, not with
// the detected one, so a wrong detection does not also show up as a wrong reading. The checks are
// EXPECT, so after a mismatch the loop goes on with the next example; an exception thrown by the
// reader still ends the test.
TEST(ImportFormats, EveryExampleIsDetectedAndReadAsItsLayout) {
  for (const ExampleCase& example : kExampleCases) {
    SCOPED_TRACE(example.file);
    // The folder is used only to open the file; detection and reading get the bare name from the
    // table.
    const std::string text = readWholeFile(kExamples + example.file);
    EXPECT_EQ(detectImportFormat(text, example.file), example.format);
    const ImportedFile file = readImport(example.format, text, example.file);
    EXPECT_EQ(file.format, example.format);
    EXPECT_EQ(describe(file), example.reading);
  }
}

TEST(ImportFormats, ExamplesHoldTheVarietyOfPublishedFiles) {
  // The examples are meant to cover these; a rewrite that loses one would weaken the test above.
  EXPECT_NE(readWholeFile(kExamples + "morphology.tsv").find("\r\n"), std::string::npos);
  // The UTF-8 byte-order mark is three bytes long, so the first three bytes are compared.
  EXPECT_EQ(readWholeFile(kExamples + "bins.csv").substr(0, 3), "\xEF\xBB\xBF");
  const std::string semicolon = readWholeFile(kExamples + "motu_semicolon.txt");
  // Both checks are needed for a file with CR alone: no LF anywhere, and at least one CR, since a
  // file of one line without an end would pass the first check too.
  EXPECT_EQ(semicolon.find('\n'), std::string::npos);
  EXPECT_NE(semicolon.find('\r'), std::string::npos);
  // This example must end without a line break, so that a last row that is not terminated gets
  // read. back() needs a text that is not empty, so the file must hold something.
  EXPECT_NE(readWholeFile(kExamples + "methods_wide.csv").back(), '\n');
}

// Line ends, byte-order marks and quoting change nothing of what is read.
TEST(ImportFormats, LineEndsMarksAndQuotesReadAlike) {
  // "A 1" holds a blank on purpose: it has to stay one id, as the tab alone parts the columns.
  const std::string plain = "individual\tgroup\nA 1\tx\nB\ty\n";
  const std::string expected = "group | x: A 1 | y: B\n";
  // The variants are plain LF, CR LF with the last line not ended, CR alone, and a byte-order mark
  // with quoting. The last one mixes double and single quotes and puts blanks around 'B', which
  // must not become part of the id. The list holds std::string objects that live until the loop
  // ends, so binding a reference to them is valid.
  for (const std::string& text :
       {plain, std::string("individual\tgroup\r\nA 1\tx\r\nB\ty"),
        std::string("individual\tgroup\rA 1\tx\rB\ty\r"),
        std::string("\xEF\xBB\xBFindividual\tgroup\n\"A 1\"\tx\n 'B' \t\"y\"\n")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(describe(readTableImport(text, "t.tsv")), expected);
  }
}

// The guess works on the first row: a known id heading makes it a header, and so does text above a
// column of numbers. A given value of header overrides the guess in both directions, as the last
// two rows show.
TEST(ImportFormats, TableHeaderIsGuessedOrGiven) {
  // An empty header leaves the choice to the reader; true or false settles it.
  struct Case {
    const char* text;
    std::optional<bool> header;
    const char* reading;
  };
  // With header set to true, "code,x" names the partition x and only a is placed. With header set
  // to false, "Specimen,species" is data although its first cell is a usual heading, so Specimen
  // becomes an individual in group "species".
  const Case cases[] = {
      // A usual id heading in the first cell.
      {"Specimen,species\na,1\nb,2\n", {}, "species | 1: a | 2: b\n"},
      // Text in the second cell where every other row has a number.
      {"code,MOTU\na,1\nb,2\n", {}, "MOTU | 1: a | 2: b\n"},
      // Neither: the first row is data.
      {"code,x\na,y\n", {}, "- | x: code | y: a\n"},
      {"code,x\na,y\n", true, "x | y: a\n"},
      {"Specimen,species\na,1\n", false, "- | species: Specimen | 1: a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The options are made anew for each case, so that no setting carries over to the next.
    ImportReadOptions options;
    options.header = c.header;
    EXPECT_EQ(describe(readTableImport(c.text, "t.csv", options)), c.reading);
  }
}

// The group column is chosen by its heading, not by its place: "bin" is the third column here, and
// the length column between is passed over. The heading also becomes the name of the partition.
TEST(ImportFormats, TableGroupColumnIsNamed) {
  ImportReadOptions options;
  options.column = "bin";
  EXPECT_EQ(describe(readTableImport("sample,length,bin\na,658,BOLD:AAA1\nb,640,BOLD:AAB7\n",
                                     "bins.csv", options)),
            "bin | BOLD:AAA1: a | BOLD:AAB7: b\n");
  // Headings are compared with their case, so "BIN" does not find "bin" and the reader refuses
  // instead of taking another column. The braces fill header first and column second, so this line
  // depends on the order of those fields.
  EXPECT_THROW_MSG(readTableImport("sample,bin\na,1\n", "bins.csv", ImportReadOptions{{}, "BIN"}),
                   FormatError, "bins.csv:1: no column headed \"BIN\"");
}

// Inside quotes a comma and a line break belong to the field, and a doubled quote stands for one.
// The second record therefore runs over two lines of the text but gives one row, b in group
// "x\ny".
TEST(ImportFormats, QuotedFieldsFollowTheCsvRules) {
  EXPECT_EQ(
      describe(readTableImport("\"a, north\",\"clade \"\"A\"\"\"\n\"b\",\"x\ny\"\n", "q.csv")),
      "- | clade \"A\": a, north | x\ny: b\n");
}

// The lines before "Species 1:" may be absent, be the five of a run, or be a blank line. The count
// in those five, 2 delimited species, has to agree with the listing: the reader takes a higher
// count for a file that was cut short, as the "mptp cut short" input shows.
TEST(ImportFormats, MptpWithAnyNumberOfRunLines) {
  const std::string species = "Species 1:\na\nb\n\nSpecies 2:\nc\n";
  const std::string five =
      "Command: mptp --ml --single --tree_file t.nwk\nNumber of edges greater than minimum branch "
      "length: 4 / 4\nNull-model score: 3.2\nBest score for single coalescent rate: 4.1\nNumber "
      "of delimited species: 2\n\n";
  for (const std::string& text : {species, five + species, "\n" + species}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(detectImportFormat(text, "m.txt"), ImportFormat::Mptp);
    EXPECT_EQ(describe(readMptpImport(text, "m.txt")), "- | 1: a b | 2: c\n");
  }
}

// A run of blanks and tabs parts the two fields. Lines that start with # or *, empty lines and the
// text after a # in a row are dropped, so "B2\tsp2   # late sample" still counts as two fields.
TEST(ImportFormats, ImapAlignedWithBlanksAndTabs) {
  const std::string text = "# tag species\nA1   \t sp1\n\n*comment\nB2\tsp2   # late sample\n";
  EXPECT_EQ(detectImportFormat(text, "Imap.txt"), ImportFormat::Bpp);
  EXPECT_EQ(describe(readBppImport(text, "Imap.txt")), "- | sp1: A1 | sp2: B2\n");
}

// The three texts differ in their row names: none, a column with an empty heading, and a column
// with no heading at all. In the last one the header has two fields and each row three, so columns
// have to be counted one further on: in `"1" 1 "a"` the sample is the third field although
// sample_name is the second heading.
TEST(ImportFormats, GmycAsWriteCsvAndWriteTableGiveIt) {
  const std::string expected = "- | 1: a b | 2: c\n";
  for (const std::string& text :
       {std::string("\"GMYC_spec\",\"sample_name\"\n1,\"a\"\n1,\"b\"\n2,\"c\"\n"),
        std::string(
            "\"\",\"GMYC_spec\",\"sample_name\"\n\"1\",1,\"a\"\n\"2\",1,\"b\"\n\"3\",2,\"c\"\n"),
        std::string(
            "\"GMYC_spec\" \"sample_name\"\n\"1\" 1 \"a\"\n\"2\" 1 \"b\"\n\"3\" 2 \"c\"\n")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(detectImportFormat(text, "g.csv"), ImportFormat::Gmyc);
    EXPECT_EQ(describe(readGmycImport(text, "g.csv")), expected);
  }
}

TEST(ImportFormats, WideTableWithTwentyMethods) {
  std::string text = "individual";
  for (int m = 1; m <= 20; ++m) text += ",method" + std::to_string(m);
  // Each row starts with the line break, so the text ends without one.
  for (int r = 0; r < 6; ++r) {
    text += "\nind" + std::to_string(r);
    // Column m holds the remainder of r by m % 4 + 1, so the number of groups changes from column
    // to column: 2 for method1, 3 for method2, 4 for method3 and 1 for method4, then the same
    // again. The six rows are enough to reach each remainder.
    for (int m = 1; m <= 20; ++m) text += "," + std::to_string(r % (m % 4 + 1));
  }
  EXPECT_EQ(detectImportFormat(text, "w.csv"), ImportFormat::Wide);
  const ImportedFile file = readWideImport(text, "w.csv");
  // This is an ASSERT because the lines below index the partitions up to 19.
  ASSERT_EQ(file.partitions.size(), 20u);
  EXPECT_EQ(file.partitions[19].name, "method20");
  EXPECT_EQ(file.partitions[0].groups.size(), 2u);  // r % 2
  EXPECT_EQ(file.partitions[2].groups.size(), 4u);  // r % 4
  for (const ImportedPartition& partition : file.partitions) EXPECT_EQ(partition.placed(), 6u);
}

TEST(ImportDetection, RefusesAFileThatFitsNoLayout) {
  EXPECT_THROW_MSG(detectImportFormat("((a:0.1,b:0.2):0.3,c:0.4);\n", "tree.nwk"), FormatError,
                   "tree.nwk:1: the file fits none of the import layouts (table, wide, asap, abgd, "
                   "ptp, mptp, gmyc, bpp): \"((a:0.1,b:0.2):0.3,c:0.4);\"");
  EXPECT_THROW_MSG(detectImportFormat("\n\nonly\nwords\n", "w.txt"), FormatError,
                   "w.txt:3: the file fits none of the import layouts (table, wide, asap, abgd, "
                   "ptp, mptp, gmyc, bpp): \"only\"");
}

// A second mark counts as content. Two marks are therefore a file with a line that fits no layout,
// while one mark alone is an empty file, which has a message without a line number.
TEST(ImportDetection, OnlyTheFirstByteOrderMarkIsSkipped) {
  EXPECT_THROW_MSG(
      detectImportFormat("\xEF\xBB\xBF\xEF\xBB\xBF", "marks.txt"), FormatError,
      "marks.txt:1: the file fits none of the import layouts (table, wide, asap, abgd, "
      "ptp, mptp, gmyc, bpp): \"\xEF\xBB\xBF\"");
  EXPECT_THROW_MSG(detectImportFormat("\xEF\xBB\xBF", "mark.txt"), FormatError,
                   "mark.txt: the file is empty");
  // The second mark stays in front of the id. The literal is split before "a,1" because a hex
  // escape takes in the hex digits that follow it: written together, \xBFa would be one escape.
  EXPECT_EQ(describe(readTableImport("\xEF\xBB\xBF\xEF\xBB\xBF"
                                     "a,1\n",
                                     "t.csv")),
            "- | 1: \xEF\xBB\xBF"
            "a\n");
}

TEST(ImportDetection, RefusesAFileThatTwoLayoutsReadDifferently) {
  // A two-column table by its comma, an Imap by its blank: the first id is "NMBE 1043571" to one
  // and "NMBE" to the other.
  const std::string text = "NMBE 1043571,north\nMHNG 2741.51,south\n";
  // Neither reading is wrong in itself, so detection does not pick one but asks for the format by
  // name.
  EXPECT_THROW_MSG(detectImportFormat(text, "ids.txt"), FormatError,
                   "ids.txt:1: the file fits both the table and the bpp layouts, which read it "
                   "differently; name one with --format");
  // Named, each reads it its way.
  EXPECT_EQ(describe(readTableImport(text, "ids.txt")),
            "- | north: NMBE 1043571 | south: MHNG 2741.51\n");
  // To the Imap reader the comma is an ordinary character, so the blank parts "NMBE" from the
  // species "1043571,north".
  EXPECT_EQ(describe(readBppImport(text, "ids.txt")),
            "- | 1043571,north: NMBE | 2741.51,south: MHNG\n");
}

// The blanks around the comma matter for the first case: the test in import_files_test.cpp expects
// "x,1\ny,2\n", written without them, to be a table.
TEST(ImportDetection, LayoutsThatReadAlikeAreNotRefused) {
  // An ASAP CSV is also a two-column table; a two-column table with a header is also a wide one;
  // a tab-separated map is also an Imap.
  EXPECT_EQ(detectImportFormat("a , 1 \nb , 2 \n", "p.csv"), ImportFormat::Asap);
  // Both readings give one partition named ASAP with a in 1 and b in 2, so there is nothing to
  // refuse and the table is the answer.
  EXPECT_EQ(detectImportFormat("individual,ASAP\na,1\nb,2\n", "p.csv"), ImportFormat::Table);
  EXPECT_EQ(detectImportFormat("a\t1\nb\t2\n", "p.tsv"), ImportFormat::Table);
}

TEST(ImportDetection, LooksAtTheFirstLinesOnly) {
  // A row far down with a blank in its id does not turn a table into an ambiguity.
  std::string text;
  // This writes exactly kDetectionLines rows, so the row added next is the first one beyond that
  // number. The loop follows the constant, and the test needs no change when the constant does.
  for (std::size_t i = 0; i < kDetectionLines; ++i) text += "id" + std::to_string(i) + ",g\n";
  text += "late id,g\n";
  EXPECT_EQ(detectImportFormat(text, "t.csv"), ImportFormat::Table);
}

// The name serves only to tell which input failed. The text is a C string, so it cannot hold a
// zero byte.
struct BadInput {
  const char* name;
  ImportFormat format;
  const char* text;
  const char* message;
};

const BadInput kBadInputs[] = {
    {"empty", ImportFormat::Table, "\xEF\xBB\xBF \n\t\n", "f.txt: the file is empty"},
    {"empty listing", ImportFormat::Mptp, "", "f.txt: the file is empty"},
    {"one column", ImportFormat::Table, "a,1\nb\nc,2\n",
     "f.txt:2: the row has 1 column where the table has 2 (comma-separated)"},
    {"three columns", ImportFormat::Table, "a;1\nb;2;3\n",
     "f.txt:2: the row has 3 columns where the table has 2 (semicolon-separated)"},
    {"two groups", ImportFormat::Table, "individual\tgroup\na\t1\nb\t1\na\t2\n",
     "f.txt:4: \"a\" is given group \"2\" here and group \"1\" on line 2"},
    {"listed twice", ImportFormat::Bpp, "a sp1\nb sp2\na sp1\n",
     "f.txt:3: \"a\" is listed twice in species \"sp1\" (also on line 1)"},
    {"two species", ImportFormat::Mptp, "Species 1:\na\nb\n\nSpecies 2:\nc\na\n",
     "f.txt:7: \"a\" is given species \"2\" here and species \"1\" on line 2"},
    {"two species in ptp", ImportFormat::Ptp,
     "# x\nSpecies 1 (support = 0.9)\n     a,b\n\nSpecies 2 (support = 0.8)\n     b\n",
     "f.txt:6: \"b\" is given species \"2\" here and species \"1\" on line 3"},
    {"cut short", ImportFormat::Abgd, "Group[ 1 ] n: 2 ;id: a b\nGroup[ 2 ] n: 3 ;id: c d\n",
     "f.txt:2: the line is cut short: n: 3 but 2 ids follow"},
    {"cut before ids", ImportFormat::Asap, "Subset[ 1 ] n: 2 ;id: a b\nSubset[ 2 ] n: 1",
     "f.txt:2: the line is cut short: n: 1 and no ;id: after it"},
    {"more ids than n", ImportFormat::Abgd, "Group[ 1 ] n: 1 ;id: a b\n",
     "f.txt:1: n: 1 but 2 ids follow"},
    {"mptp cut short", ImportFormat::Mptp,
     "Number of delimited species: 3\n\nSpecies 1:\na\n\nSpecies 2:\nb\n",
     "f.txt:7: the file is cut short: line 1 announces 3 species and 2 are listed"},
    {"ptp cut short", ImportFormat::Ptp,
     "# x\nSpecies 1 (support = 0.9)\n     a\n\nSpecies 2 (support = 0.8)\n",
     "f.txt:5: the file is cut short: the species has no members"},
    {"ragged wide", ImportFormat::Wide, "individual,A,B\na,1,2\nb,1\n",
     "f.txt:3: the row has 2 cells where the header has 3"},
    {"ragged wide, long row", ImportFormat::Wide, "individual,A,B\na,1,2,3\n",
     "f.txt:2: the row has 4 cells where the header has 3"},
    {"overlapping summary", ImportFormat::Ptp, " a, b: 0.950\n c: 0.900\n b, c: 0.310\n",
     "f.txt:3: \"b\" is also in the species of line 1: the species of this summary overlap (the "
     "candidate species of an MCMC run), which is no partition"},
    {"unclosed quote", ImportFormat::Table, "a,1\n\"b,2\nc,3\n",
     "f.txt:2: a quoted field is not closed"},
    {"imap line of one field", ImportFormat::Bpp, "a sp1\nb\n",
     "f.txt:2: the line has 1 field where an Imap line has two (individual and species)"},
    {"control bytes quoted", ImportFormat::Bpp, "a sp1\na\x1b[31m sp1 x\n",
     "f.txt:2: the line has 3 fields where an Imap line has two (individual and species)"},
    {"id not UTF-8", ImportFormat::Bpp, "a\xff\x1b sp1\n",
     "f.txt:1: the id \"a\\xff\\x1b\" is not UTF-8 text"},
    {"unplaced id not UTF-8", ImportFormat::Table, "a,1\nb\xb1,\n",
     "f.txt:2: the id \"b\\xb1\" is not UTF-8 text"},
    {"heading not UTF-8", ImportFormat::Wide, "individual,CO\x82_ABGD\na,1\n",
     "f.txt:1: the heading \"CO\\x82_ABGD\" is not UTF-8 text"},
    {"header only", ImportFormat::Table, "individual,group\n",
     "f.txt:1: the table has no row of data"},
    {"subset twice", ImportFormat::Asap, "Subset[ 1 ] n: 1 ;id: a\nSubset[ 1 ] n: 1 ;id: b\n",
     "f.txt:2: subset \"1\" is listed twice (also on line 1)"},
    {"support not a number", ImportFormat::Ptp, "Species 1 (support = high)\n     a\n",
     "f.txt:1: the support \"high\" is not a number"},
    {"gmyc without its column", ImportFormat::Gmyc, "\"GMYC_spec\",\"sample\"\n1,a\n",
     "f.txt:1: no column headed sample_name in the header"},
};

// The format is handed over, not detected, because many of these texts would already fail or be
// taken for another layout in detection. Each input must be refused by the reader of its own
// layout.
TEST(ImportFormats, BadInputsAreRefusedWithTheirLine) {
  for (const BadInput& bad : kBadInputs) {
    SCOPED_TRACE(bad.name);
    EXPECT_THROW_MSG(readImport(bad.format, bad.text, "f.txt"), FormatError, bad.message);
  }
}

}  // namespace
}  // namespace dovel
