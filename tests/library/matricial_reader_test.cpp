/*
 * Feeds small Matricial texts to DovelParserMatricial and compares what comes back, rendered on
 * one line, with an expected text, so that values, nulls, absent entries and order are checked
 * together. Many tests are tables that checkCases runs through Reading, which parses a text from
 * memory and gives either the document or the message of a FormatError. Others call the parser's
 * steps one by one, read from a path, or use very long lines and huge counts. The round-trip tests
 * build a Dovel, write it with toMatricial, read it back and compare after putting the records in
 * the reader's order.
 */
#include "dovel_parser/forms/matricial_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/dovel.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(DOVEL_TEST_DATA) / "matricial";

// ---- Helpers ----------------------------------------------------------------------------------

std::string render(const Map& map);

// One line per document, with every order visible: texts in quotes, reals as number text.
std::string render(const Value& value) {
  // Each kind has a form of its own, so a value of the wrong kind fails the comparison: the
  // integer 1 gives "int 1", the real gives "1.0", the text "null" stands in quotes and a null
  // does not.
  switch (value.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return value.asBool() ? "true" : "false";
    case Kind::Integer:
      return "int " + std::to_string(value.asInteger());
    case Kind::Real:
      return formatReal(value.asReal());
    case Kind::Text:
      return "\"" + value.asText().str() + "\"";
    case Kind::Map:
      return render(value.asMap());
  }
  // Reached only by a kind that has no case above. The bare ? cannot be taken for a text, since
  // texts carry quotes.
  return "?";
}

// Calls the Value overload for each entry, which comes back here for nested maps. Entries keep the
// map's own order, so two maps with the same entries in another order render differently. An empty
// map gives "{}".
std::string render(const Map& map) {
  std::string out = "{";
  for (const Entry& entry : map) {
    // The opening brace is one character, so a longer text means that an entry stands before this
    // one. That holds for an empty key too, because its ": " has been added.
    if (out.size() > 1) out += ", ";
    // A null key and an empty key must not look alike: the first gives "<null>: ", the second only
    // ": ".
    out += entry.key.isNull() ? "<null>" : entry.key.str();
    out += ": ";
    out += render(entry.value);
  }
  return out + "}";
}

// Shows the top-level order alone, for checks made before the values under the keys are filled in.
std::string keysOf(const Map& map) {
  std::string out;
  for (const Entry& entry : map) out += (out.empty() ? "" : " ") + entry.key.str();
  return out;
}

// Ends each text with a line feed, the last one included, so the place of a text in the list,
// counted from 1, is its line in the error messages, as long as no earlier text holds a line feed
// itself.
std::string lines(std::initializer_list<std::string> text) {
  std::string out;
  for (const std::string& line : text) out += line + "\n";
  return out;
}

// Reads the text from memory under the name "case.dovel", so that failures read
// "case.dovel:7: …"; `file` puts it in the file "case.dovel" of a private folder instead, for the
// steps that read a path.
struct Reading {
  // Each Reading has its own folder, but every call of file uses the same path in it. A test that
  // needs several files builds its parser from one text before it calls file again.
  TempFolder folder;

  fs::path file(const std::string& text) {
    const fs::path path = folder / "case.dovel";
    put(path, text);
    return path;
  }
  // Makes a new parser for every text, so one Reading can serve many reads with nothing carried
  // over from the one before, even after a read that failed.
  Map read(const std::string& text) {
    return DovelParserMatricial(text, "case.dovel").generateData();
  }
  // The document is dropped here, since only the message of the FormatError counts. A text that
  // should fail but reads gives no such message, so the comparison in the calling test is what
  // shows it.
  std::string failure(const std::string& text) {
    return testing::thrownMessage<FormatError>([&] { read(text); });
  }
};

// A table row: a file, and either the rendering of one top-level entry of its document (or of the
// whole document when `entry` is empty), or, when `expected` starts with "error: ", the message.
struct ReadCase {
  // Goes into the trace of every failure of its case, which is the only way to tell the rows of a
  // table apart in the test output.
  const char* name;
  std::string text;
  std::string entry;
  std::string expected;
};

// Runs each row with a Reading of its own. A row that fails is recorded and the loop goes on, so
// one run shows every broken row of a table.
void checkCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reading reading;
    // The prefix has 7 characters, hence substr(7): "error: case.dovel: no date statement" is
    // compared as "case.dovel: no date statement". The whole message has to match, position
    // included. The entry field plays no part in such a row.
    if (c.expected.rfind("error: ", 0) == 0) {
      EXPECT_EQ(reading.failure(c.text), c.expected.substr(7));
      continue;
    }
    Map document;
    try {
      document = reading.read(c.text);
    } catch (const Error& error) {
      // Without this catch the first unexpected error would end the test and leave the remaining
      // rows unchecked.
      ADD_FAILURE() << "read failed: " << error.what();
      continue;
    }
    if (c.entry.empty()) {
      EXPECT_EQ(render(document), c.expected);
    } else if (const Value* value = document.find(c.entry)) {
      EXPECT_EQ(render(*value), c.expected);
    } else {
      // The entry was not found. Comparing with the word "absent" makes this a failure that shows
      // what was expected, and lets a row ask for the absence by expecting "absent".
      EXPECT_EQ("absent", c.expected);
    }
  }
}

// The statements every file needs, around a part that a case varies.
std::string withProject(const std::string& dovelitions, const std::string& subsets,
                        const std::string& block, const std::string& more = "") {
  return lines({"begin dovel;", "project_name = p;", "date = d;", dovelitions, subsets}) + more +
         block + "end;";
}

// What frogs.dovel must read as, shared by the tests of the example file, of the line ends and of
// generateData. A change to that file has to be repeated here. It shows null beside absent: subset
// 2 of "coarse" has a null score, while neither dovelition has a dovelitionScoreType at all.
const std::string kFrogsDocument =
    "{individuals: {ind1: {types: {}}, ind2: {types: {}}, ind3: {types: {}}}, "
    "dovelitions: {"
    "1: {label: \"coarse\", remarks: null, subsetScoreType: \"support\", dovelitionScore: 0.8, "
    "subsets: {1: {score: 0.9, individuals: {ind1: {score: 1.0}, ind2: {score: 0.5}}}, "
    "2: {score: null, individuals: {ind3: {score: null}}}}}, "
    "2: {label: \"fine\", remarks: null, subsetScoreType: null, dovelitionScore: null, "
    "subsets: {1: {score: 0.25, individuals: {ind1: {score: 0.75}}}, "
    "2: {score: 0.0, individuals: {ind2: {score: 0.0}}}, "
    "3: {score: 1.0, individuals: {ind3: {score: 0.0}}}}}}, "
    "locations: {}, project_name: \"Frogs of the valley\", date: \"2021-03-04T10:00:00\"}";

// ---- The example file -------------------------------------------------------------------------

TEST(MatricialReader, ReadsTheExampleFileIntoItsDocumentInOrder) {
  // Reads from a path, where Reading::read takes the text from memory. Other tests compare both
  // ways with the same expected text, so the two constructors must agree.
  const Map document = DovelParserMatricial(kData / "frogs.dovel").generateData();
  EXPECT_EQ(render(document), kFrogsDocument);
}

// Windows editors save with a byte-order mark and CRLF; old Mac files end lines with CR alone.
TEST(MatricialReader, ReadsEveryLineEndAndSkipsTheByteOrderMark) {
  const std::string frogs = readWholeFile(kData / "frogs.dovel");
  std::string crlf;
  std::string cr;
  // Each line feed becomes CR LF in one copy and a lone CR in the other. This needs the file
  // itself to hold plain line feeds: with CR LF in it, the first copy would hold CR CR LF and have
  // additional empty lines.
  for (const char c : frogs) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    cr += c == '\n' ? '\r' : c;
  }
  Reading reading;
  // The CR LF added at the end puts another line end after the last line, which must leave the
  // document as it is.
  EXPECT_EQ(render(reading.read("\xEF\xBB\xBF" + crlf + "\r\n")), kFrogsDocument);
  EXPECT_EQ(render(reading.read(cr)), kFrogsDocument);
  EXPECT_EQ(render(reading.read("\xEF\xBB\xBF" + frogs)), kFrogsDocument);

  // Only a mark at the very start is skipped; anywhere else it is a character of the text.
  const Map marked = reading.read(withProject("n_dovelitions = 1 : a;", "n_subsets = 1;",
                                              "individual_assignment =\nx : 1 ;\n",
                                              "subset_score_type = \xEF\xBB\xBFt;\n"));
  // The parts of a score type are trimmed of white space, but the mark is not white space, so it
  // stays at the front of the value.
  EXPECT_EQ(render(marked.at("dovelitions").asMap().at("1").asMap().at("subsetScoreType")),
            "\"\xEF\xBB\xBFt\"");
}

TEST(MatricialReader, KeepsTheLinesAndTheKeyFormsAsState) {
  Reading reading;
  // The literal is cut before "D" because a hex escape takes in all the hex digits that follow it,
  // and D is one. Joined, \xB0D would be a single escape with too large a value. The expected text
  // below is cut before its "d" for the same reason.
  DovelParserMatricial parser(
      reading.file("a\r\nb\rc\n\nProject_Name = p;\nDATE=d;\n  N_subsets = 1;\nn_subsets = 2;\n"
                   "\xC3\x84rger = x\n\xC4\xB0"
                   "D = 1\n= nothing"));
  // CR LF, CR and LF each end one line, the empty line after "c" counts, and so does the last line
  // although nothing ends it: three letters, one empty line and seven lines with '='.
  ASSERT_EQ(parser.dovelFile().size(), 11u);
  EXPECT_EQ(parser.dovelFile()[0], "a");
  EXPECT_EQ(parser.dovelFile()[1], "b");
  EXPECT_EQ(parser.dovelFile()[2], "c");
  EXPECT_EQ(parser.dovelFile()[3], "");
  EXPECT_EQ(parser.dovelFile()[10], "= nothing");
  // For a file the name is the whole path, unlike the short name that Reading::read passes in with
  // a text.
  EXPECT_EQ(parser.fileName(), (reading.folder / "case.dovel").string());

  // Maps the lower-case form of each key to the form written in the file. Lines without '=' give
  // no key, white space before a key is dropped, and "= nothing" gives the empty key. A key found
  // again keeps its first place and takes the later form, so n_subsets stands before the last keys
  // but maps to "n_subsets", not "N_subsets".
  parser.getKeys();
  // The last line that gives a key decides its form; other scripts are lower-cased in full (a
  // dotted capital I becomes i and a combining dot, not a plain i).
  EXPECT_EQ(render(parser.keysDict()),
            "{project_name: \"Project_Name\", date: \"DATE\", n_subsets: \"n_subsets\", "
            "\xC3\xA4rger: \"\xC3\x84rger\", i\xCC\x87"
            "d: \"\xC4\xB0"
            "D\", : \"\"}");

  // A line end closes a line and does not open another, so a single line feed is one empty line,
  // while an empty file has no line at all.
  DovelParserMatricial empty(reading.file("\n"));
  EXPECT_EQ(empty.dovelFile().size(), 1u);
  DovelParserMatricial none(reading.file(""));
  EXPECT_TRUE(none.dovelFile().empty());
}

// Calls the steps by hand and looks at the document after each, where the other tests see only the
// final result. getKeys comes first, because the statements are then searched for in the letter
// case it found.
TEST(MatricialReader, RunsItsStepsOneByOne) {
  Reading reading;
  DovelParserMatricial parser(
      reading.file(withProject("n_dovelitions = 2 : a / b;", "n_subsets = 1 / 2;",
                               "individual_assignment =\nx : 1 / 2\ny : 1 / 1\nx : 1 / 1 ;\n")));
  parser.getKeys();
  // False because the text has no individual_scores statement. The answer depends on the key alone
  // and not on entries, as the parser named scored below shows.
  EXPECT_FALSE(parser.getIndividualScores());
  parser.getProjectinfo();
  // The three containers stand in front of project_name and date although they are filled later,
  // so the order of the finished document is already settled at this step.
  EXPECT_EQ(keysOf(parser.dovelDict()), "individuals dovelitions locations project_name date");

  // Only the names reach the document here. The parts after ':' wait as text in
  // individualAssignments, with their line, until getDovelitions turns them into memberships.
  const Map& afterIndividuals = parser.getIndividuals();
  EXPECT_EQ(render(afterIndividuals.at("individuals")), "{x: {types: {}}, y: {types: {}}}");
  ASSERT_EQ(parser.individualAssignments().size(), 2u);
  EXPECT_EQ(parser.individualAssignments()[0].name, "x");
  EXPECT_EQ(parser.individualAssignments()[0].text, "1 / 1");  // the later entry, first place
  EXPECT_EQ(parser.individualAssignments()[0].line, 9u);
  EXPECT_EQ(parser.individualAssignments()[1].text, "1 / 1");

  // The later entry "1 / 1" puts x in subset 1 of both dovelitions; the earlier "1 / 2" would have
  // put it in subset 2 of "b". That subset is still made, with no members, because n_subsets
  // declares it.
  const Map& afterDovelitions = parser.getDovelitions();
  EXPECT_EQ(render(afterDovelitions.at("dovelitions")),
            "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {}, y: {}}}}}, "
            "2: {label: \"b\", remarks: null, subsets: {1: {individuals: {x: {}, y: {}}}, "
            "2: {individuals: {}}}}}");

  // An individual_scores key with an empty block still means scores are present.
  DovelParserMatricial scored(
      reading.file(withProject("n_dovelitions = 0 : ;", "n_subsets = ;",
                               "individual_assignment =\n;\nindividual_scores =\n;\n")));
  scored.getKeys();
  EXPECT_TRUE(scored.getIndividualScores());
  EXPECT_TRUE(scored.individualScores().empty());

  // generateData hands the document over.
  DovelParserMatricial handing(reading.file(readWholeFile(kData / "frogs.dovel")));
  EXPECT_EQ(render(handing.generateData()), kFrogsDocument);
  // The document now belongs to the caller. Whoever needs it after generateData must take it from
  // the returned map, since the parser's own is empty.
  EXPECT_TRUE(handing.dovelDict().empty());
}

TEST(MatricialReader, FromMatricialMakesADatasetAndNamesAMissingFile) {
  // The whole way from a file to a dataset. Its getters find a subset by the dovelition's label
  // and the subset's number as text, "fine" and "2" here, although the document files its
  // dovelitions under "1" and "2".
  const Dovel dovel = Dovel::fromMatricial(kData / "frogs.dovel");
  EXPECT_EQ(dovel.getDovelitions(), (std::vector<Text>{"coarse", "fine"}));
  EXPECT_EQ(dovel.getSubsetIndividuals("fine", "2"), std::vector<Text>{"ind2"});
  EXPECT_FALSE(dovel.dovelDict().contains("location_synonyms"));

  TempFolder folder;
  // A file that cannot be found is a FileError and not a FormatError, so callers can tell it from
  // a file with bad content. The message has to hold the path, since there is no line to point at.
  const std::string message =
      testing::thrownMessage<FileError>([&] { Dovel::fromMatricial(folder / "missing.dovel"); });
  EXPECT_NE(message.find((folder / "missing.dovel").string()), std::string::npos) << message;
}

// ---- Statements -------------------------------------------------------------------------------

TEST(MatricialReader, ProjectNameAndDateValues) {
  // The first line gives the key without ever fitting (it has no ';'), so that every row is read
  // with the key known, as in any real file.
  struct Row {
    // One line of the file, or two where the text holds a line feed, put between a bare
    // "project_name =" and the date.
    std::string line;
    std::string expected;
  };
  // Together the rows fix the rule. The name may stand anywhere in the line, with at most one
  // white-space character before '=' and one dropped after it; then comes at least one character,
  // up to the first ';'. In "project_name = ;" the blank is the only character left, so it becomes
  // the value. In "project_name =;" there is none and the line does not fit. Of several lines that
  // fit, the last one counts.
  const std::vector<Row> rows = {
      {"project_name = Frogs;", "\"Frogs\""},
      {"project_name=Frogs;", "\"Frogs\""},
      {"project_name = Frogs ;", "\"Frogs \""},
      {"project_name =  Frogs;", "\" Frogs\""},
      {"project_name = ;", "\" \""},
      {"project_name = a;b;", "\"a\""},
      {"xproject_name = q;", "\"q\""},
      {"project_name =;", "absent"},
      {"project_name  = Frogs;", "absent"},
      {"project_name = Frogs", "absent"},
      {"project_name\t=\tFrogs;", "\"Frogs\""},
      {"project_name\xC2\xA0=\xC2\xA0;", "\"\xC2\xA0\""},  // a no-break space is white space
      {"project_name project_name = q;", "\"q\""},         // the first occurrence that fits
      {"project_name = Frogs; project_name = Toads;", "\"Frogs\""},
      {"project_name = Frogs;\nproject_name = Toads;", "\"Toads\""},  // the last line wins
      {"project_name = Frogs;\nproject_name = Toads", "\"Frogs\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Reading reading;
    const Map document =
        reading.read(lines({"project_name =", row.line, "date = d;", "n_dovelitions = 0;",
                            "n_subsets = ;", "individual_assignment =  ;"}));
    // A key whose lines never fit is no error: the entry is just left out. A text without the key
    // at all is refused instead, as the case "no project_name" further down shows.
    const Value* value = document.find("project_name");
    EXPECT_EQ(value ? render(*value) : "absent", row.expected);
  }
}

// Repeated statements are not all treated alike. For n_dovelitions only the later line counts,
// while score types and n_subsets append: "n_subsets = 1" followed by "n_subsets = 2;" gives the
// first dovelition one subset and the second two.
TEST(MatricialReader, StatementCases) {
  // One individual in subset 1 of a single dovelition, for the cases that are about another
  // statement. With two dovelitions it would be refused for having too few parts.
  const std::string oneIndividual = "individual_assignment =\nx : 1 ;\n";
  // Lists are cut at '/' and matched to dovelitions by place. Pieces past the declared counts are
  // not even parsed: "1: 0.5, junk / junk" gives one subset with the score 0.5. A score left out
  // gives no entry, while "?" gives a null one. In a dovelition entry the last piece after a comma
  // is the score, so "a, 0.5, ?" has a null score, and a lone "?" is both the label and a null
  // score.
  checkCases({
      {"the last line that gives a key decides the letter case searched for",
       lines({"project_name = p;", "date = d;", "N_DOVELITIONS = 1 : a;", "n_subsets = 2;",
              "N_SUBSETS = 3;", "individual_assignment =", "x : 1 ;"}),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {}}}, "
       "2: {individuals: {}}, 3: {individuals: {}}}}}"},
      {"a date line before the project name puts date first",
       lines({"date = 2021-03-04;", "project_name = Frogs;", "n_dovelitions = 0;", "n_subsets = ;",
              "individual_assignment =  ;"}),
       "",
       "{individuals: {}, dovelitions: {}, locations: {}, date: \"2021-03-04\", "
       "project_name: \"Frogs\"}"},
      {"of two n_dovelitions lines only the later counts",
       withProject("n_dovelitions = 2 : a / b;\nn_dovelitions = 1 : c;", "n_subsets = 1;",
                   oneIndividual),
       "dovelitions", "{1: {label: \"c\", remarks: null, subsets: {1: {individuals: {x: {}}}}}}"},
      {"score-type lines of one key append",
       withProject("n_dovelitions = 2 : a / b;", "n_subsets = 1 / 1;",
                   "individual_assignment =\nx : 1 / 1 ;\n",
                   "subset_score_type = a;\nsubset_score_type = b;\n"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsetScoreType: \"a\", subsets: {1: {individuals: {x: "
       "{}}}}}, 2: {label: \"b\", remarks: null, subsetScoreType: \"b\", subsets: {1: "
       "{individuals: {x: {}}}}}}"},
      {"the three score types stand in their order, ? reading as null",
       withProject("n_dovelitions = 2 : a / b;", "n_subsets = 1 / 1;",
                   "individual_assignment =\nx : 1 / 1 ;\n",
                   "individual_score_type = i1 / i2;\ndovelition_score_type = ? / d2 ;\n"
                   "subset_score_type = s 1 / ?;\n"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsetScoreType: \"s 1\", dovelitionScoreType: null, "
       "individualScoreType: \"i1\", subsets: {1: {individuals: {x: {}}}}}, 2: {label: \"b\", "
       "remarks: null, subsetScoreType: null, dovelitionScoreType: \"d2\", individualScoreType: "
       "\"i2\", subsets: {1: {individuals: {x: {}}}}}}"},
      {"subset counts with and without scores",
       withProject("n_dovelitions = 2 : a / b;", "n_subsets = 2 / 1: 0.5;",
                   "individual_assignment =\nx : 2 / 1 ;\n"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {}}, 2: {individuals: {x: "
       "{}}}}}, 2: {label: \"b\", remarks: null, subsets: {1: {score: 0.5, individuals: {x: "
       "{}}}}}}"},
      {"n_subsets lines append",
       withProject("n_dovelitions = 2 : a / b;", "n_subsets = 1\nn_subsets = 2;",
                   "individual_assignment =\nx : 1 / 2 ;\n"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {}}}}}, 2: {label: \"b\", "
       "remarks: null, subsets: {1: {individuals: {}}, 2: {individuals: {x: {}}}}}}"},
      {"a subset score without blank",
       withProject("n_dovelitions = 1 : a;", "n_subsets = 1:1;", oneIndividual), "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {score: 1.0, individuals: {x: {}}}}}}"},
      {"a subset score ?",
       withProject("n_dovelitions = 1 : a;", "n_subsets = 1: ?;", oneIndividual), "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {score: null, individuals: {x: {}}}}}}"},
      {"scores beyond the subset count and entries beyond the dovelition count are passed over",
       withProject("n_dovelitions = 1 : a / b, x;", "n_subsets = 1: 0.5, junk / junk;",
                   "individual_assignment =\nx : 1 / junk ;\n"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {score: 0.5, individuals: {x: {}}}}}}"},
      {"dovelition entries: label, score, ? and extra pieces",
       withProject("n_dovelitions = 4 : coarse , 0.8 / ? / a, 0.5, ? / a;", "n_subsets = 1/1/1/1;",
                   "individual_assignment =\nx : 1/1/1/1 ;\n"),
       "dovelitions",
       "{1: {label: \"coarse \", remarks: null, dovelitionScore: 0.8, subsets: {1: {individuals: "
       "{x: {}}}}}, 2: {label: \"?\", remarks: null, dovelitionScore: null, subsets: {1: "
       "{individuals: {x: {}}}}}, 3: {label: \"a\", remarks: null, dovelitionScore: null, subsets: "
       "{1: {individuals: {x: {}}}}}, 4: {label: \"a\", remarks: null, subsets: {1: {individuals: "
       "{x: {}}}}}}"},
      {"a score-type value of only ; gives one dovelition the empty type",
       withProject("n_dovelitions = 1 : a;", "n_subsets = 1;", oneIndividual,
                   "subset_score_type = ;\n"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsetScoreType: \"\", subsets: {1: {individuals: {x: "
       "{}}}}}}"},
      {"a score-type value of only ; is too short for two dovelitions",
       withProject("n_dovelitions = 2 : a / b;", "n_subsets = 1 / 1;",
                   "individual_assignment =\nx : 1 / 1 ;\n", "subset_score_type = ;\n"),
       "", "error: case.dovel:6: dovelition 2 of 2 has no entry in subset_score_type"},
      {"a count of 0 gives no dovelitions, but the individuals are read",
       withProject("n_dovelitions = 0 : ;", "n_subsets = ;",
                   "individual_assignment =\nx : \ny :;\n"),
       "",
       "{individuals: {x: {types: {}}, y: {types: {}}}, dovelitions: {}, locations: {}, "
       "project_name: \"p\", date: \"d\"}"},
      {"negative counts give nothing",
       withProject("n_dovelitions = 1 : a;", "n_subsets = -3;", "individual_assignment =\n;\n"),
       "dovelitions", "{1: {label: \"a\", remarks: null, subsets: {}}}"},
      {"n_individuals is never read",
       withProject("n_dovelitions = 1 : a;", "n_subsets = 1;", oneIndividual,
                   "n_individuals = whatever / ;\n"),
       "dovelitions", "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {}}}}}}"},
      {"lines without a key and statements of unknown keys are passed over",
       withProject("n_dovelitions = 1 : a;", "n_subsets = 1;", oneIndividual,
                   "# a note\nremarks = anything : / ;\n"),
       "dovelitions", "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {}}}}}}"},
  });
}

// ---- Blocks -----------------------------------------------------------------------------------

TEST(MatricialReader, BlockCases) {
  // By default one dovelition with two subsets, so a case about the shape of the block need only
  // give the block.
  const auto file = [](const std::string& block, int dovelitions = 1,
                       const std::string& subsets = "n_subsets = 2;") {
    // Knows two shapes only: 1 gives one label and every other number gives two. A case with two
    // dovelitions must also pass an n_subsets statement with two entries.
    return withProject(dovelitions == 1 ? "n_dovelitions = 1 : a;" : "n_dovelitions = 2 : a / b;",
                       subsets, block);
  };
  // A block starts on the line after its key and ends with an entry closed by ';', a line of only
  // ';', "end;" or the end of the text. In a closing entry the text up to a second ':' loses its
  // last character: " 1 / 2 " loses only the blank and still gives 1 and 2, and "1/1ä" loses the
  // whole two-byte letter and gives 1 and 1.
  checkCases({
      {"entries on the line of the key are passed over",
       file("individual_assignment = w : 1\nx : 1 ;\n"), "individuals", "{x: {types: {}}}"},
      {"a line of only ; ends the block; later lines are outside it",
       file("individual_assignment =\nx : 1\n  ;  \ny : 1 ;\n"), "individuals", "{x: {types: {}}}"},
      {"end; ends a block whose last entry has no ;",
       file("individual_assignment =\nx : 1\n  end;\n"), "individuals", "{x: {types: {}}}"},
      {"the block ends at the end of the file",
       lines({"project_name = p;", "date = d;", "n_dovelitions = 1 : a;", "n_subsets = 2;",
              "individual_assignment =", "x : 1"}) +
           "y : 2",
       "individuals", "{x: {types: {}}, y: {types: {}}}"},
      {"a line holding the key again inside the block is passed over",
       file("individual_assignment =\nx : 1\nindividual_assignment = again\ny : 2 ;\n"),
       "individuals", "{x: {types: {}}, y: {types: {}}}"},
      {"a name given twice: the later subsets count, the first place stays",
       file("individual_assignment =\nx : 1\ny : 2\nx : 2 ;\n"), "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {}}, 2: {individuals: {x: {}, "
       "y: {}}}}}}"},
      {"names and parts are trimmed, and parts after a second ':' are passed over",
       file("individual_assignment =\n\tx\t:\t2 : 1\n", 1), "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {}}, 2: {individuals: {x: "
       "{}}}}}}"},
      {"a closing entry with a second ':' loses the last character before it",
       file("individual_assignment =\nx : 1 / 2 : note;\n", 2, "n_subsets = 2 / 2;"), "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {}}}, 2: {individuals: "
       "{}}}}, 2: {label: \"b\", remarks: null, subsets: {1: {individuals: {}}, 2: {individuals: "
       "{x: {}}}}}}"},
      {"that last character is a whole character, not a byte",
       file("individual_assignment =\nx : 1/1\xC3\xA4: note;\n", 2, "n_subsets = 1 / 1;"),
       "individuals", "{x: {types: {}}}"},
      {"scores: ? reads as null; names not in the assignment block are passed over",
       file("individual_assignment =\nx : 1 / 2\ny : 2 / 1 ;\n"
            "individual_scores =\nz : 0.1 / 0.2\ny : ? / 0.0\nx : 1e-05 / -2 ;\n",
            2, "n_subsets = 2 / 2;"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {score: 1e-05}}}, 2: "
       "{individuals: {y: {score: null}}}}}, 2: {label: \"b\", remarks: null, subsets: {1: "
       "{individuals: {y: {score: 0.0}}}, 2: {individuals: {x: {score: -2.0}}}}}}"},
      {"parts and scores are trimmed of every kind of white space, not only spaces",
       file("individual_assignment =\nx : \t1\t/  2\xC2\xA0\ny : \xE2\x80\x83 2 \x0B/1 ;\n"
            "individual_scores =\nx : \t0.5/ \xC2\xA0? \ny :  0.25  / \x0C"
            "0.75 ;\n",
            2, "n_subsets = 2 / 2;"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {score: 0.5}}}, 2: "
       "{individuals: {y: {score: 0.25}}}}}, 2: {label: \"b\", remarks: null, subsets: {1: "
       "{individuals: {y: {score: 0.75}}}, 2: {individuals: {x: {score: null}}}}}}"},
      {"an assignment ? puts the individual in no subset of that dovelition",
       file("individual_assignment =\nx : ? / 1\ny : 1 / ? ;\n"
            "individual_scores =\nx : ? / 0.5\ny : 0.25 / ? ;\n",
            2, "n_subsets = 1 / 1;"),
       "dovelitions",
       "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {y: {score: 0.25}}}}}, 2: "
       "{label: \"b\", remarks: null, subsets: {1: {individuals: {x: {score: 0.5}}}}}}"},
  });
}

// ---- What the writer writes for datasets without dovelitions or without individuals ------------

TEST(MatricialReader, ReadsTheTextOfEmptyDatasets) {
  // With a count of 0 no labels are needed, so "n_dovelitions = 0;" may leave out the ':', and
  // entries such as "x : " may have no parts. The names still become individuals. With a bare
  // count of 2 the first label is already lacking, and the text is refused.
  checkCases({
      {"no dovelitions and no individuals", readWholeFile(kData / "empty_dataset.dovel"), "",
       "{individuals: {}, dovelitions: {}, locations: {}, project_name: \" \", date: \" \"}"},
      {"individuals but no dovelitions",
       "begin dovel;\n\nn_dovelitions = 0;\n\nn_individuals = ;\n\nn_subsets = ;\n\n"
       "project_name = ;\n\ndate = ;\n\nindividual_assignment = \nx : \ny :  ;\nend;",
       "",
       "{individuals: {x: {types: {}}, y: {types: {}}}, dovelitions: {}, locations: {}, "
       "project_name: \" \", date: \" \"}"},
      {"a bare count still needs its labels",
       withProject("n_dovelitions = 2;", "n_subsets = 1 / 1;", "individual_assignment =\n;\n"), "",
       "error: case.dovel:4: dovelition 1 of 2 has no label in n_dovelitions"},
  });
}

// ---- Failures ---------------------------------------------------------------------------------

TEST(MatricialReader, RefusesMalformedFilesSayingWhereAndWhat) {
  // Has one part per individual, so it belongs with a single dovelition. The case "too few
  // assignment parts" pairs it with two on purpose.
  const std::string assign1 = "individual_assignment =\nx : 1 ;\n";
  // Has two parts, for use with two dovelitions. A case whose fault lies in another statement
  // needs the fitting block, so that only that fault can be reported.
  const std::string assign2 = "individual_assignment =\nx : 1 / 1 ;\n";
  const std::string one = "n_dovelitions = 1 : a;";
  const std::string two = "n_dovelitions = 2 : a / b;";
  checkCases({
      {"an empty file", "", "",
       "error: case.dovel: the file is empty (no n_dovelitions statement)"},
      {"a file of only a byte-order mark", "\xEF\xBB\xBF", "",
       "error: case.dovel: the file is empty (no n_dovelitions statement)"},
      {"no project_name", lines({"date = d;", one, "n_subsets = 1;"}) + assign1, "",
       "error: case.dovel: no project_name statement"},
      {"no date", lines({"project_name = p;", one, "n_subsets = 1;"}) + assign1, "",
       "error: case.dovel: no date statement"},
      {"no individual_assignment", lines({"project_name = p;", "date = d;", one, "n_subsets = 1;"}),
       "", "error: case.dovel: no individual_assignment statement"},
      {"no n_subsets", lines({"project_name = p;", "date = d;", one}) + assign1, "",
       "error: case.dovel: no n_subsets statement"},
      {"no n_dovelitions", lines({"project_name = p;", "date = d;", "n_subsets = 1;"}) + assign1,
       "", "error: case.dovel: no n_dovelitions statement"},
      {"a line that names a key without '='",
       withProject(one, "n_subsets = 1;", assign1, "# n_subsets counts the subsets\n"), "",
       "error: case.dovel:6: n_subsets without '=' after it (a statement stands on one line: "
       "n_subsets = value;)"},
      {"not UTF-8", lines({"project_name = p;", "date = d\xFF;"}), "",
       "error: case.dovel:2: the file is not valid UTF-8 text: byte 0xFF at column 9 does not "
       "belong to a UTF-8 character"},
      {"not UTF-8 after other characters", "project_name = p;\r\n\xC3\xA9t\xC3\xA9 \xC3\x28;", "",
       "error: case.dovel:2: the file is not valid UTF-8 text: byte 0xC3 at column 5 does not "
       "belong to a UTF-8 character"},
      {"not UTF-8 far into a long line of plain text, after a line of CR LF and one of CR",
       "project_name = p;\r\ndate = d;\r# a remark of plain text: " + std::string(40, 'r') +
           " \xC3\xA9\x80\xFF;",
       "",
       "error: case.dovel:3: the file is not valid UTF-8 text: byte 0x80 at column 69 does not "
       "belong to a UTF-8 character"},
      {"a UTF-16 surrogate encoded in UTF-8", "project_name = \xED\xA0\x80;", "",
       "error: case.dovel:1: the file is not valid UTF-8 text: byte 0xED at column 16 does not "
       "belong to a UTF-8 character"},
      {"a blank line inside a block",
       withProject(one, "n_subsets = 1;", "individual_assignment =\nx : 1\n \ny : 1 ;\n"), "",
       "error: case.dovel:8: blank line inside the individual_assignment block (its last "
       "entry ends with ';')"},
      {"an entry without ':'",
       withProject(two, "n_subsets = 1 / 1;", "individual_assignment =\nx : 1 / 1\nind7 1 / 2\n"),
       "",
       "error: case.dovel:8: entry \"ind7 1 / 2\" has no ':' (expected a name, ':' and the parts "
       "of each dovelition separated by '/')"},
      {"an entry without ':' in the scores block",
       withProject(one, "n_subsets = 1;", assign1 + "individual_scores =\nx 0.5 ;\n"), "",
       "error: case.dovel:9: entry \"x 0.5 ;\" has no ':' (expected a name, ':' and the parts of "
       "each dovelition separated by '/')"},
      {"END; is not the closing line",
       withProject(one, "n_subsets = 1;", "individual_assignment =\nx : 1\nEND;\n"), "",
       "error: case.dovel:8: entry \"END;\" has no ':' (expected a name, ':' and the parts of "
       "each dovelition separated by '/')"},
      {"n_dovelitions without ':'",
       withProject("n_dovelitions = 2 a / b;", "n_subsets = 1 / 1;", assign2), "",
       "error: case.dovel:4: n_dovelitions value \"2 a / b;\" has no ':' (expected the count, ':' "
       "and the labels)"},
      {"a dovelition count that is not an integer",
       withProject("n_dovelitions = two : a / b;", "n_subsets = 1 / 1;", assign2), "",
       "error: case.dovel:4: dovelition count \"two \" in n_dovelitions is not an integer"},
      {"a dovelition count that is a real",
       withProject("n_dovelitions = 1.0 : a;", "n_subsets = 1;", assign1), "",
       "error: case.dovel:4: dovelition count \"1.0 \" in n_dovelitions is not an integer"},
      {"a subset count that is not an integer", withProject(two, "n_subsets = 1 / ?;", assign2), "",
       "error: case.dovel:5: subset count \"?\" of dovelition 2 in n_subsets is not an integer"},
      {"a subset score that is not a number",
       withProject(one, "n_subsets = 2: 0.5, high;", assign1), "",
       "error: case.dovel:5: score \"high\" of subset 2 in dovelition 1 is not a number (nor "
       "\"?\")"},
      {"a dovelition score that is not a number",
       withProject("n_dovelitions = 1 : a, high;", "n_subsets = 1;", assign1), "",
       "error: case.dovel:4: score \"high\" of dovelition 1 in n_dovelitions is not a number (nor "
       "\"?\")"},
      {"a membership score that is not a number",
       withProject(one, "n_subsets = 1;", assign1 + "individual_scores =\nx : none ;\n"), "",
       "error: case.dovel:9: score \"none\" of \"x\" in dovelition 1 is not a number (nor \"?\")"},
      {"too few labels", withProject("n_dovelitions = 3 : a / b;", "n_subsets = 1/1/1;", assign2),
       "", "error: case.dovel:4: dovelition 3 of 3 has no label in n_dovelitions"},
      {"too few n_subsets entries",
       withProject("n_dovelitions = 3 : a / b / c;", "n_subsets = 1 / 1;",
                   "individual_assignment =\nx : 1 / 1 / 1 ;\n"),
       "", "error: case.dovel:5: dovelition 3 of 3 has no entry in n_subsets"},
      {"a final ';' counts only at the end of the last n_subsets line",
       withProject(two, "n_subsets = 1;\nn_subsets = 2;", assign2), "",
       "error: case.dovel:5: subset count \"1;\" of dovelition 1 in n_subsets is not an integer"},
      {"too few score types",
       withProject(two, "n_subsets = 1 / 1;", assign2, "individual_score_type = t;\n"), "",
       "error: case.dovel:6: dovelition 2 of 2 has no entry in individual_score_type"},
      {"too few subset scores", withProject(one, "n_subsets = 3: 0.5, 0.5;", assign1), "",
       "error: case.dovel:5: dovelition 1 has 3 subsets but its n_subsets entry gives 2 scores"},
      {"too few assignment parts", withProject(two, "n_subsets = 1 / 1;", assign1), "",
       "error: case.dovel:7: \"x\" has 1 part(s) in individual_assignment for 2 dovelition(s)"},
      {"too few score parts",
       withProject(two, "n_subsets = 1 / 1;", assign2 + "individual_scores =\nx : 0.5 ;\n"), "",
       "error: case.dovel:9: \"x\" has 1 part(s) in individual_scores for 2 dovelition(s)"},
      {"an individual missing from the scores block",
       withProject(one, "n_subsets = 1;",
                   "individual_assignment =\nx : 1\ny : 1 ;\nindividual_scores =\nx : 0.5 ;\n"),
       "", "error: case.dovel:8: \"y\" has no entry in the individual_scores block"},
      {"subset 0", withProject(one, "n_subsets = 2;", "individual_assignment =\nx : 0 ;\n"), "",
       "error: case.dovel:7: \"x\" is assigned to subset \"0\" of dovelition 1, which has subsets "
       "1 to 2"},
      {"a subset above the count",
       withProject(one, "n_subsets = 2;", "individual_assignment =\nx : 3 ;\n"), "",
       "error: case.dovel:7: \"x\" is assigned to subset \"3\" of dovelition 1, which has subsets "
       "1 to 2"},
      {"a subset number with a leading zero names no subset",
       withProject(one, "n_subsets = 2;", "individual_assignment =\nx : 01 ;\n"), "",
       "error: case.dovel:7: \"x\" is assigned to subset \"01\" of dovelition 1, which has subsets "
       "1 to 2"},
      {"a subset number with a sign names no subset",
       withProject(one, "n_subsets = 2;", "individual_assignment =\nx : +1 ;\n"), "",
       "error: case.dovel:7: \"x\" is assigned to subset \"+1\" of dovelition 1, which has subsets "
       "1 to 2"},
      {"a subset of a dovelition without subsets",
       withProject(one, "n_subsets = 0;", "individual_assignment =\nx : 1 ;\n"), "",
       "error: case.dovel:7: \"x\" is assigned to subset \"1\" of dovelition 1, which has no "
       "subsets"},
      {"a score where the assignment says no subset",
       withProject(one, "n_subsets = 1;",
                   "individual_assignment =\nx : ? ;\nindividual_scores =\nx : 0.5 ;\n"),
       "",
       "error: case.dovel:9: \"x\" is in no subset of dovelition 1 (\"?\") but has the score "
       "\"0.5\" there; expected \"?\""},
      {"a statement broken over two lines",
       withProject(one, "n_subsets = 1;", assign1,
                   "subset_score_type = a;\nsubset_score_type\n= b;\n"),
       "",
       "error: case.dovel:7: subset_score_type without '=' after it (a statement stands on one "
       "line: subset_score_type = value;)"},
      {"n_subsets ending with '/'", withProject(one, "n_subsets = 1 /", assign1), "",
       "error: case.dovel:5: n_subsets ends with an empty entry (after the last '/')"},
      {"labels ending with '/'", withProject("n_dovelitions = 1 : a /", "n_subsets = 1;", assign1),
       "",
       "error: case.dovel:4: the labels of n_dovelitions end with an empty one (after the "
       "last '/')"},
      {"a score type ending with '/'",
       withProject(one, "n_subsets = 1;", assign1, "dovelition_score_type = a /\n"), "",
       "error: case.dovel:6: dovelition_score_type ends with an empty entry (after the last '/')"},
      {"a score type without value",
       withProject(one, "n_subsets = 1;", assign1, "dovelition_score_type =\n"), "",
       "error: case.dovel:6: dovelition_score_type has no value"},
      {"subset scores ending with ','", withProject(one, "n_subsets = 2: 0.5,", assign1), "",
       "error: case.dovel:5: the subset scores of dovelition 1 in n_subsets end with an empty one "
       "(after the last ',')"},
  });
}

// A tiny file must not make the reader build billions of empty subsets.
TEST(MatricialReader, RefusesAbsurdSubsetCounts) {
  // Two limits are tried. One dovelition may have at most 1000000 subsets. The sum over the file
  // may reach 1000000 or the number of bytes in the file, whichever is larger: 600000 + 600000
  // passes the first limit twice but breaks the second at dovelition 2, because the text is tiny.
  checkCases({
      {"two thousand million subsets in one dovelition",
       withProject("n_dovelitions = 1 : a;", "n_subsets = 2000000000;",
                   "individual_assignment =\n;\n"),
       "",
       "error: case.dovel:5: dovelition 1 declares 2000000000 subsets in n_subsets; more than "
       "1000000 in one dovelition are refused"},
      {"many dovelitions of allowed size that add up beyond the file's share",
       withProject("n_dovelitions = 2 : a / b;", "n_subsets = 600000 / 600000;",
                   "individual_assignment =\n;\n"),
       "",
       "error: case.dovel:5: the subset counts of n_subsets add up to more than 1000000 by "
       "dovelition 2, which is refused (a file may declare 1000000 subsets, or one per byte "
       "of its size)"},
  });
  Reading reading;
  // Exactly the limit, which is still allowed. The only individual goes into the last subset, so
  // the highest number must be reachable too.
  const Map largest = reading.read(withProject("n_dovelitions = 1 : a;", "n_subsets = 1000000;",
                                               "individual_assignment =\nx : 1000000 ;\n"));
  const Map& subsets = largest.at("dovelitions").asMap().at("1").asMap().at("subsets").asMap();
  ASSERT_EQ(subsets.size(), 1000000u);
  // entryAt counts from 0, so 999999 is subset 1000000. Only this one is rendered, as the text of
  // the whole map would run to many megabytes.
  EXPECT_EQ(render(subsets.entryAt(999999).value), "{individuals: {x: {}}}");
}

// A count is an integer of any length: 0 or less reads as none whatever its size, at and past the
// 64-bit limits; a positive count past them is refused as too large, not as "not an integer".
TEST(MatricialReader, CountsOfAnyLength) {
  // The argument is all that stands between '=' and ';', so a case can add " : a" or leave the
  // count bare. The block is empty, which keeps the individuals out of the matter.
  const auto dovelitions = [](const std::string& count) {
    return withProject("n_dovelitions = " + count + ";", "n_subsets = 1;",
                       "individual_assignment =\n;\n");
  };
  // One dovelition with the given count, and scores after it where a case adds them. With a count
  // of 0 or less the scores are passed over, as in "-18446744073709551617 : 0.5".
  const auto subsets = [](const std::string& count) {
    return withProject("n_dovelitions = 1 : a;", "n_subsets = " + count + ";",
                       "individual_assignment =\n;\n");
  };
  const std::string none = "{}";
  const std::string noSubsets = "{1: {label: \"a\", remarks: null, subsets: {}}}";
  // The end of the message, after the quoted count. A dovelition count is bounded only by the
  // 64-bit range, so the largest such value is accepted as a count and then fails because there is
  // no second label.
  const std::string tooManyDovelitions =
      " in n_dovelitions is too large (more than 9223372036854775807)";
  // The limit named is the one that applies to subsets, although the count also passes the 64-bit
  // range. A count that fits in 64 bits but passes the limit has a different message, with
  // "declares" in it.
  const std::string tooManySubsets =
      " of dovelition 1 in n_subsets is too large (more than 1000000 subsets in one dovelition "
      "are refused)";
  // The quoted dovelition count keeps the blank before ':', as in "9223372036854775808 ", and a
  // bare count has none. The subset count is trimmed before it is quoted, so its text is the same
  // with and without scores.
  checkCases({
      {"n_dovelitions at the lowest 64-bit value", dovelitions("-9223372036854775808 : a"),
       "dovelitions", none},
      {"n_dovelitions one below it", dovelitions("-9223372036854775809 : a"), "dovelitions", none},
      {"n_dovelitions below minus 2^64", dovelitions("-18446744073709551617 : a"), "dovelitions",
       none},
      {"n_dovelitions of forty digits, with an underscore",
       dovelitions("-1234567890123456789012345678901234567_890 : a"), "dovelitions", none},
      {"a bare n_dovelitions below minus 2^64", dovelitions("-18446744073709551617"), "dovelitions",
       none},
      {"n_dovelitions at the largest 64-bit value", dovelitions("9223372036854775807 : a"), "",
       "error: case.dovel:4: dovelition 2 of 9223372036854775807 has no label in n_dovelitions"},
      {"n_dovelitions one above it", dovelitions("9223372036854775808 : a"), "",
       "error: case.dovel:4: dovelition count \"9223372036854775808 \"" + tooManyDovelitions},
      {"n_dovelitions above 2^64", dovelitions("+18446744073709551617 : a"), "",
       "error: case.dovel:4: dovelition count \"+18446744073709551617 \"" + tooManyDovelitions},
      {"a bare n_dovelitions above 2^64", dovelitions("18446744073709551617"), "",
       "error: case.dovel:4: dovelition count \"18446744073709551617\"" + tooManyDovelitions},
      {"a long n_dovelitions that is not an integer", dovelitions("-18446744073709551617x : a"), "",
       "error: case.dovel:4: dovelition count \"-18446744073709551617x \" in n_dovelitions is not "
       "an integer"},
      {"n_subsets at the lowest 64-bit value", subsets("-9223372036854775808"), "dovelitions",
       noSubsets},
      {"n_subsets one below it", subsets("-9223372036854775809"), "dovelitions", noSubsets},
      {"n_subsets below minus 2^64, with scores", subsets("-18446744073709551617 : 0.5"),
       "dovelitions", noSubsets},
      {"n_subsets at the largest 64-bit value", subsets("9223372036854775807"), "",
       "error: case.dovel:5: dovelition 1 declares 9223372036854775807 subsets in n_subsets; more "
       "than 1000000 in one dovelition are refused"},
      {"n_subsets one above it", subsets("9223372036854775808"), "",
       "error: case.dovel:5: subset count \"9223372036854775808\"" + tooManySubsets},
      {"n_subsets above 2^64, with scores", subsets("18446744073709551617 : 0.5"), "",
       "error: case.dovel:5: subset count \"18446744073709551617\"" + tooManySubsets},
      {"a long n_subsets that is not an integer", subsets("18446744073709551617.0"), "",
       "error: case.dovel:5: subset count \"18446744073709551617.0\" of dovelition 1 in "
       "n_subsets is not an integer"},
  });
}

// Lines of tens of megabytes read, or fail with a short message, without a deep recursion or a
// copy per part.
TEST(MatricialReader, ReadsOrRefusesFiftyMegabyteLines) {
  // 52428800 bytes, used for a single value, for a line of many parts and for a faulty entry.
  const std::size_t size = 50u << 20;
  Reading reading;

  const std::string name(size, 'n');
  // Both entries have more parts than the two dovelitions need, and the rest must be passed over
  // cheaply. Entry x has three parts, the second followed by 13107200 blanks. Entry y repeats the
  // four characters "1 / " until 52428800 bytes are reached, which makes 13107200 parts before the
  // last "1".
  Map document =
      reading.read(lines({"project_name = " + name + ";", "date = d;", "n_dovelitions = 2 : a / b;",
                          "n_subsets = 1 / 1;", "individual_assignment ="}) +
                   "x : 1 / 1" + std::string(size / 4, ' ') + "/ 1" + "\n" + "y : " +
                   [&] {
                     std::string parts;
                     parts.reserve(size);
                     while (parts.size() < size) parts += "1 / ";
                     return parts;
                   }() +
                   "1 ;\n");
  // Compares the length only. A failed comparison of the texts themselves would print some fifty
  // megabytes.
  EXPECT_EQ(document.at("project_name").textView().size(), size);
  EXPECT_EQ(render(document.at("individuals")), "{x: {types: {}}, y: {types: {}}}");

  // The line looks like a statement with a huge key, but it stands inside the block and has no
  // ':', so it is refused as an entry.
  std::string hugeKey(size, 'K');
  const std::string message =
      reading.failure(lines({"project_name = p;", "date = d;", "n_dovelitions = 1 : a;",
                             "n_subsets = 1;", "individual_assignment ="}) +
                      hugeKey + "= no colon\n");
  EXPECT_EQ(message.rfind("case.dovel:6: entry \"KKKK", 0), 0u) << message.substr(0, 200);
  // The message must quote just the beginning of the entry. Quoting it in full would make the
  // message as long as the line.
  EXPECT_LT(message.size(), 400u);
}

// ---- Round trip -------------------------------------------------------------------------------

// The document in the reader's record order, for comparing a built dataset with what is read back.
Map inReaderOrder(const Map& dovelitions) {
  // The order in which the reader sets the keys of a dovelition. A key not listed is left out of
  // the copy and so escapes the comparison, so a key that the reader learns to set has to be added
  // here, at its place.
  static const char* const kDovelitionOrder[] = {
      "label",           "remarks", "subsetScoreType", "dovelitionScoreType", "individualScoreType",
      "dovelitionScore", "subsets"};
  Map ordered;
  for (const Entry& dovelition : dovelitions) {
    const Map& record = dovelition.value.asMap();
    Map copy;
    for (const char* key : kDovelitionOrder) {
      const Value* value = record.find(key);
      // A key that the record does not have stays absent in the copy. Setting it to null instead
      // would render as "null" and no longer match a record read without it.
      if (!value) continue;
      if (std::string_view(key) != "subsets") {
        copy.set(Text(key), *value);
        continue;
      }
      // Subsets are rebuilt with the score in front of the individuals. The members themselves are
      // taken over as they stand, so their order is part of what the round trip checks.
      Map subsets;
      for (const Entry& subset : value->asMap()) {
        Map subsetCopy;
        if (const Value* score = subset.value.asMap().find("score"))
          subsetCopy.set("score", *score);
        subsetCopy.set("individuals", subset.value.asMap().at("individuals"));
        subsets.set(subset.key, subsetCopy);
      }
      copy.set(Text(key), subsets);
    }
    ordered.set(dovelition.key, copy);
  }
  return ordered;
}

// Writes the dataset, reads the file back and compares rendered texts, which makes the order count
// as well. It suits only datasets without locations, since those always come back empty.
void expectRoundTrip(const Dovel& dataset) {
  TempFolder folder;
  const fs::path path = folder / "round.dovel";
  dataset.toMatricial(path);
  const Map back = DovelParserMatricial(path).generateData();
  const Map& original = dataset.dovelDict();
  // Compared without reordering: the individuals must come back in the order in which they were
  // added.
  EXPECT_EQ(render(back.at("individuals")), render(original.at("individuals")));
  EXPECT_EQ(render(back.at("dovelitions")),
            render(inReaderOrder(original.at("dovelitions").asMap())));
  EXPECT_EQ(render(back.at("locations")), "{}");
  for (const char* key : {"project_name", "date"}) {
    const std::string_view text = original.at(key).textView();
    // The empty text comes back as the one blank that stands between "=" and ";".
    EXPECT_EQ(render(back.at(key)), render(Value(text.empty() ? std::string_view(" ") : text)));
  }
}

TEST(MatricialRoundTrip, WrittenDatasetsReadBackWithTheSameEntries) {
  {
    SCOPED_TRACE("the empty dataset");
    expectRoundTrip(Dovel());
  }
  {
    SCOPED_TRACE("individuals without dovelitions");
    Dovel dovel;
    dovel.addIndividual("x");
    // A blank inside a name has to survive, because the reader trims names only at their ends.
    dovel.addIndividual("y z");
    expectRoundTrip(dovel);
  }
  {
    SCOPED_TRACE("the frogs of the valley");
    Dovel dovel(DovelParserMatricial(kData / "frogs.dovel").generateData());
    expectRoundTrip(dovel);
  }
  {
    SCOPED_TRACE("individuals in no subset of some dovelitions, with scores");
    Dovel dovel;
    dovel.set_project_name("Kröten");
    // In the terms of the assignment block the memberships below are "1 / 1" for a, "? / 2" for b
    // and "? / 1" for c, so two of the three individuals are in no subset of "first".
    for (const char* id : {"a", "b", "c"}) dovel.addIndividual(id);
    // Both dovelitions get this type, the second a null one. The statement in the file has an
    // entry for every dovelition, with "?" standing for null.
    dovel.addDovelition("first", Text(), {{"individual_score_type", "posterior"}});
    dovel.addDovelition("second", Text(), {{"individual_score_type", Value()}});
    dovel.addSubset("first", "1");
    dovel.addSubset("second", "1");
    dovel.addSubset("second", "2");
    // In subset "1" of "second", a is added before c, as in the list of individuals. The reader
    // fills a subset in the order of the assignment block, so members added in another order would
    // not compare equal.
    dovel.addSubsetIndividual("first", "1", "a", {{"score", 0.5}});
    dovel.addSubsetIndividual("second", "2", "b", {{"score", Value()}});
    dovel.addSubsetIndividual("second", "1", "a", {{"score", 1e-05}});
    dovel.addSubsetIndividual("second", "1", "c", {{"score", 0.0}});
    expectRoundTrip(dovel);
  }
}

// Many dovelitions of varied shape, to catch any part that lands on the wrong dovelition, subset or
// individual.
TEST(MatricialRoundTrip, AGeneratedStudyReadsBackExactly) {
  // A fixed seed gives the same study on every run of the same program, so a failure can be
  // repeated. Numbers are taken with % and not from the standard distributions, whose results
  // differ between libraries.
  std::mt19937 random(20210304);
  // True in about percent of 100 calls. Each call takes one number from the generator, so adding
  // or removing a call changes everything drawn after it.
  const auto chance = [&](int percent) { return int(random() % 100) < percent; };
  // Reals whose text loses something easily: the sign of -0.0, small and large exponents, and 0.1
  // + 0.2, which needs 17 significant digits to differ from 0.3.
  const std::vector<double> reals = {0.0,     -0.0,      1.0,   0.5,        1e-05,
                                     1.5e+16, 0.1 + 0.2, -3.25, 123456.789, 1e300};
  const auto real = [&] { return reals[random() % reals.size()]; };

  Dovel dovel;
  dovel.dovelDict().set("date", "2021-03-04T10:00:00");
  std::vector<Text> ids;
  for (int i = 0; i < 300; ++i) {
    // The individuals 7, 57, 107, 157, 207 and 257 get a name with a blank and a letter of two
    // bytes. The number in each name keeps all 300 of them different.
    ids.emplace_back(i % 50 == 7 ? "Río " + std::to_string(i) : "ind" + std::to_string(i));
    dovel.addIndividual(ids.back());
  }
  // Chosen once for the whole study and not per dovelition, because a score-type statement needs
  // an entry for every dovelition. A dovelition without a type of its own then gets null, not an
  // absent key.
  const bool typed[3] = {chance(50), chance(50), chance(50)};
  const char* const typeNames[3] = {"subset_score_type", "dovelition_score_type",
                                    "individual_score_type"};
  for (int d = 1; d <= 12; ++d) {
    const std::string label = "dov " + std::to_string(d);
    Extras extras;
    // May differ from one dovelition to the next, unlike the types, because this score stands in
    // the dovelition's own entry of n_dovelitions and can be left out there.
    if (chance(60)) extras.emplace_back("dovelition_score", chance(20) ? Value() : Value(real()));
    for (int t = 0; t < 3; ++t) {
      if (typed[t])
        extras.emplace_back(typeNames[t], chance(30) ? Value() : Value("type " + label));
    }
    dovel.addDovelition(label, Text(), extras);
    const int subsets = 1 + int(random() % 6);
    // Holds for all subsets of one dovelition together: an n_subsets entry gives either no scores
    // or one for each subset, and fewer are refused. A subset without a known score gets null.
    const bool scored = chance(50);
    for (int s = 1; s <= subsets; ++s) {
      Extras subsetExtras;
      if (scored) subsetExtras.emplace_back("score", chance(20) ? Value() : Value(real()));
      // Subsets are named 1, 2, 3 and so on without a gap, since the file gives only their count
      // and refers to them by these numbers.
      dovel.addSubset(label, std::to_string(s), subsetExtras);
    }
    for (const Text& id : ids) {
      if (chance(10)) continue;  // in no subset of this dovelition
      // Picks a subset from 1 up to the number just made. Each membership gets a score, null in
      // about 15 of 100, so that the absent-score form, which the file cannot give for single
      // members, does not arise.
      dovel.addSubsetIndividual(label, std::to_string(1 + random() % subsets), id,
                                {{"score", chance(15) ? Value() : Value(real())}});
    }
  }
  expectRoundTrip(dovel);
}

// A file of many dovelitions is read a band of dovelitions at a time; every part must still reach
// its own dovelition, subset and individual, and of several faults the first in the order of the
// block is the one reported.
std::string manyDovelitions(int dovelitions, int individuals, const std::string& faultyScore,
                            const std::string& faultyPart) {
  std::string labels, counts, assignments, scores;
  for (int d = 1; d <= dovelitions; ++d) {
    labels += (d > 1 ? " / dov " : "dov ") + std::to_string(d);
    counts += (d > 1 ? " / 5" : "5");
  }
  for (int i = 0; i < individuals; ++i) {
    std::string parts, scoreParts;
    for (int d = 1; d <= dovelitions; ++d) {
      // Part and score follow from i and d alone, so a test can work them out again. For ind2 in
      // dovelition 1, (14 + 1) % 5 is 0, which gives subset 1, and the score is "3.5".
      std::string part = std::to_string(1 + (i * 7 + d) % 5);
      std::string score = std::to_string((i + d) % 10) + ".5";
      // The two faults lie crosswise: this one is in the earlier row but a late dovelition, the
      // next one in a later row but the first dovelition. A reader going by dovelition would meet
      // them in the wrong order. An empty argument puts in no fault.
      if (i == 1 && d == dovelitions - 1 && !faultyScore.empty()) score = faultyScore;
      if (i == 2 && d == 1 && !faultyPart.empty()) part = faultyPart;
      parts += (d > 1 ? " / " : "") + part;
      scoreParts += (d > 1 ? " / " : "") + score;
    }
    // Only the last row closes its block with ';'. On an earlier row it would end the block there
    // and leave the rows after it outside.
    const std::string end = i + 1 == individuals ? " ;\n" : "\n";
    assignments += "ind" + std::to_string(i) + " : " + parts + end;
    scores += "ind" + std::to_string(i) + " : " + scoreParts + end;
  }
  return lines({"begin dovel;", "project_name = p;", "date = d;",
                "n_dovelitions = " + std::to_string(dovelitions) + " : " + labels + ";",
                "n_subsets = " + counts + ";", "individual_assignment ="}) +
         assignments + "individual_scores =\n" + scores + "end;";
}

TEST(MatricialReader, ManyDovelitionsReachTheirOwnSubsets) {
  const int dovelitions = 400;  // 2000 subsets
  // Over the six individuals i * 7 % 5 is 0, 2, 4, 1, 3, 0. So no subset is empty in any
  // dovelition, and ind0 and ind5 share one, which puts the order of members to the test.
  const int individuals = 6;
  Reading reading;
  const Dovel dovel(reading.read(manyDovelitions(dovelitions, individuals, "", "")));
  ASSERT_EQ(dovel.getDovelitions().size(), std::size_t(dovelitions));
  for (int d = 1; d <= dovelitions; ++d) {
    const Text label("dov " + std::to_string(d));
    for (int s = 1; s <= 5; ++s) {
      // Filled by the same formula as the text, in rising i, which is the order of the assignment
      // block and therefore the order in which the members must come back.
      std::vector<Text> expected;
      for (int i = 0; i < individuals; ++i) {
        if (1 + (i * 7 + d) % 5 == s) expected.emplace_back("ind" + std::to_string(i));
      }
      ASSERT_EQ(dovel.getSubsetIndividuals(label, Text(std::to_string(s))), expected)
          << "dovelition " << d << ", subset " << s;
    }
    for (int i = 0; i < individuals; ++i) {
      const Text subset(std::to_string(1 + (i * 7 + d) % 5));
      const Value score = dovel.getSubsetIndividualScore(label, subset, "ind" + std::to_string(i));
      // The text gives (i + d) % 10 followed by ".5", so the value is that number plus 0.5, which
      // a double holds exactly and which can be compared for equality.
      ASSERT_EQ(score, Value((i + d) % 10 + 0.5)) << "dovelition " << d << ", ind" << i;
    }
  }
}

TEST(MatricialReader, ScoresInAnotherOrderThanTheAssignments) {
  Reading reading;
  const Map document =
      reading.read(withProject("n_dovelitions = 1 : a;", "n_subsets = 2;",
                               "individual_assignment =\nx : 1\ny : 2\nz : 1 ;\n"
                               "individual_scores =\nw : 0.1\nz : 0.3\ny : 0.2\nx : 0.25 ;\n"));
  // Scores are matched by name and not by row: z gets 0.3 from the second row of scores and x gets
  // 0.25 from the last. Members keep the order of the assignment block, x before z, and w, which
  // is not assigned, appears nowhere.
  EXPECT_EQ(render(document.at("dovelitions")),
            "{1: {label: \"a\", remarks: null, subsets: {1: {individuals: {x: {score: 0.25}, z: "
            "{score: 0.3}}}, 2: {individuals: {y: {score: 0.2}}}}}}");
}

TEST(MatricialReader, ManyDovelitionsReportTheFirstFaultOfTheBlock) {
  Reading reading;
  // ind1 has a bad score in the next-to-last dovelition, ind2 a bad subset in the first.
  EXPECT_EQ(reading.failure(manyDovelitions(400, 4, "x", "9")),
            "case.dovel:13: score \"x\" of \"ind1\" in dovelition 399 is not a number (nor "
            "\"?\")");
  // With the faulty score gone, the fault of ind2 is the only one left and is reported. This shows
  // that it was there in the text above too and had only been preceded by the other.
  EXPECT_EQ(reading.failure(manyDovelitions(400, 4, "", "9")),
            "case.dovel:9: \"ind2\" is assigned to subset \"9\" of dovelition 1, which has "
            "subsets 1 to 5");
}

}  // namespace
}  // namespace dovel
