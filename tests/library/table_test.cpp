// The study as one table: whole expected texts in each form, worked out from the study by hand.
#include "dovel_parser/tools/table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "tests/library/files_and_texts.h"

namespace dovel {
namespace {

// Three individuals and a member that they leave out (z). The first two dovelitions share a label;
// the first places a twice, the second leaves b and c out; values hold a comma, quotes, a line
// break and a tab.
constexpr const char* kStudy = R"(<?xml version="1.0"?>
<root>
  <individuals>
    <individual id="a" locality="Bern, CH" voucher='V "7"'/>
    <individual id="b" voucher="line&#10;break" sex="f"/>
    <individual id="c"/>
  </individuals>
  <dovelitions>
    <dovelition label="m">
      <subsets>
        <subset label="1"><individual ref="a" score="0.5"/><individual ref="b" score="0.25"/></subset>
        <subset label="2"><individual ref="c"/><individual ref="a"/></subset>
      </subsets>
    </dovelition>
    <dovelition label="m">
      <subsets>
        <subset label="x&#9;y"><individual ref="a" score="1"/></subset>
      </subsets>
    </dovelition>
    <dovelition label="gen">
      <subsets>
        <subset label="g"><individual ref="z"/><individual ref="c" score="nan"/></subset>
      </subsets>
    </dovelition>
  </dovelitions>
</root>
)";

struct TableCase {
  const char* name;
  TableOptions options;
  TableForm form;
  std::string expected;
};

const TableCase kTables[] = {
    {"subsets only, TSV",
     {},
     TableForm::Tsv,
     "individual\tm (1)\tm (2)\tgen\n"
     "a\t1;2\tx\\ty\t\n"
     "b\t1\t\t\n"
     "c\t2\t\tg\n"
     "z\t\t\tg\n"},
    // The scores of a twice-placed individual follow its subsets: 0.5, then none.
    {"with scores, TSV",
     {true, false},
     TableForm::Tsv,
     "individual\tm (1)\tm (1) score\tm (2)\tm (2) score\tgen\tgen score\n"
     "a\t1;2\t0.5;\tx\\ty\t1.0\t\t\n"
     "b\t1\t0.25\t\t\t\t\n"
     "c\t2\t\t\t\tg\tnan\n"
     "z\t\t\t\t\tg\t\n"},
    {"with attributes, TSV",
     {false, true},
     TableForm::Tsv,
     "individual\tm (1)\tm (2)\tgen\tlocality\tvoucher\tsex\n"
     "a\t1;2\tx\\ty\t\tBern, CH\tV \"7\"\t\n"
     "b\t1\t\t\t\tline\\nbreak\tf\n"
     "c\t2\t\tg\t\t\t\n"
     "z\t\t\tg\t\t\t\n"},
    // RFC 4180: CRLF after every record; a field with a comma, a quote or a line break in quotes,
    // its quotes doubled; a tab needs no quotes.
    {"with attributes, CSV",
     {false, true},
     TableForm::Csv,
     "individual,m (1),m (2),gen,locality,voucher,sex\r\n"
     "a,1;2,x\ty,,\"Bern, CH\",\"V \"\"7\"\"\",\r\n"
     "b,1,,,,\"line\nbreak\",f\r\n"
     "c,2,,g,,,\r\n"
     "z,,,g,,,\r\n"},
    {"with scores, JSON",
     {true, false},
     TableForm::Json,
     "{\"columns\": [\"individual\", \"m (1)\", \"m (1) score\", \"m (2)\", \"m (2) score\", "
     "\"gen\", \"gen score\"], \"rows\": ["
     "[\"a\", \"1;2\", \"0.5;\", \"x\\ty\", 1.0, null, null], "
     "[\"b\", \"1\", 0.25, null, null, null, null], "
     "[\"c\", \"2\", null, null, null, \"g\", NaN], "
     "[\"z\", null, null, null, null, \"g\", null]]}"},
};

TEST(StudyTable, EachFormAndOption) {
  const Dovel study = studyFromText(kStudy, "study.xml");
  for (const TableCase& c : kTables) {
    EXPECT_EQ(renderTable(study.dovelDict(), c.options, c.form), c.expected) << c.name;
  }
}

TEST(StudyTable, CellsInEachForm) {
  struct Cell {
    const char* text;
    const char* tsv;
    const char* csv;
  };
  const Cell cells[] = {
      {"plain", "plain", "plain"},
      {"", "", ""},
      {"a,b", "a,b", "\"a,b\""},
      {"say \"hi\"", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"", "\"\"\"\""},
      {"two\nlines", "two\\nlines", "\"two\nlines\""},
      {"cr\rlf", "cr\\rlf", "\"cr\rlf\""},
      {"tab\there", "tab\\there", "tab\there"},
      {"back\\slash", "back\\\\slash", "back\\slash"},
      {" spaced ", " spaced ", " spaced "},
      {"Bärenbach", "Bärenbach", "Bärenbach"},
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(escapeForTsv(cell.text), cell.tsv) << cell.text;
    EXPECT_EQ(quoteForCsv(cell.text), cell.csv) << cell.text;
  }
}

// Labels that repeat are told apart by the dovelition's number; a missing label is named by it.
TEST(StudyTable, Headings) {
  Dovel study;
  study.addIndividual("a");
  study.addDovelition("run");
  study.addDovelition("other");
  study.addDovelition("run");
  study.addDovelition("run");
  Map& dovelitions = study.dovelDict().at("dovelitions").asMap();
  dovelitions.set("5", Map{{"subsets", Map()}, {"remarks", Value()}});
  EXPECT_EQ(renderTable(study.dovelDict(), {}, TableForm::Tsv),
            "individual\trun (1)\tother\trun (3)\trun (4)\tdovelition 5\n"
            "a\t\t\t\t\t\n");
}

// Many dovelitions, most labels shared by a few of them, one label that is empty text and one
// dovelition without a label: each heading follows the same rule as in the small study above.
TEST(StudyTable, HeadingsOfManyDovelitions) {
  Dovel study;
  study.addIndividual("a");
  std::vector<std::string> labels;
  for (int d = 0; d < 300; ++d) labels.push_back("run " + std::to_string(d * 7 % 113));
  labels[17] = "";
  labels[250] = "";
  for (const std::string& label : labels) study.addDovelition(label);
  Map& dovelitions = study.dovelDict().at("dovelitions").asMap();
  dovelitions.set("301", Map{{"subsets", Map()}, {"remarks", Value()}});
  std::map<std::string, int> uses;
  for (const std::string& label : labels) ++uses[label];

  const Placements placements = placeIndividuals(study.dovelDict());
  ASSERT_EQ(placements.dovelitions.size(), labels.size() + 1);
  for (std::size_t d = 0; d < labels.size(); ++d) {
    const std::string number = std::to_string(d + 1);
    EXPECT_EQ(placements.dovelitions[d].heading,
              uses[labels[d]] > 1 ? labels[d] + " (" + number + ")" : labels[d])
        << "dovelition " << number;
  }
  EXPECT_EQ(placements.dovelitions.back().heading, "dovelition 301");
  EXPECT_EQ(placements.dovelitions[17].heading, " (18)");
  EXPECT_EQ(placements.dovelitions[1].heading, "run 7 (2)");
}

TEST(StudyTable, StudyWithoutIndividuals) {
  const Dovel study;
  EXPECT_EQ(renderTable(study.dovelDict(), {}, TableForm::Tsv), "individual\n");
  EXPECT_EQ(renderTable(study.dovelDict(), {}, TableForm::Csv), "individual\r\n");
  EXPECT_EQ(renderTable(study.dovelDict(), {}, TableForm::Json),
            "{\"columns\": [\"individual\"], \"rows\": []}");
}

}  // namespace
}  // namespace dovel
