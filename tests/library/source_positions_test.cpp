// The positions log: where each record of a document stood in the text it was read from, and what
// a Matricial text declares that the document does not keep.
#include "dovel_parser/document/source_positions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dovel_parser/dovel.h"

namespace dovel {
namespace {

using Places = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Turns the log's records into plain pairs of line and column, so that a whole list can be
// compared, in order, with one expectation.
Places placesOf(const std::vector<SourcePlace>& places) {
  Places out;
  for (const SourcePlace& place : places) out.emplace_back(place.line, place.column);
  return out;
}

// A read that keeps the positions, in the form given or the one the content shows.
ReadStudy readPlaced(const Source& source, std::optional<Form> form = std::nullopt) {
  ReadOptions options;
  options.form = form;
  options.positions = true;
  return read(source, options);
}

// Lines: 4 n_dovelitions, 5 n_individuals, 6 and 7 n_subsets, 8 score types, 10 to 13 the
// assignment block with A's row given twice, 15 to 17 the scores.
const char* const kMatricial =
    "begin dovel;\n"
    "project_name = P;\n"
    "date = ;\n"
    "n_dovelitions = 2 : one, 0.5 / two / three;\n"
    "n_individuals = 3 / x ;\n"
    "n_subsets = 2: 0.1, 0.2, 0.3\n"
    "n_subsets = 1 / 4;\n"
    "subset_score_type = a / b / c / d;\n"
    "individual_assignment =\n"
    "A : 1 / 1\n"
    "B : 2 / ?\n"
    "A : 2 / 1\n"
    "C : 1 / 1;\n"
    "individual_scores =\n"
    "A : 0.5 / 0.5\n"
    "B : 0.5 / ?\n"
    "C : 0.5 / 0.5;\n"
    "end;\n";

TEST(SourcePositions, MatricialRecordsStandOnTheirRowsAndStatements) {
  const ReadStudy study = readPlaced(Source::text(kMatricial, "study.dovel"), Form::Matricial);
  ASSERT_TRUE(study.positions);
  const SourcePositions& positions = *study.positions;
  const Dovel& dovel = study.dovel;
  ASSERT_EQ(dovel.getIndividuals(), (std::vector<Text>{"A", "B", "C"}));
  // A's row was given again on line 12; that row is the one read, in the place of the first.
  EXPECT_EQ(placesOf(positions.individuals), (Places{{12, 0}, {11, 0}, {13, 0}}));
  ASSERT_EQ(positions.dovelitions.size(), 2u);
  EXPECT_EQ(positions.dovelition(0).line, 4u);
  EXPECT_EQ(positions.dovelition(1).line, 4u);
  // Dovelition 1's n_subsets entry stands on line 6, dovelition 2's on line 7.
  EXPECT_EQ(placesOf(positions.dovelitions[0].subsets), (Places{{6, 0}, {6, 0}}));
  EXPECT_EQ(placesOf(positions.dovelitions[1].subsets), (Places{{7, 0}}));
  // Dovelition 1: subset 1 holds C, subset 2 holds A and B (in the block's order).
  EXPECT_EQ(placesOf(positions.dovelitions[0].members[0]), (Places{{13, 0}}));
  EXPECT_EQ(placesOf(positions.dovelitions[0].members[1]), (Places{{12, 0}, {11, 0}}));
  EXPECT_EQ(placesOf(positions.dovelitions[1].members[0]), (Places{{12, 0}, {13, 0}}));
  EXPECT_EQ(positions.membership(1, 0, 1).line, 13u);
  EXPECT_FALSE(positions.membership(1, 0, 2).known());
  EXPECT_FALSE(positions.membership(2, 0, 0).known());
  EXPECT_FALSE(positions.type(0, 0).known());
  EXPECT_TRUE(positions.locations.empty());

  ASSERT_TRUE(study.declarations);
  const MatricialDeclarations& declared = *study.declarations;
  EXPECT_EQ(declared.dovelitionCount, 2u);
  EXPECT_EQ(declared.labels.line, 4u);
  EXPECT_EQ(declared.labels.entries, 3u);
  // Given on two lines: the last one, and the entries of both.
  EXPECT_EQ(declared.subsetCounts.line, 7u);
  EXPECT_EQ(declared.subsetCounts.entries, 3u);
  EXPECT_EQ(declared.subsetScores, (std::vector<std::size_t>{3, 0}));
  EXPECT_EQ(declared.subsetScoreTypes.line, 8u);
  EXPECT_EQ(declared.subsetScoreTypes.entries, 4u);
  EXPECT_EQ(declared.dovelitionScoreTypes.line, 0u);
  EXPECT_EQ(declared.individualScoreTypes.line, 0u);
  EXPECT_EQ(declared.individualCounts.line, 5u);
  EXPECT_EQ(declared.individualCounts.entries, 2u);
  EXPECT_EQ(declared.individualCountTexts, (std::vector<std::string>{"3", "x"}));
}

TEST(SourcePositions, MatricialWithoutDeclaredCountsOrLabels) {
  const ReadStudy study =
      readPlaced(Source::text("project_name = P;\ndate = ;\nn_dovelitions = 0;\nn_subsets = ;\n"
                              "individual_assignment =\nA : ;\nend;\n",
                              "empty.dovel"),
                 Form::Matricial);
  ASSERT_TRUE(study.positions);
  const SourcePositions& positions = *study.positions;
  ASSERT_TRUE(study.declarations);
  EXPECT_EQ(study.declarations->dovelitionCount, 0u);
  EXPECT_EQ(study.declarations->labels.line, 0u);
  EXPECT_EQ(study.declarations->individualCounts.line, 0u);
  EXPECT_TRUE(study.declarations->individualCountTexts.empty());
  EXPECT_TRUE(positions.dovelitions.empty());
  EXPECT_EQ(placesOf(positions.individuals), (Places{{6, 0}}));
}

// Indentation and line breaks are part of the expectations below, so changing the layout moves the
// places.
const char* const kXml =
    "<root>\n"
    "  <individuals>\n"
    "    <individual id=\"A\"><type status=\"holotype\"/>\n"
    "      <type status=\"paratype\"/></individual>\n"
    "    <individual id=\"B\"/>\n"
    "  </individuals>\n"
    "  <dovelitions>\n"
    "    <dovelition label=\"one\"><subsets>\n"
    "      <subset label=\"1\"><individual ref=\"A\"/> <individual ref=\"B\"/></subset>\n"
    "      <subset label=\"2\">\n"
    "        <individual ref=\"B\"/></subset>\n"
    "    </subsets></dovelition>\n"
    "    <dovelition label=\"two\"><subsets><subset label=\"1\">\n"
    "      <individual ref=\"A\"/>\n"
    "      <individual ref=\"A\" score=\"0.5\"/>\n"
    "    </subset></subsets></dovelition>\n"
    "  </dovelitions>\n"
    "  <locations><coordinates locality=\"L\"/>\n"
    "  <coordinates locality=\"M\"/></locations>\n"
    "</root>\n";

TEST(SourcePositions, XmlRecordsStandWhereTheirStartTagsBegin) {
  const ReadStudy study = readPlaced(Source::text(kXml, "study.xml"), Form::XML);
  ASSERT_TRUE(study.positions);
  const SourcePositions& positions = *study.positions;
  const Dovel& dovel = study.dovel;
  ASSERT_EQ(dovel.getIndividuals(), (std::vector<Text>{"A", "B"}));
  EXPECT_EQ(placesOf(positions.individuals), (Places{{3, 5}, {5, 5}}));
  ASSERT_EQ(positions.types.size(), 2u);
  EXPECT_EQ(placesOf(positions.types[0]), (Places{{3, 24}, {4, 7}}));
  EXPECT_TRUE(positions.types[1].empty());
  ASSERT_EQ(positions.dovelitions.size(), 2u);
  EXPECT_EQ(positions.dovelition(0).line, 8u);
  EXPECT_EQ(positions.dovelition(0).column, 5u);
  EXPECT_EQ(placesOf(positions.dovelitions[0].subsets), (Places{{9, 7}, {10, 7}}));
  EXPECT_EQ(placesOf(positions.dovelitions[0].members[0]), (Places{{9, 25}, {9, 47}}));
  EXPECT_EQ(placesOf(positions.dovelitions[0].members[1]), (Places{{11, 9}}));
  // A member named twice is one membership, with the content and the place of the later element.
  EXPECT_EQ(placesOf(positions.dovelitions[1].members[0]), (Places{{15, 7}}));
  EXPECT_EQ(placesOf(positions.locations), (Places{{18, 14}, {19, 3}}));
  EXPECT_FALSE(study.declarations);
}

TEST(SourcePositions, AReplacedRecordTakesThePlaceOfTheLaterElement) {
  const ReadStudy study = readPlaced(
      Source::text("<root><individuals>\n"
                   "<individual id=\"A\"><type status=\"t\"/></individual>\n"
                   "<individual id=\"B\"/>\n"
                   "<individual id=\"A\"/>\n"
                   "</individuals><dovelitions><dovelition><subsets>\n"
                   "<subset label=\"1\"><individual ref=\"A\"/><individual ref=\"B\"/></subset>\n"
                   "<subset label=\"1\"><individual ref=\"B\"/></subset>\n"
                   "</subsets></dovelition></dovelitions></root>\n",
                   "replaced.xml"));
  ASSERT_TRUE(study.positions);
  const SourcePositions& positions = *study.positions;
  EXPECT_EQ(placesOf(positions.individuals), (Places{{4, 1}, {3, 1}}));
  // The later A has no types: its record replaced the one that had.
  EXPECT_TRUE(positions.types[0].empty());
  EXPECT_EQ(placesOf(positions.dovelitions[0].subsets), (Places{{7, 1}}));
  EXPECT_EQ(placesOf(positions.dovelitions[0].members[0]), (Places{{7, 19}}));
}

TEST(SourcePositions, PathReadsFillTheLog) {
  const ReadStudy study = readPlaced(Source::file(std::string(DOVEL_EXAMPLES) + "/newts.dovel"));
  EXPECT_EQ(study.form, Form::Matricial);
  ASSERT_TRUE(study.positions);
  const SourcePositions& positions = *study.positions;
  EXPECT_TRUE(positions.locations.empty());
  EXPECT_EQ(positions.individuals.size(), study.dovel.getIndividuals().size());
  EXPECT_EQ(positions.individual(0).line, 16u);
  ASSERT_TRUE(study.declarations);
  EXPECT_EQ(study.declarations->individualCountTexts, (std::vector<std::string>{"24", "24"}));
  EXPECT_EQ(study.declarations->subsetScores, (std::vector<std::size_t>{2, 3}));

  const ReadStudy xml = readPlaced(Source::file(std::string(DOVEL_EXAMPLES) + "/lizards.xml"));
  EXPECT_EQ(xml.form, Form::XML);
  EXPECT_FALSE(xml.declarations);
  ASSERT_TRUE(xml.positions);
  EXPECT_FALSE(xml.positions->individuals.empty());
  EXPECT_TRUE(xml.positions->individual(0).known());
  EXPECT_NE(xml.positions->individual(0).column, 0u);
}

// Without the option a read keeps nothing beside the dataset, whatever the form and the source,
// and the dataset is the one a read with positions gives.
TEST(SourcePositions, AReadWithoutThemKeepsNone) {
  for (const char* name : {"newts.dovel", "lizards.xml"}) {
    const Source source = Source::file(std::string(DOVEL_EXAMPLES) + "/" + name);
    const ReadStudy plain = read(source);
    EXPECT_FALSE(plain.positions) << name;
    EXPECT_FALSE(plain.declarations) << name;
    EXPECT_EQ(plain.name, source.name());
    EXPECT_EQ(plain.dovel.dovelDict(), readPlaced(source).dovel.dovelDict()) << name;
  }
  for (const auto& [text, form] : {std::pair{kMatricial, Form::Matricial}, {kXml, Form::XML}}) {
    ReadOptions options;
    options.form = form;
    const ReadStudy plain = read(Source::text(text, "pasted"), options);
    EXPECT_EQ(plain.form, form);
    EXPECT_FALSE(plain.positions);
    EXPECT_FALSE(plain.declarations);
  }
}

// A text that is not XML goes to the Matricial reader after the XML attempt: the positions are
// those of the Matricial read, and nothing is left of the attempt.
TEST(SourcePositions, ADetectedMatricialTextKeepsTheMatricialPlaces) {
  const ReadStudy study = readPlaced(Source::text(kMatricial, "study.dovel"));
  EXPECT_EQ(study.form, Form::Matricial);
  ASSERT_TRUE(study.positions);
  EXPECT_EQ(placesOf(study.positions->individuals), (Places{{12, 0}, {11, 0}, {13, 0}}));
  EXPECT_TRUE(study.declarations);
}

}  // namespace
}  // namespace dovel
