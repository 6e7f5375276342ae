#include "dovel_parser/base/errors.h"

#include <gtest/gtest.h>

namespace dovel {
namespace {

TEST(Errors, ChainListsCausesFirstWithKindsAndPlaces) {
  try {
    try {
      throw FileError("frogs.dovel: No such file or directory");
    } catch (...) {
      std::throw_with_nested(Error("Could not open file: frogs.dovel"));
    }
  } catch (const std::exception& error) {
    const auto chain = errorChain(error);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].kind, "file error");
    EXPECT_EQ(chain[0].message, "frogs.dovel: No such file or directory");
    EXPECT_NE(chain[0].sourceFile.find("errors_test.cpp"), std::string::npos);
    EXPECT_GT(chain[0].sourceLine, 0);
    EXPECT_EQ(chain[1].kind, "error");
    EXPECT_EQ(chain[1].message, "Could not open file: frogs.dovel");
  }
}

TEST(Errors, ForeignExceptionsAreListedWithoutPlace) {
  const auto chain = errorChain(std::logic_error("broken"));
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].message, "broken");
  EXPECT_TRUE(chain[0].sourceFile.empty());
}

}  // namespace
}  // namespace dovel
