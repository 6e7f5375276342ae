// Importing partitions into a study: labels, individuals in first-seen order, supports as subset
// scores, unplaced individuals, loose matching of ids, --into an existing study, the report; the
// merge of studies; and the Darwin Core table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/matricial_writer.h"
#include "dovel_parser/import/merge.h"
#include "dovel_parser/import/study_import.h"
#include "dovel_parser/tools/darwin_core.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

// There is no trailing slash here, unlike the constant of the same name in
// import_formats_test.cpp, so the tests add it. The unnamed namespace keeps the two apart.
const std::string kExamples = DOVEL_EXAMPLES;
const std::string kData = DOVEL_TEST_DATA;

// The texts are parted by a blank and not quoted, so "A1 B_2 b 2 C3" stands for four ids, the
// third being "b 2". Tests that depend on the number of ids check the size as well or choose ids
// that leave no doubt.
std::string join(const std::vector<Text>& texts) {
  std::string out;
  for (const Text& text : texts) out += (out.empty() ? "" : " ") + text.str();
  return out;
}

// Each dovelition as `LABEL: SUBSET(SCORE)=ID ID; …`.
std::string partitionsOf(const Dovel& dovel) {
  // Dovelitions, subsets and individuals are written in the order the study gives them, so a
  // comparison with this text checks the order as well as the contents.
  std::string out;
  for (const Text& label : dovel.getDovelitions()) {
    out += label.str() + ":";
    for (const Text& subset : dovel.getDovelitionSubsets(label)) {
      out += " " + subset.str();
      const Value score = dovel.getSubsetScore(label, subset);
      // Only a real score is shown, cut to four characters: 0.97 becomes "0.970000" and then
      // "0.97". A subset without a score has no parentheses, which lets the expected text show
      // that none was set.
      if (score.isReal()) out += "(" + std::to_string(score.asReal()).substr(0, 4) + ")";
      out += "=" + join(dovel.getSubsetIndividuals(label, subset)) + ";";
    }
    out += "\n";
  }
  return out;
}

// The sink writes into the local string, which is returned once the writer is done. The string is
// declared before the sink so that it outlives it.
std::string matricialText(const Dovel& dovel) {
  std::string text;
  StringSink sink(text);
  writeMatricial(dovel.dovelDict(), sink, "out.dovel");
  return text;
}

// Imports texts given as pairs of file name and content, without any file on disk. A null `into`
// starts a new study; otherwise the import is added to that study, which messages then call
// "study.dovel".
ImportResult importTexts(const std::vector<std::pair<std::string, std::string>>& files,
                         const ImportSettings& settings = {}, const Dovel* into = nullptr) {
  std::vector<ImportInput> inputs;
  // No format is given, so each text goes through detection and a test has to supply content that
  // detection can tell apart.
  for (const auto& [name, text] : files) inputs.push_back({name, text, std::nullopt});
  return importStudy(inputs, settings, into, "study.dovel");
}

// The first and third inputs have the same name apart from folder and extension, and the wide
// table has two columns with the same heading, so both sources of equal labels are met in one
// import.
TEST(ImportStudy, PartitionsBecomeDovelitionsWithLabelsAndScores) {
  const ImportResult result = importTexts({
      {"runs/geckos.PTPhSupportPartition.txt",
       "# x\nSpecies 1 (support = 0.97)\n     b,a\n\nSpecies 2 (support = 0.64)\n     c\n"},
      {"wide.csv", "individual,ASAP,ASAP\nd,1,1\na,1,2\n"},
      {"geckos.PTPhSupportPartition.csv", "a,1\nb,1\nc,1\n"},
  });
  // b comes before a because the first file lists "b,a"; d is last because it first turns up in
  // the second file.
  const Dovel& dovel = result.dovel;
  // Individuals in the order first met over the inputs.
  EXPECT_EQ(join(dovel.getIndividuals()), "b a c d");
  // Labels: the file's name without extension, the column headings, made unique by a number.
  EXPECT_EQ(partitionsOf(dovel),
            "geckos.PTPhSupportPartition: 1(0.97)=b a; 2(0.64)=c;\n"
            "ASAP: 1=d a;\n"
            "ASAP 2: 1=d; 2=a;\n"
            "geckos.PTPhSupportPartition 2: 1=a b c;\n");
  // Only the partition that brought supports gets a score type; for the others it stays null.
  EXPECT_EQ(dovel.getSubsetScoreType("geckos.PTPhSupportPartition").textView(), "support");
  EXPECT_TRUE(dovel.getSubsetScoreType("ASAP").isNull());

  const ImportReport& report = result.report;
  ASSERT_EQ(report.inputs.size(), 3u);
  EXPECT_EQ(report.inputs[0].format, ImportFormat::Ptp);
  EXPECT_EQ(report.inputs[1].format, ImportFormat::Wide);
  // The third file lists a, b and c, so of the four individuals of the study only d is missing.
  EXPECT_EQ(report.inputs[2].partitions[0].unplaced, std::vector<std::string>{"d"});
  EXPECT_TRUE(report.inputs[2].partitions[0].oneGroup);
  // The second ASAP column puts d in 1 and a in 2. Each placed individual has a subset to itself,
  // although b and c are not placed at all.
  EXPECT_TRUE(report.inputs[1].partitions[1].everyoneAlone);
  // Only a is placed by all four partitions. b and c are missing from both ASAP columns, and d
  // from both partitions of the gecko files.
  EXPECT_EQ(report.partlyPlaced, (std::vector<std::string>{"b", "c", "d"}));
}

// The label replaces the headings x and y too, not just the name of the file. As labels must
// differ, the second partition gets a number.
TEST(ImportStudy, LabelOptionNamesEveryPartitionOfTheInput) {
  ImportSettings settings;
  settings.label = "COI";
  const ImportResult result = importTexts({{"w.csv", "id,x,y\na,1,1\n"}}, settings);
  EXPECT_EQ(join(result.dovel.getDovelitions()), "COI COI 2");
}

TEST(ImportStudy, TheStudyWritesAsMatricialText) {
  const ImportResult result = importTexts(
      {{"p.txt",
        "# x\nSpecies 1 (support = 0.97)\n     a,b\n\nSpecies 2 (support = 0.5)\n     c\n"},
       {"t.csv", "a,1\nb,2\n"}});
  // Each list has one entry per dovelition, parted by "/". The partition t has no supports, so it
  // writes just its number of subsets and "?" as its score type. c is missing from t.csv, which
  // gives "2 / ?" in its row and 2 instead of 3 in n_individuals.
  EXPECT_EQ(matricialText(result.dovel),
            "begin dovel;\n\nproject_name = ;\n\ndate = ;\n\nn_dovelitions = 2 : p / "
            "t;\n\nn_individuals = 3 / 2;\n\nn_subsets = 2: "
            "0.97, 0.5 / 2;\n\nsubset_score_type = support / ?;\n\nindividual_assignment = \na : 1 "
            "/ 1\nb : 1 / 2\nc : 2 / ? ;\nend;");
}

// The same twelve individuals come in three spellings over ten files, so the two ways of matching
// give very different studies.
TEST(ImportStudy, ExamplesImportTogetherWithLooseMatching) {
  // All texts are read before the first input is made. The vector no longer grows by then, so its
  // strings keep their place, whether or not an input makes a copy of its text.
  std::vector<std::string> texts;
  std::vector<ImportInput> inputs;
  for (const char* name :
       {"morphology.tsv", "bins.csv", "motu_semicolon.txt", "methods_wide.csv",
        "newts.Partition_1.txt", "newts.part.2.txt", "newts.PTPhSupportPartition.txt",
        "newts.mptp.txt", "newts_gmyc_species_list.csv", "newts.Imap.txt"}) {
    texts.push_back(readWholeFile(std::string(DOVEL_IMPORT_EXAMPLES) + "/" + name));
  }
  // The counter pairs the second list with the texts of the first. Both lists must have the same
  // names in the same order, or a text would be imported under another file's name.
  std::size_t i = 0;
  for (const char* name :
       {"morphology.tsv", "bins.csv", "motu_semicolon.txt", "methods_wide.csv",
        "newts.Partition_1.txt", "newts.part.2.txt", "newts.PTPhSupportPartition.txt",
        "newts.mptp.txt", "newts_gmyc_species_list.csv", "newts.Imap.txt"}) {
    inputs.push_back({name, texts[i++], std::nullopt});
  }
  // The default settings match ids exactly. The sum is the 12 ids of the morphology table, the 3
  // MHNG ids with an underscore and the 12 ids of the support list with a bar.
  ImportSettings exact;
  // Exactly, "MHNG 2741.51", "MHNG_2741.51" and "MHNG|2741.51" are three individuals.
  EXPECT_EQ(importStudy(inputs, exact).dovel.getIndividuals().size(), 12u + 3u + 12u);

  ImportSettings loose;
  loose.match = IdMatch::Loose;
  const ImportResult result = importStudy(inputs, loose);
  // The spelling met first is kept, so the MHNG ids have the blank of the morphology table,
  // although most of the inputs write an underscore.
  EXPECT_EQ(join(result.dovel.getIndividuals()),
            "NMBE_1043571 NMBE_1043572 NMBE_1043573 NMBE_1043574 MHNG 2741.51 MHNG 2741.52 MHNG "
            "2741.53 ZFMK_H12 ZFMK_H13 KU_289901 KU_289902 KU_289905");
  // The wide table gives 6 partitions, the ASAP file 2 and each of the other eight files 1, which
  // makes 16.
  EXPECT_EQ(result.dovel.getDovelitions().size(), 16u);
  // Every loose match is reported once per input, with the line that first wrote it: the three
  // MHNG ids in each of the seven inputs after the morphology table, two of them in the Imap, and
  // every id of the bPTP list.
  ASSERT_EQ(result.report.looseMatches.size(), 7u * 3u + 2u + 12u);
  EXPECT_EQ(result.report.looseMatches[0].file, "bins.csv");
  EXPECT_EQ(result.report.looseMatches[0].id, "MHNG_2741.51");
  EXPECT_EQ(result.report.looseMatches[0].matched, "MHNG 2741.51");
  EXPECT_EQ(result.report.looseMatches[0].line, 5u);
  // The five inputs from bins.csv to newts.part.2.txt report 3 matches each, at positions 0 to 14,
  // so position 15 is the first match of the support list. A change in the order of the inputs
  // moves it.
  EXPECT_EQ(result.report.looseMatches[15].file, "newts.PTPhSupportPartition.txt");
  EXPECT_EQ(result.report.looseMatches[15].id, "NMBE|1043571");
  EXPECT_EQ(result.report.looseMatches[15].matched, "NMBE_1043571");
  EXPECT_EQ(result.report.looseMatches[15].line, 3u);
  EXPECT_EQ(result.report.looseMatches.back().file, "newts.Imap.txt");
  EXPECT_EQ(result.report.looseMatches.back().id, "MHNG_2741.52");
  // The Imap leaves MHNG_2741.53 out, the wide table leaves KU_289905 out of two methods.
  EXPECT_EQ(result.report.partlyPlaced, (std::vector<std::string>{"MHNG 2741.53", "KU_289905"}));
}

// The loose form of an id has small letters and an underscore in place of a blank or a bar.
// "AF_031" and "af|031" both become "af_031", while "AF 032" becomes another id and does no harm.
// Within one file the two spellings are taken for different individuals, so joining them without a
// word could put one individual in groups 1 and 2.
TEST(ImportStudy, LooseIdsOfOneInputThatCollideAreAnError) {
  ImportSettings loose;
  loose.match = IdMatch::Loose;
  EXPECT_THROW_MSG(importTexts({{"t.csv", "AF_031,1\nAF 032,1\naf|031,2\n"}}, loose), FormatError,
                   "t.csv:3: the ids \"AF_031\" (line 1) and \"af|031\" become the same loose id "
                   "\"af_031\"; match them exactly or rename one");
  // Across inputs, they are one individual.
  const ImportResult result =
      importTexts({{"t.csv", "AF_031,1\n"}, {"u.csv", "af|031,2\n"}}, loose);
  EXPECT_EQ(join(result.dovel.getIndividuals()), "AF_031");
  // Exactly, they are two.
  EXPECT_EQ(join(importTexts({{"t.csv", "AF_031,1\naf|031,2\n"}}).dovel.getIndividuals()),
            "AF_031 af|031");
}

// A small study with one dovelition: RT01 and RT02 in subset 1, RT03 in subset 2. The name is the
// one that importTexts passes on.
Dovel existingStudy() {
  return Dovel::fromMatricialText(
      "begin dovel;\nproject_name = newts;\ndate = 2024-05-01;\nn_dovelitions = 1 : "
      "morphology;\nn_individuals = 3;\nn_subsets = 2;\n"
      "individual_assignment =\nRT01 : 1\nRT02 : 1\nRT03 : 2;\nend;",
      "study.dovel");
}

TEST(ImportStudy, IntoAnExistingStudy) {
  const Dovel study = existingStudy();
  // The copy is taken before the import, so that the comparison further down can show whether the
  // import changed the study it was given.
  const Dovel before = study;
  const ImportResult result =
      importTexts({{"coi.csv", "RT02,a\nRT01,a\nRT03,b\n"}}, ImportSettings{}, &study);
  // The individuals keep the order of the study although coi.csv starts with RT02. Within the new
  // subset "a" the order of the file holds, hence "a=RT02 RT01".
  EXPECT_EQ(join(result.dovel.getIndividuals()), "RT01 RT02 RT03");
  EXPECT_EQ(partitionsOf(result.dovel),
            "morphology: 1=RT01 RT02; 2=RT03;\ncoi: a=RT02 RT01; b=RT03;\n");
  EXPECT_EQ(study.dovelDict(), before.dovelDict()) << "the study itself is left as it was";

  // An unknown id is refused unless adding is asked for, so that a misspelt id does not become a
  // new individual unnoticed.
  EXPECT_THROW_MSG(importTexts({{"coi.csv", "RT01,a\nRT09,b\n"}}, ImportSettings{}, &study),
                   FormatError,
                   "coi.csv:2: \"RT09\" is not among the individuals of study.dovel (give "
                   "--add-individuals to add it)");

  // With adding allowed, RT09 goes behind the individuals of the study and is listed in the
  // report.
  ImportSettings adding;
  adding.addIndividuals = true;
  const ImportResult added = importTexts({{"coi.csv", "RT01,a\nRT09,b\n"}}, adding, &study);
  EXPECT_EQ(join(added.dovel.getIndividuals()), "RT01 RT02 RT03 RT09");
  EXPECT_EQ(added.report.added, std::vector<std::string>{"RT09"});
  // Individuals of the study that the import does not mention count as unplaced in the new
  // partition.
  EXPECT_EQ(added.report.inputs[0].partitions[0].unplaced,
            (std::vector<std::string>{"RT02", "RT03"}));
}

TEST(ImportStudy, IntoAStudyMatchesItsIdsLoosely) {
  const Dovel study = existingStudy();
  ImportSettings loose;
  loose.match = IdMatch::Loose;
  // Only the case of the letters differs in rt01 and rT03. RT02 is written as in the study, so it
  // matches exactly and is not reported, which leaves two loose matches.
  const ImportResult result = importTexts({{"coi.csv", "rt01,a\nRT02,a\nrT03,b\n"}}, loose, &study);
  // The text is taken from "coi" on, to leave out the line of the morphology. If the label were
  // missing, find would return npos and substr would throw.
  EXPECT_EQ(partitionsOf(result.dovel).substr(partitionsOf(result.dovel).find("coi")),
            "coi: a=RT01 RT02; b=RT03;\n");
  ASSERT_EQ(result.report.looseMatches.size(), 2u);
  EXPECT_EQ(result.report.looseMatches[1].id, "rT03");
  EXPECT_EQ(result.report.looseMatches[1].line, 3u);
  // And refuses a label that is taken: the import's is numbered.
  const ImportResult again =
      importTexts({{"morphology.csv", "RT01,a\n"}}, ImportSettings{}, &study);
  EXPECT_EQ(join(again.dovel.getDovelitions()), "morphology morphology 2");
}

// The first input is valid, so the test shows that one bad input among good ones makes the whole
// import throw: the caller gets no result that holds only part of the inputs. The message names
// the input that failed.
TEST(ImportStudy, NothingIsBuiltWhenOneInputFails) {
  EXPECT_THROW_MSG(importTexts({{"good.csv", "a,1\n"}, {"bad.csv", "a,1\nb\n"}}), FormatError,
                   "bad.csv:2: the row has 1 column where the table has 2 (comma-separated)");
  EXPECT_THROW_MSG(importTexts({{"empty.txt", ""}}), FormatError, "empty.txt: the file is empty");
}

TEST(ImportStudy, ReportAsTextAndJson) {
  ImportSettings loose;
  loose.match = IdMatch::Loose;
  // x_1 and y share group 1, and z has group 2. The second file writes x_1 as "X|1" and leaves z
  // out, which gives one loose match, one unplaced individual and one partition with each
  // individual alone.
  const ImportResult result = importTexts(
      {{"a.csv", "individual,group\nx_1,1\ny,1\nz,2\n"}, {"b.txt", "X|1 s1\ny s2\n"}}, loose);
  EXPECT_EQ(importReportText(result.report, false),
            "a.csv: table (detected), 1 partition\n"
            "  \"group\": 2 subsets, 3 individuals placed\n"
            "b.txt: bpp (detected), 1 partition\n"
            "  \"b\": 2 subsets, 2 individuals placed, 1 not placed; every individual alone\n"
            "b.txt:1: \"X|1\" matched loosely to \"x_1\"\n"
            "1 individual is placed by some partitions and not by others\n");
  // The flag adds the ids behind the counts: who is not placed, and who is placed by only some of
  // the partitions. Without it the sentence ends without a colon, as no list follows.
  EXPECT_EQ(importReportText(result.report, true),
            "a.csv: table (detected), 1 partition\n"
            "  \"group\": 2 subsets, 3 individuals placed\n"
            "b.txt: bpp (detected), 1 partition\n"
            "  \"b\": 2 subsets, 2 individuals placed, 1 not placed; every individual alone\n"
            "    not placed: \"z\"\n"
            "b.txt:1: \"X|1\" matched loosely to \"x_1\"\n"
            "1 individual is placed by some partitions and not by others:\n"
            "  \"z\"\n");
  // The JSON has no such flag and lists the ids itself. Fields without content are still written,
  // as null or as an empty list, so a program reading it finds the same keys. "into" is null
  // because no study was given.
  EXPECT_EQ(
      importReportJson(result.report),
      "{\"inputs\": [{\"file\": \"a.csv\", \"format\": \"table\", \"detected\": true, "
      "\"partitions\": [{\"label\": \"group\", \"subsets\": 2, \"placed\": 3, \"one_group\": "
      "false, \"every_individual_alone\": false, \"unplaced\": []}]}, {\"file\": \"b.txt\", "
      "\"format\": \"bpp\", \"detected\": true, \"partitions\": [{\"label\": \"b\", "
      "\"subsets\": 2, \"placed\": 2, \"one_group\": false, \"every_individual_alone\": true, "
      "\"unplaced\": [\"z\"]}]}], \"loose_matches\": [{\"file\": \"b.txt\", \"line\": 1, "
      "\"id\": \"X|1\", \"matched\": \"x_1\"}], \"into\": null, \"added\": [], "
      "\"partly_placed\": [\"z\"]}\n");
}

// ESC [ 2 J clears a terminal, so a report that printed the name as it stands would act on the
// screen of its reader. The label comes from the file name and is escaped as well. The one
// individual fills the only group, which the report tells as one group holding every individual.
TEST(ImportStudy, ReportShowsFileBytesEscaped) {
  const ImportResult result = importTexts({{"a\x1b[2J.csv", "a\x1b[1m,1\n"}});
  EXPECT_EQ(importReportText(result.report, true),
            "a\\x1b[2J.csv: table (detected), 1 partition\n"
            "  \"a\\x1b[2J\": 1 subset, 1 individual placed; one group holds every individual\n");
}

// ---- Merge ----

Dovel studyFrom(const std::string& text, const std::string& name) {
  return Dovel::fromXMLText(text, name);
}

const char* kMergeA =
    "<root><individuals><individual id='A1' locality='Aare' sex='f'/><individual id='B_2'/>"
    "</individuals><dovelitions><dovelition label='morphology'><subsets><subset label='1'>"
    "<individual ref='A1'/><individual ref='B_2'/></subset></subsets></dovelition></dovelitions>"
    "<locations><coordinates locality='Aare' decimalLatitude='46.9' decimalLongitude='7.4'/>"
    "</locations></root>";
const char* kMergeB =
    "<root><individuals><individual id='A1' locality='Aare' sex='m'/><individual id='b 2'/>"
    "<individual id='C3'/></individuals><dovelitions><dovelition label='morphology'><subsets>"
    "<subset label='x'><individual ref='b 2'/><individual ref='C3'/></subset></subsets>"
    "</dovelition></dovelitions><locations><coordinates locality='Aare' decimalLatitude='46.9' "
    "decimalLongitude='7.5'/></locations></root>";

TEST(MergeStudies, DifferingValuesAreAnErrorUnlessOneIsPreferred) {
  const Dovel a = studyFrom(kMergeA, "a.xml");
  const Dovel b = studyFrom(kMergeB, "b.xml");
  // The longitudes differ too, but the individual is the one reported, so the location needs a
  // test of its own below.
  EXPECT_THROW_MSG(
      mergeStudies({{"a.xml", &a}, {"b.xml", &b}}, IdMatch::Exact, MergePreference::None),
      FormatError,
      "individual \"A1\": \"sex\" is \"f\" in a.xml and \"m\" in b.xml (give --prefer "
      "first or --prefer last)");

  // With exact matching "b 2" is an individual besides B_2, which makes four. The preference
  // settles differing values only: both dovelitions are kept, the second under a numbered label.
  const MergeResult first =
      mergeStudies({{"a.xml", &a}, {"b.xml", &b}}, IdMatch::Exact, MergePreference::First);
  EXPECT_EQ(first.dovel.getIndividualData("A1").at("sex").textView(), "f");
  EXPECT_EQ(first.dovel.getLocationData("Aare").at("decimalLongitude").asReal(), 7.4);
  EXPECT_EQ(join(first.dovel.getIndividuals()), "A1 B_2 b 2 C3");
  EXPECT_EQ(partitionsOf(first.dovel), "morphology: 1=A1 B_2;\nmorphology 2: x=b 2 C3;\n");

  // With loose matching "b 2" becomes B_2, also inside the subset x. Preferring the last study
  // changes the values but not the ids: the spelling of the first study stays.
  const MergeResult last =
      mergeStudies({{"a.xml", &a}, {"b.xml", &b}}, IdMatch::Loose, MergePreference::Last);
  EXPECT_EQ(last.dovel.getIndividualData("A1").at("sex").textView(), "m");
  EXPECT_EQ(last.dovel.getLocationData("Aare").at("decimalLongitude").asReal(), 7.5);
  EXPECT_EQ(join(last.dovel.getIndividuals()), "A1 B_2 C3");
  EXPECT_EQ(partitionsOf(last.dovel), "morphology: 1=A1 B_2;\nmorphology 2: x=B_2 C3;\n");
  ASSERT_EQ(last.looseMatches.size(), 1u);
  EXPECT_EQ(last.looseMatches[0].id, "b 2");
  EXPECT_EQ(last.looseMatches[0].matched, "B_2");
}

TEST(MergeStudies, LocationsThatDifferNameBothValues) {
  const Dovel a = studyFrom(kMergeA, "a.xml");
  Dovel b = studyFrom(kMergeB, "b.xml");
  // This gives A1 the same sex in both studies. Otherwise the merge would stop at that difference
  // and not reach the location.
  b.dovelDict().at("individuals").asMap().at("A1").asMap().set(Text("sex"), Value(Text("f")));
  EXPECT_THROW_MSG(
      mergeStudies({{"a.xml", &a}, {"b.xml", &b}}, IdMatch::Exact, MergePreference::None),
      FormatError,
      "location \"Aare\": \"decimalLongitude\" is 7.4 in a.xml and 7.5 in "
      "b.xml (give --prefer first or --prefer last)");
}

// Equal values are no conflict, so the merge succeeds without a preference. The individuals are
// joined, but the dovelitions are not compared: each comes in twice, the second time with a
// number.
TEST(MergeStudies, AStudyMergedWithItselfKeepsItsIndividuals) {
  const Dovel frogs = Dovel::fromPath(kExamples + "/frogs.dovel");
  const MergeResult merged =
      mergeStudies({{"a", &frogs}, {"b", &frogs}}, IdMatch::Exact, MergePreference::None);
  EXPECT_EQ(merged.dovel.getIndividuals(), frogs.getIndividuals());
  EXPECT_EQ(join(merged.dovel.getDovelitions()),
            "morphology mtDNA COI nuclear SNPs morphology 2 mtDNA COI 2 nuclear SNPs 2");
  // The numbered copy has to keep its members, so one subset is compared with the same subset of
  // the source.
  EXPECT_EQ(merged.dovel.getSubsetIndividuals("mtDNA COI 2", "3"),
            frogs.getSubsetIndividuals("mtDNA COI", "3"));
}

// ---- Darwin Core ----

TEST(DarwinCore, TablesOfTheExamples) {
  for (const char* name : {"frogs.dovel", "salamanders.xml"}) {
    SCOPED_TRACE(name);
    // The expected table has the name of the example up to its first dot: frogs.dovel is compared
    // with frogs.csv.
    const std::string stem = std::string(name).substr(0, std::string(name).find('.'));
    // The comparison is byte for byte and the table ends its lines with CR LF, so the stored files
    // must keep those line ends.
    EXPECT_EQ(renderDarwinCore(Dovel::fromPath(kExamples + "/" + name).dovelDict()),
              readWholeFile(kData + "/darwin_core/" + stem + ".csv"));
  }
}

TEST(DarwinCore, CellsAreQuotedAndPlacesFallBackToTheLocation) {
  // x,1 has a position and an elevation of its own, y names a locality without coordinates, and z
  // occurs only in a subset and not among the individuals.
  const Dovel dovel = Dovel::fromXMLText(
      "<root><individuals><individual id='x,1' locality='Aare' elevation='500' "
      "decimalLatitude='46.1' decimalLongitude='7.2'><type status='holotype' "
      "originalNameUsage='Rana \"fusca\"'/><type status='paratype'/></individual>"
      "<individual id='y' locality='Nowhere'/></individuals><dovelitions><dovelition "
      "label='a'><subsets><subset label='1'><individual ref='y'/><individual ref='z'/></subset>"
      "</subsets></dovelition></dovelitions><locations><coordinates locality='Aare' "
      "decimalLatitude='46.9' decimalLongitude='7.4' elevation='540' elevationAccuracy='20'/>"
      "</locations></root>",
      "t.xml");
  // The individual's own values win over those of its location, and only what is missing is taken
  // from there. For x,1 the elevation is its own 500 and the accuracy the location's 20, which
  // gives 480.0 to 520.0; the location's 540 would give 520.0 to 560.0. z still gets a row,
  // because a dovelition places it.
  EXPECT_EQ(renderDarwinCore(dovel.dovelDict()),
            "occurrenceID,basisOfRecord,catalogNumber,locality,decimalLatitude,decimalLongitude,"
            "geodeticDatum,minimumElevationInMeters,maximumElevationInMeters,typeStatus,"
            "identificationRemarks\r\n"
            "\"x,1\",PreservedSpecimen,,Aare,46.1,7.2,WGS84,480.0,520.0,\"holotype of Rana "
            "\"\"fusca\"\" | paratype\",\r\n"
            "y,PreservedSpecimen,,Nowhere,,,,,,,a: 1\r\n"
            "z,PreservedSpecimen,,,,,,,,,a: 1\r\n");
  // The names from a dovelition's subset labels (none where it places nobody), and another basis.
  DarwinCoreOptions options;
  options.basisOfRecord = "MaterialSample";
  // The index 0 stands for the first dovelition. It adds the scientificName column, filled with
  // the subset label "1" for y and z and left empty for x,1, which no subset holds.
  options.nameFrom = 0;
  EXPECT_EQ(renderDarwinCore(dovel.dovelDict(), options),
            "occurrenceID,basisOfRecord,scientificName,catalogNumber,locality,decimalLatitude,"
            "decimalLongitude,geodeticDatum,minimumElevationInMeters,maximumElevationInMeters,"
            "typeStatus,identificationRemarks\r\n"
            "\"x,1\",MaterialSample,,,Aare,46.1,7.2,WGS84,480.0,520.0,\"holotype of Rana "
            "\"\"fusca\"\" | paratype\",\r\n"
            "y,MaterialSample,1,,Nowhere,,,,,,,a: 1\r\n"
            "z,MaterialSample,1,,,,,,,,,a: 1\r\n");
}

}  // namespace
}  // namespace dovel
