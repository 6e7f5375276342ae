// The layout's record shapes and views: what each view counts as a record's attributes, and how a
// record that departs from the layout is named when it fails.
#include "dovel_parser/document/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dovel_parser/document/dataset.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

std::vector<std::string> keysOf(const Attributes& attributes) {
  std::vector<std::string> names;
  for (const Entry& entry : attributes) names.push_back(entry.key.str());
  return names;
}

std::vector<std::string> keysOf(const Map& record) {
  std::vector<std::string> names;
  for (const Entry& entry : record) names.push_back(entry.key.str());
  return names;
}

Dovel study() {
  Dovel dovel;
  dovel.addIndividual("A1", {{"locality", "L1"}, {"voucher", "V9"}, {"decimalLatitude", 1.5}});
  dovel.addIndividualType("A1", "holotype", {{"nameBearingStatus", "yes"}});
  dovel.addIndividualType("A1", "paratype");
  dovel.addIndividual("A2");
  dovel.addDovelition("morph", "seen twice", {{"dovelition_score", 0.5}, {"method", "m"}});
  dovel.addSubset("morph", "1", {{"score", 0.8}, {"colour", "red"}});
  dovel.addSubsetIndividual("morph", "1", "A1", {{"score", 0.9}, {"note", "n"}});
  dovel.addLocation("L1", {Text("L1b"), Text("L1c")}, {{"decimalLongitude", -3.0}});
  return dovel;
}

// Each record's attributes are its entries less those the layout rows give a place of their own:
// the types of an individual; the subsets, label and remarks of a dovelition; the members of a
// subset. A type record, a membership and a location nest nothing.
TEST(LayoutViews, AttributesLeaveOutWhatHasAPlaceOfItsOwn) {
  const Dovel dovel = study();
  const DocumentView document(dovel.dovelDict());

  std::vector<std::string> individuals;
  for (const IndividualView individual : document.individualViews()) {
    individuals.push_back(individual.id().str());
    if (individual.id() == "A1") {
      EXPECT_EQ(keysOf(individual.attributes()),
                (std::vector<std::string>{"locality", "voucher", "decimalLatitude"}));
      EXPECT_EQ(individual.locality()->textView(), "L1");
      EXPECT_EQ(individual.latitude()->asReal(), 1.5);
      EXPECT_EQ(individual.longitude(), nullptr);
      std::vector<std::string> statuses;
      for (const TypeView type : individual.types()) {
        statuses.push_back(type.status().str());
        EXPECT_EQ(&type.attributes(), &type.record());
      }
      EXPECT_EQ(statuses, (std::vector<std::string>{"holotype", "paratype"}));
    } else {
      EXPECT_TRUE(keysOf(individual.attributes()).empty());
    }
  }
  EXPECT_EQ(individuals, (std::vector<std::string>{"A1", "A2"}));

  const DovelitionView dovelition = document.dovelition(0);
  EXPECT_EQ(keysOf(dovelition.attributes()),
            (std::vector<std::string>{"dovelitionScore", "method"}));
  const SubsetView subset = dovelition.subset(0);
  EXPECT_EQ(keysOf(subset.attributes()), (std::vector<std::string>{"score", "colour"}));
  EXPECT_EQ(keysOf(subset.member(0).attributes()), (std::vector<std::string>{"score", "note"}));

  std::vector<std::string> localities;
  for (const LocationView location : document.locationViews()) {
    localities.push_back(location.locality().str());
    EXPECT_EQ(keysOf(location.attributes()), (std::vector<std::string>{"decimalLongitude"}));
    EXPECT_EQ(location.longitude()->asReal(), -3.0);
    EXPECT_EQ(location.synonyms(), nullptr);
  }
  EXPECT_EQ(localities, (std::vector<std::string>{"L1"}));
}

// The places each view leaves out are the rows of its record that are not attributes, so a row
// added to the layout is left out of the attributes without a second list to keep in step.
TEST(LayoutViews, OwnPlacesComeFromTheRows) {
  const auto names = [](const auto& places) {
    std::vector<std::string> out;
    for (const Key* key : places) out.push_back(key->str());
    return out;
  };
  EXPECT_EQ(names(ownPlaces<Record::Individual>()), (std::vector<std::string>{"types"}));
  EXPECT_EQ(names(ownPlaces<Record::Dovelition>()),
            (std::vector<std::string>{"label", "remarks", "subsets", "concordances"}));
  EXPECT_EQ(names(ownPlaces<Record::Subset>()), (std::vector<std::string>{"individuals"}));
  EXPECT_TRUE(ownPlaces<Record::Type>().empty());
  EXPECT_TRUE(ownPlaces<Record::Membership>().empty());
  EXPECT_TRUE(ownPlaces<Record::Location>().empty());
}

// A record that is not a map fails when its view is made, naming it as every message of the
// library does.
TEST(LayoutViews, ARecordThatIsNotAMapIsNamed) {
  Dovel dovel = study();
  Map& document = dovel.dovelDict();
  document.at("individuals").asMap().set(Text("A3"), Value(Text("x")));
  document.at("individuals")
      .asMap()
      .at("A1")
      .asMap()
      .at("types")
      .asMap()
      .set(Text("lectotype"), Value(1.0));
  document.at("locations").asMap().set(Text("L2"), Value());
  const DocumentView view(document);

  EXPECT_THROW_MSG(for (const IndividualView individual
                        : view.individualViews())(void) individual,
                   LookupError, "individual \"A3\" is not a record");
  const Map& individuals = view.individuals();
  const IndividualView a1(individuals.entryAt(0), view);
  EXPECT_THROW_MSG(for (const TypeView type
                        : a1.types())(void) type,
                   LookupError, "type \"lectotype\" of individual \"A1\" is not a record");
  EXPECT_THROW_MSG(for (const LocationView location
                        : view.locationViews())(void) location,
                   LookupError, "location \"L2\" is not a record");

  Map bare;
  bare.set(Text("locality"), Value(Text("L1")));
  EXPECT_THROW_MSG(IndividualView(Text("A9"), bare).typeMap(), LookupError,
                   "individual \"A9\" has no types map");
}

}  // namespace
}  // namespace dovel
