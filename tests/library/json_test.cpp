/*
 * Pins the JSON text of a study byte for byte, first for whole documents and single values, then
 * for each route the text can take. toJson returns one string and serves as the reference:
 * writeJson must hand a sink the same bytes in pieces, and JsonWriter, driven call by call, must
 * lay out the same text. One large study, built once, feeds both the test of the pieces and the
 * test of a file write that fails part way.
 */
#include "dovel_parser/forms/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/dovel.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/hostile_support.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

TEST(Json, NewDataset) {
  EXPECT_EQ(toJson(Dovel().dovelDict()),
            "{\"project_name\": \"\", \"date\": \"\", \"individuals\": {}, \"dovelitions\": {}, "
            "\"locations\": {}, \"location_synonyms\": {}}");
}

TEST(Json, WorkedExample) {
  Dovel dovel;
  dovel.addIndividual("A1", {{"locality", "L1"}});
  dovel.addIndividual("A2");
  dovel.addDovelition("alpha", Text(), {{"dovelition_score", 0.9}});
  dovel.addDovelition("beta");
  dovel.addSubset("alpha", "1", {{"score", 0.8}});
  dovel.addSubset("alpha", "2");
  dovel.addSubsetIndividual("alpha", "1", "A1", {{"score", 0.95}});
  dovel.addLocation("L1", {Text("L1b")}, {{"decimalLatitude", 12.5}, {"decimalLongitude", -3.25}});
  // Key order is part of the expected text. Subset "1", added with a score, has "individuals"
  // before "score", while subset "2", added without one, has a null "score" first. Dovelitions are
  // keyed by position, so "alpha" is "1" and keeps its name under "label", and the attribute given
  // as dovelition_score comes out as "dovelitionScore".
  EXPECT_EQ(
      toJson(dovel.dovelDict()),
      R"({"project_name": "", "date": "", "individuals": {"A1": {"types": {}, "locality": "L1"}, "A2": {"types": {}}}, "dovelitions": {"1": {"subsets": {"1": {"individuals": {"A1": {"score": 0.95}}, "score": 0.8}, "2": {"score": null, "individuals": {}}}, "label": "alpha", "remarks": null, "dovelitionScore": 0.9}, "2": {"subsets": {}, "label": "beta", "remarks": null, "dovelitionScore": null}}, "locations": {"L1": {"decimalLatitude": 12.5, "decimalLongitude": -3.25}}, "location_synonyms": {"L1b": "L1"}})");
}

struct JsonCase {
  Value value;
  std::string json;
};

TEST(Json, ValuesAndEscapes) {
  const double inf = std::numeric_limits<double>::infinity();
  // NaN and the infinities are bare words, which standard JSON has no form for. A whole real keeps
  // its ".0", so 2.0 stays distinct from the integer 2. The magnitude 9007199254740993 is 2^53 +
  // 1, which a double cannot hold, so that case fails if integers pass through one. The frog is
  // U+1F438: less 0x10000 it is 0xF438, whose upper bits 0x3D and lower ten bits 0x38 give d83d
  // and dc38. A null key is written "null", apart from the empty key.
  const JsonCase cases[] = {
      {"R\xc3\xado", R"("R\u00edo")"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {1e16, "1e+16"},
      {2.0, "2.0"},
      {-0.0, "-0.0"},
      {0.0001, "0.0001"},
      {Value(std::int64_t{-9007199254740993}), "-9007199254740993"},
      {true, "true"},
      {false, "false"},
      {Value(), "null"},
      {"\xf0\x9f\x90\xb8", R"("\ud83d\udc38")"},  // a frog, above U+FFFF
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t\x01\x1f\x7f", R"("\b\f\n\r\t\u0001\u001f\u007f")"},
      {"\xe2\x82\xac", R"("\u20ac")"},
      {Map{{Text(), 1}, {"", 2}}, R"({"null": 1, "": 2})"},
  };
  for (const JsonCase& test : cases) {
    std::string out;
    appendJson(out, test.value);
    EXPECT_EQ(out, test.json);
  }
}

TEST(Json, TextThatIsNotUtf8IsRefused) {
  std::string out;
  // The byte 0xff occurs nowhere in valid UTF-8. Only the exception is checked, not what the
  // string holds afterwards.
  EXPECT_THROW(appendJson(out, Value("ab\xff")), ValueError);
}

// A study whose JSON text runs to a few megabytes, more than the sink receives at once, with
// texts that need escaping in every piece.
const Dovel& studyOfSeveralMegabytes() {
  // A function-local static is built on the first call and shared by later ones, so the callers
  // must treat it as read-only.
  static const Dovel study = [] {
    Dovel dovel;
    constexpr int kIndividuals = 20000;
    for (int i = 0; i < kIndividuals; ++i) {
      dovel.addIndividual("specimen \"" + std::to_string(i) + "\"",
                          {{"locality", "R\xc3\xado \xf0\x9f\x90\xb8\t" + std::to_string(i % 97)}});
    }
    for (const char* label : {"alpha", "beta", "gamma"}) {
      dovel.addDovelition(label);
      for (int subset = 0; subset < 10; ++subset) {
        dovel.addSubset(label, std::to_string(subset), {{"score", subset / 10.0}});
      }
      for (int i = 0; i < kIndividuals; ++i) {
        // The remainder deals 2000 individuals to each of the ten subsets: individual 12345 joins
        // subset "5" with score 12345 / 20000 = 0.61725. The cast to double keeps the division
        // from truncating to 0.
        dovel.addSubsetIndividual(label, std::to_string(i % 10),
                                  "specimen \"" + std::to_string(i) + "\"",
                                  {{"score", i / double(kIndividuals)}});
      }
    }
    return dovel;
  }();
  return study;
}

// Keeps every piece it is handed, to show how the text arrived.
class RecordingSink final : public TextSink {
 public:
  // The view owns no bytes, so each piece is copied into a string that stays valid after the call
  // returns.
  void write(std::string_view text) override { pieces.emplace_back(text); }
  std::vector<std::string> pieces;
};

TEST(Json, ASinkReceivesTheSameBytesAsTheStringInSeveralPieces) {
  const struct {
    const char* name;
    Dovel dovel;
    bool longerThanTheBuffer;
  } studies[] = {{"a new dataset", Dovel(), false},
                 {"a study of megabytes", studyOfSeveralMegabytes(), true}};
  for (const auto& study : studies) {
    SCOPED_TRACE(study.name);
    RecordingSink sink;
    writeJson(study.dovel.dovelDict(), sink);
    std::string joined;
    for (const std::string& piece : sink.pieces) {
      EXPECT_FALSE(piece.empty());
      joined += piece;
    }
    const std::string whole = toJson(study.dovel.dovelDict());
    EXPECT_EQ(joined, whole);
    if (study.longerThanTheBuffer) {
      // The text arrives in pieces of about a megabyte, never whole.
      EXPECT_GT(whole.size(), std::size_t{3} << 20);
      // Needed beside the size limit below: a little over 3 MiB could still arrive as two pieces
      // of less than 2 MiB each.
      EXPECT_GE(sink.pieces.size(), 3u);
      for (const std::string& piece : sink.pieces) EXPECT_LT(piece.size(), std::size_t{2} << 20);
    } else {
      // A short text must arrive by the time writeJson returns, since the test makes no separate
      // call to flush it.
      EXPECT_EQ(sink.pieces.size(), 1u);
    }
  }
}

TEST(Json, AFileThatRefusesTheTextFailsClearlyAndKeepsTheEarlierFile) {
  TempFolder folder;
  const auto target = folder / "study.json";
  put(target, "an earlier file, kept byte for byte");
  const std::string message = testing::thrownMessage<FileError>([&] {
    // The limit of 65536 bytes is far below the study's text of more than 3 MiB. Being declared
    // first, it is destroyed last, after the sink and the file writer.
    const hostile::FileSizeLimit limit(65536);
    AtomicFileWriter file(target);
    FileSink sink(file);
    writeJson(studyOfSeveralMegabytes().dovelDict(), sink);
    file.commit();
  });
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // message begins with the target's path.
  EXPECT_EQ(message.rfind(target.string() + ": ", 0), 0u) << message;
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_EQ(readWholeFile(target), "an earlier file, kept byte for byte");
  // A count of one means that only the earlier file is left, with no partial or temporary file
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A report written item by item has the layout of a document's JSON text: nested objects and
// arrays, empty ones, escaped names and every kind of value.
TEST(Json, AWriterOfObjectsAndArraysLaysThemOutAsDocumentsAre) {
  std::string out;
  JsonWriter json(out);
  json.beginObject()
      .member("name \"q\"\n", Value("caf\u00e9"))
      .member("count", Value(3))
      .member("share", Value(0.5))
      .member("none", Value())
      .member("ok", Value(true))
      .key("empty")
      .beginArray()
      .endArray()
      .key("rows")
      .beginArray()
      .value(Value(1))
      .beginObject()
      .endObject()
      .beginObject()
      .member("a", Value(Map{{"b", Value(2)}}))
      .key("c")
      .beginArray()
      .value(Value("x"))
      .value(Value())
      .endArray()
      .endObject()
      .endArray()
      .endObject();
  // The writer is still alive here, so the closing endObject must already have completed the text.
  // The calls pass no commas or colons: the writer places them, also after empty containers and
  // around a Map given whole as a value.
  EXPECT_EQ(out,
            "{\"name \\\"q\\\"\\n\": \"caf\\u00e9\", \"count\": 3, \"share\": 0.5, \"none\": null, "
            "\"ok\": true, \"empty\": [], \"rows\": [1, {}, {\"a\": {\"b\": 2}, \"c\": [\"x\", "
            "null]}]}");
  // The same object written as a document is the same text.
  const Map document{{"a", Value(Map{{"b", Value(2)}})}, {"c", Value("x")}};
  std::string written;
  JsonWriter(written)
      .beginObject()
      .member("a", document.at("a"))
      .member("c", Value("x"))
      .endObject();
  EXPECT_EQ(written, toJson(document));
}

}  // namespace
}  // namespace dovel

namespace dovel {
namespace {

// Objects and arrays written item by item take the layout of a dataset's text: nested and empty
// ones, keys that need escapes, and every kind of value.
TEST(Json, WriterLaysOutObjectsAndArraysAsTheDatasetText) {
  std::string out;
  JsonWriter json(out);
  json.beginObject();
  json.key("pairs");
  json.beginArray();
  json.beginObject();
  json.key("first");
  json.value(Text("1"));
  json.key("ratio");
  json.value(0.5);
  json.endObject();
  json.beginObject();
  json.endObject();
  // Inside an array a null value is an element of its own, separated like the others.
  json.value(Value());
  json.beginArray();
  json.endArray();
  json.endArray();
  json.key("tab\there \u00e9");
  json.value(true);
  json.key("count");
  json.value(Value(std::int64_t{3}));
  json.endObject();
  EXPECT_EQ(out,
            "{\"pairs\": [{\"first\": \"1\", \"ratio\": 0.5}, {}, null, []], "
            "\"tab\\there \\u00e9\": true, \"count\": 3}");
  Map map;
  map.set(Text("a"), Value(1));
  map.set(Text("b"), Value(Text("x")));
  std::string viaWriter;
  JsonWriter writer(viaWriter);
  // A whole Map can be the top-level value, with no beginObject around it.
  writer.value(Value(map));
  EXPECT_EQ(viaWriter, toJson(map));
}

}  // namespace
}  // namespace dovel
