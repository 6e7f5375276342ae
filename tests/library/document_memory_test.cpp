// The memory of a read document: its texts and records come from an arena's chunks, and whatever
// is taken out of it (copied, moved, changed in place, dropped on another thread) stays sound
// after the document is gone. Run under the address checker, a use of freed memory inside a
// chunk fails here as it would on the general allocator.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dovel_parser/base/arena.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/value.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/json.h"

namespace dovel {
namespace {

const std::filesystem::path kExamples = DOVEL_EXAMPLES;

// One study in each form.
const char* const kStudies[] = {"frogs.dovel", "lizards.xml"};

std::string jsonOf(const Value& value) {
  std::string out;
  appendJson(out, value);
  return out;
}

Map& topLevel(Dovel& study, const Key& key) {
  return study.dovelDict().at(key).asMap();
}

TEST(DocumentMemory, ReadStudyLivesInChunksGivenBackWhenItIsDropped) {
  for (const char* name : kStudies) {
    SCOPED_TRACE(name);
    const std::size_t before = Arena::chunksHeld();
    {
      const Dovel study = Dovel::fromPath(kExamples / name);
      EXPECT_GT(Arena::chunksHeld(), before);
      EXPECT_FALSE(study.getIndividuals().empty());
    }
    EXPECT_EQ(Arena::chunksHeld(), before);
  }
}

TEST(DocumentMemory, FailedReadGivesItsChunksBack) {
  const std::size_t before = Arena::chunksHeld();
  const std::string broken =
      "begin dovel;\nproject_name = p;\ndate = 2020-01-01;\nn_dovelitions = 1 : a;\n"
      "n_individuals = 2;\nn_subsets = 1;\nindividual_assignment =\nA : 1\nB : x ;\nend;\n";
  EXPECT_THROW(Dovel::fromText(broken, "broken.dovel"), Error);
  EXPECT_EQ(Arena::chunksHeld(), before);
}

// What a user takes out of a read study and keeps after dropping it.
struct Kept {
  const char* what;
  std::function<Value(Dovel&)> take;
};

const Kept kKeptParts[] = {
    {"an id, copied",
     [](Dovel& s) { return Value(topLevel(s, keys::individuals).entryAt(1).key); }},
    {"an id, moved out",
     [](Dovel& s) { return Value(std::move(topLevel(s, keys::individuals).entryAt(1).key)); }},
    {"the project name, copied", [](Dovel& s) { return s.dovelDict().at(keys::projectName); }},
    {"an individual's record, copied",
     [](Dovel& s) { return Value(topLevel(s, keys::individuals).entryAt(2).value.asMap()); }},
    {"a dovelition, moved out",
     [](Dovel& s) {
       return Value(std::move(topLevel(s, keys::dovelitions).entryAt(0).value.asMap()));
     }},
    {"a dovelition changed in place, then moved out",
     [](Dovel& s) {
       Map& dovelition = topLevel(s, keys::dovelitions).entryAt(0).value.asMap();
       dovelition.set("note", "kept");
       for (int i = 0; i < 300; ++i) dovelition.appendNew(Text("extra " + std::to_string(i)), i);
       EXPECT_TRUE(dovelition.erase("extra 7"));
       return Value(std::move(dovelition));
     }},
    {"a record of the individuals changed in place, then copied",
     [](Dovel& s) {
       Map& individuals = topLevel(s, keys::individuals);
       individuals.entryAt(0).value.asMap().set("sex", "f");
       individuals.set("NEW1", Map{{"sex", "m"}});
       return Value(individuals);
     }},
};

TEST(DocumentMemory, PartsKeptAfterTheStudyIsDroppedStaySound) {
  for (const char* name : kStudies) {
    for (const Kept& part : kKeptParts) {
      SCOPED_TRACE(std::string(name) + ": " + part.what);
      const std::size_t before = Arena::chunksHeld();
      Value kept;
      std::string expected;
      {
        Dovel study = Dovel::fromPath(kExamples / name);
        kept = part.take(study);
        expected = jsonOf(kept);
        EXPECT_NE(expected, "null");
      }
      EXPECT_EQ(jsonOf(kept), expected);
      // Changed further after the study is gone: still a value of its own.
      if (Map* map = kept.mapOrNull()) {
        map->set("later", "added");
        EXPECT_EQ(map->at("later"), Value("added"));
        map->erase("later");
        EXPECT_EQ(jsonOf(kept), expected);
      }
      kept = Value();
      EXPECT_EQ(Arena::chunksHeld(), before);
    }
  }
}

// A document handed to another thread is dropped there while parts of it are kept, and dropped
// in turn, on this one and on a third; the chunks they share are counted off from all three.
TEST(DocumentMemory, StudyAndItsPartsDroppedOnSeveralThreads) {
  for (const char* name : kStudies) {
    SCOPED_TRACE(name);
    const std::size_t before = Arena::chunksHeld();
    Dovel study = Dovel::fromPath(kExamples / name);
    Map& individuals = topLevel(study, keys::individuals);
    std::vector<Text> ids;
    for (const Entry& entry : individuals) ids.push_back(entry.key);
    std::vector<Text> expectedIds = ids;
    std::vector<std::string> idTexts;
    for (const Text& id : ids) idTexts.push_back(id.str());
    Map dovelitions = topLevel(study, keys::dovelitions);
    const std::string dovelitionsJson = jsonOf(Value(dovelitions));

    std::thread dropStudy(
        [doomed = std::move(study)]() mutable { Dovel gone = std::move(doomed); });
    std::thread dropIds(
        [doomed = std::move(ids)]() mutable { std::vector<Text> gone = std::move(doomed); });
    dropStudy.join();
    dropIds.join();

    ASSERT_EQ(expectedIds.size(), idTexts.size());
    for (std::size_t i = 0; i < idTexts.size(); ++i) EXPECT_EQ(expectedIds[i].view(), idTexts[i]);
    EXPECT_EQ(jsonOf(Value(dovelitions)), dovelitionsJson);
    std::thread([doomed = std::move(dovelitions)]() mutable {
      Map gone = std::move(doomed);
    }).join();
    expectedIds.clear();
    EXPECT_EQ(Arena::chunksHeld(), before);
  }
}

TEST(DocumentMemory, MapsGrowingInAnArenaKeepTheirEntries) {
  const std::size_t before = Arena::chunksHeld();
  {
    Map alone;        // grows with nothing cut after it: in place at the top of the chunk
    Map interleaved;  // grows while its keys and values are cut between its growths
    Map small;        // made in the arena, grown after it is gone
    std::vector<Text> keys;
    {
      const ArenaScope reading;
      for (int i = 0; i < 2000; ++i) keys.emplace_back("key " + std::to_string(i));
      for (int i = 0; i < 2000; ++i) alone.appendNew(keys[i], i);
      for (int i = 0; i < 2000; ++i) {
        interleaved.appendNew(Text("key " + std::to_string(i)), Text("value " + std::to_string(i)));
      }
      small.set("a", 1);
      small.set("b", 2);
      EXPECT_GT(Arena::chunksHeld(), before);
    }
    for (int i = 0; i < 100; ++i) small.set(Text("key " + std::to_string(i)), i);
    ASSERT_EQ(alone.size(), 2000u);
    ASSERT_EQ(interleaved.size(), 2000u);
    ASSERT_EQ(small.size(), 102u);
    for (int i = 0; i < 2000; ++i) {
      const std::string key = "key " + std::to_string(i);
      EXPECT_EQ(alone.entryAt(i).key, key);
      EXPECT_EQ(*alone.find(key), Value(i));
      EXPECT_EQ(interleaved.entryAt(i).key, key);
      EXPECT_EQ(*interleaved.find(key), Value("value " + std::to_string(i)));
    }
    EXPECT_EQ(small.at("b"), Value(2));
    EXPECT_EQ(small.at("key 99"), Value(99));
  }
  EXPECT_EQ(Arena::chunksHeld(), before);
}

// A map being read leaves its smaller block behind each time it grows; the next block of that
// size is cut from what was left, so a read of many growing maps does not take chunk after chunk
// of blocks that nothing uses.
TEST(DocumentMemory, BlocksFreedDuringAReadAreUsedAgain) {
  const std::size_t before = Arena::chunksHeld();
  {
    std::vector<Text> kept;
    const ArenaScope reading;
    for (int i = 0; i < 20000; ++i) {
      const Text passing(std::string(4000, 'x'));  // 80 MB over the loop, one at a time
      kept.emplace_back(std::to_string(i));
    }
    EXPECT_EQ(Arena::chunksHeld(), before + 1);
    EXPECT_EQ(kept[19999], "19999");
  }
  EXPECT_EQ(Arena::chunksHeld(), before);
}

TEST(DocumentMemory, TextsOfEverySizeInAnArena) {
  const std::size_t before = Arena::chunksHeld();
  std::vector<std::string> expected;
  for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 4000u, 4096u, 5000u, 3u << 20}) {
    expected.push_back(std::string(size, static_cast<char>('a' + size % 26)));
  }
  std::vector<Text> texts;
  {
    const ArenaScope reading;
    for (const std::string& text : expected) texts.emplace_back(text);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].view(), expected[i]) << "size " << expected[i].size();
    EXPECT_EQ(texts[i].hash(), Text::hashOf(expected[i]));
  }
  texts.clear();
  EXPECT_EQ(Arena::chunksHeld(), before);
}

TEST(DocumentMemory, ScopesInsideAReadShareItsArenaOrStepOutOfIt) {
  const std::size_t before = Arena::chunksHeld();
  {
    const ArenaScope outer;
    const Text first("first");
    ASSERT_EQ(Arena::chunksHeld(), before + 1);
    {
      const ArenaScope inner;
      const Text second("second");
      EXPECT_EQ(Arena::chunksHeld(), before + 1);
      const ArenaScope outside(ArenaScope::none);
      EXPECT_EQ(Arena::current(), nullptr);
      const Text third("third");
      EXPECT_EQ(Arena::chunksHeld(), before + 1);
    }
    EXPECT_NE(Arena::current(), nullptr);
    // A text kept for the rest of the program never holds a read's chunk.
    const Text lasting = Text::permanent("made while a study is read");
    EXPECT_EQ(lasting, "made while a study is read");
  }
  EXPECT_EQ(Arena::current(), nullptr);
  EXPECT_EQ(Arena::chunksHeld(), before);
}

}  // namespace
}  // namespace dovel
