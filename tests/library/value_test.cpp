#include "dovel_parser/base/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "dovel_parser/base/arena.h"
#include "dovel_parser/base/errors.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

TEST(Text, NullIsApartFromEmptyText) {
  const Text null;
  const Text empty("");
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(empty.isNull());
  EXPECT_FALSE(null == empty);
  // A null text differs from an empty view too, so a comparison with "" cannot stand in for
  // isNull().
  EXPECT_FALSE(null == std::string_view(""));
  EXPECT_TRUE(empty == "");
  EXPECT_TRUE(Text("ind1") == Text(std::string("ind1")));
  EXPECT_FALSE(Text("ind1") == Text("ind2"));
}

TEST(Text, CopiesShareTheCharacters) {
  const Text original("Rana temporaria");
  Text copy = original;
  // Equal data pointers, not just equal characters, prove the sharing. Assigning to the copy then
  // only drops its share and must not write through to the original.
  EXPECT_EQ(copy.view().data(), original.view().data());
  copy = Text("other");
  EXPECT_EQ(original.view(), "Rana temporaria");
}

TEST(Map, KeepsInsertionOrderAndReplacesInPlace) {
  Map map;
  map.set("b", 1);
  map.set("a", 2);
  map.set("c", 3);
  // Setting a present key keeps its place, here index 1, even though the value changes from an
  // integer to a text.
  map.set("a", "replaced");
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.entryAt(0).key, "b");
  EXPECT_EQ(map.entryAt(1).key, "a");
  EXPECT_EQ(map.entryAt(1).value, Value("replaced"));
  EXPECT_EQ(map.entryAt(2).key, "c");
}

TEST(Map, NullKeyIsAKeyOfItsOwn) {
  Map map;
  map.set(Text(), "no id");
  map.set("", "empty id");
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(*map.find(Text()), Value("no id"));
  EXPECT_EQ(*map.find(""), Value("empty id"));
  // The null key is also matched on replacement: the second set changes entry 0 and adds no third
  // entry.
  map.set(Text(), "again");
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.entryAt(0).value, Value("again"));
}

// Large maps switch to a hash index; lookups, replacement and order must survive the switch and
// every later growth of the index.
TEST(Map, LargeMapsFindEveryKeyInOrder) {
  Map map;
  const int n = 5000;
  for (int i = 0; i < n; ++i) map.set(Text("ind" + std::to_string(i)), i);
  map.set(Text(), -1);
  // Every seventh key gets ten times its number: ind14 now holds 140, while ind15 still holds 15.
  // None of them may move, so ind14 is still expected at position 14.
  for (int i = 0; i < n; i += 7) map.set(Text("ind" + std::to_string(i)), i * 10);
  ASSERT_EQ(map.size(), std::size_t(n) + 1);
  for (int i = 0; i < n; ++i) {
    const Value* value = map.find("ind" + std::to_string(i));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(value->asInteger(), i % 7 == 0 ? i * 10 : i);
    EXPECT_EQ(map.entryAt(i).key, "ind" + std::to_string(i));
  }
  EXPECT_EQ(map.find("ind" + std::to_string(n)), nullptr);
  EXPECT_EQ(map.find(Text())->asInteger(), -1);
}

// "ind12" and the like, built by appending (GCC 12 warns wrongly about "ind" + std::to_string).
std::string keyOf(const char* prefix, int number) {
  std::string key(prefix);
  key += std::to_string(number);
  return key;
}

// A reader appends to many maps in turn without looking anything up; the first lookup afterwards
// must still find every key, and so must lookups between later appends and after an erase.
TEST(Map, MapsFilledByAppendingFindEveryKey) {
  Map map;
  const int n = 3000;
  for (int i = 0; i < n; ++i) map.appendNew(Text(keyOf("ind", i)), i);
  // The const reference makes the first lookup after the appends go through the const find.
  const Map& filled = map;
  for (int i = 0; i < n; i += 3) ASSERT_EQ(filled.find(keyOf("ind", i))->asInteger(), i);
  for (int i = n; i < 2 * n; ++i) {
    map.appendNew(Text(keyOf("ind", i)), i);
    if (i % 100 == 0) {
      // The key sought lies 50 appends back: at 3100 it is ind3050, added since the previous
      // lookup at 3000, so a lookup that knew only the older entries would miss it.
      ASSERT_EQ(map.find(keyOf("ind", i - 50))->asInteger(), i - 50);
    }
  }
  // Erasing ind10 moves later entries down by one, so ind20 is then expected at 19. One key erased
  // and one new key set leave the size at 6000.
  EXPECT_TRUE(map.erase("ind10"));
  map.set("ind20", -20);
  map.set("new", -1);
  ASSERT_EQ(map.size(), std::size_t(2 * n));
  EXPECT_EQ(map.find("ind10"), nullptr);
  EXPECT_EQ(map.find("ind20")->asInteger(), -20);
  EXPECT_EQ(map.entryAt(19).key, "ind20");
  EXPECT_EQ(map.entryAt(map.size() - 1).key, "new");
  for (int i = 11; i < 2 * n; ++i) {
    if (i != 20) {
      ASSERT_EQ(map.find(keyOf("ind", i))->asInteger(), i) << i;
    }
  }
}

TEST(Map, PositionOfGivesTheEntrysPlace) {
  Map map;
  for (int i = 0; i < 20; ++i) map.appendNew(Text(keyOf("ind", i)), i);
  map.appendNew(Text(), -1);
  EXPECT_EQ(map.positionOf(Text("ind0")), 0u);
  EXPECT_EQ(map.positionOf(Text("ind13")), 13u);
  EXPECT_EQ(map.positionOf(Text()), 20u);
  // An absent key gives the size, here 21, not an error. For an empty map that is 0, so a result
  // must be compared with the size before it is used as an index.
  EXPECT_EQ(map.positionOf(Text("ind20")), map.size());
  EXPECT_EQ(Map().positionOf(Text("a")), 0u);
}

// Lookups through a const map may run on several threads at once, also the first ones after the
// map was filled.
TEST(Map, ConstLookupsFromSeveralThreadsFindEveryKey) {
  // Each round fills a fresh map, because only the first lookups after filling can meet whatever
  // find still has to prepare.
  for (int round = 0; round < 20; ++round) {
    Map map;
    const int n = 2000;
    for (int i = 0; i < n; ++i) map.appendNew(Text(keyOf("k", i)), i);
    const Map& shared = map;
    // Sized before the threads start, so that each thread counts in an element of its own and
    // needs no lock.
    std::vector<int> found(4, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&shared, &found, t] {
        // Threads 0 and 2 look up even keys and threads 1 and 3 odd ones, so the same keys are
        // sought at the same time.
        for (int i = t; i < n; i += 2) {
          const Value* value = shared.find(keyOf("k", i));
          if (value && value->asInteger() == i) ++found[t];
        }
      });
    }
    for (std::thread& reader : readers) reader.join();
    // For 2000 keys this expects 1000 finds from threads 0 and 1, and 999 from threads 2 and 3,
    // which start one step later.
    for (int t = 0; t < 4; ++t) ASSERT_EQ(found[t], (n - t + 1) / 2) << "thread " << t;
  }
}

// A permanent text behaves like any other text; dropping every copy leaves it readable.
TEST(Text, PermanentTextsAreTextsThatStay) {
  const Text score = Text::permanent("score");
  {
    std::vector<Text> copies(1000, score);
    Map record;
    record.appendNew(copies.front(), 0.5);
    EXPECT_EQ(record.find("score")->asReal(), 0.5);
    EXPECT_TRUE(copies.back() == Text("score"));
  }
  EXPECT_EQ(score.view(), "score");
  // Equal hashes let a permanent text and an ordinary one with the same characters find the same
  // map entry.
  EXPECT_EQ(score.hash(), Text("score").hash());
  Text assigned = Text("other");
  assigned = score;
  // Overwriting a variable that holds the permanent text must leave that text intact for its other
  // holders.
  assigned = Text("again");
  EXPECT_EQ(score.view(), "score");
  EXPECT_EQ(assigned.view(), "again");
}

// A map grows by moving its entries to a larger block, in a read's arena or from the general
// allocator, many times over: every text, nested map and list (a map keyed "1", "2", …) must come
// through whole, and the sanitizers see that no entry is moved by copying its bytes.
TEST(Map, GrowingKeepsTextsNestedMapsAndLists) {
  constexpr int kEntries = 2000;  // far beyond the largest block a read's arena gives
  const auto record = [](int i) {
    Map list;
    for (int k = 1; k <= i % 7; ++k)
      list.appendNew(std::to_string(k), Value("member " + std::to_string(k)));
    return Map{{"name", Value("record " + std::to_string(i))},
               {"members", Value(std::move(list))},
               {"score", Value(i * 0.5)}};
  };
  const Text shared("shared by every other entry");
  const auto fill = [&](Map& map) {
    for (int i = 0; i < kEntries; ++i) {
      const std::string key = "key " + std::to_string(i);
      switch (i % 3) {
        case 0:
          map.appendNew(key, Value(i % 2 == 0 ? shared : Text("own text " + std::to_string(i))));
          break;
        case 1:
          map.appendNew(key, Value(record(i)));
          break;
        default:
          map[key] = Value(static_cast<long long>(i));  // through the lookup path
          break;
      }
    }
  };
  const auto check = [&](const Map& map) {
    ASSERT_EQ(map.size(), static_cast<std::size_t>(kEntries));
    for (int i = 0; i < kEntries; ++i) {
      const std::string key = "key " + std::to_string(i);
      SCOPED_TRACE(key);
      ASSERT_EQ(map.entryAt(static_cast<std::size_t>(i)).key, key);
      const Value* value = map.find(key);
      ASSERT_NE(value, nullptr);
      switch (i % 3) {
        case 0:
          EXPECT_EQ(value->textView(),
                    i % 2 == 0 ? std::string(shared.view()) : "own text " + std::to_string(i));
          if (i % 2 == 0) {
            EXPECT_TRUE(value->asText().sameAs(shared));
          }
          break;
        case 1:
          EXPECT_EQ(value->asMap(), record(i));
          break;
        default:
          EXPECT_EQ(value->asInteger(), i);
          break;
      }
    }
  };
  {
    Map map;
    fill(map);
    check(map);
    Map copy(map);
    map.clear();
    check(copy);
  }
  {
    const ArenaScope reading;
    // The records cut between two growths keep a map's block from being the last of the chunk,
    // so its entries move to a new block in the arena, then, once too large for it, to the
    // general allocator.
    Map first;
    Map second;
    fill(first);
    fill(second);
    check(first);
    check(second);
    Map nested;
    nested.appendNew("first", Value(std::move(first)));
    nested.appendNew("second", Value(std::move(second)));
    check(nested.at("first").asMap());
    check(nested.at("second").asMap());
  }
}

TEST(Map, EraseKeepsTheOrderOfTheOthers) {
  Map map;
  for (int i = 0; i < 12; ++i) map.set(Text("k" + std::to_string(i)), i);
  EXPECT_TRUE(map.erase("k3"));
  EXPECT_FALSE(map.erase("k3"));
  ASSERT_EQ(map.size(), 11u);
  // The entries after the gap move down by one, and a lookup of k11 must follow its move from 11
  // to 10.
  EXPECT_EQ(map.entryAt(3).key, "k4");
  EXPECT_EQ(map.find("k11")->asInteger(), 11);
  EXPECT_EQ(map.find("k3"), nullptr);
}

TEST(Map, CopiesAreDeepAndCompareInOrder) {
  Map inner{{"score", 0.5}};
  Map outer{{"a", inner}, {"b", "x"}};
  Map copy = outer;
  // The change is made in the nested map, so a copy that shared its inner maps would alter the
  // outer one as well.
  copy.at("a").asMap().set("score", 0.75);
  EXPECT_EQ(outer.at("a").asMap().at("score").asReal(), 0.5);
  EXPECT_FALSE(copy == outer);
  EXPECT_TRUE((Map{{"a", 1}, {"b", 2}} == Map{{"a", 1}, {"b", 2}}));
  // Order is part of equality: the same pairs in another order make a different map.
  EXPECT_FALSE((Map{{"a", 1}, {"b", 2}} == Map{{"b", 2}, {"a", 1}}));
}

TEST(Map, AtNamesTheMissingKey) {
  const Map map;
  // A missing key throws, with the key quoted in the message, while find returns a null pointer
  // for it.
  EXPECT_THROW_MSG(map.at("individuals"), LookupError, "no entry \"individuals\"");
}

TEST(Value, KindsAndEquality) {
  EXPECT_TRUE(Value().isNull());
  // A null text becomes the null value, not a text value that happens to be null.
  EXPECT_TRUE(Value(Text()).isNull());
  EXPECT_TRUE(Value("0").isText());
  EXPECT_TRUE(Value(0).isInteger());
  EXPECT_TRUE(Value(0.0).isReal());
  EXPECT_TRUE(Value(true).isBool());
  // Text "0" and the numbers 0 are different values.
  EXPECT_FALSE(Value("0") == Value(0));
  EXPECT_FALSE(Value(0) == Value(0.0));
  // Equality of reals departs from the built-in comparison twice: zeros of opposite sign differ,
  // and a NaN equals itself, so a map holding one can still equal its copy.
  EXPECT_FALSE(Value(0.0) == Value(-0.0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(Value(nan) == Value(nan));
  EXPECT_THROW(Value("x").asReal(), LookupError);
}

TEST(Value, SmallRecordsStaySmall) {
  // A text and a map each take a single pointer, which is what leaves room for a value of at most
  // 16 bytes; a further member in either would break this.
  EXPECT_EQ(sizeof(Text), sizeof(void*));
  EXPECT_EQ(sizeof(Map), sizeof(void*));
  EXPECT_LE(sizeof(Value), 16u);
}

}  // namespace
}  // namespace dovel
