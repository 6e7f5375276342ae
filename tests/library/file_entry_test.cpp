#include "dovel_parser/forms/file_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/dovel.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

struct DetectionCase {
  const char* name;
  std::string content;
  bool xml;
};

TEST(Detection, TellsXmlFromEverythingElse) {
  // The UTF-16 text needs its length spelled out, since a std::string made from the bare literal
  // would end at the first zero byte: 2 bytes of mark and 4 characters of 2 bytes make 10.
  // Well-formed here includes namespaces, so an undeclared prefix is not XML, while a document
  // type naming a file that is not there still is.
  const DetectionCase cases[] = {
      {"matricial", "begin dovel;\nproject_name = x;\nend;", false},
      {"empty", "", false},
      {"blank", "  \n", false},
      {"text before the root", "begin <root/>", false},
      {"second root", "<a/><b/>", false},
      {"mismatched tag", "<a><b></a></b>", false},
      {"cut off", "<root><individuals>\n", false},
      {"undefined entity", "<root>&nothing;</root>", false},
      {"invalid UTF-8", "<root>\xff\xfe\xfd</root>", false},
      {"undeclared prefix", "<p:root/>", false},
      {"any vocabulary", "<?xml version='1.0'?>\n<html><body>hi</body></html>", true},
      {"bare root", "<root/>", true},
      {"UTF-16 with byte-order mark", std::string("\xff\xfe<\0r\0/\0>\0", 10), true},
      {"entity declaration", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", true},
      {"external document type", "<!DOCTYPE r SYSTEM 'r.dtd'><r/>", true},
  };
  TempFolder folder;
  for (const DetectionCase& test : cases) {
    // The name has no extension, so the verdict can come only from the content.
    const fs::path path = folder / "file";
    put(path, test.content);
    EXPECT_EQ(is_path_xml(path), test.xml) << test.name;
  }
}

TEST(Detection, FilesThatCannotBeReadAreErrorsNotMatricial) {
  TempFolder folder;
  // If a missing file passed as "not XML", the caller would be told of bad Matricial syntax and
  // not of the missing file.
  EXPECT_THROW(is_path_xml(folder / "missing.xml"), FileError);
  EXPECT_THROW(is_path_xml(folder.path()), FileError);
  EXPECT_THROW(Dovel::fromPath(folder / "missing.xml"), FileError);
}

TEST(Detection, FromPathPicksTheReader) {
  TempFolder folder;
  put(folder / "broken.xml", "<root><individuals>\n");
  put(folder / "empty", "");
  put(folder / "other.xml", "<html><p>not ours</p></html>");
  // Not well-formed XML goes to the Matricial reader, whose failure the caller sees.
  EXPECT_THROW(Dovel::fromPath(folder / "broken.xml"), FormatError);
  EXPECT_THROW(Dovel::fromPath(folder / "empty"), FormatError);
  // Well-formed XML with foreign elements is no failure: the XML reader finds nothing it knows and
  // gives the same document as a new Dovel.
  const Dovel other = Dovel::fromPath(folder / "other.xml");
  EXPECT_EQ(other.dovelDict(), Dovel().dovelDict());
}

// The failure of a read, with its nested causes.
struct Failure {
  std::string message;
  std::string kind;
  std::vector<ErrorLink> chain;  // causes first
};

// The chain includes the failure itself as its last link, so a failure without a cause has one
// link and one with the XML verdict has two. A read that succeeds gives "no error" and an empty
// chain, which no case expects.
Failure failureOf(const fs::path& path) {
  try {
    Dovel::fromPath(path);
  } catch (const Error& error) {
    return {error.what(), error.kind(), errorChain(error)};
  }
  return {"no error", "", {}};
}

// A file meant as XML but damaged ends with the Matricial reader's failure, which keeps its message
// and gains the XML parser's verdict as its cause: where the XML broke, and why.
TEST(Detection, ADamagedXmlFileSaysWhereTheXmlBroke) {
  TempFolder folder;
  // Lines and columns count from 1. In the first case four blanks precede the tag left open, so
  // the unclosed token starts at column 5; in the second, the name in </b> stands at column 12.
  // Blanks and a byte-order mark before the first tag still leave a file looking like XML, but
  // words before it do not.
  const struct {
    const char* name;
    std::string content;
    std::string cause;  // empty: no cause, the file does not look like XML
  } cases[] = {
      {"cut off", "<root>\n  <individuals>\n    <individual id=\"a",
       "line 3, column 5: unclosed token"},
      {"mismatched tag", "<root><a></b></root>", "line 1, column 12: mismatched tag"},
      {"blank lines and a byte-order mark first", "\xEF\xBB\xBF \n\t\r\n<root>",
       "line 3, column 7: no element found"},
      {"UTF-16 with its mark", std::string("\xFF\xFE \0<\0a\0>\0<\0/\0b\0>\0", 18),
       "line 1, column 8: mismatched tag"},
      {"text before the root", "begin <root/>", ""},
      {"Matricial", "begin dovel;\nproject_name = x;\n", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / "study.xml";
    put(path, c.content);
    // The message to expect is taken from the Matricial reader itself; it stays empty, and the
    // comparison below fails, if that reader raises no FormatError.
    std::string matricial;
    try {
      Dovel::fromMatricial(path);
    } catch (const FormatError& error) {
      matricial = error.what();
    }
    const Failure failure = failureOf(path);
    EXPECT_EQ(failure.message, matricial);
    EXPECT_EQ(failure.kind, "format error");
    if (c.cause.empty()) {
      EXPECT_EQ(failure.chain.size(), 1u);
      continue;
    }
    ASSERT_EQ(failure.chain.size(), 2u);
    EXPECT_EQ(failure.chain[0].kind, "format error");
    EXPECT_EQ(failure.chain[0].message, "not well-formed XML: " + c.cause);
    EXPECT_EQ(failure.chain[1].message, matricial);
  }
}

TEST(Detection, TheCauseKeepsTheVerdictApart) {
  const fs::path path = fs::path(DOVEL_TEST_DATA) / "xml" / "cut_off.xml";
  try {
    Dovel::fromPath(path);
    FAIL() << "read a damaged file";
  } catch (const FormatError& error) {
    EXPECT_EQ(std::string(error.what()), path.string() + ": no project_name statement");
    try {
      // Rethrows the cause under its own type, so that its file, line, column and reason can be
      // read as values. It does nothing when there is no cause, and FAIL then reports that.
      std::rethrow_if_nested(error);
      FAIL() << "no cause";
    } catch (const NotWellFormedXmlError& cause) {
      EXPECT_EQ(cause.file(), path.string());
      EXPECT_EQ(cause.line(), 30u);
      EXPECT_EQ(cause.column(), 5u);
      EXPECT_EQ(cause.reason(), "unclosed token");
    }
  }
}

// What reading a study gives: the kind and message of the failure, with the messages of its causes
// (innermost first), or "read" with the individuals' count.
std::string outcomeOf(const std::function<Dovel()>& read) {
  try {
    return "read " + std::to_string(read().getIndividuals().size()) + " individuals";
  } catch (const Error& error) {
    std::string outcome;
    for (const ErrorLink& link : errorChain(error))
      outcome += link.kind + ": " + link.message + "\n";
    return outcome;
  }
}

// A file is XML exactly when it is well-formed, wherever its content fails: the one parse that
// reads it goes on checking after a bad value, and the outcome is that of the trial followed by
// the reader it picks. "{f}" stands for the file's name in the messages.
TEST(Detection, AFailureOfTheContentWaitsForTheVerdictOnTheWholeFile) {
  const std::string badValue = "  <locations><coordinates locality=\"L1\" latitude=\"north\"/>\n";
  const std::string badValueMessage =
      "value error: \"north\" is not a number\n"
      "value error: {f}:2:14: attribute \"latitude\": \"north\" is not a number\n";
  const std::string matricial = "format error: {f}: no project_name statement\n";
  // A broken tag anywhere the parse reaches outweighs a bad value before it; in a well-formed file
  // the first failure counts. A character the encoding cannot give leaves the file with the XML
  // reader, even with </oops> after it. It is reported at 2:22 because two blanks, the 14
  // characters of <project_name> and "frog " come before it.
  const struct {
    const char* name;
    std::string content;
    std::string outcome;
  } cases[] = {
      {"bad value early, mismatched tag late",
       "<dataset>\n" + badValue + "  </locations>\n  <individuals><individual id=\"A1\">\n" +
           "</dataset>\n",
       "format error: not well-formed XML: line 5, column 3: mismatched tag\n" + matricial},
      {"bad value early, text after the root element",
       "<dataset>\n" + badValue + "  </locations>\n</dataset>\ntrailing words\n",
       "format error: not well-formed XML: line 5, column 1: junk after document element\n" +
           matricial},
      {"bad value, well-formed to the end",
       "<dataset>\n" + badValue + "  </locations>\n  <individuals><individual id=\"A1\"/>" +
           "</individuals>\n</dataset>\n",
       badValueMessage},
      {"two bad values, well-formed: the first one counts",
       "<dataset>\n" + badValue +
           "    <coordinates locality=\"L2\" longitude=\"east\"/>\n  </locations>\n</dataset>\n",
       badValueMessage},
      {"bad value, then a character the declared encoding cannot give, then a broken tag",
       "<?xml version=\"1.0\" encoding=\"utf8\"?><dataset>\n" + badValue +
           "  </locations>\n  <project_name>frog \xF0\x9F\x90\xB8</project_name>\n</oops>\n",
       badValueMessage},
      {"a character the declared encoding cannot give, then a bad value",
       "<?xml version=\"1.0\" encoding=\"utf8\"?><dataset>\n"
       "  <project_name>frog \xF0\x9F\x90\xB8</project_name>\n" +
           badValue + "  </locations>\n</dataset>\n",
       "format error: {f}:2:22: the encoding \"utf8\" cannot be read: the character U+1F438 "
       "lies beyond U+FFFF, which the parser takes only from files in UTF-8 or UTF-16 declared "
       "by those names\n"},
  };
  TempFolder folder;
  const fs::path path = folder / "study.xml";
  const auto named = [&](std::string text) {
    // Each search starts again from the beginning, so the path put in must not contain the mark
    // itself, or the loop would not end.
    for (std::size_t at; (at = text.find("{f}")) != std::string::npos;) {
      text.replace(at, 3, path.string());
    }
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(path, c.content);
    const std::string expected = named(c.outcome);
    EXPECT_EQ(outcomeOf([&] { return Dovel::fromPath(path); }), expected);
    // The path is passed as the text's name, so the messages match those of the file read letter
    // for letter.
    EXPECT_EQ(outcomeOf([&] { return Dovel::fromText(c.content, path.string()); }), expected);
    // The trial and then the reader it picks come to the same, the cause of a damaged file aside.
    const bool xml = is_path_xml(path);
    EXPECT_EQ(outcomeOf([&] { return xml ? Dovel::fromXML(path) : Dovel::fromMatricial(path); }),
              xml ? expected : named(matricial));
  }
}

// What the XML reader would refuse at the top of a file (a document type it never reads, an
// encoding it cannot use) decides nothing: the trial reads on to the end, fetching nothing. A
// text that is not well-formed after it is Matricial; a well-formed one keeps the refusal, from
// a file, from a text and in the detection alone.
TEST(Detection, ARefusalAtTheTopWaitsForTheVerdictOnTheWholeFile) {
  const std::string matricial =
      "begin dovel;\nproject_name = Ponds;\ndate = 2021-04-01;\nn_dovelitions = 1 : a;\n"
      "n_individuals = 2;\nn_subsets = 1;\nindividual_assignment = \nx : 1\ny : 1 ;\nend;";
  struct Case {
    const char* name;
    std::string content;
    const char* refusal;  // nullptr: read as Matricial text
  };
  const Case cases[] = {
      {"external document type, then Matricial", "<!DOCTYPE r SYSTEM \"x.dtd\">\n" + matricial,
       nullptr},
      {"public document type, not standalone, then Matricial",
       "<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE r PUBLIC \"-//x//y\" \"x.dtd\">\n" +
           matricial,
       nullptr},
      {"parameter-entity reference, then Matricial", "<!DOCTYPE r [ %pe; ]>\n" + matricial,
       nullptr},
      {"unreadable encoding, then Matricial",
       "<?xml version=\"1.0\" encoding=\"x-nosuch\"?>\n" + matricial, nullptr},
      {"external document type, well-formed", "<!DOCTYPE r SYSTEM \"x.dtd\">\n<r/>\n",
       "external document type definition"},
      {"parameter-entity reference, well-formed", "<!DOCTYPE r [ %pe; ]>\n<r/>\n",
       "external document type definition"},
      {"unreadable encoding, well-formed",
       "<?xml version=\"1.0\" encoding=\"x-nosuch\"?>\n<r>\xe9t\xe9</r>\n",
       "the encoding \"x-nosuch\" cannot be read"},
      {"undeclared entity in the content, well-formed",
       "<!DOCTYPE r SYSTEM \"x.dtd\">\n<r>&outside;</r>\n", "external document type definition"},
  };
  TempFolder folder;
  for (const Case& test : cases) {
    const fs::path path = folder / "file";
    put(path, test.content);
    EXPECT_EQ(is_path_xml(path), test.refusal != nullptr) << test.name;
    EXPECT_EQ(is_text_xml(test.content), test.refusal != nullptr) << test.name;
    for (const Source& source : {Source::file(path), Source::text(test.content, "file")}) {
      if (!test.refusal) {
        const ReadStudy study = read(source);
        EXPECT_EQ(study.form, Form::Matricial) << test.name;
        EXPECT_EQ(study.dovel.project_name(), Value(Text("Ponds"))) << test.name;
        continue;
      }
      try {
        read(source);
        ADD_FAILURE() << test.name << ": read";
      } catch (const FormatError& refused) {
        EXPECT_NE(std::string(refused.what()).find(test.refusal), std::string::npos)
            << test.name << ": " << refused.what();
      }
    }
  }
}

// The refusal that detection keeps for the end of a well-formed document stands where the XML
// reader alone puts it: at the declared encoding's name, on whichever line of the declaration.
TEST(Detection, AKeptRefusalStandsWhereTheXmlReaderPutsIt) {
  const std::string body = "\n<dataset>\n  <project_name>plain</project_name>\n</dataset>\n";
  const struct {
    std::string content;
    std::uint64_t line, column;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + body, 1, 31},
      {"<?xml version=\"1.0\"\n  encoding=\"x-nosuch\"?>" + body, 2, 13},
  };
  for (const auto& test : cases) {
    const auto placeOf = [&](const std::function<void()>& reading) {
      try {
        reading();
      } catch (const FormatError& refused) {
        return std::pair{refused.line(), refused.column()};
      }
      ADD_FAILURE() << test.content << ": read";
      return std::pair<std::uint64_t, std::uint64_t>{};
    };
    const auto detected = placeOf([&] { read(Source::text(test.content, "file")); });
    const auto alone = placeOf([&] { Dovel::fromXMLText(test.content, "file"); });
    EXPECT_EQ(detected, alone) << test.content;
    EXPECT_EQ(detected, std::pair(test.line, test.column)) << test.content;
  }
}

TEST(Detection, ADetectedReadSaysWhichReaderRead) {
  for (const auto& [name, form] :
       {std::pair{"salamanders.xml", Form::XML}, std::pair{"frogs.dovel", Form::Matricial}}) {
    const fs::path path = fs::path(DOVEL_EXAMPLES) / name;
    const ReadStudy study = read(Source::file(path));
    EXPECT_EQ(study.form, form) << name;
    EXPECT_EQ(study.dovel.dovelDict(), Dovel::fromPath(path).dovelDict()) << name;
  }
}

}  // namespace
}  // namespace dovel
