/*
 * Builds small Dovel datasets through the add calls, or straight from a Map, and checks either the
 * whole stored document or what the queries read back from it. A shared helper supplies one worked
 * example to the document, query and failure tests, and the other tests build their own data. Much
 * of what is checked is the difference between lookups that give null or empty for something
 * unknown and those that raise LookupError. The rest covers what later add calls do to entries
 * that already exist, and how coordinates and dates are derived from stored values.
 */
#include "dovel_parser/dovel.h"

#include <gtest/gtest.h>

#include "dovel_parser/base/errors.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

// Lets a returned list be compared in one assertion, so order and repeats count too: SharedLabels
// expects "1" twice.
std::vector<Text> texts(std::initializer_list<const char*> items) {
  std::vector<Text> result;
  for (const char* item : items) result.emplace_back(item);
  return result;
}

// The worked example: a few building operations and the document they must give, entry by entry.
Dovel workedExample() {
  Dovel dovel;
  // A1 names L1 before that location is added. The locality is stored as plain text and looked up
  // only when coordinates are asked for.
  dovel.addIndividual("A1", {{"locality", "L1"}});
  dovel.addIndividual("A2");
  // The snake_case key is stored as dovelitionScore, which is how the expected document and the
  // queries spell it.
  dovel.addDovelition("alpha", Text(), {{"dovelition_score", 0.9}});
  // No score is given here, but because alpha before it has one, beta is stored with a null
  // dovelitionScore.
  dovel.addDovelition("beta");
  dovel.addSubset("alpha", "1", {{"score", 0.8}});
  dovel.addSubset("alpha", "2");
  // Subset "1" of alpha must already exist at this point, otherwise the call raises LookupError,
  // as BuildingFailures checks.
  dovel.addSubsetIndividual("alpha", "1", "A1", {{"score", 0.95}});
  dovel.addLocation("L1", {Text("L1b")}, {{"decimalLatitude", 12.5}, {"decimalLongitude", -3.25}});
  return dovel;
}

// An unset project_name and date are stored as empty strings, not nulls. project_name() hands the
// empty string back as it is, while date() turns it into no value.
TEST(Dovel, NewDatasetHoldsTheSixEntries) {
  const Dovel dovel;
  const Map expected{{"project_name", ""},   {"date", ""},         {"individuals", Map()},
                     {"dovelitions", Map()}, {"locations", Map()}, {"location_synonyms", Map()}};
  EXPECT_EQ(dovel.dovelDict(), expected);
  EXPECT_TRUE(dovel.getIndividuals().empty());
  EXPECT_TRUE(dovel.getDovelitions().empty());
  EXPECT_FALSE(dovel.date().has_value());
  EXPECT_EQ(dovel.project_name(), Value(""));
}

// Dovelitions are keyed by their number as text and carry the label inside, so two may share a
// label. Each individual gets a types map even when none was given, and each dovelition a remarks
// entry, null when not supplied.
TEST(Dovel, WorkedExampleBuildsTheDocumentInOrder) {
  const Dovel dovel = workedExample();
  const Map expected{
      {"project_name", ""},
      {"date", ""},
      {"individuals",
       Map{{"A1", Map{{"types", Map()}, {"locality", "L1"}}}, {"A2", Map{{"types", Map()}}}}},
      {"dovelitions",
       Map{{"1", Map{{"subsets", Map{{"1", Map{{"individuals", Map{{"A1", Map{{"score", 0.95}}}}},
                                               {"score", 0.8}}},
                                     {"2", Map{{"score", Value()}, {"individuals", Map()}}}}},
                     {"label", "alpha"},
                     {"remarks", Value()},
                     {"dovelitionScore", 0.9}}},
           {"2", Map{{"subsets", Map()},
                     {"label", "beta"},
                     {"remarks", Value()},
                     {"dovelitionScore", Value()}}}}},
      {"locations", Map{{"L1", Map{{"decimalLatitude", 12.5}, {"decimalLongitude", -3.25}}}}},
      {"location_synonyms", Map{{"L1b", "L1"}}}};
  EXPECT_EQ(dovel.dovelDict(), expected);
}

TEST(Dovel, WorkedExampleQueries) {
  const Dovel dovel = workedExample();
  EXPECT_EQ(dovel.getIndividuals(), texts({"A1", "A2"}));
  EXPECT_EQ(dovel.getDovelitions(), texts({"alpha", "beta"}));
  EXPECT_EQ(dovel.getLocations(), texts({"L1"}));
  // A1 has no coordinates of its own, so the pair comes from its locality L1. A2 has neither
  // coordinates nor locality, which gives no value, not an error.
  EXPECT_EQ(dovel.getIndividualLatLon("A1"), LatLon(12.5, -3.25));
  EXPECT_FALSE(dovel.getIndividualLatLon("A2").has_value());
  // The data queries leave out the structural entries: subsets, label and remarks for a
  // dovelition, individuals for a subset, types for an individual. What remains can still hold a
  // null score.
  EXPECT_EQ(dovel.getDovelitionData("beta"), (Map{{"dovelitionScore", Value()}}));
  EXPECT_EQ(dovel.getDovelitionData("alpha"), (Map{{"dovelitionScore", 0.9}}));
  EXPECT_EQ(dovel.getSubsetData("alpha", "2"), (Map{{"score", Value()}}));
  EXPECT_EQ(dovel.getSubsetData("alpha", "9"), Map());
  EXPECT_EQ(dovel.getDovelitionSubsets("alpha"), texts({"1", "2"}));
  EXPECT_EQ(dovel.getSubsetIndividuals("alpha", "1"), texts({"A1"}));
  EXPECT_EQ(dovel.getSubsetIndividualData("alpha", "1", "A1"), (Map{{"score", 0.95}}));
  EXPECT_EQ(dovel.getDovelitionScore("alpha"), Value(0.9));
  EXPECT_EQ(dovel.getSubsetScore("alpha", "1"), Value(0.8));
  EXPECT_EQ(dovel.getSubsetIndividualScore("alpha", "1", "A1"), Value(0.95));
  // A score type that was never given reads as null as long as the label exists; for an unknown
  // label the same calls throw.
  EXPECT_EQ(dovel.getDovelitionScoreType("alpha"), Value());
  EXPECT_EQ(dovel.getSubsetScoreType("alpha"), Value());
  EXPECT_EQ(dovel.getSubsetIndividualScoreType("alpha"), Value());
  EXPECT_EQ(dovel.getLocationData("L1"),
            (Map{{"decimalLatitude", 12.5}, {"decimalLongitude", -3.25}}));
  EXPECT_EQ(dovel.getLocationData("nowhere"), Map());
  EXPECT_EQ(dovel.getIndividualData("A1"), (Map{{"locality", "L1"}}));
  EXPECT_EQ(dovel.getIndividualData("nobody"), Map());
  EXPECT_EQ(dovel.getIndividualTypes("A1"), std::vector<Text>());
}

// Callers can't treat all queries alike. Data, remarks and subset lists answer an unknown label
// with null or empty, while the score, score type and subset member data queries raise
// LookupError.
TEST(Dovel, UnknownLabelsAndIds) {
  const Dovel dovel = workedExample();
  EXPECT_EQ(dovel.getDovelitionRemarks("gamma"), Value());
  EXPECT_EQ(dovel.getDovelitionFromLabel("gamma"), nullptr);
  EXPECT_EQ(dovel.getDovelitionData("gamma"), Map());
  EXPECT_TRUE(dovel.getDovelitionSubsets("gamma").empty());
  EXPECT_TRUE(dovel.getSubsetIndividuals("gamma", "1").empty());
  // Labels compare as exact text.
  EXPECT_EQ(dovel.getDovelitionFromLabel("Alpha"), nullptr);
  EXPECT_THROW_MSG(dovel.getSubsetIndividualData("gamma", "1", "A1"), LookupError,
                   "No data present");
  EXPECT_THROW(dovel.getSubsetIndividualData("alpha", "9", "A1"), LookupError);
  // A2 is an individual of the study but not a member of subset "1", and membership is what counts
  // here.
  EXPECT_THROW(dovel.getSubsetIndividualData("alpha", "1", "A2"), LookupError);
  // With a known dovelition an unknown subset throws, though an unknown dovelition gave an empty
  // list above.
  EXPECT_THROW(dovel.getSubsetIndividuals("alpha", "9"), LookupError);
  EXPECT_THROW(dovel.getDovelitionScore("gamma"), LookupError);
  EXPECT_THROW(dovel.getSubsetScore("alpha", "9"), LookupError);
  EXPECT_THROW(dovel.getSubsetIndividualScore("alpha", "1", "A2"), LookupError);
  EXPECT_THROW(dovel.getDovelitionScoreType("gamma"), LookupError);
  EXPECT_THROW(dovel.getSubsetScoreType("gamma"), LookupError);
  EXPECT_THROW(dovel.getSubsetIndividualScoreType("gamma"), LookupError);
  EXPECT_THROW(dovel.getIndividualLatLon("nobody"), LookupError);
  EXPECT_THROW(dovel.getIndividualTypes("nobody"), LookupError);
  // Type data is empty both for an unknown individual and for a known one without that type,
  // whereas listing the types of an unknown individual throws.
  EXPECT_EQ(dovel.getIndividualTypeData("nobody", "holotype"), Map());
  EXPECT_EQ(dovel.getIndividualTypeData("A1", "holotype"), Map());
}

TEST(Dovel, BuildingFailures) {
  Dovel dovel = workedExample();
  EXPECT_THROW(dovel.addIndividualType("nobody", "holotype"), LookupError);
  EXPECT_THROW(dovel.addSubsetIndividual("gamma", "1", "A1"), LookupError);
  EXPECT_THROW(dovel.addSubsetIndividual("alpha", "9", "A1"), LookupError);
  // Held by value, since a reference could end up comparing the document with itself.
  const Map before = dovel.dovelDict();
  dovel.addSubset("gamma", "1");  // no such dovelition: nothing changes, no error
  EXPECT_EQ(dovel.dovelDict(), before);
}

// With a repeated label the queries differ in which dovelition answers: score and remarks come
// from the first (0.5, "first"), data from the last (0.7), and the subset list joins both.
TEST(Dovel, SharedLabels) {
  Dovel dovel;
  dovel.addDovelition("same", Text("first"), {{"dovelitionScore", 0.5}});
  dovel.addDovelition("same", Text("second"), {{"dovelitionScore", 0.7}});
  dovel.addSubset("same", "1");
  // "X" was never added as an individual; membership is recorded without checking that.
  dovel.addSubsetIndividual("same", "1", "X");
  EXPECT_EQ(dovel.getDovelitionScore("same"), Value(0.5));
  EXPECT_EQ(dovel.getDovelitionData("same"), (Map{{"dovelitionScore", 0.7}}));
  EXPECT_EQ(dovel.getDovelitionRemarks("same"), Value("first"));
  // addSubset reaches both; addSubsetIndividual only the first.
  EXPECT_EQ(dovel.getDovelitionSubsets("same"), texts({"1", "1"}));
  EXPECT_EQ(dovel.getSubsetIndividuals("same", "1"), texts({"X"}));
  EXPECT_EQ(dovel.getDovelitions(), texts({"same", "same"}));
}

// Adding a subset under an existing key replaces its content but keeps its position, so "1" stays
// ahead of "2" although it was added last.
TEST(Dovel, ReAddingASubsetEmptiesItInPlace) {
  Dovel dovel;
  dovel.addDovelition("d");
  dovel.addSubset("d", "1", {{"score", 0.1}});
  dovel.addSubset("d", "2", {{"taxon", "Rana"}});
  dovel.addSubsetIndividual("d", "1", "X", {{"score", 0.3}});
  dovel.addSubset("d", "1");
  // A live reference into the stored document: the subsets added further down are read through it
  // without fetching it again.
  const Map& subsets = dovel.getDovelitionFromLabel("d")->at("subsets").asMap();
  EXPECT_EQ(subsets.entryAt(0).key, "1");
  // Subset 2 got a null score when it was added after a scored one, so the re-added subset 1 gets
  // one too; its members and score are gone.
  EXPECT_EQ(subsets.entryAt(0).value, Value(Map{{"score", Value()}, {"individuals", Map()}}));
  EXPECT_EQ(subsets.entryAt(1).key, "2");
  // Scored earlier subsets give a later one a null score before its members.
  dovel.addSubset("d", "3", {{"score", 0.2}});
  dovel.addSubset("d", "4");
  EXPECT_EQ(subsets.at("4"), Value(Map{{"score", Value()}, {"individuals", Map()}}));
}

// A null score is filled in only for dovelitions added after a scored one. Here "a" comes before
// the score 0.4 and stays without the entry, while "c" comes after it and gets null.
TEST(Dovel, DovelitionScoreNullLooksOnlyBackwards) {
  Dovel dovel;
  dovel.addDovelition("a");
  dovel.addDovelition("b", Text(),
                      {{"dovelition_score", 0.4},
                       {"dovelition_score_type", "bayes"},
                       {"individual_score_type", "p"},
                       {"subset_score_type", "s"},
                       {"subsetScoreType", "camel"},
                       {"other_name", 1}});
  dovel.addDovelition("c");
  const Map& dovelitions = dovel.dovelDict().at("dovelitions").asMap();
  EXPECT_FALSE(dovelitions.at("1").asMap().contains("dovelitionScore"));
  // Known snake_case names are turned into camelCase and other_name is left alone. Both spellings
  // of the subset score type end in one entry, which holds "camel".
  EXPECT_EQ(dovelitions.at("2").asMap(), (Map{{"subsets", Map()},
                                              {"label", "b"},
                                              {"remarks", Value()},
                                              {"dovelitionScore", 0.4},
                                              {"dovelitionScoreType", "bayes"},
                                              {"individualScoreType", "p"},
                                              {"subsetScoreType", "camel"},
                                              {"other_name", 1}}));
  EXPECT_EQ(dovelitions.at("3").asMap().at("dovelitionScore"), Value());
  EXPECT_EQ(dovel.getSubsetIndividualScoreType("b"), Value("p"));
}

TEST(Dovel, IndividualsTypesAndReplacement) {
  Dovel dovel;
  // The key "type" is ordinary data and is returned with the rest; only "types" is set apart.
  dovel.addIndividual("I1", {{"type", "t"}, {"s", 2}, {"locality", "L"}});
  dovel.addIndividualType("I1", "holotype", {{"nameBearingStatus", "yes"}});
  dovel.addIndividualType("I1", "paratype");
  // A second holotype replaces the first one's data instead of merging with it, so
  // nameBearingStatus is gone and only year is left. It still comes before paratype.
  dovel.addIndividualType("I1", "holotype", {{"year", 1900}});
  EXPECT_EQ(dovel.getIndividualData("I1"), (Map{{"type", "t"}, {"s", 2}, {"locality", "L"}}));
  EXPECT_EQ(dovel.getIndividualTypes("I1"), texts({"holotype", "paratype"}));
  EXPECT_EQ(dovel.getIndividualTypeData("I1", "holotype"), (Map{{"year", 1900}}));
  dovel.addIndividual("I0");
  // Re-adding I1 replaces it whole, including its types, which are taken from the given "types"
  // entry. Its place before I0 is kept.
  dovel.addIndividual("I1", {{"types", Map{{"lectotype", Map()}}}, {"x", 1}});
  EXPECT_EQ(dovel.getIndividuals(), texts({"I1", "I0"}));
  EXPECT_EQ(dovel.getIndividualTypes("I1"), texts({"lectotype"}));
}

// Coordinates are taken from the individual itself first, then from the location its locality
// names, directly or through a synonym.
TEST(Dovel, CoordinatesThroughIndividualLocationAndSynonym) {
  Dovel dovel;
  dovel.addLocation("Lake", {Text("Lake shore"), Text("Old lake")},
                    {{"decimalLatitude", 1.5}, {"decimalLongitude", 2.5}});
  dovel.addLocation("Bare");
  dovel.addIndividual("own",
                      {{"decimalLatitude", 4.0}, {"decimalLongitude", 5.0}, {"locality", "Lake"}});
  dovel.addIndividual("zero",
                      {{"decimalLatitude", 0.0}, {"decimalLongitude", 10.5}, {"locality", "Lake"}});
  dovel.addIndividual(
      "texts", {{"decimalLatitude", "0"}, {"decimalLongitude", "10.5"}, {"locality", "Lake"}});
  dovel.addIndividual("synonym", {{"locality", "Old lake"}});
  dovel.addIndividual("bare", {{"locality", "Bare"}});
  dovel.addIndividual("emptyPlace", {{"locality", ""}});
  dovel.addIndividual("lost", {{"locality", "Atlantis"}});
  EXPECT_EQ(dovel.getIndividualLatLon("own"), LatLon(4.0, 5.0));
  // A numeric latitude of 0.0 leads on to Lake's pair, 1.5 and 2.5, while the text "0" in the next
  // case is used as the individual's own and stays text.
  EXPECT_EQ(dovel.getIndividualLatLon("zero"), LatLon(1.5, 2.5));
  EXPECT_EQ(dovel.getIndividualLatLon("texts"), LatLon("0", "10.5"));
  EXPECT_EQ(dovel.getIndividualLatLon("synonym"), LatLon(1.5, 2.5));
  // A location that exists without coordinates gives a pair of nulls, which is not the same as no
  // value: that is the answer for an empty locality. A locality that matches nothing throws.
  EXPECT_EQ(dovel.getIndividualLatLon("bare"), LatLon(Value(), Value()));
  EXPECT_FALSE(dovel.getIndividualLatLon("emptyPlace").has_value());
  EXPECT_THROW(dovel.getIndividualLatLon("lost"), LookupError);
  // A synonym redirected keeps its place.
  dovel.addLocation("Pond", {Text("Old lake")});
  EXPECT_EQ(dovel.dovelDict().at("location_synonyms").asMap(),
            (Map{{"Lake shore", "Lake"}, {"Old lake", "Pond"}}));
}

// A document without location_synonyms (as the Matricial reader makes) fails where it is read.
TEST(Dovel, MissingTopLevelEntriesFailWhereRead) {
  Dovel dovel(Map{{"individuals", Map{{"I", Map{{"types", Map()}, {"locality", "L"}}}}},
                  {"dovelitions", Map()},
                  {"locations", Map()}});
  // Without synonyms to store, addLocation never needs the missing entry and succeeds.
  dovel.addLocation("L");
  EXPECT_THROW(dovel.addLocation("M", {Text("M2")}), LookupError);
  // The location is stored before its synonyms, so M remains in the document although the call
  // threw.
  EXPECT_TRUE(dovel.dovelDict().at("locations").asMap().contains("M"));
  // L is a known location by now, yet the synonyms are still consulted, and their absence makes
  // the query fail.
  EXPECT_THROW(dovel.getIndividualLatLon("I"), LookupError);
  EXPECT_THROW(dovel.project_name(), LookupError);
  EXPECT_THROW(dovel.date(), LookupError);
}

// Listing labels skips an unlabelled dovelition and getDovelitionFromLabel passes over it, but the
// data, remarks and member data queries throw on reaching it, even when a later dovelition has the
// label asked for.
TEST(Dovel, DovelitionsWithoutLabel) {
  Map dovelitions{{"1", Map{{"subsets", Map()}, {"remarks", Value()}}},
                  {"2", Map{{"subsets", Map()}, {"label", "b"}, {"remarks", "r"}}}};
  Dovel dovel(Map{{"dovelitions", dovelitions}});
  EXPECT_EQ(dovel.getDovelitions(), texts({"b"}));
  EXPECT_NE(dovel.getDovelitionFromLabel("b"), nullptr);
  EXPECT_THROW(dovel.getDovelitionData("b"), LookupError);
  EXPECT_THROW(dovel.getSubsetData("b", "1"), LookupError);
  EXPECT_THROW(dovel.getDovelitionRemarks("b"), LookupError);
  EXPECT_THROW(dovel.getDovelitionRemarks("zzz"), LookupError);
  EXPECT_THROW(dovel.getSubsetIndividualData("b", "1", "X"), LookupError);
  // addSubset treats an unlabelled dovelition as matching every label.
  dovel.addSubset("b", "1");
  dovel.addSubset("zzz", "2");
  const Map& stored = dovel.dovelDict().at("dovelitions").asMap();
  // "1" went into both dovelitions, "2" only into the unlabelled one, because "zzz" is not the
  // label of the other. Hence two subsets against one.
  EXPECT_EQ(stored.at("1").asMap().at("subsets").asMap().size(), 2u);
  EXPECT_EQ(stored.at("2").asMap().at("subsets").asMap().size(), 1u);
}

TEST(Dovel, CheckKeyAndWithoutKeys) {
  const Map map{{"a", 1}, {"b", 2}, {"c", 3}};
  EXPECT_TRUE(checkKey(map, "a"));
  EXPECT_FALSE(checkKey(map, "z"));
  EXPECT_FALSE(checkKey(map, Text()));
  // Keys to leave out that the map lacks, such as "z", are ignored.
  EXPECT_EQ(without_keys(map, {"b", "z"}), (Map{{"a", 1}, {"c", 3}}));
}

// The date is kept as text and parsed each time it is read. A bare day reads as midnight, and
// set_date writes the time as well.
TEST(Dovel, DateProperty) {
  Dovel dovel;
  dovel.dovelDict().set("date", "2021-03-05");
  EXPECT_EQ(dovel.date(), (DateTime{2021, 3, 5, 0, 0, 0, 0, std::nullopt}));
  dovel.set_date(DateTime{2021, 3, 5, 14, 7, 0, 0, std::nullopt});
  EXPECT_EQ(dovel.dovelDict().at("date"), Value("2021-03-05T14:07:00"));
  // An empty date written to Matricial text reads back as a single blank.
  dovel.dovelDict().set("date", " ");
  EXPECT_FALSE(dovel.date().has_value());
  dovel.dovelDict().set("date", Value());
  EXPECT_FALSE(dovel.date().has_value());
  // Storing unreadable text raises nothing; the ValueError comes when it is read. Blank and null
  // count as no date instead.
  dovel.dovelDict().set("date", "yesterday");
  EXPECT_THROW(dovel.date(), ValueError);
  dovel.set_project_name("Frogs");
  EXPECT_EQ(dovel.project_name(), Value("Frogs"));
}

}  // namespace
}  // namespace dovel
