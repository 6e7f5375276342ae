/*
 * Pins an ordering that reads digit runs as numbers, through strictly ordered pairs tried in both
 * directions and the positions it gives a list of labels.
 */
#include "dovel_parser/base/natural_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dovel_parser/base/value.h"

namespace {

struct Pair {
  const char* before;
  const char* after;
};

TEST(NaturalOrder, DigitRunsCompareByValue) {
  // Equal values fall back on length, so "7" precedes "007"; the twenty-digit run exceeds 64 bits,
  // so runs cannot be compared as machine integers.
  const Pair pairs[] = {
      {"2", "10"},
      {"9", "10"},
      {"north 9", "north 10"},
      {"a", "b"},
      {"1", "a"},
      {"", "1"},
      {"x2y", "x10"},
      {"7", "007"},
      {"007", "8"},
      {"10a", "10b"},
      {"B2", "b1"},
      {"99999999999999999999", "100000000000000000000"},
      {"sp. 1", "sp. 1 cf"},
      {"clade 2b", "clade 10a"},
  };
  for (const Pair& pair : pairs) {
    EXPECT_TRUE(dovel::naturalLess(pair.before, pair.after)) << pair.before << " < " << pair.after;
    EXPECT_FALSE(dovel::naturalLess(pair.after, pair.before)) << pair.after << " < " << pair.before;
  }
  EXPECT_FALSE(dovel::naturalLess("10", "10"));
}

TEST(NaturalOrder, PositionsOfLabelsKeepTiesAndPutNullFirst) {
  const std::vector<dovel::Text> labels = {"10", "2", dovel::Text(), "north", "1", "north"};
  // Entries are positions: null at 2, then "1" at 4, "2" at 1, "10" at 0, and the two equal labels
  // in input order.
  EXPECT_EQ(dovel::naturalOrder(labels), (std::vector<std::uint32_t>{2, 4, 1, 0, 3, 5}));
  EXPECT_TRUE(dovel::naturalOrder({}).empty());
}

}  // namespace
