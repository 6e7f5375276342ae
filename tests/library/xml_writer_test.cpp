/*
 * Builds datasets in memory or reads them from XML, writes them with `DovelWriterXML`, and
 * compares the text character by character with what is expected. The successful cases go through
 * tables of `WriteCase` run by `checkCases`, with `withDovelitions` and `withIndividuals` adding
 * the fixed lines around the fragment under test. The failing ones go through tables of
 * `FailureCase` run by `checkFailures`, which also looks at what the write left on disk.
 * Round-trip tests feed the written text back to the reader and compare the two `dovelDict()`
 * maps, and `valleyFrogs` supplies a common dataset for the tests that need a filled one.
 */
#include "dovel_parser/forms/xml_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>

#include "dovel_parser/base/date_text.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/forms/xml_reader.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// `DOVEL_TEST_DATA` is a macro the build has to define as a string, since no header or line here
// gives it a value.
const fs::path kData = fs::path(DOVEL_TEST_DATA) / "xml";

// The expected texts start with this string and are compared exactly, so even the space before
// `?>` counts.
const std::string kDeclaration = "<?xml version=\"1.0\" ?>";

// The dataset of the worked example, built entry by entry.
Dovel valleyFrogs() {
  // The order of these calls shows in the output: individuals, dovelitions, subsets and attributes
  // come out in the order in which they were added. `WorkedExample` spells out the resulting text,
  // so a change here must be made there too.
  Dovel dovel;
  dovel.set_project_name("Valley frogs");
  dovel.dovelDict().set(Text("date"), Value(Text("2021-05-01")));
  dovel.addIndividual("A1", {{"decimalLatitude", 12.5}, {"voucher", "V 1"}});
  dovel.addIndividual("A2");
  dovel.addIndividualType("A2", "holotype", {{"namePublishedInYear", "1999"}});
  dovel.addDovelition("morph", "by morphology", {{"dovelitionScore", 0.75}});
  dovel.addSubset("morph", "1", {{"score", 0.9}});
  // The null score stands for an attribute that is left out: this subset is written as `<subset
  // label="2">`, while its neighbour carries `score="0.9"`.
  dovel.addSubset("morph", "2", {{"score", Value()}});
  dovel.addSubsetIndividual("morph", "1", "A1", {{"score", 1.0}});
  dovel.addSubsetIndividual("morph", "2", "A2");
  // The empty second argument is the list of synonyms. The `synonyms` entry in the third is an
  // ordinary record entry, and that is why it appears as an attribute of `<coordinates>`.
  dovel.addLocation("Valley", {},
                    {{"decimalLatitude", 1.0}, {"decimalLongitude", 2.0}, {"synonyms", "Val;Vly"}});
  return dovel;
}

TEST(XmlWriter, WorkedExample) {
  // Besides the values this pins the layout: project name, date, individuals, dovelitions and
  // locations in that order, one tab per level. An individual without types closes itself, as A1
  // does, while A2 opens an element to hold its type. The date given without a time gains
  // `T00:00:00`, and the real 1.0 keeps its decimal.
  EXPECT_EQ(
      xmlText(valleyFrogs()),
      joinLines({
          kDeclaration,
          "<root>",
          "\t<project_name>Valley frogs</project_name>",
          "\t<date>2021-05-01T00:00:00</date>",
          "\t<individuals>",
          "\t\t<individual id=\"A1\" decimalLatitude=\"12.5\" voucher=\"V 1\"/>",
          "\t\t<individual id=\"A2\">",
          "\t\t\t<type status=\"holotype\" namePublishedInYear=\"1999\"/>",
          "\t\t</individual>",
          "\t</individuals>",
          "\t<dovelitions>",
          "\t\t<dovelition label=\"morph\" dovelitionScore=\"0.75\">",
          "\t\t\t<remarks>by morphology</remarks>",
          "\t\t\t<subsets>",
          "\t\t\t\t<subset label=\"1\" score=\"0.9\">",
          "\t\t\t\t\t<individual ref=\"A1\" score=\"1.0\"/>",
          "\t\t\t\t</subset>",
          "\t\t\t\t<subset label=\"2\">",
          "\t\t\t\t\t<individual ref=\"A2\"/>",
          "\t\t\t\t</subset>",
          "\t\t\t</subsets>",
          "\t\t</dovelition>",
          "\t</dovelitions>",
          "\t<locations>",
          "\t\t<coordinates locality=\"Valley\" decimalLatitude=\"1.0\" decimalLongitude=\"2.0\" "
          "synonyms=\"Val;Vly\"/>",
          "\t</locations>",
          "</root>",
      }));
}

TEST(XmlWriter, EmptyDataset) {
  // The individuals element is written even when there are no individuals, on two lines; the
  // project name, date, dovelitions and locations leave no trace when they have nothing to show.
  EXPECT_EQ(xmlText(Dovel()),
            joinLines({kDeclaration, "<root>", "\t<individuals>", "\t</individuals>", "</root>"}));
}

TEST(XmlWriter, TheReadWorkedExampleWritesTheSameElements) {
  const std::string text = xmlText(Dovel::fromXML(kData / "worked_example.xml"));
  std::string expected = xmlText(valleyFrogs());
  // The leading line break and tab belong to the piece, so erasing it removes the whole line and
  // leaves no blank one. Were the piece absent, `find` would return `npos` and `erase` would throw
  // `std::out_of_range`, so a change in the date's form stops the test here.
  const std::string date = "\n\t<date>2021-05-01T00:00:00</date>";
  expected.erase(expected.find(date), date.size());  // the file gives no date
  EXPECT_EQ(text, expected);
}

// What the writer writes is what the reader reads back, to the character.
TEST(XmlWriter, XmlToXmlKeepsEverything) {
  const fs::path fixture = kData / "round_trip.xml";
  // The fixture has to be laid out just as the writer lays out its text, tabs and quotes included,
  // because the result is compared with the raw file and not with its parsed content.
  const Dovel first = Dovel::fromXML(fixture);
  const std::string text = xmlText(first);
  EXPECT_EQ(text, readWholeFile(fixture));

  // The second half goes through a real file with `toXML` and compares the datasets themselves,
  // entry by entry, so it also covers the way back through the reader.
  TempFolder folder;
  first.toXML(folder / "again.xml");
  const Dovel second = Dovel::fromXML(folder / "again.xml");
  EXPECT_TRUE(first.dovelDict() == second.dovelDict());
}

// A namespace URI may hold braces; the entry's name then runs from the last one.
TEST(XmlWriter, NamespaceUrisWithBracesComeBack) {
  TempFolder folder;
  // Both URIs are chosen to mislead a search for the first closing brace. For `urn:{odd}` the key
  // is `{urn:{odd}}note`, where the first `}` still belongs to the URI; for `urn:}{` the key is
  // `{urn:}{}x`, and again the name starts after the last `}`.
  const fs::path input = folder / "braces.xml";
  writeFileAtomically(input,
                      "<root><individuals><individual id=\"A1\" xmlns:p=\"urn:{odd}\" "
                      "p:note=\"v\" xmlns:q=\"urn:}{\" q:x=\"w\"/></individuals></root>");
  const Dovel first = Dovel::fromXML(input);
  // An assertion and not an expectation: if the reader did not form this key, the checks on the
  // written text below would say nothing about the writer.
  ASSERT_TRUE(first.getIndividualData("A1").contains("{urn:{odd}}note"));

  std::string text;
  StringSink sink(text);
  DovelWriterXML().write(first, sink, "braces");
  // The prefixes `p` and `q` of the input are not kept. The dataset's keys hold the URI, and the
  // writer numbers its own prefixes, so equal datasets are what the round trip promises, not equal
  // text.
  EXPECT_NE(text.find("<individual id=\"A1\" xmlns:ns0=\"urn:{odd}\" ns0:note=\"v\" "
                      "xmlns:ns1=\"urn:}{\" ns1:x=\"w\"/>"),
            std::string::npos)
      << text;

  writeFileAtomically(folder / "again.xml", text);
  const Dovel second = Dovel::fromXML(folder / "again.xml");
  EXPECT_TRUE(first.dovelDict() == second.dovelDict());
}

// Writing to a sink gives the very text of the file.
TEST(XmlWriter, WritesToASinkAsToAFile) {
  std::string text;
  StringSink sink(text);
  // The third argument names the output in error messages, as the prefix "frogs: " in
  // `TheSinkHoldsEveryElementBeforeTheFailure` shows; it does not appear in the written text.
  DovelWriterXML().write(valleyFrogs(), sink, "frogs");
  EXPECT_EQ(text, xmlText(valleyFrogs()));
}

// One row of a table of successful writes: `build` receives an empty dataset to fill, `expected`
// is the complete text of the document, and `what` tells the rows apart when one fails.
struct WriteCase {
  const char* what;
  std::function<void(Dovel&)> build;
  std::string expected;
};

// Runs the rows one after the other, with a new dataset for each, so no row depends on an earlier
// one. An exception derived from `std::exception` that escapes the write is turned into a failure
// of that row, and the rows after it still run; `build` stands outside the `try`, so an exception
// from it ends the test.
void checkCases(const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    Dovel dovel;
    c.build(dovel);
    try {
      EXPECT_EQ(xmlText(dovel), c.expected);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// The lines of a dataset without project name, date, individuals and locations around `middle`.
std::string withDovelitions(std::initializer_list<std::string> middle) {
  // The lines of `middle` must bring their own tabs, because they are added unchanged. With an
  // empty list the result is the text of an empty dataset, which is how the cases say that nothing
  // was written.
  std::string text = joinLines({kDeclaration, "<root>", "\t<individuals>", "\t</individuals>"});
  for (const std::string& line : middle) text += "\n" + line;
  return text + "\n</root>";
}

// Unlike `withDovelitions` this adds two tabs in front of each line, the depth of an individual.
// Lines nested deeper, such as a `<type>`, bring just the extra tab.
std::string withIndividuals(std::initializer_list<std::string> individuals) {
  std::string text = joinLines({kDeclaration, "<root>", "\t<individuals>"});
  for (const std::string& line : individuals) text += "\n\t\t" + line;
  return text + "\n\t</individuals>\n</root>";
}

TEST(XmlWriter, EmptyLabelsAndNullKeys) {
  // The rule behind these rows: a container element is written once at least one of its entries
  // has a label or key that is not empty, and then the empty ones are written as well. While there
  // is none, the whole container is skipped, with whatever its records hold.
  checkCases({
      {"dovelitions whose labels are all empty are not written",
       [](Dovel& d) {
         d.addDovelition("");
         d.addDovelition("");
         // This subset has a label of its own but vanishes with its dovelition, because the
         // decision is taken on the dovelition labels first.
         d.addSubset("", "1");
       },
       withDovelitions({})},
      {"once one label is not empty, every dovelition is written",
       [](Dovel& d) {
         d.addDovelition("");
         d.addDovelition("b");
       },
       withDovelitions({"\t<dovelitions>", "\t\t<dovelition label=\"\">", "\t\t</dovelition>",
                        "\t\t<dovelition label=\"b\">", "\t\t</dovelition>", "\t</dovelitions>"})},
      {"subsets whose labels are all empty are not written",
       [](Dovel& d) {
         d.addDovelition("d");
         d.addSubset("d", "");
       },
       withDovelitions({"\t<dovelitions>", "\t\t<dovelition label=\"d\">", "\t\t</dovelition>",
                        "\t</dovelitions>"})},
      {"a subset without members takes two lines; an empty subset label is written",
       [](Dovel& d) {
         d.addDovelition("d");
         d.addSubset("d", "");
         d.addSubset("d", "1");
       },
       withDovelitions({"\t<dovelitions>", "\t\t<dovelition label=\"d\">", "\t\t\t<subsets>",
                        "\t\t\t\t<subset label=\"\">", "\t\t\t\t</subset>",
                        "\t\t\t\t<subset label=\"1\">", "\t\t\t\t</subset>", "\t\t\t</subsets>",
                        "\t\t</dovelition>", "\t</dovelitions>"})},
      {"locations with empty or null localities only are not written",
       [](Dovel& d) {
         d.addLocation("");
         // The null key is put straight into the map, beside an empty one. It is tolerated here
         // because no locations element is written; next to a location named "L" the same key
         // makes the write fail, as `RecordsWithoutTheirIdentity` shows.
         d.dovelDict().at("locations").asMap().set(Text(), Map());
       },
       withDovelitions({})},
      {"a dovelition without label is no failure while no dovelitions element is written",
       [](Dovel& d) {
         // Built by hand, since a record without a `label` entry is the point: an absent label is
         // not the same as an empty or a null one.
         Map unlabelled;
         unlabelled.set(Text("subsets"), Map());
         d.dovelDict().at("dovelitions").asMap().set(Text("1"), unlabelled);
       },
       withDovelitions({})},
  });
}

TEST(XmlWriter, AttributeValuesAndNames) {
  const double inf = std::numeric_limits<double>::infinity();
  checkCases({
      {"null values are left out",
       [](Dovel& d) {
         d.addIndividual("a", {{"x", Value()}, {"y", "1"}, {"z", Value()}});
       },
       withIndividuals({"<individual id=\"a\" y=\"1\"/>"})},
      {"reals as number text, integers in decimal",
       [inf](Dovel& d) {
         // The type of the literal decides the form: 1.0 is a real and gives `1.0`, 7 is an
         // integer and gives `7`. Small and large reals change to an exponent, between 0.0001 and
         // 1e-05 at one end and by 1e16 at the other. The least `long long` is included because
         // its positive counterpart does not fit the type, so code that negates before printing
         // would overflow.
         d.addIndividual("a", {{"r1", 1.0},
                               {"r2", 0.0001},
                               {"r3", 1e-05},
                               {"r4", 1e16},
                               {"r5", -0.5},
                               {"r6", inf},
                               {"i1", 7},
                               {"i2", -3},
                               {"i3", std::numeric_limits<long long>::min()},
                               {"b", true}});
       },
       withIndividuals({"<individual id=\"a\" r1=\"1.0\" r2=\"0.0001\" r3=\"1e-05\" r4=\"1e+16\" "
                        "r5=\"-0.5\" r6=\"inf\" i1=\"7\" i2=\"-3\" i3=\"-9223372036854775808\" "
                        "b=\"true\"/>"})},
      {"the identity attribute comes first, carrying a record entry of its name",
       [](Dovel& d) {
         // The key "a" would be the id, but the record's own `id` entry replaces the value. The
         // place does not change: `id` stays ahead of `x` although it was added after it.
         d.addIndividual("a", {{"x", "1"}, {"id", "other"}});
       },
       withIndividuals({"<individual id=\"other\" x=\"1\"/>"})},
      {"renamed entries; two names that become one keep the first place and the last value",
       [](Dovel& d) {
         // `dovelition_score` becomes `dovelitionScore` and takes the first place with "1". The
         // third entry already has that name, so it changes the value to "2" without moving or
         // repeating the attribute; an element with the same attribute twice would not be
         // well-formed XML.
         d.addIndividual("a", {{"dovelition_score", "1"},
                               {"subset_score_type", "t"},
                               {"dovelitionScore", "2"},
                               {"individual_score_type", "u"},
                               {"dovelition_score_type", "v"}});
       },
       withIndividuals({"<individual id=\"a\" dovelitionScore=\"2\" subsetScoreType=\"t\" "
                        "individualScoreType=\"u\" dovelitionScoreType=\"v\"/>"})},
      {"names in a namespace are written with a prefix declared on the element",
       [](Dovel& d) {
         // Prefixes are numbered per element in order of first use. `urn:g` is declared as `ns0`
         // just before `b` and reused without a new declaration for `d`, while `urn:h` gets `ns1`.
         // The `xml` prefix is predefined by XML and needs no declaration.
         d.addIndividual("a", {{"x", "1"},
                               {"{urn:g}b", "2"},
                               {"{urn:h}c", "3"},
                               {"{urn:g}d", "4"},
                               {"{http://www.w3.org/XML/1998/namespace}lang", "en"}});
         // The count starts afresh on the next element, so `urn:h`, which was `ns1` on the
         // individual before, is `ns0` here.
         d.addIndividual("b", {{"{urn:h}x", "5"}});
       },
       withIndividuals({"<individual id=\"a\" x=\"1\" xmlns:ns0=\"urn:g\" ns0:b=\"2\" "
                        "xmlns:ns1=\"urn:h\" ns1:c=\"3\" ns0:d=\"4\" xml:lang=\"en\"/>",
                        "<individual id=\"b\" xmlns:ns0=\"urn:h\" ns0:x=\"5\"/>"})},
      {"escaping and quotes in attribute values",
       [](Dovel& d) {
         // A value with double quotes alone is enclosed in single quotes and needs no escape; with
         // both kinds it is enclosed in double quotes and the inner ones become `&quot;`. The
         // carriage return and line feed become character references, because an XML parser turns
         // raw line breaks in attribute values into spaces.
         d.addIndividual("a&b", {{"n", "say \"hi\""}, {"m", "it's \"x\"\r\n"}});
       },
       withIndividuals(
           {"<individual id=\"a&amp;b\" n='say \"hi\"' m=\"it's &quot;x&quot;&#13;&#10;\"/>"})},
      {"type records",
       [](Dovel& d) {
         d.addIndividual("a");
         // Type records follow the same rule for nulls as individuals: `x` is dropped, and
         // `status`, taken from the key, comes first.
         d.addIndividualType("a", "holotype", {{"nameBearingStatus", "yes"}, {"x", Value()}});
         d.addIndividualType("a", "paratype");
       },
       withIndividuals({"<individual id=\"a\">",
                        "\t<type status=\"holotype\" nameBearingStatus=\"yes\"/>",
                        "\t<type status=\"paratype\"/>", "</individual>"})},
  });
}

// Memberships take their values as individuals do: most are written straight from the record,
// the rest (a namespace, two entries that give one name, a value to escape) by the full rules,
// and the plain ones around them come out the same.
TEST(XmlWriter, MembershipValuesAmongPlainOnes) {
  // Places the lines under test between the members "p" and "q". Because "q" follows the special
  // record, anything carried over from writing it, such as a declared prefix or a changed quote,
  // would show in the line after it.
  const auto expect = [](std::initializer_list<std::string> lines) {
    std::string text = joinLines(
        {kDeclaration, "<root>", "\t<individuals>", "\t\t<individual id=\"p\"/>",
         "\t\t<individual id=\"a\"/>", "\t\t<individual id=\"q\"/>", "\t</individuals>",
         "\t<dovelitions>", "\t\t<dovelition label=\"d\">", "\t\t\t<subsets>",
         "\t\t\t\t<subset label=\"1\">", "\t\t\t\t\t<individual ref=\"p\" score=\"0.5\"/>"});
    for (const std::string& line : lines) text += "\n\t\t\t\t\t" + line;
    return text + "\n" +
           joinLines({"\t\t\t\t\t<individual ref=\"q\" score=\"0.25\" note=\"it's\"/>",
                      "\t\t\t\t</subset>", "\t\t\t</subsets>", "\t\t</dovelition>",
                      "\t</dovelitions>", "</root>"});
  };
  const auto study = [](Extras extras) {
    // The extras are captured by value because the returned function runs later, inside
    // `checkCases`, when the parameter of `study` no longer exists.
    return [extras](Dovel& d) {
      d.addDovelition("d");
      d.addSubset("d", "1");
      d.addIndividual("p");
      d.addIndividual("a");
      d.addIndividual("q");
      d.addSubsetIndividual("d", "1", "p", {{"score", 0.5}});
      d.addSubsetIndividual("d", "1", "a", extras);
      // The apostrophe in "it's" needs no escape inside double quotes, so this member counts as a
      // plain one.
      d.addSubsetIndividual("d", "1", "q", {{"score", 0.25}, {"note", "it's"}});
    };
  };
  // The expected lines repeat the rules of `AttributeValuesAndNames` for memberships: the null `n`
  // is dropped, `ref` is replaced in place by the record's entry, and equal names merge into the
  // first place with the last value. In the last row the tab becomes `&#9;` so that it is not read
  // back as a space, while the accented letter is written as it is, not as a reference.
  checkCases({
      {"numbers, a truth value and nulls",
       study({{"score", 1.0}, {"n", Value()}, {"rank", 3}, {"low", -1e-05}, {"kept", false}}),
       expect({"<individual ref=\"a\" score=\"1.0\" rank=\"3\" low=\"-1e-05\" kept=\"false\"/>"})},
      {"a record entry named like the identity", study({{"score", 0.5}, {"ref", "b"}}),
       expect({"<individual ref=\"b\" score=\"0.5\"/>"})},
      {"two entries that give one name",
       study({{"dovelition_score", "1"}, {"x", "2"}, {"dovelitionScore", "3"}}),
       expect({"<individual ref=\"a\" dovelitionScore=\"3\" x=\"2\"/>"})},
      {"a name in a namespace", study({{"{urn:g}b", "2"}}),
       expect({"<individual ref=\"a\" xmlns:ns0=\"urn:g\" ns0:b=\"2\"/>"})},
      {"values to escape and to quote",
       study({{"n", "say \"hi\""}, {"m", "a<b&c>\t"}, {"r", "R\u00edo"}}),
       expect(
           {"<individual ref=\"a\" n='say \"hi\"' m=\"a&lt;b&amp;c&gt;&#9;\" r=\"R\u00edo\"/>"})},
  });
}

TEST(XmlWriter, ProjectNameDateAndRemarks) {
  // The given lines go above the individuals element with one tab added, which is where the
  // project name and the date belong.
  const auto head = [](std::initializer_list<std::string> info) {
    std::string text = kDeclaration + "\n<root>";
    for (const std::string& line : info) text += "\n\t" + line;
    return text + "\n\t<individuals>\n\t</individuals>\n</root>";
  };
  const auto date = [](const char* text) {
    // Sets the entry directly as text, so the date is interpreted when the dataset is written and
    // not when it is built. The pointer is captured as it is, which holds because the callers pass
    // string literals.
    return [text](Dovel& d) { d.dovelDict().set(Text("date"), Value(Text(text))); };
  };
  // A missing part of the time is filled with zeros, so `10:30` gives `10:30:00`, while
  // microseconds and offset stay as given. An absent, null, empty or blank date leaves the element
  // out, as does an absent, null or empty project name. In element text a line feed stays raw, but
  // a carriage return becomes `&#13;`, since parsers would otherwise fold it into the line feed
  // that follows.
  checkCases({
      {"date only", date("2021-05-01"), head({"<date>2021-05-01T00:00:00</date>"})},
      {"date and time", date("2021-05-01 10:30"), head({"<date>2021-05-01T10:30:00</date>"})},
      {"microseconds and offset", date("2021-05-01T10:30:05.250000-03:00"),
       head({"<date>2021-05-01T10:30:05.250000-03:00</date>"})},
      {"empty date text", date(""), head({})},
      {"date text of white space only", date(" \n\t "), head({})},
      {"null date", [](Dovel& d) { d.dovelDict().set(Text("date"), Value()); }, head({})},
      {"no date entry, as a Matricial file without a date statement gives",
       [](Dovel& d) { d.dovelDict().erase("date"); }, head({})},
      {"no project name entry", [](Dovel& d) { d.dovelDict().erase("project_name"); }, head({})},
      {"empty project name", [](Dovel& d) { d.set_project_name(""); }, head({})},
      {"null project name", [](Dovel& d) { d.dovelDict().set(Text("project_name"), Value()); },
       head({})},
      {"project name with line breaks and markup characters",
       [](Dovel& d) { d.set_project_name("Frogs & toads\n <of> the valley\r\n"); },
       head({"<project_name>Frogs &amp; toads\n &lt;of&gt; the valley&#13;\n</project_name>"})},
  });
}

TEST(XmlWriter, RemarksAndLocations) {
  checkCases({
      {"remarks with line breaks and markup characters; empty remarks are not written",
       [](Dovel& d) {
         // Quotation marks have no special meaning in element text, so here they stay as they are,
         // unlike in attribute values; `&`, `<` and `>` are escaped in both.
         d.addDovelition("a", "two\nlines & <b> \"q\"");
         d.addDovelition("b", "");
       },
       withDovelitions({"\t<dovelitions>", "\t\t<dovelition label=\"a\">",
                        "\t\t\t<remarks>two\nlines &amp; &lt;b&gt; \"q\"</remarks>",
                        "\t\t</dovelition>", "\t\t<dovelition label=\"b\">", "\t\t</dovelition>",
                        "\t</dovelitions>"})},
      {"synonyms only in the synonyms map are not written",
       [](Dovel& d) {
         // "L1b" is passed as a synonym and not as a record entry, so it has no attribute to
         // appear in; `elevation` is a record entry and is written.
         d.addLocation("L1", {"L1b"}, {{"elevation", 3.5}});
       },
       withDovelitions({"\t<locations>", "\t\t<coordinates locality=\"L1\" elevation=\"3.5\"/>",
                        "\t</locations>"})},
      {"concordances are not written",
       [](Dovel& d) {
         d.addDovelition("a", Text(), {{"x", "1"}});
         // The entry is set on the record itself, next to `x`, to show that the writer passes over
         // `concordances` by name while it writes its neighbour as an attribute.
         d.getDovelitionFromLabel("a")->set(Text("concordances"), Value(Text("c")));
       },
       withDovelitions({"\t<dovelitions>", "\t\t<dovelition label=\"a\" x=\"1\">",
                        "\t\t</dovelition>", "\t</dovelitions>"})},
  });
}

// Dovelitions that share a label are written each from its own record: through the label queries
// they would come out merged and repeated.
TEST(XmlWriter, DovelitionsSharingALabelStayApart) {
  Dovel dovel;
  dovel.addDovelition("same", "first", {{"dovelitionScore", 0.5}, {"a", "1"}});
  dovel.addDovelition("same", Text(), {{"dovelitionScore", 0.7}, {"b", "2"}});
  // The two records are reached by their keys "1" and "2", because the label "same" does not tell
  // them apart. No dovelition is added after the references are taken, so the map that holds both
  // records does not change under them.
  Map& dovelitions = dovel.dovelDict().at("dovelitions").asMap();
  Map& first = dovelitions.at("1").asMap();
  Map& second = dovelitions.at("2").asMap();
  // Both records get a subset "1" with a different member, so a merge of the two would be visible
  // as x and y in one subset. Neither x nor y is among the individuals, whose element stays empty
  // in the expected text: a reference to an unknown individual is written all the same.
  first.at("subsets").asMap().set(Text("1"), Map{{Text("individuals"), Map{{Text("x"), Map()}}}});
  second.at("subsets").asMap().set(
      Text("1"), Map{{Text("individuals"), Map{{Text("y"), Map{{Text("score"), Value(1.0)}}}}}});
  second.at("subsets").asMap().set(Text("2"), Map{{Text("individuals"), Map()}});

  EXPECT_EQ(xmlText(dovel), withDovelitions({
                                "\t<dovelitions>",
                                "\t\t<dovelition label=\"same\" dovelitionScore=\"0.5\" a=\"1\">",
                                "\t\t\t<remarks>first</remarks>",
                                "\t\t\t<subsets>",
                                "\t\t\t\t<subset label=\"1\">",
                                "\t\t\t\t\t<individual ref=\"x\"/>",
                                "\t\t\t\t</subset>",
                                "\t\t\t</subsets>",
                                "\t\t</dovelition>",
                                "\t\t<dovelition label=\"same\" dovelitionScore=\"0.7\" b=\"2\">",
                                "\t\t\t<subsets>",
                                "\t\t\t\t<subset label=\"1\">",
                                "\t\t\t\t\t<individual ref=\"y\" score=\"1.0\"/>",
                                "\t\t\t\t</subset>",
                                "\t\t\t\t<subset label=\"2\">",
                                "\t\t\t\t</subset>",
                                "\t\t\t</subsets>",
                                "\t\t</dovelition>",
                                "\t</dovelitions>",
                            }));
}

TEST(XmlWriter, ManyDovelitionsSharingLabelsAreWrittenInOrder) {
  Dovel dovel;
  for (int i = 0; i < 2000; ++i) {
    // Labels alternate between two values, so a thousand records share each one, and `n` makes
    // every tag unique.
    dovel.addDovelition(i % 2 ? "odd" : "even", Text(), {{"n", std::to_string(i)}});
  }
  const std::string text = xmlText(dovel);
  std::size_t at = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string tag = std::string("<dovelition label=\"") + (i % 2 ? "odd" : "even") +
                            "\" n=\"" + std::to_string(i) + "\">";
    // Each search starts where the previous tag was found, so a tag out of order is not found and
    // the test stops. Starting on the previous match does no harm because the number differs, and
    // the closing quote keeps `n="1"` from matching `n="10"`.
    at = text.find(tag, at);
    ASSERT_NE(at, std::string::npos) << tag;
  }
}

// ---- Failures ----

struct FailureCase {
  const char* what;
  std::function<void(Dovel&)> build;
  std::string message;  // after "path: "
};

// `E` is the exception type expected from each row. It cannot be deduced from the arguments, so
// callers name it, and rows that fail with another type need a call of their own.
template <typename E>
void checkFailures(const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Dovel dovel;
    c.build(dovel);
    // A new folder per row makes the last check meaningful: whatever is found in it came from this
    // one write.
    TempFolder folder;
    const fs::path path = folder / "out.xml";
    EXPECT_THROW_MSG(DovelWriterXML().toPath(dovel, path), E, path.string() + ": " + c.message);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(folder.path()));  // no temporary file left behind
  }
}

TEST(XmlWriterFailures, DatesThatDoNotRead) {
  const auto date = [](const char* text) {
    return [text](Dovel& d) { d.dovelDict().set(Text("date"), Value(Text(text))); };
  };
  // White space alone counts as no date, as `ProjectNameDateAndRemarks` shows, but around a date
  // it is an error, and the message shows its line breaks as `\n`. 2021-02-30 has the right form
  // but names a day February lacks, so the message adds that reason. The list of accepted forms
  // comes from `kDateTextForms`, so a change there does not break these rows.
  checkFailures<ValueError>({
      {"not a date", date("Frogs"),
       "the dataset's date \"Frogs\" is not a date; " + std::string(kDateTextForms)},
      {"white space around a date", date("\n 2021-05-01 \n"),
       "the dataset's date \"\\n 2021-05-01 \\n\" is not a date; " + std::string(kDateTextForms)},
      {"a date that does not exist", date("2021-02-30"),
       "the dataset's date \"2021-02-30\" is not a date: day is out of range for month; " +
           std::string(kDateTextForms)},
      {"a date that is not text", [](Dovel& d) { d.dovelDict().set(Text("date"), Value(2021.0)); },
       "the dataset's date is a real, not date text"},
  });
}

TEST(XmlWriterFailures, RecordsWithoutTheirIdentity) {
  // Each kind of record needs the key that becomes its identity attribute, and an empty key would
  // do where a null one fails. The messages name the owners from the outside in, so a member is
  // found by its subset and dovelition.
  checkFailures<ValueError>({
      {"individual",
       [](Dovel& d) {
         d.dovelDict().at("individuals").asMap().set(Text(), Map{{"types", Map()}});
       },
       "an individual is stored under a null key; it cannot be written without its \"id\" "
       "attribute"},
      {"type",
       [](Dovel& d) {
         d.addIndividual("a");
         d.addIndividualType("a", Text());
       },
       "a type of individual \"a\" is stored under a null key; it cannot be written without its "
       "\"status\" attribute"},
      {"subset",
       [](Dovel& d) {
         // The subset "1" comes first on purpose: a label that is not empty makes the subsets
         // element appear, and then the null one has to be written and fails.
         d.addDovelition("d");
         d.addSubset("d", "1");
         d.addSubset("d", Text());
       },
       "a subset of dovelition 1 (\"d\") is stored under a null key; it cannot be written "
       "without its \"label\" attribute"},
      {"member",
       [](Dovel& d) {
         d.addDovelition("d");
         d.addSubset("d", "1");
         d.addSubsetIndividual("d", "1", Text());
       },
       "a member of subset \"1\" of dovelition 1 (\"d\") is stored under a null key; it cannot be "
       "written without its \"ref\" attribute"},
      {"location",
       [](Dovel& d) {
         // Without the named location "L" the locations element would be skipped and the null key
         // would go unnoticed.
         d.addLocation("L");
         d.addLocation(Text());
       },
       "a location is stored under a null key; it cannot be written without its \"locality\" "
       "attribute"},
      {"a dovelition with a null label",
       [](Dovel& d) {
         d.addDovelition("d");
         d.addDovelition(Text());
       },
       "dovelition 2 has a null label; every dovelition is written with its label as text"},
  });
  // A separate call because the type differs: a label that is present but null gives a
  // `ValueError`, whereas an absent one gives a `LookupError`.
  checkFailures<LookupError>({
      {"a dovelition without label, once a dovelitions element is written",
       [](Dovel& d) {
         d.addDovelition("d");
         Map unlabelled;
         unlabelled.set(Text("subsets"), Map());
         d.dovelDict().at("dovelitions").asMap().set(Text("2"), unlabelled);
       },
       "dovelition 2 has no label; every dovelition is written with its label"},
      {"a record that is not a map",
       [](Dovel& d) { d.dovelDict().at("individuals").asMap().set(Text("a"), Value(Text("x"))); },
       "expected a map value, found text"},
  });
}

TEST(XmlWriterFailures, WhatXmlCannotCarry) {
  // The messages are built in layers: the record, then the attribute or element, then the
  // character by its code point. The offending character itself is shown in escaped form, as in
  // `"A\x01"`, so the message stays readable.
  checkFailures<ValueError>({
      {"a control character in an attribute value",
       [](Dovel& d) {
         d.addIndividual("A1", {{"note", "bell\a"}});
       },
       "individual \"A1\": the attribute \"note\" of <individual>: the character U+0007 cannot be "
       "written in XML"},
      {"a control character in an id", [](Dovel& d) { d.addIndividual("A\x01"); },
       "individual \"A\\x01\": the attribute \"id\" of <individual>: the character U+0001 cannot "
       "be written in XML"},
      {"U+FFFF in the remarks", [](Dovel& d) { d.addDovelition("d", "a\uFFFF"); },
       "the remarks of dovelition 1 (\"d\"): the text of <remarks>: the character U+FFFF cannot "
       "be written in XML"},
      {"a form feed in the project name", [](Dovel& d) { d.set_project_name("a\fb"); },
       "the project name: the text of <project_name>: the character U+000C cannot be written in "
       "XML"},
      {"bytes that are not UTF-8 in a membership",
       [](Dovel& d) {
         d.addDovelition("d");
         d.addSubset("d", "1");
         // The byte 0xFF does not occur in UTF-8, so there is no code point to report and the
         // message speaks of bytes instead.
         d.addSubsetIndividual("d", "1", "a", {{"note", "\xff"}});
       },
       "member \"a\" of subset \"1\" of dovelition 1 (\"d\"): the attribute \"note\" of "
       "<individual>: bytes that are not UTF-8 cannot be written in XML"},
      {"a namespace that is not text XML carries",
       [](Dovel& d) {
         // The URI is written as the value of the namespace declaration, so the message names
         // `xmlns:ns0` and not the attribute `x`.
         d.addLocation("L", {}, {{"{urn:\x02}x", "1"}});
       },
       "location \"L\": the attribute \"xmlns:ns0\" of <coordinates>: the character U+0002 "
       "cannot be written in XML"},
      {"a map as an attribute value",
       [](Dovel& d) {
         d.addIndividual("a", {{"nested", Map()}});
       },
       "individual \"a\": the entry \"nested\" holds a map, which an attribute cannot carry"},
  });
}

TEST(XmlWriterFailures, NamesThatAreNotXmlNames) {
  // The names break different rules: a space or a digit at the start, the reserved `xmlns`, a
  // colon that no namespace accounts for, braces with an empty URI, an empty local name or no
  // closing brace, and characters that would end the attribute or the tag. A namespace that is
  // itself well formed does not excuse a bad local name, as in `{urn:x}1a`.
  const char* names[] = {"a b",    "1x",         "",          "xmlns",
                         "a:b",    "xmlns:p",    "{}x",       "{urn:x}",
                         "{urn:x", "{urn:x}a:b", "{urn:x}1a", "{http://www.w3.org/2000/xmlns/}x",
                         "a\"b",   "a>b"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    checkFailures<ValueError>({
        {"subset",
         [name](Dovel& d) {
           d.addDovelition("d");
           d.addSubset("d", "s", {{name, "1"}});
         },
         "subset \"s\" of dovelition 1 (\"d\"): the entry name \"" + std::string(name) +
             "\" is not a valid XML attribute name"},
    });
  }
  checkFailures<ValueError>({
      {"an entry without a name",
       [](Dovel& d) {
         // A null name gets a message of its own; the empty name "" is text and is reported among
         // the invalid names above.
         d.addIndividual("a", {{Text(), "1"}});
       },
       "individual \"a\": an entry without a name cannot be written"},
  });
}

// A write to a sink hands it its text in large pieces; after a failure the sink still holds every
// element before the one that failed, and nothing of that one.
TEST(XmlWriterFailures, TheSinkHoldsEveryElementBeforeTheFailure) {
  // Makes the same study twice, with or without one extra member at the end, so the two texts
  // agree up to the point of failure.
  const auto build = [](Dovel& d, bool withBadMember) {
    d.addDovelition("d");
    d.addSubset("d", "1");
    for (int i = 0; i < 40000; ++i) {
      const std::string id = "individual-" + std::to_string(i);
      d.addIndividual(id, {{"voucher", "V " + std::to_string(i)}});
      d.addSubsetIndividual("d", "1", id, {{"score", 1.0 / (i + 1)}});
    }
    if (withBadMember) {
      // The individual "bad" is valid in itself and is written among the individuals; the control
      // character sits in its membership, which comes much later in the document.
      d.addIndividual("bad");
      d.addSubsetIndividual("d", "1", "bad", {{"note", "bell\a"}});
    }
  };
  Dovel good;
  build(good, false);
  Dovel bad;
  build(bad, true);
  const std::string whole = xmlText(good);
  // 2 << 20 is 2,097,152 bytes. If the text shrank below this, the failure might fall into the
  // first piece and the test would no longer cover what earlier pieces delivered.
  ASSERT_GT(whole.size(), std::size_t{2} << 20);  // several pieces

  std::string text;
  StringSink sink(text);
  EXPECT_THROW_MSG(DovelWriterXML().write(bad, sink, "frogs"), ValueError,
                   "frogs: member \"bad\" of subset \"1\" of dovelition 1 (\"d\"): the attribute "
                   "\"note\" of <individual>: the character U+0007 cannot be written in XML");
  // The good study's text up to its last member, with the individual "bad" among the individuals.
  std::string expected = whole.substr(0, whole.rfind("\n\t\t\t\t</subset>"));
  // The cut text ends after the good study's last member, so one line is lacking: the individual
  // "bad", which goes in just before the closing tag as the last of its list.
  const std::size_t individualsEnd = expected.find("\n\t</individuals>");
  expected.insert(individualsEnd, "\n\t\t<individual id=\"bad\"/>");
  EXPECT_EQ(text, expected);
}

TEST(XmlWriterFailures, AFailedWriteLeavesTheEarlierFile) {
  TempFolder folder;
  const fs::path path = folder / "kept.xml";
  put(path, "precious");
  // The type of failure is the same as in the tables above; what differs is that the target
  // already exists, so the old content must survive it.
  Dovel bad = valleyFrogs();
  bad.addIndividual("A3", {{"note", "\x01"}});  // the last individual: much is written before
  EXPECT_THROW(DovelWriterXML().toPath(bad, path), ValueError);
  EXPECT_EQ(readWholeFile(path), "precious");
  // A count of one means that the failed write left no temporary file beside the kept one.
  EXPECT_EQ(filesIn(folder.path()), 1u);

  DovelWriterXML writer;
  // The counterpart: a write that succeeds replaces the earlier content completely.
  writer.toPath(valleyFrogs(), path);
  EXPECT_EQ(readWholeFile(path), xmlText(valleyFrogs()));
}

TEST(XmlWriterFailures, AFileThatCannotBeWrittenFailsBeforeAnythingIsWritten) {
  TempFolder folder;
  // The parent folder "missing" does not exist and is not created by the write. The message is
  // checked for the system's own reason, so the cause reaches the caller.
  const std::string message = testing::thrownMessage<FileError>(
      [&] { DovelWriterXML().toPath(valleyFrogs(), folder / "missing" / "out.xml"); });
  EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  // Here the target is the folder itself, which cannot be replaced by a file.
  EXPECT_THROW(DovelWriterXML().toPath(valleyFrogs(), folder.path()), FileError);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(XmlWriter, AWriterServesSeveralWrites) {
  TempFolder folder;
  DovelWriterXML writer;
  // `writeRoot` depends on the state that `toPath` and `write` set up, so calling it alone is an
  // error and not an empty document.
  EXPECT_THROW(writer.writeRoot(), Error);  // no write in progress
  const Dovel first = valleyFrogs();
  const Dovel second;
  writer.toPath(first, folder / "a.xml");
  // After a write the writer still points at the dataset it was given, without owning a copy, so
  // the dataset has to outlive any use of `dovel()`. The handler is cleared when the write ends.
  EXPECT_EQ(writer.dovel(), &first);
  EXPECT_EQ(writer.handler(), nullptr);
  // The second dataset is empty, so anything left over from the first would show up in `b.xml`.
  writer.toPath(second, folder / "b.xml");
  EXPECT_EQ(writer.dovel(), &second);
  EXPECT_EQ(readWholeFile(folder / "a.xml"), xmlText(first));
  EXPECT_EQ(readWholeFile(folder / "b.xml"), xmlText(second));
}

TEST(XmlWriter, FormatDataPutsTheIdentityFirst) {
  Map data;
  data.set(Text("b"), Value(1.5));
  data.set(Text("ref"), Value(Text("r2")));
  data.set(Text("n"), Value());
  // The identity is named `ref` with "r1" as its value, but the data holds its own `ref`, so "r2"
  // wins and moves ahead of `b`. The null `n` is dropped, which leaves two attributes, and the
  // real 1.5 has become text.
  const Map attributes = DovelWriterXML::formatData(data, "ref", Text("r1"));
  // Asserted because the accesses by position below need both entries to exist.
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes.entryAt(0).key.view(), "ref");
  EXPECT_EQ(attributes.entryAt(0).value.textView(), "r2");
  EXPECT_EQ(attributes.entryAt(1).key.view(), "b");
  EXPECT_EQ(attributes.entryAt(1).value.textView(), "1.5");
  EXPECT_EQ(DovelWriterXML::keyMap().size(), 4u);
}

}  // namespace
}  // namespace dovel
