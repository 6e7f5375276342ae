// The one text input of the plain-text readers: a byte-order mark, the three line ends and a NUL
// byte, the same in a study, a program's result and a tree.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/text_input.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/import/study_import.h"
#include "dovel_parser/tree/newick.h"
#include "tests/library/error_message.h"

namespace dovel {
namespace {

using namespace std::string_literals;

const std::string kNul =
    "the file holds a NUL byte: it is not UTF-8 text (UTF-16 without a byte-order mark, or not "
    "text at all)";

TEST(TextForReading, PlacesFollowEveryLineEnd) {
  struct Case {
    std::string text;
    std::size_t offset, line, column;
  };
  const std::vector<Case> cases = {
      {"abc", 0, 1, 1},
      {"abc", 2, 1, 3},
      {"a\nbc", 3, 2, 2},
      {"a\r\nbc", 4, 2, 2},
      {"a\rbc", 3, 2, 2},
      {"a\r\rb", 3, 3, 1},
      {"\xC3\xA9t\xC3\xA9x", 5, 1, 4},  // columns count characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextPlace place = placeOfByte(c.text, c.offset);
    EXPECT_EQ(place.line, c.line);
    EXPECT_EQ(place.column, c.column);
  }
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBFx"), "x");
  EXPECT_EQ(withoutByteOrderMark("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
  EXPECT_THROW_MSG(textForReading("\xEF\xBB\xBF"
                                  "ab\r\ncd\0e"s,
                                  "f.txt"),
                   FormatError, "f.txt:2:3: " + kNul);
}

// A tree that begins with a byte-order mark reads as the same tree, and a NEXUS file with one is
// read as NEXUS.
TEST(TextForReading, TreesWithAByteOrderMark) {
  const std::vector<PhyloTree> newick = readTrees("\xEF\xBB\xBF(a,(b,c));", "t.nwk");
  ASSERT_EQ(newick.size(), 1u);
  EXPECT_EQ(newick[0].tips().size(), 3u);
  const std::vector<PhyloTree> nexus = readTrees(
      "\xEF\xBB\xBF#NEXUS\r\nbegin trees;\r\n  tree best = (a,(b,c));\r\nend;\r\n", "t.nex");
  ASSERT_EQ(nexus.size(), 1u);
  EXPECT_EQ(nexus[0].name, "best");
  EXPECT_EQ(nexus[0].tips().size(), 3u);
}

TEST(TextForReading, ANulByteIsRefusedWhereItStands) {
  EXPECT_THROW_MSG(readTrees("(a,b);\r(c,\0d);"s, "t.nwk"), FormatError, "t.nwk:2:4: " + kNul);
  // Lines that CR alone ends are counted in a tree's messages too.
  try {
    readTrees("(a,b);\r\r(c d);", "cr.nwk");
    ADD_FAILURE() << "the tree read";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.line(), 3u) << error.what();
  }
  // In a study: before every statement, and inside a value.
  EXPECT_THROW_MSG(Dovel::fromText("\0begin dovel;"s, "s.dovel"), FormatError,
                   "s.dovel:1:1: " + kNul);
  EXPECT_THROW_MSG(Dovel::fromText("begin dovel;\n\nproject_name = a\0b;"s, "s.dovel"), FormatError,
                   "s.dovel:3:17: " + kNul);
  // In a program's result.
  const std::string table = "a,1\nb\0,2\n"s;
  EXPECT_THROW_MSG(importStudy({ImportInput{"p.csv", table, std::nullopt}}, ImportSettings{}),
                   FormatError, "p.csv:2:2: " + kNul);
}

}  // namespace
}  // namespace dovel
