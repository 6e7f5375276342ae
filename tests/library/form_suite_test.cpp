// What every form must do, one suite run over each: its fixture files read as the documents they
// hold, each document written back as the exact text of its file, what a writer wrote read back as
// the same document, and malformed text refused with the form's parse error and its exact message.
// A form joins the suite with a description below: its fixtures, its reader and writer, its error.
// The quirks of each form stay in its own reader and writer tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/forms/xml_expat.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kData = DOVEL_TEST_DATA;

// A fixture file and the document it holds, as its JSON text (which shows every entry in order,
// texts in quotes, integers without and reals with a point or an exponent). `exact`: the file is
// what the form's writer writes for that document, to the byte.
struct Fixture {
  std::string file;
  std::string json;
  bool exact;
};

// A text the form refuses, and the message after the name of the file.
struct Malformed {
  std::string what;
  std::string text;
  std::string message;
};

struct MatricialForm {
  using ParseError = FormatError;
  static constexpr const char* kFolder = "matricial";
  static constexpr const char* kCaseName = "case.dovel";
  static Dovel read(const fs::path& path) { return Dovel::fromMatricial(path); }
  static Dovel readText(const std::string& text, const std::string& name) {
    return Dovel::fromMatricialText(text, name);
  }
  static std::string write(const Dovel& dovel) { return matricialText(dovel); }

  static std::vector<Fixture> fixtures() {
    return {
        {"frogs.dovel",
         R"({"individuals": {"ind1": {"types": {}}, "ind2": {"types": {}}, "ind3": {"types": {}}}, )"
         R"("dovelitions": {"1": {"label": "coarse", "remarks": null, "subsetScoreType": "support", )"
         R"("dovelitionScore": 0.8, "subsets": {"1": {"score": 0.9, "individuals": {"ind1": )"
         R"({"score": 1.0}, "ind2": {"score": 0.5}}}, "2": {"score": null, "individuals": {"ind3": )"
         R"({"score": null}}}}}, "2": {"label": "fine", "remarks": null, "subsetScoreType": null, )"
         R"("dovelitionScore": null, "subsets": {"1": {"score": 0.25, "individuals": {"ind1": )"
         R"({"score": 0.75}}}, "2": {"score": 0.0, "individuals": {"ind2": {"score": 0.0}}}, "3": )"
         R"({"score": 1.0, "individuals": {"ind3": {"score": 0.0}}}}}}, "locations": {}, )"
         R"("project_name": "Frogs of the valley", "date": "2021-03-04T10:00:00"})",
         true},
        // An empty project name or date reads as one space, which is written back as it stands:
        // these two files are the writer's text for the empty entries instead.
        {"two_dovelitions.dovel",
         R"({"individuals": {"x": {"types": {}}, "y": {"types": {}}, "z": {"types": {}}}, )"
         R"("dovelitions": {"1": {"label": "a", "remarks": null, "individualScoreType": null, )"
         R"("dovelitionScore": 0.5, "subsets": {"1": {"individuals": {"x": {}, "y": {}}}, "2": )"
         R"({"individuals": {"z": {}}}}}, "2": {"label": "b", "remarks": null, )"
         R"("individualScoreType": "posterior", "dovelitionScore": 0.25, "subsets": {"1": )"
         R"({"individuals": {"x": {}, "y": {}, "z": {}}}}}}, "locations": {}, "project_name": " ", )"
         R"("date": " "})",
         false},
        {"empty_dataset.dovel",
         R"({"individuals": {}, "dovelitions": {}, "locations": {}, "project_name": " ", )"
         R"("date": " "})",
         false},
    };
  }

  static std::vector<Malformed> malformed() {
    const std::string assignment = "individual_assignment =\nx : 1 ;\n";
    return {
        {"an empty text", "", ": the file is empty (no n_dovelitions statement)"},
        {"no date statement",
         "project_name = p;\nn_dovelitions = 1 : a;\nn_subsets = 1;\n" + assignment,
         ": no date statement"},
        {"bytes that are not UTF-8", "project_name = p;\ndate = d\xFF;\n",
         ":2: the file is not valid UTF-8 text: byte 0xFF at column 9 does not belong to a UTF-8 "
         "character"},
        {"an entry without ':'",
         "project_name = p;\ndate = d;\nn_dovelitions = 1 : a;\nn_subsets = 1;\n"
         "individual_assignment =\nx 1 ;\nend;",
         ":6: entry \"x 1 ;\" has no ':' (expected a name, ':' and the parts of each dovelition "
         "separated by '/')"},
    };
  }
};

struct XmlForm {
  using ParseError = XmlSyntaxError;
  static constexpr const char* kFolder = "xml";
  static constexpr const char* kCaseName = "case.xml";
  static Dovel read(const fs::path& path) { return Dovel::fromXML(path); }
  static Dovel readText(const std::string& text, const std::string& name) {
    return Dovel::fromXMLText(text, name);
  }
  static std::string write(const Dovel& dovel) { return xmlText(dovel); }

  static std::vector<Fixture> fixtures() {
    return {
        {"round_trip.xml",
         R"({"project_name": "Frogs & toads\nof the valley", "date": "2021-05-01T10:30:00", )"
         R"("individuals": {"A1": {"decimalLatitude": 12.5, "decimalLongitude": -3.25, "voucher": )"
         R"("it's \"V1\"", "note": "say \"hi\"", "{urn:example:field}collector": "Ana", )"
         R"("{http://www.w3.org/XML/1998/namespace}lang": "es", "types": {}}, "A2": {"elevation": )"
         R"(1e-05, "measurementAccuracy": 7, "types": {"holotype": {"namePublishedInYear": "1999", )"
         R"("scientificNameAuthorship": "Smith & Jones"}, "paratype": {}}}, "R\u00edo": )"
         R"({"types": {}}}, "dovelitions": {"1": {"label": "morph", "dovelitionScore": 0.75, )"
         R"("dovelitionScoreType": "likelihood", "remarks": "by morphology\r\nsecond line <b>", )"
         R"("subsets": {"1": {"score": 0.9, "individuals": {"A1": {"score": 1.0}}}, "2": )"
         R"({"individuals": {}}}}, "2": {"label": "", "remarks": null, "subsets": {}}, "3": )"
         R"({"label": "morph", "remarks": null, "subsets": {"1": {"individuals": {"A2": {}}}}}}, )"
         R"("locations": {"Valley": {"decimalLatitude": 1.0, "decimalLongitude": 2.0, "synonyms": )"
         R"("Val;Vly", "note": "a\nb\tc\r"}}, "location_synonyms": {"Val": "Valley", "Vly": )"
         R"("Valley"}})",
         true},
        // Written back, this file gains the empty date it leaves out.
        {"worked_example.xml",
         R"({"project_name": "Valley frogs", "date": "", "individuals": {"A1": {"decimalLatitude": )"
         R"(12.5, "voucher": "V 1", "types": {}}, "A2": {"types": {"holotype": )"
         R"({"namePublishedInYear": "1999"}}}}, "dovelitions": {"1": {"label": "morph", )"
         R"("dovelitionScore": 0.75, "remarks": "by morphology", "subsets": {"1": {"score": 0.9, )"
         R"("individuals": {"A1": {"score": 1.0}}}, "2": {"individuals": {"A2": {}}}}}}, )"
         R"("locations": {"Valley": {"decimalLatitude": 1.0, "decimalLongitude": 2.0, )"
         R"("synonyms": "Val;Vly"}}, "location_synonyms": {"Val": "Valley", "Vly": "Valley"}})",
         false},
    };
  }

  static std::vector<Malformed> malformed() {
    return {
        {"an empty text", "", ":1:1: no element found"},
        {"a mismatched end tag", "<r>\n  <individuals></r>", ":2:18: mismatched tag"},
        {"text of the other form", "begin dovel;\n", ":1:1: syntax error"},
        {"an element cut off", "<root>\n\t<individuals>\n", ":3:1: no element found"},
    };
  }
};

// Reads the text from memory, named `Form::kCaseName` in messages as a file would be.
template <typename Form>
class Reading {
 public:
  Dovel read(const std::string& text) { return Form::readText(text, Form::kCaseName); }

  std::string failure(const std::string& text) {
    return testing::thrownMessage<typename Form::ParseError>(
        [&] { Form::readText(text, Form::kCaseName); });
  }
};

template <typename Form>
class FormSuite : public ::testing::Test {
 protected:
  static fs::path fixture(const Fixture& f) { return kData / Form::kFolder / f.file; }
};

using Forms = ::testing::Types<MatricialForm, XmlForm>;

class FormName {
 public:
  template <typename Form>
  static std::string GetName(int) {
    return std::is_same_v<Form, MatricialForm> ? "Matricial" : "Xml";
  }
};

TYPED_TEST_SUITE(FormSuite, Forms, FormName);

TYPED_TEST(FormSuite, ReadsEachFixtureAsTheDocumentItHolds) {
  for (const Fixture& f : TypeParam::fixtures()) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(toJson(TypeParam::read(this->fixture(f)).dovelDict()), f.json);
  }
}

TYPED_TEST(FormSuite, WritesEachDocumentAsTheExactTextOfItsFixture) {
  std::size_t exact = 0;
  for (const Fixture& f : TypeParam::fixtures()) {
    if (!f.exact) continue;
    SCOPED_TRACE(f.file);
    ++exact;
    EXPECT_EQ(TypeParam::write(TypeParam::read(this->fixture(f))), readWholeFile(this->fixture(f)));
  }
  EXPECT_GT(exact, 0u) << "the form has no fixture that its writer writes exactly";
}

TYPED_TEST(FormSuite, ReadsBackWhatItWroteAsTheSameDocument) {
  for (const Fixture& f : TypeParam::fixtures()) {
    SCOPED_TRACE(f.file);
    const Dovel first = TypeParam::read(this->fixture(f));
    const std::string text = TypeParam::write(first);
    Reading<TypeParam> reading;
    const Dovel second = reading.read(text);
    EXPECT_EQ(second.dovelDict(), first.dovelDict()) << text;
    // Written again, the text does not change.
    EXPECT_EQ(TypeParam::write(second), text);
  }
}

TYPED_TEST(FormSuite, RefusesMalformedTextWithItsParseError) {
  for (const Malformed& m : TypeParam::malformed()) {
    SCOPED_TRACE(m.what);
    Reading<TypeParam> reading;
    EXPECT_EQ(reading.failure(m.text), TypeParam::kCaseName + m.message);
  }
}

}  // namespace
}  // namespace dovel
