#include "dovel_parser/document/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/document/layout.h"

namespace dovel {
namespace {

std::string idOf(std::size_t n) {
  return "ind" + std::to_string(n);
}

// A builder over a document of `individuals` individuals (ind0, ind1, …) and one dovelition with
// one subset, whose members the test then names.
struct Study {
  explicit Study(std::size_t individuals) : build(document) {
    build.startDocument();
    build.startIndividuals();
    for (std::size_t n = 0; n < individuals; ++n) build.addIndividual(Text(idOf(n)), Map());
    build.startDovelitions();
    build.addDovelition(Map());
    build.startSubsets();
    build.addSubset(Text("1"), Map());
  }
  const Map& individuals() const { return document.at(keys::individuals.view()).asMap(); }
  const Map& members() const {
    const Map& dovelition = document.at(keys::dovelitions.view()).asMap().entryAt(0).value.asMap();
    const Map& subset = dovelition.at(keys::subsets.view()).asMap().entryAt(0).value.asMap();
    return subset.at(keys::individuals.view()).asMap();
  }
  // Names each id as a member of the subset, with its place in `named` as its score.
  void name(const std::vector<std::string>& named) {
    for (std::size_t i = 0; i < named.size(); ++i) {
      Map membership;
      membership.appendNew(keys::score, Value(static_cast<std::int64_t>(i)));
      build.addMember(build.memberKey(named[i]), std::move(membership));
    }
  }

  Map document;
  DocumentBuilder build;
};

std::vector<std::string> every(std::size_t step, std::size_t from, std::size_t count) {
  std::vector<std::string> ids;
  for (std::size_t n = from; n < count; n += step) ids.push_back(idOf(n));
  return ids;
}

// Whatever the order and spacing of the members a subset names, each is stored once, in the
// place it was first named, with the value it was named with last, under the very text of its
// individual's id (one shared block, not an equal copy); an id that names no individual is kept as
// it was given.
TEST(DocumentBuilder, MembersFindTheirIndividualsWhateverTheirSpacing) {
  constexpr std::size_t kIndividuals = 3000;
  std::vector<std::string> shuffled = every(1, 0, kIndividuals);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::vector<std::string> reversed = every(7, 0, kIndividuals);
  std::reverse(reversed.begin(), reversed.end());
  std::vector<std::string> mixed = every(50, 3, kIndividuals);
  mixed.insert(mixed.begin() + 10, {idOf(2999), "stranger", idOf(3), idOf(0), idOf(503)});
  const struct {
    const char* what;
    std::vector<std::string> named;
  } cases[] = {
      {"every individual in order", every(1, 0, kIndividuals)},
      {"one in fifty, in order (beyond a short look-ahead)", every(50, 1, kIndividuals)},
      {"one in three hundred, in order (beyond the look-ahead)", every(300, 2, kIndividuals)},
      {"one in seven, backwards", reversed},
      {"all, shuffled", shuffled},
      {"one in fifty, with a jump back, an unknown id and members named twice", mixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Study study(kIndividuals);
    study.name(c.named);
    std::vector<std::string> expectedOrder;
    for (const std::string& id : c.named) {
      if (std::find(expectedOrder.begin(), expectedOrder.end(), id) == expectedOrder.end()) {
        expectedOrder.push_back(id);
      }
    }
    const Map& members = study.members();
    ASSERT_EQ(members.size(), expectedOrder.size());
    for (std::size_t i = 0; i < expectedOrder.size(); ++i) {
      const Entry& member = members.entryAt(i);
      ASSERT_EQ(member.key, expectedOrder[i]) << "member " << i;
      const auto lastNamed = std::find(c.named.rbegin(), c.named.rend(), expectedOrder[i]);
      const auto place = static_cast<std::int64_t>(c.named.rend() - lastNamed - 1);
      EXPECT_EQ(member.value.asMap().at(keys::score.view()), Value(place)) << expectedOrder[i];
      const std::size_t individual = study.individuals().positionOf(member.key);
      if (expectedOrder[i] == "stranger") {
        EXPECT_EQ(individual, study.individuals().size());
      } else {
        ASSERT_LT(individual, study.individuals().size());
        EXPECT_TRUE(member.key.sameAs(study.individuals().entryAt(individual).key))
            << expectedOrder[i] << " is a copy, not its individual's id";
      }
    }
  }
}

// A form may list the individuals again (the later list counts) or one twice (replaced in its
// place): members named afterwards find the individuals as they are then.
TEST(DocumentBuilder, MembersFindTheIndividualsOfTheLaterList) {
  Map document;
  DocumentBuilder build(document);
  build.startDocument();
  build.startIndividuals();
  for (std::size_t n = 0; n < 400; ++n) build.addIndividual(Text(idOf(n)), Map());
  build.startIndividuals();
  for (std::size_t n = 0; n < 400; ++n) build.addIndividual(Text("new" + std::to_string(n)), Map());
  build.addIndividual(Text("new5"), Map());
  build.startDovelitions();
  build.addDovelition(Map());
  build.startSubsets();
  build.addSubset(Text("1"), Map());
  const Map& individuals = document.at(keys::individuals.view()).asMap();
  ASSERT_EQ(individuals.size(), 400u);
  for (const std::string_view ref : {"new5", "new6", "new300", "ind7", "new399"}) {
    const Text key = build.memberKey(ref);
    build.addMember(key, Map());
    const std::size_t position = individuals.positionOf(key);
    if (ref.substr(0, 3) == "ind") {
      EXPECT_EQ(position, individuals.size()) << ref;
    } else {
      ASSERT_LT(position, individuals.size()) << ref;
      EXPECT_TRUE(key.sameAs(individuals.entryAt(position).key)) << ref;
    }
  }
}

}  // namespace
}  // namespace dovel
