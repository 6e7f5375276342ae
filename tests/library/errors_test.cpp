/*
 * Checks how nested exceptions unfold into a list that runs from the innermost cause to the
 * outermost error, and what a format error keeps about the file it was reading. Two kinds of place
 * stay apart throughout: sourceFile and sourceLine point into the C++ code, while file, line and
 * column point into the data being read.
 */
#include "dovel_parser/base/errors.h"

#include <gtest/gtest.h>

namespace dovel {
namespace {

TEST(Errors, ChainListsCausesFirstWithKindsAndPlaces) {
  try {
    try {
      throw FileError("frogs.dovel: No such file or directory");
    } catch (...) {
      // Must run inside the handler, because std::throw_with_nested takes the exception being
      // handled as the cause.
      std::throw_with_nested(Error("Could not open file: frogs.dovel"));
    }
  } catch (const std::exception& error) {
    const auto chain = errorChain(error);
    // ASSERT rather than EXPECT, since the indexing below would run past the end of a shorter
    // chain.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].kind, "file error");
    EXPECT_EQ(chain[0].message, "frogs.dovel: No such file or directory");
    EXPECT_NE(chain[0].sourceFile.find("errors_test.cpp"), std::string::npos);
    EXPECT_GT(chain[0].sourceLine, 0);
    EXPECT_EQ(chain[1].kind, "error");
    EXPECT_EQ(chain[1].message, "Could not open file: frogs.dovel");
  }
}

TEST(Errors, AFormatErrorCarriesItsPlaceBesideItsMessage) {
  const struct {
    FilePlace place;
    std::string message;
  } cases[] = {
      {{"frogs.dovel", 7, 0}, "frogs.dovel:7: no ':'"},
      {{"frogs.xml", 30, 5}, "frogs.xml:30:5: no ':'"},
      {{"frogs.dovel", 0, 0}, "frogs.dovel: no ':'"},
      {{"", 3, 0}, ":3: no ':'"},
  };
  for (const auto& c : cases) {
    const FormatError error(c.place, "no ':'");
    EXPECT_EQ(std::string(error.what()), c.message);
    EXPECT_TRUE(error.hasPlace());
    EXPECT_EQ(error.file(), c.place.file);
    EXPECT_EQ(error.line(), c.place.line);
    EXPECT_EQ(error.column(), c.place.column);
    EXPECT_EQ(error.reason(), "no ':'");
  }
  const FormatError placeless("the file is not valid UTF-8 text");
  EXPECT_FALSE(placeless.hasPlace());
  EXPECT_EQ(placeless.file(), "");
  EXPECT_EQ(placeless.line(), 0u);
  EXPECT_EQ(placeless.reason(), "the file is not valid UTF-8 text");
  // With a separate reason the message is kept word for word, with no "f.xml:2:4:" put in front.
  const FormatError toldOwnWay("not well-formed XML: line 2, column 4: junk", {"f.xml", 2, 4},
                               "junk");
  EXPECT_EQ(std::string(toldOwnWay.what()), "not well-formed XML: line 2, column 4: junk");
  EXPECT_EQ(toldOwnWay.file(), "f.xml");
  EXPECT_EQ(toldOwnWay.column(), 4u);
}

TEST(Errors, TheChainCarriesThePlacesInTheFileRead) {
  try {
    try {
      throw FormatError(FilePlace{"frogs.xml", 30, 5}, "unclosed token");
    } catch (...) {
      throwWithCause(FileError("Could not open file: frogs.xml"));
    }
  } catch (const std::exception& error) {
    const auto chain = errorChain(error);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].kind, "format error");
    EXPECT_EQ(chain[0].file, "frogs.xml");
    EXPECT_EQ(chain[0].line, 30u);
    EXPECT_EQ(chain[0].column, 5u);
    EXPECT_EQ(chain[1].kind, "file error");
    // The cause's place is not copied to the error that wraps it.
    EXPECT_EQ(chain[1].file, "");
    EXPECT_EQ(chain[1].line, 0u);
    // The wrapping error remembers the line of the handler that attached the cause.
    EXPECT_NE(chain[1].sourceFile.find("errors_test.cpp"), std::string::npos);
  }
}

TEST(Errors, ACauseCanBeAttachedOutsideItsHandler) {
  const FormatError cause(FilePlace{"f.xml", 1, 2}, "junk");
  try {
    // No handler is active here, so the cause has to be passed in.
    throwWithCause(ValueError("f.xml: no date"), cause);
  } catch (const ValueError& error) {
    EXPECT_EQ(std::string(error.what()), "f.xml: no date");
    try {
      // Returns normally when nothing is nested, which is how FAIL would be reached.
      std::rethrow_if_nested(error);
      FAIL() << "no cause";
    } catch (const FormatError& nested) {
      EXPECT_EQ(std::string(nested.what()), "f.xml:1:2: junk");
      EXPECT_EQ(nested.column(), 2u);
    }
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
