/*
 * Checks how DovelParserXML turns a document into nested ordered maps, and how it fails. The
 * static functions that translate, type and collect attributes come first, then whole documents,
 * refused declarations, very large inputs and encodings. Short texts go through readText and often
 * checkCases, while fixtures under kData are read by path; either way the resulting map is turned
 * into one exact string by show and compared. Failures go through readFailure or
 * readFailureOfText, which pin both the exception type and a message that begins with the name,
 * and for faults in the text also the line and column.
 */
#include "dovel_parser/forms/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/xml_expat.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// The tests only read below this folder; the large files they generate go into a TempFolder.
const fs::path kData = fs::path(DOVEL_TEST_DATA) / "xml";

// A compact, exact picture of a value: text in double quotes, reals as number text (always with a
// point or an exponent), integers in plain digits, null as null, maps in braces.
std::string show(const Value& value);

// A null key is shown without quotes, which keeps it apart from a key whose text is "null".
// Records without an identity attribute depend on that difference.
std::string showKey(const Text& key) {
  return key.isNull() ? "null" : "\"" + key.str() + "\"";
}

// Entries come out in the order the map holds them, so comparing two pictures also checks that
// order. The string holds only the brace before the first entry, which is why a size above 1 means
// that a comma is due.
std::string show(const Map& map) {
  std::string out = "{";
  for (const Entry& entry : map) {
    if (out.size() > 1) out += ", ";
    out += showKey(entry.key) + ": " + show(entry.value);
  }
  return out + "}";
}

// The text goes in without escapes, so a quote or line break inside a value appears raw in the
// expected strings. Maps go back to the overload above, which calls this one for each of its
// values.
std::string show(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return value.asBool() ? "true" : "false";
    case Kind::Integer:
      return std::to_string(value.asInteger());
    case Kind::Real:
      return formatReal(value.asReal());
    case Kind::Text:
      return "\"" + value.asText().str() + "\"";
    case Kind::Map:
      return show(value.asMap());
  }
  // Reached only by a kind that has no case above; a picture with a question mark then fails the
  // comparison.
  return "?";
}

// Reads the XML text from a file of its own.
// The document read from an XML text in memory, which messages name "input.xml".
constexpr const char* kTextName = "input.xml";

// The second argument is what marks the first as the document itself; the fixtures use the form
// with a single path. Errors put this name where a path would stand, as in "input.xml:3:3: ...".
Map readText(const std::string& xml) {
  return DovelParserXML(xml, kTextName).generateData();
}

// The message of the error of type E that reading the file raises; fails the test otherwise.
template <typename E>
std::string readFailure(const fs::path& path) {
  // Construction and reading both happen inside the lambda, so the error counts whichever of the
  // two raises it.
  return testing::thrownMessage<E>([&] { DovelParserXML(path).generateData(); });
}

// The same for a text in memory.
template <typename E>
std::string readFailureOfText(const std::string& xml) {
  return testing::thrownMessage<E>([&] { readText(xml); });
}

// ---- The vocabulary ----

TEST(XmlVocabulary, KeyMapListsTheCanonicalNamesInOrderWithTheirSynonyms) {
  // The order of the table is fixed as well as its size, by its first, tenth and last entries. The
  // loop below skips names without synonyms, which leaves four lines with 2 + 2 + 2 + 1 = 7
  // synonyms, the number the next test adds to 34.
  const auto& keyMap = DovelParserXML::keyMap();
  ASSERT_EQ(keyMap.size(), 34u);
  EXPECT_EQ(keyMap.front().canonical, "project_name");
  EXPECT_EQ(keyMap[9].canonical, "measurementAccuracy");
  EXPECT_EQ(keyMap.back().canonical, "synonyms");
  std::vector<std::string> withSynonyms;
  for (const auto& entry : keyMap) {
    if (entry.synonyms.empty()) continue;
    std::string line(entry.canonical);
    for (std::string_view synonym : entry.synonyms) line += " " + std::string(synonym);
    withSynonyms.push_back(line);
  }
  EXPECT_EQ(withSynonyms, (std::vector<std::string>{"decimalLatitude latitude lat",
                                                    "decimalLongitude longitude lon",
                                                    "elevation altitude alt", "synonyms synonym"}));
}

// Every canonical name in lower case and every synonym needs a key of its own. If two of them were
// the same, the later would share the earlier one's slot and the size would fall below 34 + 7 =
// 41.
TEST(XmlVocabulary, KeyMapInverseHoldsEveryLowerCaseFormWithoutCollisions) {
  const auto& inverse = DovelParserXML::keyMapInverse();
  EXPECT_EQ(inverse.size(), 34u + 7u);
  for (const auto& entry : DovelParserXML::keyMap()) {
    std::string lower(entry.canonical);
    // tolower is undefined for a negative char, hence the step through unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(inverse.count(lower)) << lower;
    EXPECT_EQ(inverse.at(lower), entry.canonical);
    // Synonyms are looked up as the table spells them, so they must already be in lower case
    // there.
    for (std::string_view synonym : entry.synonyms) EXPECT_EQ(inverse.at(synonym), entry.canonical);
  }
  // "score" has a type but no entry in the name table. That is why "Score" is not folded to it and
  // stays an untyped attribute.
  EXPECT_FALSE(inverse.count("score"));
}

// The whole map is compared, so an extra typed name fails as much as a missing one. The keys are
// canonical spellings: a type is looked up after translation, and "lat" needs no entry of its own.
TEST(XmlVocabulary, CastMapTypesSevenNames) {
  using T = DovelParserXML::ValueType;
  const std::unordered_map<std::string_view, T> expected = {
      {"decimalLatitude", T::Real},
      {"decimalLongitude", T::Real},
      {"elevation", T::Real},
      {"measurementAccuracy", T::Integer},
      {"elevationAccuracy", T::Integer},
      {"dovelitionScore", T::Real},
      {"score", T::Real},
  };
  EXPECT_EQ(DovelParserXML::castMap(), expected);
}

// Lookup is by the lower-case form, and a name without a match comes back unchanged, the empty one
// included. A name in a namespace, such as {urn:x}lat, is compared as a whole and so never matches
// through its last part.
TEST(XmlVocabulary, TranslateMatchesAnyLetterCaseAndSynonyms) {
  const struct {
    std::string name;
    std::string translated;
  } cases[] = {
      {"PROJECT_NAME", "project_name"},
      {"Individuals", "individuals"},
      {"ID", "id"},
      {"Lat", "decimalLatitude"},
      {"LATITUDE", "decimalLatitude"},
      {"decimallatitude", "decimalLatitude"},
      {"lon", "decimalLongitude"},
      {"Altitude", "elevation"},
      {"SYNONYM", "synonyms"},
      {"score", "score"},
      {"Score", "Score"},  // not in the table: kept as written
      {"Voucher", "Voucher"},
      {"REMAR\u212AS", "remarks"},  // the Kelvin sign lower-cases to k
      {"\u0130D", "\u0130D"},       // İ lower-cases to i and a combining dot, not to i
      {"{urn:x}lat", "{urn:x}lat"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DovelParserXML::translate(c.name).str(), c.translated) << c.name;
  }
}

// The name given here must already be canonical: "score" is read as a number while "Score" stays
// text. Numbers may have blanks around them, but other text keeps its own. 9223372036854775808 is
// one more than a signed 64-bit integer holds, and 7.0 is refused because an integer takes no
// decimal point.
TEST(XmlVocabulary, CastReadsTypedNamesAndKeepsOtherTextUntrimmed) {
  EXPECT_EQ(show(DovelParserXML::cast("decimalLatitude", " 12.5 ")), "12.5");
  EXPECT_EQ(show(DovelParserXML::cast("score", "1")), "1.0");
  EXPECT_EQ(show(DovelParserXML::cast("dovelitionScore", "-INF")), "-inf");
  EXPECT_EQ(show(DovelParserXML::cast("measurementAccuracy", " 7 ")), "7");
  EXPECT_EQ(show(DovelParserXML::cast("elevationAccuracy", "-9223372036854775808")),
            "-9223372036854775808");
  EXPECT_EQ(show(DovelParserXML::cast("label", "  x ")), "\"  x \"");
  EXPECT_EQ(show(DovelParserXML::cast("Score", "not a number")), "\"not a number\"");
  EXPECT_THROW_MSG(DovelParserXML::cast("elevation", ""), ValueError,
                   "attribute \"elevation\": \"\" is not a number");
  EXPECT_THROW(DovelParserXML::cast("measurementAccuracy", "7.0"), ValueError);
  EXPECT_THROW(DovelParserXML::cast("measurementAccuracy", "9223372036854775808"), ValueError);
}

// The input has the shape in which Expat hands over attributes: names and values in turn, closed
// by a null pointer. With an identity name given, that attribute is returned on its own and left
// out of the record.
TEST(XmlVocabulary, ProcessElementTranslatesMergesAndTakesOutTheIdentity) {
  const char* attributes[] = {"ID", "a1", "Lat", "x", "note", "n", "latitude", "1.5", nullptr};
  auto [id, record] = DovelParserXML::processElement(attributes, "id");
  EXPECT_EQ(show(Value(id)), "\"a1\"");
  // lat and latitude: one entry at the place of the first, with the value of the last, which
  // alone is read (x never is).
  EXPECT_EQ(show(record), "{\"decimalLatitude\": 1.5, \"note\": \"n\"}");

  // Without an identity name nothing is taken out: the id stays in the record, at its own place
  // and under its translated name.
  auto [none, all] = DovelParserXML::processElement(attributes, std::nullopt);
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(show(all), "{\"id\": \"a1\", \"decimalLatitude\": 1.5, \"note\": \"n\"}");

  // An element that lacks its identity attribute is no error here; the null identity becomes the
  // null key under which the record is later stored.
  const char* withoutIdentity[] = {"note", "n", nullptr};
  auto [missing, rest] = DovelParserXML::processElement(withoutIdentity, "ref");
  EXPECT_TRUE(missing.isNull());
  EXPECT_EQ(show(rest), "{\"note\": \"n\"}");

  // The byte 1 separates the namespace from the local name. The result is written {urn:g}id, which
  // is not "id", so the attribute stays in the record and the identity is null.
  const char* namespaced[] = {"urn:g\x01id", "a", nullptr};
  auto [notIdentity, kept] = DovelParserXML::processElement(namespaced, "id");
  EXPECT_TRUE(notIdentity.isNull());
  EXPECT_EQ(show(kept), "{\"{urn:g}id\": \"a\"}");
}

// Merging repeated names must work however many attributes lie between them, whatever lookup is
// used for long lists.
TEST(XmlVocabulary, ProcessElementHandlesElementsWithManyAttributes) {
  std::vector<std::string> storage;
  for (int i = 0; i < 40; ++i) {
    storage.push_back("a" + std::to_string(i));
    storage.push_back(std::to_string(i));
  }
  storage.push_back("A7");  // a different name: letter case is kept for unknown names
  storage.push_back("x");
  storage.push_back("ALT");  // and a synonym met again after many others
  storage.push_back("1");
  storage.push_back("elevation");
  storage.push_back("2");
  // The pointers are taken only once storage is complete, because a later push_back could move the
  // strings and leave them dangling.
  std::vector<const char*> attributes;
  for (const std::string& s : storage) attributes.push_back(s.c_str());
  attributes.push_back(nullptr);
  auto [id, record] = DovelParserXML::processElement(attributes.data(), std::nullopt);
  // The 40 numbered names, "A7" and one merged entry for "ALT" and "elevation" make 42. The merged
  // one sits at index 41, where "ALT" first appeared, and holds the later value, 2.0.
  ASSERT_EQ(record.size(), 42u);
  EXPECT_EQ(show(*record.find("a7")), "\"7\"");
  EXPECT_EQ(show(*record.find("A7")), "\"x\"");
  EXPECT_EQ(record.entryAt(41).key.str(), "elevation");
  EXPECT_EQ(show(record.entryAt(41).value), "2.0");
}

// ---- Whole files ----

TEST(XmlReader, WorkedExampleReadsIntoTheDocument) {
  // Dovelitions are keyed by a running number with their label as an ordinary entry, whereas
  // subsets are keyed by their label. The synonyms of a location appear twice: as the text that
  // was read, and split into a map from each synonym to its locality. The absent date is an empty
  // text, not null.
  const Map document = DovelParserXML(kData / "worked_example.xml").generateData();
  EXPECT_EQ(
      show(document),
      "{\"project_name\": \"Valley frogs\", \"date\": \"\", "
      "\"individuals\": {\"A1\": {\"decimalLatitude\": 12.5, \"voucher\": \"V 1\", "
      "\"types\": {}}, \"A2\": {\"types\": {\"holotype\": {\"namePublishedInYear\": "
      "\"1999\"}}}}, "
      "\"dovelitions\": {\"1\": {\"label\": \"morph\", \"dovelitionScore\": 0.75, "
      "\"remarks\": \"by morphology\", \"subsets\": {\"1\": {\"score\": 0.9, \"individuals\": "
      "{\"A1\": {\"score\": 1.0}}}, \"2\": {\"individuals\": {\"A2\": {}}}}}}, "
      "\"locations\": {\"Valley\": {\"decimalLatitude\": 1.0, \"decimalLongitude\": 2.0, "
      "\"synonyms\": \"Val;Vly\"}}, "
      "\"location_synonyms\": {\"Val\": \"Valley\", \"Vly\": \"Valley\"}}");
}

// The document keys its dovelitions by number, but the dataset finds the same one by its label
// "morph". This checks that the shape the reader builds is the one the dataset expects.
TEST(XmlReader, FromXmlHandsTheDocumentToADataset) {
  const Dovel dovel = Dovel::fromXML(kData / "worked_example.xml");
  EXPECT_EQ(dovel.getIndividuals(), (std::vector<Text>{"A1", "A2"}));
  EXPECT_EQ(show(dovel.getDovelitionScore("morph")), "0.75");
  EXPECT_EQ(dovel.getSubsetIndividuals("morph", "1"), (std::vector<Text>{"A1"}));
  EXPECT_EQ(show(dovel.getLocationData("Valley")),
            "{\"decimalLatitude\": 1.0, \"decimalLongitude\": 2.0, \"synonyms\": \"Val;Vly\"}");
}

// All six keys are present even when nothing was recognised, so callers can look them up without
// asking first. The two texts are then empty; a null would mean that the element was there without
// any text.
TEST(XmlReader, AnyRootWithoutRecognisedElementsGivesTheSixKeys) {
  const std::string empty =
      "{\"project_name\": \"\", \"date\": \"\", \"individuals\": {}, \"dovelitions\": {}, "
      "\"locations\": {}, \"location_synonyms\": {}}";
  EXPECT_EQ(show(readText("<anything/>")), empty);
  EXPECT_EQ(show(readText("<?xml version='1.0'?><!-- c --><Root><x><y/></x></Root>")), empty);
  // In a default namespace no element matches the vocabulary.
  EXPECT_EQ(show(readText("<root xmlns='urn:x'><project_name>p</project_name><individuals>"
                          "<individual id='a'/></individuals></root>")),
            empty);
}

// Every rule of the walk in one fixture: recognised elements inside wrappers, elements passed
// over where no level acts on them, a nested element of the same name ending the level, leaf
// elements nesting.
TEST(XmlReader, WalkFindsElementsAtAnyDepthAndPassesOverTheRest) {
  const Map document = DovelParserXML(kData / "tolerant_walk.xml").generateData();
  EXPECT_EQ(show(*document.find("project_name")), "\"Wrapped name\"");
  EXPECT_EQ(show(*document.find("individuals")),
            "{\"a1\": {\"note\": \"wrapped\", \"types\": {\"holotype\": {}, \"paratype\": {}}}, "
            "\"a2\": {\"types\": {\"t1\": {}}}}");
  EXPECT_EQ(show(*document.find("dovelitions")),
            "{\"1\": {\"label\": \"morph\", \"remarks\": \"from concordances\", \"subsets\": "
            "{\"c1\": {\"individuals\": {\"a1\": {}, \"a2\": {}}}}}, "
            "\"2\": {\"remarks\": null, \"subsets\": {\"1\": {\"individuals\": {}}}}}");
  EXPECT_EQ(show(*document.find("locations")),
            "{\"L1\": {\"synonyms\": \"a;;b;\"}, \"L2\": {\"synonyms\": \"a; b\"}}");
  // Both locations claim "a", and the later one, L2, gets it. " b" keeps its blank and so is a
  // different synonym from "b", which still belongs to L1.
  EXPECT_EQ(show(*document.find("location_synonyms")),
            "{\"a\": \"L2\", \"b\": \"L1\", \" b\": \"L2\"}");
}

// One document and the one top-level entry worth comparing, so a case need not spell out the other
// five.
struct ReadCase {
  const char* what;
  std::string xml;
  const char* key;  // the top-level entry compared
  std::string expected;
};

// An exception fails only its own case, with the case's description in the trace, and the loop
// goes on. A missing key is different: the ASSERT leaves the function, and the cases after it do
// not run.
void checkCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const Map document = readText(c.xml);
      ASSERT_TRUE(document.find(c.key));
      EXPECT_EQ(show(*document.find(c.key)), c.expected);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// Several spellings of one name on the same element share one entry. With lon='4' Alt='5'
// altitude='6' longitude='7', longitude takes the first place with the last value, 7.0, and
// elevation follows with 6.0. Only the value that remains is converted, so an unreadable one that
// gets replaced does no harm.
TEST(XmlReader, NamesInAnyCaseAndSynonyms) {
  checkCases({
      {"element names and the identity attribute in any case",
       "<r><Individuals><INDIVIDUAL ID='a1'/></Individuals></r>", "individuals",
       "{\"a1\": {\"types\": {}}}"},
      {"Lat, LATITUDE and decimalLatitude",
       "<r><individuals><individual id='a' Lat='1.5'/><individual id='b' LATITUDE='2.5'/>"
       "<individual id='c' decimalLatitude='3.5'/></individuals></r>",
       "individuals",
       "{\"a\": {\"decimalLatitude\": 1.5, \"types\": {}}, \"b\": {\"decimalLatitude\": 2.5, "
       "\"types\": {}}, \"c\": {\"decimalLatitude\": 3.5, \"types\": {}}}"},
      {"the other synonyms",
       "<r><locations><coordinates LOCALITY='L' lon='4' Alt='5' altitude='6' "
       "longitude='7'/></locations></r>",
       "locations", "{\"L\": {\"decimalLongitude\": 7.0, \"elevation\": 6.0}}"},
      {"a value of lat that is never read causes no failure",
       "<r><individuals><individual id='a' v='1' lat='not a number' w='2' latitude='12.5'/>"
       "</individuals></r>",
       "individuals",
       "{\"a\": {\"v\": \"1\", \"decimalLatitude\": 12.5, \"w\": \"2\", \"types\": {}}}"},
      {"unknown attributes are kept as written",
       "<r><individuals><individual id='a' Voucher=' V 1 ' score='0.5' Score='0.5'/>"
       "</individuals></r>",
       "individuals",
       "{\"a\": {\"Voucher\": \" V 1 \", \"score\": 0.5, \"Score\": \"0.5\", \"types\": {}}}"},
  });
}

// The type depends on the attribute's name alone and not on the element or the look of the value.
// Hence score='2' on a dovelition is the real 2.0, while id='7', label='01' and ref='1e3' stay
// text, with their zeros and exponents as written. The reference &#x0663; is the Arabic-Indic
// digit three, which makes the latitude 3.5.
TEST(XmlReader, TypedValues) {
  checkCases({
      {"reals with blanks around",
       "<r><individuals><individual id='a' lat=' 12.5 '/></individuals></r>", "individuals",
       "{\"a\": {\"decimalLatitude\": 12.5, \"types\": {}}}"},
      {"integers",
       "<r><locations><coordinates locality='L' measurementAccuracy=' 7 ' "
       "elevationAccuracy='-3'/></locations></r>",
       "locations", "{\"L\": {\"measurementAccuracy\": 7, \"elevationAccuracy\": -3}}"},
      {"the largest integers",
       "<r><locations><coordinates locality='L' "
       "measurementAccuracy='9223372036854775807' "
       "elevationAccuracy='-9223372036854775808'/></locations></r>",
       "locations",
       "{\"L\": {\"measurementAccuracy\": 9223372036854775807, "
       "\"elevationAccuracy\": -9223372036854775808}}"},
      {"number text: underscores, exponents, words, other scripts",
       "<r><individuals><individual id='a' score='1_000.5' elevation='1e-05' "
       "dovelitionScore='NaN' lat='&#x0663;.5'/></individuals></r>",
       "individuals",
       "{\"a\": {\"score\": 1000.5, \"elevation\": 1e-05, \"dovelitionScore\": nan, "
       "\"decimalLatitude\": 3.5, \"types\": {}}}"},
      {"a score is a real on any element",
       "<r><dovelitions><dovelition label='d' score='2'>"
       "<subsets><subset label='1' score='0.5'><individual "
       "ref='a' score='1'/></subset></subsets></dovelition>"
       "</dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"label\": \"d\", \"score\": 2.0, \"remarks\": null, \"subsets\": {\"1\": "
       "{\"score\": 0.5, \"individuals\": {\"a\": {\"score\": 1.0}}}}}}"},
      {"ids, labels and refs that look like numbers stay text",
       "<r><dovelitions><dovelition label='1.0' id='7'><subsets><subset label='01'>"
       "<individual ref='1e3'/></subset></subsets></dovelition></dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"label\": \"1.0\", \"id\": \"7\", \"remarks\": null, \"subsets\": {\"01\": "
       "{\"individuals\": {\"1e3\": {}}}}}}"},
  });
}

// Messages give the attribute as the document spells it, "Lat" and not its canonical name, so that
// it can be found there. Text that is no integer and an integer that does not fit get different
// messages; -9223372036854775809 is just one below the range.
TEST(XmlReader, ValuesThatDoNotReadFailTheRead) {
  const struct {
    std::string attribute;
    std::string message;
  } cases[] = {
      {"elevation=''", "attribute \"elevation\": \"\" is not a number"},
      {"Lat='north'", "attribute \"Lat\": \"north\" is not a number"},
      {"score='1,5'", "attribute \"score\": \"1,5\" is not a number"},
      {"dovelitionScore='0.5 0.6'", "attribute \"dovelitionScore\": \"0.5 0.6\" is not a number"},
      {"measurementAccuracy='7.0'", "attribute \"measurementAccuracy\": \"7.0\" is not an integer"},
      {"elevationAccuracy='1e3'", "attribute \"elevationAccuracy\": \"1e3\" is not an integer"},
      {"measurementAccuracy='99999999999999999999'",
       "attribute \"measurementAccuracy\": \"99999999999999999999\" is outside the range of a "
       "64-bit integer"},
      {"elevationAccuracy='-9223372036854775809'",
       "attribute \"elevationAccuracy\": \"-9223372036854775809\" is outside the range of a "
       "64-bit integer"},
  };
  for (const auto& c : cases) {
    const std::string message = readFailureOfText<ValueError>(
        "<r>\n<individuals>\n  <individual id='a' " + c.attribute + "/>\n</individuals>\n</r>");
    EXPECT_EQ(message, std::string(kTextName) + ":3:3: " + c.message);
  }
}

// Three outcomes must stay apart: text as it stands, null for an element with no text before its
// first child, and an empty text when no element counted. One blank is text already. Comments and
// processing instructions do not end the text, but a child element does, even one with no meaning
// to the reader.
TEST(XmlReader, TextContent) {
  const struct {
    const char* what;
    std::string element;
    std::string expected;
  } cases[] = {
      {"plain", "<project_name>Valley frogs</project_name>", "\"Valley frogs\""},
      {"empty element", "<project_name></project_name>", "null"},
      {"self-closing element", "<project_name/>", "null"},
      {"white space and line breaks kept", "<project_name>\n  Valley\n  frogs \n</project_name>",
       "\"\n  Valley\n  frogs \n\""},
      {"only white space", "<project_name> </project_name>", "\" \""},
      {"references resolved",
       "<project_name>A &amp; B &lt;&gt;&quot;&apos; &#233;&#x1F438;"
       "</project_name>",
       "\"A & B <>\"' \u00e9\U0001F438\""},
      {"CDATA included", "<project_name>a<![CDATA[<b>&amp;</b>]]>c</project_name>",
       "\"a<b>&amp;</b>c\""},
      {"up to the first child", "<project_name>before<b>inside</b>after</project_name>",
       "\"before\""},
      {"a first child leaves none", "<project_name><b>inside</b>after</project_name>", "null"},
      {"comments are not children", "<project_name>a<!-- note -->b<?pi x?>c</project_name>",
       "\"abc\""},
      {"line ends normalised as XML says, a reference keeps a carriage return",
       "<project_name>a\r\nb\rc&#13;d</project_name>", "\"a\nb\nc\rd\""},
      {"a later element replaces",
       "<project_name>one</project_name><project_name>two"
       "</project_name>",
       "\"two\""},
      {"a nested one is met first and the outer one's text comes before it",
       "<project_name>outer<project_name>inner</project_name></project_name>", "\"inner\""},
      {"inside an unknown element", "<meta><x><project_name>deep</project_name></x></meta>",
       "\"deep\""},
      {"inside individuals it is passed over",
       "<individuals><project_name>no</project_name></individuals>", "\"\""},
      {"none at all", "<other>text</other>", "\"\""},
  };
  // The root is added here, so each case gives only what stands inside it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Map document = readText("<r>" + c.element + "</r>");
    EXPECT_EQ(show(*document.find("project_name")), c.expected);
  }
}

// The second remarks element replaces the first instead of being joined to it. An empty one gives
// null, the same value a dovelition gets when it has no remarks at all.
TEST(XmlReader, DateAndRemarksAreTextContentToo) {
  const Map document = readText(
      "<r><date>\n 2021-05-01 </date><dovelitions><dovelition label='d'><remarks>first"
      "</remarks><remarks>two\nlines &amp; more</remarks></dovelition><dovelition label='e'>"
      "<remarks/></dovelition></dovelitions></r>");
  EXPECT_EQ(show(*document.find("date")), "\"\n 2021-05-01 \"");
  EXPECT_EQ(show(*document.find("dovelitions")),
            "{\"1\": {\"label\": \"d\", \"remarks\": \"two\nlines & more\", \"subsets\": {}}, "
            "\"2\": {\"label\": \"e\", \"remarks\": null, \"subsets\": {}}}");
}

// Replacing a record keeps the place of the first but nothing of its content: with id a given
// twice, the result has w and t2, and both v and t1 are gone. Entries the reader adds, such as
// types, remarks and subsets, win over attributes of the same name yet stay where the attribute
// stood. So types='x' turns into an empty map in front of k, while "Types" is a different, unknown
// name and keeps its text.
TEST(XmlReader, RecordsAndTheEntriesTheReaderAdds) {
  checkCases({
      {"a record without its identity attribute is stored under a null key, and a second one "
       "replaces the first",
       "<r><individuals><individual a='1'/><individual id='x'/><individual b='2'/></individuals>"
       "</r>",
       "individuals", "{null: {\"b\": \"2\", \"types\": {}}, \"x\": {\"types\": {}}}"},
      {"null keys in every map",
       "<r><individuals><individual id='a'><type note='t'/></individual></individuals>"
       "<dovelitions><dovelition label='d'><subsets><subset><individual s='1'/></subset>"
       "</subsets></dovelition></dovelitions></r>",
       "individuals", "{\"a\": {\"types\": {null: {\"note\": \"t\"}}}}"},
      {"null subset label and membership ref",
       "<r><dovelitions><dovelition label='d'><subsets><subset><individual note='1'/></subset>"
       "</subsets></dovelition></dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"label\": \"d\", \"remarks\": null, \"subsets\": {null: {\"individuals\": "
       "{null: {\"note\": \"1\"}}}}}}"},
      {"null locality", "<r><locations><coordinates synonyms='s'/></locations></r>",
       "location_synonyms", "{\"s\": null}"},
      {"the same id twice: the first place, the second record with its own types",
       "<r><individuals><individual id='a' v='1'><type status='t1'/></individual>"
       "<individual id='b'/><individual id='a' w='2'><type status='t2'/></individual>"
       "</individuals></r>",
       "individuals", "{\"a\": {\"w\": \"2\", \"types\": {\"t2\": {}}}, \"b\": {\"types\": {}}}"},
      {"repeated statuses, labels, refs and localities replace in place",
       "<r><dovelitions><dovelition label='d'><subsets><subset label='1'><individual ref='a' "
       "score='1'/><individual ref='b'/><individual ref='a' score='2'/></subset><subset "
       "label='2'/><subset label='1' n='x'><individual ref='c'/></subset></subsets></dovelition>"
       "</dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"label\": \"d\", \"remarks\": null, \"subsets\": {\"1\": {\"n\": \"x\", "
       "\"individuals\": {\"c\": {}}}, \"2\": {\"individuals\": {}}}}}"},
      {"an attribute named like an entry the reader adds keeps its place",
       "<r><individuals><individual id='a' types='x' Types='y' k='1'/></individuals></r>",
       "individuals", "{\"a\": {\"types\": {}, \"Types\": \"y\", \"k\": \"1\"}}"},
      {"the same for dovelitions and subsets",
       "<r><dovelitions><dovelition subsets='s' label='d' remarks='r' x='1'><subsets><subset "
       "label='1' individuals='i' s='2'/></subsets></dovelition></dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"subsets\": {\"1\": {\"individuals\": {}, \"s\": \"2\"}}, \"label\": \"d\", "
       "\"remarks\": null, \"x\": \"1\"}}"},
      {"dovelitions are numbered, with or without label",
       "<r><dovelitions><dovelition/><dovelition label='x'/><dovelition label='x'/>"
       "</dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"remarks\": null, \"subsets\": {}}, \"2\": {\"label\": \"x\", \"remarks\": "
       "null, \"subsets\": {}}, \"3\": {\"label\": \"x\", \"remarks\": null, \"subsets\": {}}}"},
      {"synonyms: empty pieces skipped, pieces untrimmed, a synonym named again moves",
       "<r><locations><coordinates locality='L1' synonyms='a;;b;'/><coordinates locality='L2' "
       "synonym='a; b'/></locations></r>",
       "location_synonyms", "{\"a\": \"L2\", \"b\": \"L1\", \" b\": \"L2\"}"},
  });
}

// Memberships usually follow the order of the individuals, which the reader uses to find their
// ids; any other order, gaps, repeats and refs to no individual must read the same.
TEST(XmlReader, MembershipsInAnyOrderNameTheirIndividuals) {
  // The same function names the individuals and the refs to them, so a ref matches unless a test
  // writes another name on purpose.
  const auto id = [](int i) {
    std::string text = "i";
    text += std::to_string(i);
    return text;
  };
  std::string xml = "<r><individuals>";
  for (int i = 0; i < 400; ++i) xml += "<individual id='" + id(i) + "'/>";
  xml += "</individuals><dovelitions><dovelition label='d'><subsets>";
  // Each membership carries its position in the list as n. When a ref comes up again, n tells
  // which of the two records was kept.
  const auto subset = [&](const std::string& label, const std::vector<std::string>& refs) {
    xml += "<subset label='" + label + "'>";
    for (std::size_t n = 0; n < refs.size(); ++n) {
      xml += "<individual ref='" + refs[n] + "' n='" + std::to_string(n) + "'/>";
    }
    xml += "</subset>";
  };
  // Four ways to depart from a simple walk through the individuals: every third one; 5, 102, 199,
  // 296 and 393 with wide gaps; 399 down to 39 in steps of 40; and a mixture that goes back,
  // repeats itself and names an individual that does not exist.
  std::vector<std::string> ordered, gaps, reversed, mixed;
  for (int i = 0; i < 400; i += 3) ordered.push_back(id(i));
  for (int i = 5; i < 400; i += 97) gaps.push_back(id(i));
  for (int i = 399; i >= 0; i -= 40) reversed.push_back(id(i));
  mixed = {id(7), id(8), "nobody", id(9), id(8), id(3), id(200), id(201), id(7), "nobody"};
  subset("ordered", ordered);
  subset("gaps", gaps);
  subset("reversed", reversed);
  subset("mixed", mixed);
  xml += "</subsets></dovelition></dovelitions></r>";

  const Map document = readText(xml);
  // Every step uses at, so a level missing from the document stops the test here instead of giving
  // an empty picture.
  const Map& subsets = document.at("dovelitions").asMap().at("1").asMap().at("subsets").asMap();
  // Each subset as "ref:n" in order; a repeated ref keeps its first place and takes the later n.
  const auto members = [&](const std::string& label) {
    std::string out;
    for (const Entry& member : subsets.at(label).asMap().at("individuals").asMap()) {
      out += member.key.str() + ":" + member.value.asMap().at("n").asText().str() + " ";
    }
    return out;
  };
  // Works out the same rule independently with a plain list: a new ref is added at the end, a
  // known one only has its position overwritten.
  const auto expected = [](const std::vector<std::string>& refs) {
    std::vector<std::pair<std::string, std::size_t>> kept;
    for (std::size_t n = 0; n < refs.size(); ++n) {
      auto at =
          std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == refs[n]; });
      if (at == kept.end()) {
        kept.emplace_back(refs[n], n);
      } else {
        at->second = n;
      }
    }
    std::string out;
    for (const auto& [ref, n] : kept) out += ref + ":" + std::to_string(n) + " ";
    return out;
  };
  EXPECT_EQ(members("ordered"), expected(ordered));
  EXPECT_EQ(members("gaps"), expected(gaps));
  EXPECT_EQ(members("reversed"), expected(reversed));
  EXPECT_EQ(members("mixed"), expected(mixed));
  // The same result written out by hand, so that it does not rest on the helper above. i7 stands
  // at positions 0 and 8 and keeps its first place with 8; "nobody" at 2 and 9 is kept as 9; i8 at
  // 1 and 4 as 4.
  EXPECT_EQ(members("mixed"), "i7:8 i8:4 nobody:9 i9:3 i3:5 i200:6 i201:7 ");
}

// The start of a container clears what an earlier one of the same name collected, so only the last
// one counts, even if it is empty. Numbering of dovelitions starts again at 1. A new locations
// element must clear the synonym map along with the locations, or "x" would still point to the
// dropped "A".
TEST(XmlReader, RepeatedContainersEmptyWhatCameBefore) {
  checkCases({
      {"individuals",
       "<r><individuals><individual id='a'/></individuals><individuals>"
       "<individual id='b'/></individuals></r>",
       "individuals", "{\"b\": {\"types\": {}}}"},
      {"dovelitions, numbered again from 1",
       "<r><dovelitions><dovelition label='a'/><dovelition label='b'/></dovelitions>"
       "<dovelitions><dovelition label='c'/></dovelitions></r>",
       "dovelitions", "{\"1\": {\"label\": \"c\", \"remarks\": null, \"subsets\": {}}}"},
      {"subsets of one dovelition",
       "<r><dovelitions><dovelition label='d'><subsets><subset label='1'/></subsets>"
       "<subsets><subset label='2'/></subsets></dovelition></dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"label\": \"d\", \"remarks\": null, \"subsets\": {\"2\": {\"individuals\": "
       "{}}}}}"},
      {"locations and their synonyms",
       "<r><locations><coordinates locality='A' synonyms='x'/></locations><locations>"
       "<coordinates locality='B'/></locations></r>",
       "location_synonyms", "{}"},
      {"an empty container empties too",
       "<r><locations><coordinates locality='A'/></locations><locations/></r>", "locations", "{}"},
  });
}

// A level ends at the first end tag that has its name, whichever start tag that belongs to. In the
// first case the end of the inner individual b closes the level of a, so t1 is kept, t2 is passed
// over and b itself leaves no record. In the second the inner dovelitions end tag closes the list,
// so "c" is not read although it stands inside the outer element.
TEST(XmlReader, NestedElementsOfTheSameName) {
  checkCases({
      {"an individual inside an individual ends the outer one's level",
       "<r><individuals><individual id='a'><type status='t1'/><individual id='b'/>"
       "<type status='t2'/></individual><individual id='c'/></individuals></r>",
       "individuals", "{\"a\": {\"types\": {\"t1\": {}}}, \"c\": {\"types\": {}}}"},
      {"dovelitions inside dovelitions: the inner start is passed over, its dovelition read, and "
       "its end tag ends the outer level",
       "<r><dovelitions><dovelition label='a'/><dovelitions><dovelition label='b'/>"
       "</dovelitions><dovelition label='c'/></dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"label\": \"a\", \"remarks\": null, \"subsets\": {}}, \"2\": {\"label\": "
       "\"b\", \"remarks\": null, \"subsets\": {}}}"},
      {"a type inside a type is a further type",
       "<r><individuals><individual id='a'><type status='t1'><type status='t2'/></type>"
       "</individual></individuals></r>",
       "individuals", "{\"a\": {\"types\": {\"t1\": {}, \"t2\": {}}}}"},
      {"an individual inside a membership is a further membership; a type there is passed over",
       "<r><dovelitions><dovelition label='d'><subsets><subset label='1'><individual ref='a'>"
       "<type status='t'/><individual ref='b'/></individual></subset></subsets></dovelition>"
       "</dovelitions></r>",
       "dovelitions",
       "{\"1\": {\"label\": \"d\", \"remarks\": null, \"subsets\": {\"1\": {\"individuals\": "
       "{\"a\": {}, \"b\": {}}}}}}"},
      {"coordinates inside coordinates is a further location",
       "<r><locations><coordinates locality='A'><coordinates locality='B'/></coordinates>"
       "</locations></r>",
       "locations", "{\"A\": {}, \"B\": {}}"},
      {"elements where no level acts are passed over",
       "<r><individual id='root'/><subset label='s'/><dovelition label='d'/><individuals>"
       "<coordinates locality='x'/><dovelitions/></individuals></r>",
       "individuals", "{}"},
  });
}

// Names in a namespace match neither the vocabulary nor the types. That is why g:Lat='x' is kept
// as text, where a plain Lat='x' would fail as no number, and why g:id leaves its individual under
// the null key. The xml prefix needs no declaration and is written out with its full namespace.
TEST(XmlReader, Namespaces) {
  checkCases({
      {"an attribute in a namespace is named in Clark notation",
       "<r xmlns:g='urn:g'><individuals><individual id='a' g:note='n' xml:lang='en' "
       "g:Lat='x'/></individuals></r>",
       "individuals",
       "{\"a\": {\"{urn:g}note\": \"n\", \"{http://www.w3.org/XML/1998/namespace}lang\": "
       "\"en\", \"{urn:g}Lat\": \"x\", \"types\": {}}}"},
      {"an identity attribute in a namespace is not the identity",
       "<r xmlns:g='urn:g'><individuals><individual g:id='a'/></individuals></r>", "individuals",
       "{null: {\"{urn:g}id\": \"a\", \"types\": {}}}"},
      {"namespace declarations are not attributes, and a default namespace does not apply to "
       "attributes",
       "<r><individuals xmlns:g='urn:g'><individual xmlns:h='urn:h' id='a'/></individuals></r>",
       "individuals", "{\"a\": {\"types\": {}}}"},
      {"an element in a namespace matches no name",
       "<r xmlns:g='urn:g'><g:individuals><individual id='a'/></g:individuals><individuals>"
       "<g:individual id='b'/><individual id='c'/></individuals></r>",
       "individuals", "{\"c\": {\"types\": {}}}"},
      {"an element whose namespace is undone matches again",
       "<r xmlns='urn:x'><individuals xmlns=''><individual id='a'/></individuals></r>",
       "individuals", "{\"a\": {\"types\": {}}}"},
  });
}

// A document type declaration is not refused as such: defaults declared inside the document are
// applied. a1 gets the voucher "none" from there, and a2 keeps its own.
TEST(XmlReader, AttributeDefaultsOfTheInternalSubsetApply) {
  const Map document = DovelParserXML(kData / "attribute_defaults.xml").generateData();
  EXPECT_EQ(show(*document.find("individuals")),
            "{\"a1\": {\"voucher\": \"none\", \"types\": {}}, \"a2\": {\"voucher\": \"V 2\", "
            "\"types\": {}}}");
}

// ---- Failures ----

TEST(XmlReader, MalformedTextNamesFileLineColumnAndTheFault) {
  const struct {
    std::string xml;
    std::string where;
  } cases[] = {
      {"", "1:1: no element found"},
      {"<r>\n  <individuals>\n", "3:1: no element found"},
      {"<r>\n  <individuals></r>", "2:18: mismatched tag"},
      {"<r><g:x/></r>", "1:4: unbound prefix"},
      {"<r/>\n<r/>", "2:1: junk after document element"},
      {"<r>&undefined;</r>", "1:4: undefined entity"},
      {"<r a='1' a='2'/>", "1:10: duplicate attribute"},
      {"<r>\xff</r>", "1:4: not well-formed (invalid token)"},
      {"<r>&#1;</r>", "1:4: reference to invalid character number"},
      {"begin dovel;\n", "1:1: syntax error"},
  };
  for (const auto& c : cases) {
    const std::string message = readFailureOfText<XmlSyntaxError>(c.xml);
    EXPECT_EQ(message, std::string(kTextName) + ":" + c.where) << c.xml;
  }
}

// These are FileError and not a fault in the XML, so the message has the path and the system's
// reason but no line or column. For a folder only the reason is checked, not the wording around
// it.
TEST(XmlReader, FilesThatCannotBeReadFailWithTheSystemError) {
  TempFolder folder;
  EXPECT_EQ(
      readFailure<FileError>(folder / "missing.xml"),
      (folder / "missing.xml").string() + ": cannot open the file: No such file or directory");
  const std::string message = readFailure<FileError>(folder.path());
  EXPECT_NE(message.find("Is a directory"), std::string::npos) << message;
}

// ---- Safety ----

TEST(XmlReaderSafety, EntityDeclarationsAreRefused) {
  // The declaration itself is refused, before any reference to it could be expanded. The fixture
  // therefore costs no more memory than its own few lines.
  const fs::path laughs = kData / "billion_laughs.xml";
  EXPECT_EQ(readFailure<XmlRefusedError>(laughs),
            laughs.string() + ":3:16: entity declarations are not supported");

  // Never being used does not excuse a declaration. Column 30 is where its value begins: 13
  // characters up to the bracket, 9 for "<!ENTITY " and 7 for the name and its blank come before
  // it. Parameter entities and unparsed ones, below, are refused in the same way.
  const std::string unused = readFailureOfText<XmlRefusedError>(
      "<!DOCTYPE r [<!ENTITY unused 'x'>]><r><project_name>p</project_name></r>");
  EXPECT_EQ(unused, std::string(kTextName) + ":1:30: entity declarations are not supported");
  EXPECT_NE(readFailureOfText<XmlRefusedError>("<!DOCTYPE r [<!ENTITY % pe 'x'>]><r/>")
                .find("entity declarations are not supported"),
            std::string::npos);
  EXPECT_NE(readFailureOfText<XmlRefusedError>(
                "<!DOCTYPE r [<!NOTATION n SYSTEM 'n'><!ENTITY u SYSTEM 'u' NDATA n>]><r/>")
                .find("entity declarations are not supported"),
            std::string::npos);
}

TEST(XmlReaderSafety, ExternalEntitiesAreNeverRead) {
  // This text must not be empty, since an empty one would be found in every message and fail the
  // comparison below.
  const std::string secret = readWholeFile(kData / "secret.txt");
  for (const char* fixture : {"external_entity.xml", "external_dtd.xml", "external_dtd_public.xml",
                              "parameter_entity_reference.xml"}) {
    SCOPED_TRACE(fixture);
    // readFailure also fails the test if the read succeeds, so no document built from an outside
    // file can slip through. The message is searched as well, because an error could quote what
    // was read.
    const std::string message = readFailure<XmlRefusedError>(kData / fixture);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find(secret), std::string::npos);
  }
}

TEST(XmlReaderSafety, ADocumentThatNeedsAnUnreadDefinitionIsRefused) {
  // Entities and attribute defaults may come from the external definition. As it is never read,
  // going on could drop them without notice, so the document is refused unless it declares itself
  // standalone.
  const fs::path external = kData / "external_dtd.xml";
  EXPECT_EQ(readFailure<XmlRefusedError>(external),
            external.string() +
                ":2:26: the document depends on an external document type definition, which is "
                "never read (a document that does not can say standalone=\"yes\")");

  // Standalone, the external definition is not needed: the document reads, and an entity it
  // does not declare is the usual well-formedness error instead of being dropped.
  const Map document = DovelParserXML(kData / "external_dtd_standalone.xml").generateData();
  EXPECT_EQ(show(*document.find("project_name")), "\"frogs\"");
  const fs::path undefined = kData / "external_dtd_standalone_undefined.xml";
  // Standalone, the name can have no definition elsewhere, so this is a syntax error at the
  // reference and not a refusal.
  EXPECT_EQ(readFailure<XmlSyntaxError>(undefined), undefined.string() + ":5:5: undefined entity");
}

TEST(XmlReaderSafety, AHugeAttributeValueAndAHugeTextAreRead) {
  // 50 MiB, or 52,428,800 bytes. The parser delivers text this long in many pieces, which have to
  // be joined in order and without loss.
  constexpr std::size_t kSize = std::size_t{50} << 20;
  TempFolder folder;
  const fs::path path = folder / "huge.xml";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string piece(1 << 20, 'q');
    // Writes in pieces of 1 MiB and then the remainder, so the test need not hold the whole value
    // as well. count is a copy that the loop uses up.
    const auto letters = [&](std::size_t count) {
      for (; count >= piece.size(); count -= piece.size()) out << piece;
      out << piece.substr(0, count);
    };
    out << "<r><individuals><individual id='a' voucher='x";
    // With the "x" before it and "yz" after it, the value is exactly kSize bytes long.
    letters(kSize - 3);
    out << "yz'/></individuals><project_name>";
    letters(kSize);
    out << "</project_name></r>";
  }
  // The block above has closed the stream by now, so everything is on disk before the reader opens
  // the file.
  const Map document = DovelParserXML(path).generateData();
  const Value& voucher = *document.find("individuals")->asMap().find("a")->asMap().find("voucher");
  ASSERT_TRUE(voucher.isText());
  EXPECT_EQ(voucher.textView().size(), kSize);
  // The letters at both ends differ from the filling, so a piece that was lost or swapped at
  // either end shows even where the length is right.
  EXPECT_EQ(voucher.textView().substr(0, 2), "xq");
  EXPECT_EQ(voucher.textView().substr(kSize - 2), "yz");
  EXPECT_EQ(document.find("project_name")->textView().size(), kSize);
}

// Depth has to be counted, or kept on the heap; one function call per level would run out of stack
// long before a million.
TEST(XmlReaderSafety, AMillionLevelsOfNestingDoNotOverflowTheStack) {
  constexpr int kDepth = 1000000;
  TempFolder folder;
  const fs::path path = folder / "deep.xml";
  {
    std::ofstream out(path, std::ios::binary);
    out << "<r>";
    // The nesting is tested in both states of the walk: a million levels before any recognised
    // element, and another million inside individuals. The name and the single record at the
    // bottom must still be found.
    for (int i = 0; i < kDepth; ++i) out << "<a>";
    out << "<project_name>deep</project_name><individuals>";
    for (int i = 0; i < kDepth; ++i) out << "<b>";
    out << "<individual id='x'/>";
    for (int i = 0; i < kDepth; ++i) out << "</b>";
    out << "</individuals>";
    for (int i = 0; i < kDepth; ++i) out << "</a>";
    out << "</r>";
  }
  const Map document = DovelParserXML(path).generateData();
  EXPECT_EQ(show(*document.find("project_name")), "\"deep\"");
  EXPECT_EQ(show(*document.find("individuals")), "{\"x\": {\"types\": {}}}");
}

// ---- Encodings ----

TEST(XmlReaderEncodings, DeclaredOrMarkedEncodingsAreRead) {
  const struct {
    const char* file;
    std::string projectName;
    std::string id;
  } cases[] = {
      {"encoding_utf-16le_bom.xml", "R\u00edo \U0001F438", "\u00e91"},
      {"encoding_utf-16be_bom.xml", "R\u00edo \U0001F438", "\u00e91"},
      {"encoding_utf-16le_declared.xml", "R\u00edo \U0001F438", "\u00e91"},
      {"encoding_iso-8859-1.xml", "R\u00edo \u00d1and\u00fa", "\u00ff2"},
      {"encoding_latin1_alias.xml", "R\u00edo \u00d1and\u00fa", "\u00ff2"},
      {"encoding_us-ascii.xml", "R\u00edo", "a1"},
      {"encoding_windows-1252.xml", "\u20ac R\u00edo \u00d1and\u00fa", "\u00df1"},
      {"encoding_iso-8859-15.xml", "Kosten in \u20ac", "\u0152uf"},
      {"encoding_shift_jis.xml", "\u65e5\u672c\u306e\u30ab\u30a8\u30eb", "\uff76\uff74\uff991"},
      {"encoding_euc-jp.xml", "\u65e5\u672c\u306e\u30ab\u30a8\u30eb", "\u86d91"},
      {"encoding_utf8_alias.xml", "R\u00edo \u65e5\u672c", "\u00e91"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // An exception is reported under the file's name and the next encoding is still tried; only a
    // wrong number of individuals ends the whole test, because entryAt(0) relies on it.
    try {
      const Map document = DovelParserXML(kData / c.file).generateData();
      EXPECT_EQ(document.find("project_name")->textView(), c.projectName);
      const Map& individuals = document.find("individuals")->asMap();
      ASSERT_EQ(individuals.size(), 1u);
      EXPECT_EQ(individuals.entryAt(0).key.view(), c.id);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

// The reason is part of the message, since an unknown name, an encoding with other codes for ASCII
// characters and one that is not byte-oriented are different problems for the user.
TEST(XmlReaderEncodings, EncodingsThatCannotBeReadAreNamed) {
  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"encoding_unknown.xml",
       "the encoding \"x-no-such-encoding\" cannot be read: it is not a known encoding"},
      {"encoding_ibm037.xml",
       "the encoding \"IBM037\" cannot be read: it does not keep ASCII characters as they are"},
      {"encoding_utf-7.xml",
       "the encoding \"UTF-7\" cannot be read: it is not a byte-oriented encoding that keeps "
       "ASCII characters as they are"},
  };
  for (const auto& c : cases) {
    // Column 31 is where the encoding's name begins: <?xml version="1.0" encoding=" is 30
    // characters long.
    const fs::path path = kData / c.file;
    EXPECT_EQ(readFailure<XmlRefusedError>(path), path.string() + ":1:31: " + c.message);
  }
  // GB18030 tells the length of a sequence only by its second byte.
  EXPECT_NE(readFailure<XmlRefusedError>(kData / "encoding_gb18030.xml")
                .find("the encoding \"GB18030\" cannot be read"),
            std::string::npos);
}

// "utf8" without the hyphen is not a name the parser knows itself, so the file goes through a
// converter that can hand over characters only up to U+FFFF. The alias file in the table above
// stays below that limit and reads; the frog, U+1F438, does not.
TEST(XmlReaderEncodings, CharactersBeyondTheBasicPlaneThroughAConverterAreNamed) {
  const fs::path path = kData / "encoding_utf8_alias_beyond_bmp.xml";
  EXPECT_EQ(readFailure<XmlRefusedError>(path),
            path.string() +
                ":3:22: the encoding \"utf8\" cannot be read: the character U+1F438 lies beyond "
                "U+FFFF, which the parser takes only from files in UTF-8 or UTF-16 declared by "
                "those names");
}

// The three bytes are U+FEFF in UTF-8. They mark the encoding and must not count as text before
// the root, which would make the document malformed.
TEST(XmlReaderEncodings, Utf8WithAByteOrderMark) {
  const Map document = readText("\xEF\xBB\xBF<r><project_name>R\u00edo</project_name></r>");
  EXPECT_EQ(show(*document.find("project_name")), "\"R\u00edo\"");
}

// One of the two signs is enough: the table above has a UTF-16 file with a mark and one with only
// a declaration. With neither, the message says what is needed instead of reporting an invalid
// character.
TEST(XmlReaderEncodings, Utf16WithoutByteOrderMarkOrDeclarationIsNotXml) {
  for (const char* file : {"encoding_utf-16le_unmarked.xml", "encoding_utf-16be_unmarked.xml"}) {
    const fs::path path = kData / file;
    EXPECT_EQ(readFailure<XmlSyntaxError>(path),
              path.string() +
                  ":1:1: a file in UTF-16 begins with a byte-order mark or an XML declaration");
  }
}

// US-ASCII ends at byte 0x7F. A byte above it is a syntax error at its place, not a refusal,
// because the encoding itself can be read, and it is not replaced by a guess.
TEST(XmlReaderEncodings, BytesOutsideTheDeclaredEncodingAreMalformed) {
  const fs::path path = kData / "encoding_us-ascii_invalid.xml";
  EXPECT_EQ(readFailure<XmlSyntaxError>(path),
            path.string() + ":3:18: not well-formed (invalid token)");
}

}  // namespace
}  // namespace dovel
