#include "dovel_parser/json.h"

#include <gtest/gtest.h>

#include <limits>

#include "dovel_parser/dovel.h"
#include "dovel_parser/errors.h"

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
  EXPECT_THROW(appendJson(out, Value("ab\xff")), ValueError);
}

}  // namespace
}  // namespace dovel
