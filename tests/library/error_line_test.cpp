/*
 * Checks how errorLine turns a caught exception and its cause into one line for the user. The
 * first test raises hand-made errors with throwWithCause, so each rule for joining the two
 * verdicts is seen alone. The second gets the same lines from real input that fails both as XML
 * and as Matricial. The last checks that the readers fill in the file, line, column and reason of
 * a FormatError, the fields such a line is made from.
 */
#include "dovel_parser/forms/error_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/file_entry.h"

namespace dovel {
namespace {

// The error is caught by its base class, so errorLine has to find out the actual kind and the
// cause by itself. An action that raises nothing gives a text that matches no expected line.
std::string lineOf(const std::function<void()>& fail) {
  try {
    fail();
  } catch (const std::exception& error) {
    return errorLine(error);
  }
  return "no failure";
}

// The line is built from the fields of the errors: a Matricial failure with the XML verdict as its
// cause names the file once, and the Matricial line (where there is one) as "line N".
TEST(ErrorLine, BuildsTheLineFromTheErrorsFields) {
  const NotWellFormedXmlError verdict("f.xml", 8, 3, "mismatched tag");
  // The two verdicts merge only when both name the same file. Otherwise the XML verdict follows in
  // brackets, and a cause of another kind is left out. In a place, 0 stands for an unknown line or
  // column, so {4, 0} prints as ":4" and {4, 2} as ":4:2".
  const struct {
    std::string name;
    std::function<void()> fail;
    std::string line;
  } cases[] = {
      {"a Matricial line",
       [&] {
         throwWithCause(FormatError(FilePlace{"f.xml", 4, 0}, "bad"), verdict);
       },
       "f.xml: not well-formed XML at line 8, column 3: mismatched tag; read as Matricial: line 4: "
       "bad"},
      {"no Matricial line",
       [&] {
         throwWithCause(FormatError(FilePlace{"f.xml", 0, 0}, "no begin statement"), verdict);
       },
       "f.xml: not well-formed XML at line 8, column 3: mismatched tag; read as Matricial: no "
       "begin statement"},
      {"a reason that starts with digits",
       [&] {
         // The "12" belongs to the reason and must not be taken for a line number, as could happen
         // if the line were cut out of the message text.
         throwWithCause(FormatError(FilePlace{"f.xml", 0, 0}, "12: odd"), verdict);
       },
       "f.xml: not well-formed XML at line 8, column 3: mismatched tag; read as Matricial: 12: "
       "odd"},
      {"a failure of another file",
       [&] {
         throwWithCause(FormatError(FilePlace{"g.dovel", 2, 0}, "bad"), verdict);
       },
       "g.dovel:2: bad (not well-formed XML: line 8, column 3: mismatched tag)"},
      {"a failure without a place", [&] { throwWithCause(ValueError("a value error"), verdict); },
       "a value error (not well-formed XML: line 8, column 3: mismatched tag)"},
      {"another cause",
       [&] {
         throwWithCause(FormatError(FilePlace{"f.xml", 4, 0}, "bad"), FileError("gone"));
       },
       "f.xml:4: bad"},
      {"no cause",
       [&] {
         throw FormatError(FilePlace{"f.xml", 4, 2}, "bad");
       },
       "f.xml:4:2: bad"},
      {"not ours", [&] { throw std::runtime_error("broken"); }, "broken"},
  };
  for (const auto& c : cases) EXPECT_EQ(lineOf(c.fail), c.line) << c.name;
}

TEST(ErrorLine, NamesBothVerdictsOnADamagedXmlFile) {
  const std::filesystem::path path = std::filesystem::path(DOVEL_TEST_DATA) / "xml" / "cut_off.xml";
  EXPECT_EQ(lineOf([&] { Dovel::fromPath(path); }),
            path.string() +
                ": not well-formed XML at line 30, column 5: unclosed token; read as Matricial: no "
                "project_name statement");
  const std::string text =
      "<root>\nproject_name = frogs;\ndate = 2020-01-01;\nn_dovelitions = q:a;\n"
      "n_subsets = 1;\nindividual_assignment = x;\nend;\n</b>\n";
  EXPECT_EQ(lineOf([&] { Dovel::fromText(text, "typed.xml"); }),
            "typed.xml: not well-formed XML at line 8, column 3: mismatched tag; read as "
            "Matricial: line 4: dovelition count \"q\" in n_dovelitions is not an integer");
}

// The readers give the place as fields, the same as their messages begin with.
TEST(ErrorLine, TheReadersGiveThePlaceAsFields) {
  const struct {
    std::string text;
    std::string file;
    std::uint64_t line;
    // The second text only lacks statements, so no line can be blamed and 0 is expected.
    std::uint64_t column;
  } cases[] = {
      {"project_name = frogs;\ndate = 2020-01-01;\nn_dovelitions = q:a;\nn_subsets = 1;\n"
       "individual_assignment = x;\nend;\n",
       "m.dovel", 3, 0},
      {"project_name = frogs;\n", "m.dovel", 0, 0},
  };
  for (const auto& c : cases) {
    try {
      Dovel::fromMatricialText(c.text, c.file);
      ADD_FAILURE() << "read " << c.text;
    } catch (const FormatError& error) {
      EXPECT_TRUE(error.hasPlace());
      EXPECT_EQ(error.file(), c.file);
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(error.column(), c.column);
      // The message is put together again from the fields: "m.dovel:3: " and the reason for the
      // first case, "m.dovel: " and the reason for the second.
      EXPECT_EQ(std::string(error.what()),
                c.file + (c.line ? ":" + std::to_string(c.line) : "") + ": " + error.reason());
    }
  }
  try {
    Dovel::fromXMLText("<a>\n  <b></a>", "x.xml");
    ADD_FAILURE() << "read a mismatched tag";
  } catch (const FormatError& error) {
    EXPECT_EQ(error.file(), "x.xml");
    EXPECT_EQ(error.line(), 2u);
    EXPECT_EQ(error.column(), 8u);
    EXPECT_EQ(error.reason(), "mismatched tag");
    EXPECT_EQ(std::string(error.what()), "x.xml:2:8: mismatched tag");
  }
}

}  // namespace
}  // namespace dovel
