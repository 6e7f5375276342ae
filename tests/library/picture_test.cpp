// The picture of the partitions: the whole SVG text of a small study, the order of the rows and
// the sharing of colours on a study built to need them, and the bound on a large study's picture.
#include "dovel_parser/tools/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/document/dovelition_name.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/tools/picture_text.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(DOVEL_TEST_DATA) / "picture";

// Ids listed out of every partition's order, so that ordering by subsets has work to do. The
// reference is the second dovelition; the first and the third each share a subset with it, the
// third one more with the first, and its subset r holds only part of the first's subset a.
constexpr const char* kOrderStudy = R"(<?xml version='1.0' encoding='UTF-8'?>
<Study>
  <Individuals>
    <Individual ID='i5'/><Individual ID='i3'/><Individual ID='i8'/><Individual ID='i1'/>
    <Individual ID='i7'/><Individual ID='i2'/><Individual ID='i6'/><Individual ID='i4'/>
  </Individuals>
  <Dovelitions>
    <Dovelition label='first'><Subsets>
      <Subset label='a'><Individual ref='i1'/><Individual ref='i3'/><Individual ref='i5'/></Subset>
      <Subset label='b'><Individual ref='i2'/><Individual ref='i4'/><Individual ref='i6'/></Subset>
      <Subset label='c'><Individual ref='i7'/><Individual ref='i8'/></Subset>
    </Subsets></Dovelition>
    <Dovelition label='ref'><Subsets>
      <Subset label='x'><Individual ref='i7'/><Individual ref='i8'/></Subset>
      <Subset label='y'><Individual ref='i1'/><Individual ref='i2'/><Individual ref='i3'/>
        <Individual ref='i4'/><Individual ref='i5'/><Individual ref='i6'/></Subset>
    </Subsets></Dovelition>
    <Dovelition label='third'><Subsets>
      <Subset label='p'><Individual ref='i2'/><Individual ref='i4'/><Individual ref='i6'/></Subset>
      <Subset label='q'><Individual ref='i8'/><Individual ref='i7'/></Subset>
      <Subset label='r'><Individual ref='i1'/><Individual ref='i3'/></Subset>
    </Subsets></Dovelition>
  </Dovelitions>
</Study>
)";

std::vector<std::string> idsInOrder(const Picture& picture, const Placements& placements) {
  std::vector<std::string> ids;
  for (const std::uint32_t individual : picture.order) {
    ids.push_back(placements.individuals[individual].str());
  }
  return ids;
}

TEST(Picture, SmallStudyAsWholeSvgText) {
  const Dovel study = Dovel::fromPath(kFixtures / "small.xml");
  const Placements placements = placeIndividuals(study.dovelDict());
  const Picture picture = drawPicture(placements, {}, "Toads & frogs");
  EXPECT_EQ(pictureSvg(picture, placements), readWholeFile(kFixtures / "small.svg"));
}

TEST(Picture, RowsFollowTheReferenceThenTheOtherPartitions) {
  const Dovel study = studyFromText(kOrderStudy, "order.xml");
  const Placements placements = placeIndividuals(study.dovelDict());
  PictureOptions options;
  options.reference = resolveDovelition(placements, "ref");
  ASSERT_EQ(options.reference, 1u);
  const Picture picture = drawPicture(placements, options);
  // x before y; within y, first's a before b; within a, third's r before those it leaves out;
  // ties in the study's order.
  EXPECT_EQ(idsInOrder(picture, placements),
            (std::vector<std::string>{"i8", "i7", "i3", "i1", "i5", "i2", "i6", "i4"}));

  // The reference's colours first, its larger subset y before x. first's c and third's q hold x's
  // very members and take its colour; a and b hold no more than half of y and take new ones; p
  // holds b's members; r holds two of a's three and takes a's colour.
  EXPECT_EQ(picture.columns[1].colourOfSubset, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(picture.columns[0].colourOfSubset, (std::vector<std::size_t>{2, 3, 1}));
  EXPECT_EQ(picture.columns[2].colourOfSubset, (std::vector<std::size_t>{3, 1, 2}));

  // Bars run over consecutive rows; i5, which third leaves out, has none there.
  struct Run {
    std::size_t firstRow, rows;
    std::uint32_t subset;
  };
  const auto runs = [&](std::size_t column) {
    std::vector<std::string> text;
    for (const Picture::Bar& bar : picture.columns[column].bars) {
      text.push_back(std::to_string(bar.firstRow) + "+" + std::to_string(bar.rows) + ":" +
                     placements.dovelitions[column].subsetLabels[bar.subset].str());
    }
    return text;
  };
  EXPECT_EQ(runs(0), (std::vector<std::string>{"0+2:c", "2+3:a", "5+3:b"}));
  EXPECT_EQ(runs(1), (std::vector<std::string>{"0+2:x", "2+6:y"}));
  EXPECT_EQ(runs(2), (std::vector<std::string>{"0+2:q", "2+2:r", "5+3:p"}));
}

TEST(Picture, FirstDovelitionIsTheDefaultReference) {
  const Dovel study = studyFromText(kOrderStudy, "order.xml");
  const Placements placements = placeIndividuals(study.dovelDict());
  const Picture picture = drawPicture(placements);
  EXPECT_EQ(picture.reference, 0u);
  EXPECT_EQ(idsInOrder(picture, placements),
            (std::vector<std::string>{"i3", "i1", "i5", "i2", "i6", "i4", "i8", "i7"}));
  EXPECT_EQ(picture.columns[0].colourOfSubset, (std::vector<std::size_t>{0, 1, 2}));
  // ref's x is first's c; y holds all of a (and of b) and takes a's colour; third's p is b, q is
  // c, and r holds most of a.
  EXPECT_EQ(picture.columns[1].colourOfSubset, (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(picture.columns[2].colourOfSubset, (std::vector<std::size_t>{1, 2, 0}));
  EXPECT_EQ(picture.columns[0].adjustedRand, 1.0);
}

TEST(Picture, ReferenceByLabelNumberOrHeading) {
  const Dovel study = studyFromText(kOrderStudy, "order.xml");
  const Placements placements = placeIndividuals(study.dovelDict());
  EXPECT_EQ(resolveDovelition(placements, "third"), 2u);
  EXPECT_EQ(resolveDovelition(placements, "2"), 1u);
  EXPECT_THROW_MSG(resolveDovelition(placements, "fourth"), LookupError,
                   "no dovelition is labelled \"fourth\"; the dovelitions are \"first\", \"ref\", "
                   "\"third\"");
  PictureOptions outOfRange;
  outOfRange.reference = 3;
  EXPECT_THROW(drawPicture(placements, outOfRange), LookupError);
}

TEST(Picture, PointsMapToColumnAndRow) {
  const Dovel study = Dovel::fromPath(kFixtures / "small.xml");
  const Placements placements = placeIndividuals(study.dovelDict());
  const Picture picture = drawPicture(placements);
  const double y3 = picture.headerHeight + picture.rowHeight * 3.5;
  const auto spot = picture.spotAt(picture.columns[1].x + 1, y3);
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->column, 1u);
  EXPECT_EQ(spot->row, 3u);
  EXPECT_EQ(placements.individuals[picture.order[spot->row]].view(), "T3");
  // Between the columns, above the rows and below them: nothing.
  EXPECT_FALSE(picture.spotAt(picture.columns[0].x + picture.columnWidth + 1, y3));
  EXPECT_FALSE(picture.spotAt(picture.columns[0].x + 1, picture.headerHeight - 1));
  EXPECT_FALSE(
      picture.spotAt(picture.columns[0].x + 1, picture.headerHeight + picture.rowHeight * 5 + 0.5));
}

TEST(Picture, GivenWidthIsSharedByTheColumns) {
  const Dovel study = studyFromText(kOrderStudy, "order.xml");
  const Placements placements = placeIndividuals(study.dovelDict());
  PictureOptions options;
  options.width = 1000;
  const Picture wide = drawPicture(placements, options);
  EXPECT_EQ(wide.width, 1000);
  EXPECT_NEAR(wide.columns[2].x + wide.columnWidth, 1000 - 12, 1e-9);
  EXPECT_FALSE(wide.headingsRotated);
  // Too narrow for the headings: they turn upright, and the columns keep their least width.
  options.width = 100;
  const Picture narrow = drawPicture(placements, options);
  EXPECT_TRUE(narrow.headingsRotated);
  EXPECT_GE(narrow.columnWidth, 4);
  EXPECT_NE(pictureSvg(narrow, placements).find("rotate(-90)"), std::string::npos);
}

// Headings too long to stand upright are turned, and the columns then fit their labels rather
// than the headings' upright length; turned headings never stand closer than a line apart.
TEST(Picture, ColumnsFitTheirTurnedHeadings) {
  const Dovel study = studyFromText(
      "<?xml version='1.0' encoding='UTF-8'?>\n<Study><Individuals><Individual ID='a'/>"
      "<Individual ID='b'/></Individuals><Dovelitions>"
      "<Dovelition label='a heading far too long to stand upright over one column'><Subsets>"
      "<Subset label='1'><Individual ref='a'/></Subset><Subset label='2'><Individual ref='b'/>"
      "</Subset></Subsets></Dovelition><Dovelition label='short'><Subsets><Subset label='1'>"
      "<Individual ref='a'/><Individual ref='b'/></Subset></Subsets></Dovelition>"
      "</Dovelitions></Study>\n",
      "long.xml");
  const Placements placements = placeIndividuals(study.dovelDict());
  const Picture picture = drawPicture(placements);
  EXPECT_TRUE(picture.headingsRotated);
  EXPECT_EQ(picture.columnWidth, 64);
  PictureOptions narrow;
  narrow.width = 100;
  EXPECT_GE(drawPicture(placements, narrow).columnWidth + 6, figure::kTurnedHeadingPitch);
}

// Texts broken into lines within a width: at spaces, inside a word only where the word alone is
// too long, never losing a character.
TEST(Picture, TextsWrapWithinAWidthAndKeepEveryCharacter) {
  struct Case {
    std::string text;
    double width;
    std::vector<std::string> lines;
  };
  // At 10 pixels, a lower-case letter is 6.4 wide and a space 3.3.
  for (const Case& c : std::vector<Case>{
           {"", 100, {""}},
           {"ab cd", 100, {"ab cd"}},
           {"ab cd ef", 30, {"ab cd", "ef"}},
           {"abcdefghij kl", 33, {"abcde", "fghij", "kl"}},
           {"a  b", 100, {"a  b"}},
       }) {
    const std::vector<std::string> lines = figure::wrapped(c.text, c.width, 10);
    EXPECT_EQ(lines, c.lines) << c.text;
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.empty() || figure::textWidth(line, 10) <= c.width) << line;
    }
  }
}

// The picture prints the agreement values the tables print: three decimals.
TEST(Picture, AgreementValuesAsTheTablesPrintThem) {
  EXPECT_EQ(figure::agreementText(0.0049), "0.005");
  EXPECT_EQ(figure::agreementText(-0.0001), "0.000");
  EXPECT_EQ(figure::agreementText(1), "1.000");
  EXPECT_EQ(figure::agreementText(std::nullopt), "-");
}

// A study of as many individuals as large surveys hold: the picture keeps its bounds.
TEST(Picture, HundredThousandIndividualsStayWithinBounds) {
  constexpr std::size_t kIndividuals = 100000;
  std::string text =
      "begin dovel;\nproject_name = Survey;\ndate = 2024-01-01;\nn_dovelitions = 3 : morphology / "
      "barcode / genome;\n"
      "n_individuals = 100000 / 100000 / 100000;\nn_subsets = 7 / 5 / 13;\n"
      "individual_assignment =\n";
  for (std::size_t i = 0; i < kIndividuals; ++i) {
    text += "S" + std::to_string(100000 + i) + " : " + std::to_string(i % 7 + 1) + " / " +
            std::to_string(i / 20000 + 1) + " / " + std::to_string(i * 31 % 13 + 1) + "\n";
  }
  text.back() = ' ';
  text += ";\nend;\n";
  const Dovel study = studyFromText(text, "large.dovel");
  const Placements placements = placeIndividuals(study.dovelDict());
  const Picture picture = drawPicture(placements);
  EXPECT_EQ(picture.rows(), 4000u);
  EXPECT_EQ(picture.rowHeight, 1.0);
  EXPECT_EQ(picture.idFontSize, 0.0);
  EXPECT_LE(picture.height, kPictureMaxBodyHeight + 200);
  // The reference's seven subsets stay seven bars, however many individuals each row holds.
  EXPECT_EQ(picture.columns[0].bars.size(), 7u);
  const std::string svg = pictureSvg(picture, placements);
  EXPECT_LT(svg.size(), 2'000'000u);
  EXPECT_EQ(svg.find("S100000"), std::string::npos);
  EXPECT_NE(
      svg.find(
          "100000 individuals (about 25 to a row of pixels), 3 dovelitions; ordered by morphology"),
      std::string::npos);
}

TEST(Picture, StudyWithoutDovelitionsGivesItsTitleAlone) {
  const Dovel study = studyFromText(
      "<?xml version='1.0' encoding='UTF-8'?>\n<Study><Individuals><Individual ID='a'/>"
      "</Individuals><Dovelitions/></Study>\n",
      "empty.xml");
  const Placements placements = placeIndividuals(study.dovelDict());
  const Picture picture = drawPicture(placements);
  EXPECT_EQ(picture.rows(), 0u);
  const std::string svg = pictureSvg(picture, placements);
  EXPECT_NE(svg.find("1 individual, 0 dovelitions"), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace dovel
