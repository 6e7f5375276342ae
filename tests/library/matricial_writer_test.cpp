#include "dovel_parser/forms/matricial_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/matricial_reader.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// The files in this folder are compared as whole texts, so changing even one blank in them changes
// what the writer must produce.
const fs::path kData = fs::path(DOVEL_TEST_DATA) / "matricial";

// The example of the frogs of the valley, built entry by entry.
Dovel frogs() {
  // Must stay in step with frogs.dovel, both ways: the dataset is written and compared with that
  // file, and a sink test reuses it. The dovelitions are numbered in the order they are added, so
  // "coarse" is kept under the key "1" and "fine" under "2".
  Dovel dovel;
  dovel.set_project_name("Frogs of the valley");
  dovel.dovelDict().set("date", "2021-03-04T10:00:00");
  for (const char* id : {"ind1", "ind2", "ind3"}) dovel.addIndividual(id);
  dovel.addDovelition("coarse", Text(),
                      {{"dovelition_score", 0.8}, {"subset_score_type", "support"}});
  // The score type is present but null here, which is a different state from having no such entry.
  dovel.addDovelition("fine", Text(), {{"subset_score_type", Value()}});
  dovel.addSubset("coarse", "1", {{"score", 0.9}});
  // No score entry at all, in contrast to subset "2" of "fine", whose score is 0.0. A writer that
  // took 0.0 for a missing score would fail on this pair.
  dovel.addSubset("coarse", "2");
  dovel.addSubset("fine", "1", {{"score", 0.25}});
  dovel.addSubset("fine", "2", {{"score", 0.0}});
  dovel.addSubset("fine", "3", {{"score", 1.0}});
  dovel.addSubsetIndividual("coarse", "1", "ind1", {{"score", 1.0}});
  dovel.addSubsetIndividual("coarse", "1", "ind2", {{"score", 0.5}});
  // A membership whose score entry exists but is null; the neighbouring scores of 0.0 must not be
  // mixed up with it.
  dovel.addSubsetIndividual("coarse", "2", "ind3", {{"score", Value()}});
  dovel.addSubsetIndividual("fine", "1", "ind1", {{"score", 0.75}});
  dovel.addSubsetIndividual("fine", "2", "ind2", {{"score", 0.0}});
  dovel.addSubsetIndividual("fine", "3", "ind3", {{"score", 0.0}});
  return dovel;
}

// Two dovelitions without subset or membership scores, one with an individual score type.
Dovel twoDovelitions() {
  // Only the dovelitions carry scores, so this is the counterpart to frogs() for a file in which
  // subsets and memberships are unscored. It must stay in step with two_dovelitions.dovel.
  Dovel dovel;
  for (const char* id : {"x", "y", "z"}) dovel.addIndividual(id);
  dovel.addDovelition("a", Text(), {{"dovelition_score", 0.5}});
  dovel.addDovelition("b", Text(),
                      {{"dovelition_score", 0.25}, {"individual_score_type", "posterior"}});
  dovel.addSubset("a", "1");
  dovel.addSubset("a", "2");
  dovel.addSubset("b", "1");
  for (const char* id : {"x", "y"}) dovel.addSubsetIndividual("a", "1", id);
  dovel.addSubsetIndividual("a", "2", "z");
  for (const char* id : {"x", "y", "z"}) dovel.addSubsetIndividual("b", "1", id);
  return dovel;
}

// ---- The texts of the form's examples ---------------------------------------------------------

TEST(MatricialWriter, WritesTheExamplesExactly) {
  EXPECT_EQ(matricialText(frogs()), readWholeFile(kData / "frogs.dovel"));
  EXPECT_EQ(matricialText(twoDovelitions()), readWholeFile(kData / "two_dovelitions.dovel"));
  // A dataset with nothing in it is still written, not refused.
  EXPECT_EQ(matricialText(Dovel()), readWholeFile(kData / "empty_dataset.dovel"));
  // What the reader made of the example file is written back as that file.
  EXPECT_EQ(matricialText(Dovel::fromMatricial(kData / "frogs.dovel")),
            readWholeFile(kData / "frogs.dovel"));
}

// A table row: how a dataset is made, and the whole text it must be written as.
struct WriteCase {
  // Shown by SCOPED_TRACE when the case fails, so it has to identify the row by itself.
  const char* name;
  // Receives a newly constructed Dovel and changes it in place; nothing carries over from one case
  // to the next.
  std::function<void(Dovel&)> build;
  std::string expected;
};

// Starts each case from one dovelition "d" with subset "1" holding x, on top of which it varies.
void oneDovelition(Dovel& dovel) {
  // Works from the outside in, since a membership names its dovelition and subset by label. On a
  // dataset without dovelitions "d" gets the number 1, which the failure cases rely on when they
  // reach for record "1" or expect an added dovelition to be number 2.
  dovel.addIndividual("x");
  dovel.addDovelition("d");
  dovel.addSubset("d", "1");
  dovel.addSubsetIndividual("d", "1", "x");
}

// Writing to a sink gives the very text of the file, and names the output as given.
TEST(MatricialWriter, WritesToASinkAsToAFile) {
  // The sink writes into this string, so the string is declared first and outlives it.
  std::string text;
  StringSink sink(text);
  writeMatricial(frogs().dovelDict(), sink, "frogs");
  EXPECT_EQ(text, readWholeFile(kData / "frogs.dovel"));

  // Removing the first of two dovelitions leaves one entry, still keyed "2". With a count of 1 the
  // only valid key is "1", which is why the message says "1" to "1" and reports entry 1 as keyed
  // "2".
  Dovel renumbered = frogs();
  renumbered.dovelDict().at("dovelitions").asMap().erase("1");
  std::string ignored;
  StringSink other(ignored);
  // Catches just LookupError, so an error of another type escapes the handler and fails the test
  // as well.
  try {
    writeMatricial(renumbered.dovelDict(), other, "memory");
    // Without this line a write that wrongly succeeds would skip the handler and the test would
    // pass.
    ADD_FAILURE() << "the write succeeded";
  } catch (const LookupError& error) {
    // The third argument of writeMatricial takes the place that a path has in file errors, hence
    // the leading "memory: ".
    EXPECT_EQ(std::string(error.what()),
              "memory: cannot write the Matricial form: the dovelitions must be keyed \"1\" to "
              "\"1\" in order, but entry 1 is keyed \"2\"");
  }
}

// Each row isolates one rule of the layout. The expected lines spell out trailing and doubled
// blanks on purpose, as these are part of the text being checked.
TEST(MatricialWriter, WriteCases) {
  const std::vector<WriteCase> cases = {
      {"individuals but no dovelitions",
       [](Dovel& dovel) {
         // With no dovelitions a row has no parts: "x : " ends in the blank after the colon, and
         // the last row adds " ;" to that, giving the two blanks in "y :  ;".
         dovel.addIndividual("x");
         dovel.addIndividual("y");
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "", "n_dovelitions = 0;",
                  "", "n_individuals = ;", "", "n_subsets = ;", "",
                  "individual_assignment = ", "x : ", "y :  ;", "end;"})},
      {"no project_name and no date entries",
       [](Dovel& dovel) {
         // Erasing an entry drops its whole line, whereas an entry that is present but null or
         // empty still gives "project_name = ;".
         dovel.dovelDict().erase("project_name");
         dovel.dovelDict().erase("date");
         oneDovelition(dovel);
       },
       joinLines({"begin dovel;", "", "n_dovelitions = 1 : d;", "", "n_individuals = 1;", "",
                  "n_subsets = 1;", "", "individual_assignment = ", "x : 1 ;", "end;"})},
      {"a null project name and date are written as empty text; numbers as number text",
       [](Dovel& dovel) {
         dovel.dovelDict().set("project_name", Value());
         // An integer, not text: it must come out as 2021, without a decimal point.
         dovel.dovelDict().set("date", 2021);
         oneDovelition(dovel);
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = 2021;", "",
                  "n_dovelitions = 1 : d;", "", "n_individuals = 1;", "", "n_subsets = 1;", "",
                  "individual_assignment = ", "x : 1 ;", "end;"})},
      {"a score type on one dovelition of three; null and empty ones are ?",
       [](Dovel& dovel) {
         // One named type is enough for the line to appear, and it then needs a part for each
         // dovelition: null gives ?, "ptp" is written as it is, and the empty text gives ? again.
         dovel.addIndividual("x");
         dovel.addDovelition("a", Text(), {{"subset_score_type", Value()}});
         dovel.addDovelition("b", Text(), {{"subset_score_type", "ptp"}});
         dovel.addDovelition("c", Text(), {{"subset_score_type", ""}});
         for (const char* label : {"a", "b", "c"}) {
           dovel.addSubset(label, "1");
           dovel.addSubsetIndividual(label, "1", "x");
         }
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 3 : a / b / c;", "", "n_individuals = 1 / 1 / 1;", "",
                  "n_subsets = 1 / 1 / 1;", "", "subset_score_type = ? / ptp / ?;", "",
                  "individual_assignment = ", "x : 1 / 1 / 1 ;", "end;"})},
      {"the three score types in their order",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         // The pointer leads to the record inside the dataset, so the changes below are what gets
         // written. "d" must already exist for it to be dereferenced.
         Map& record = *dovel.getDovelitionFromLabel("d");
         // Set directly on the record, the types go under camel-case keys, unlike the snake_case
         // names handed to addDovelition. They are set in the order individual, dovelition,
         // subset, but are written as subset, dovelition, individual, so the order comes from the
         // form and not from insertion.
         record.set("individualScoreType", "i");
         record.set("dovelitionScoreType", "d t");
         record.set("subsetScoreType", "s");
       },
       joinLines({"begin dovel;",
                  "",
                  "project_name = ;",
                  "",
                  "date = ;",
                  "",
                  "n_dovelitions = 1 : d;",
                  "",
                  "n_individuals = 1;",
                  "",
                  "n_subsets = 1;",
                  "",
                  "subset_score_type = s;",
                  "",
                  "dovelition_score_type = d t;",
                  "",
                  "individual_score_type = i;",
                  "",
                  "individual_assignment = ",
                  "x : 1 ;",
                  "end;"})},
      {"scores of 0 are number text, null ones ?, and a scored last part keeps one blank",
       [](Dovel& dovel) {
         // Scores a and c but not b, to show three layouts at once. In n_dovelitions a scored part
         // ends in a blank of its own, so "a, 0.0 " followed by " / " gives two blanks, while "b,
         // ?" gives one. In n_subsets the missing score of a's second subset is ?, yet b, with no
         // subset scores, is just its count.
         for (const char* id : {"x", "y"}) dovel.addIndividual(id);
         dovel.addDovelition("a", Text(), {{"dovelition_score", 0.0}});
         dovel.addDovelition("b");
         dovel.addDovelition("c", Text(), {{"dovelition_score", 0.0}});
         dovel.addSubset("a", "1", {{"score", 0.0}});
         dovel.addSubset("a", "2");
         dovel.addSubset("b", "1");
         dovel.addSubset("c", "1", {{"score", -2.5}});
         dovel.addSubsetIndividual("a", "1", "x", {{"score", 0.0}});
         dovel.addSubsetIndividual("a", "2", "y", {{"score", Value()}});
         dovel.addSubsetIndividual("b", "1", "x");
         // Number text follows the value's type and size: the real 1e16 becomes "1e+16", 0.0001
         // stays in plain decimals, and the integer 2 below has no ".0".
         dovel.addSubsetIndividual("b", "1", "y", {{"score", 1e16}});
         dovel.addSubsetIndividual("c", "1", "x", {{"score", 0.0001}});
         dovel.addSubsetIndividual("c", "1", "y", {{"score", 2}});
       },
       joinLines({"begin dovel;",
                  "",
                  "project_name = ;",
                  "",
                  "date = ;",
                  "",
                  "n_dovelitions = 3 : a, 0.0  / b, ? / c, 0.0 ;",
                  "",
                  "n_individuals = 2 / 2 / 2;",
                  "",
                  "n_subsets = 2: 0.0, ? / 1 / 1: -2.5;",
                  "",
                  "individual_assignment = ",
                  "x : 1 / 1 / 1",
                  "y : 2 / 1 / 1 ;",
                  "",
                  "individual_scores = ",
                  "x : 0.0 / ? / 0.0001",
                  "y : ? / 1e+16 / 2 ;",
                  "end;"})},
      {"a dovelition score only on the last dovelition",
       [](Dovel& dovel) {
         // The unscored "a" stands before the scored "b" and is written as its bare label. In the
         // case above, the unscored "b" follows a scored dovelition and is written "b, ?".
         dovel.addIndividual("x");
         dovel.addDovelition("a");
         dovel.addDovelition("b", Text(), {{"dovelition_score", 0.3}});
         for (const char* label : {"a", "b"}) {
           dovel.addSubset(label, "1");
           dovel.addSubsetIndividual(label, "1", "x");
         }
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 2 : a / b, 0.3 ;", "", "n_individuals = 1 / 1;", "",
                  "n_subsets = 1 / 1;", "", "individual_assignment = ", "x : 1 / 1 ;", "end;"})},
      {"only numeric subsets are counted and scored; the assignment names any subset",
       [](Dovel& dovel) {
         // Subset "A" holds two of the three individuals, but its label is not numeric:
         // n_individuals is 1 rather than 3, and its score 0.9 is not listed. The rows of y and z
         // still name it.
         for (const char* id : {"x", "y", "z"}) dovel.addIndividual(id);
         dovel.addDovelition("d");
         dovel.addSubset("d", "1", {{"score", 0.5}});
         dovel.addSubset("d", "A", {{"score", 0.9}});
         dovel.addSubsetIndividual("d", "1", "x");
         dovel.addSubsetIndividual("d", "A", "y");
         dovel.addSubsetIndividual("d", "A", "z");
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 1 : d;", "", "n_individuals = 1;", "", "n_subsets = 1: 0.5;", "",
                  "individual_assignment = ", "x : 1", "y : A", "z : A ;", "end;"})},
      {"numeric in the Unicode sense: other scripts' digits, superscripts, fractions, numerals",
       [](Dovel& dovel) {
         dovel.addIndividual("x");
         dovel.addDovelition("d");
         // Five of these six labels count as numeric: an Arabic-Indic three, a superscript two, a
         // half, the Roman numeral twelve and "12". "1a" does not, as one letter is enough to rule
         // a label out, so n_subsets is 5.
         for (const char* label : {"\u0663", "\u00B2", "\u00BD", "\u216B", "1a", "12"}) {
           dovel.addSubset("d", label);
         }
         dovel.addSubsetIndividual("d", "\u216B", "x");
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 1 : d;", "", "n_individuals = 1;", "", "n_subsets = 5;", "",
                  "individual_assignment = ", "x : \u216B ;", "end;"})},
      {"subsets labelled 2 and 1 keep their order",
       [](Dovel& dovel) {
         dovel.addIndividual("x");
         dovel.addDovelition("d");
         // Added as 2 and then 1, so the scores are listed as 0.2, 0.1. Sorting the labels would
         // swap them and tie each score to the wrong place.
         dovel.addSubset("d", "2", {{"score", 0.2}});
         dovel.addSubset("d", "1", {{"score", 0.1}});
         dovel.addSubsetIndividual("d", "1", "x");
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 1 : d;", "", "n_individuals = 1;", "",
                  "n_subsets = 2: 0.2, 0.1;", "", "individual_assignment = ", "x : 1 ;", "end;"})},
      {"an individual in two subsets: the first gives its part, both are counted",
       [](Dovel& dovel) {
         dovel.addIndividual("x");
         dovel.addDovelition("d");
         dovel.addSubset("d", "1");
         dovel.addSubset("d", "2");
         // The membership in subset "2" is added first, but subset "1" comes first among the
         // subsets and so decides the part: x gets 1 with the score 0.1. n_individuals counts
         // memberships, hence 2 for a single individual.
         dovel.addSubsetIndividual("d", "2", "x", {{"score", 0.2}});
         dovel.addSubsetIndividual("d", "1", "x", {{"score", 0.1}});
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 1 : d;", "", "n_individuals = 2;", "", "n_subsets = 2;", "",
                  "individual_assignment = ", "x : 1 ;", "", "individual_scores = ", "x : 0.1 ;",
                  "end;"})},
      {"members that are not among the individuals get rows after them, in the order the subsets "
       "first name them",
       [](Dovel& dovel) {
         dovel.addIndividual("x");
         dovel.addDovelition("a");
         dovel.addDovelition("b");
         dovel.addSubset("a", "1");
         dovel.addSubset("a", "2");
         dovel.addSubset("b", "1");
         dovel.addSubsetIndividual("a", "1", "x");
         // "late" is added before "stranger" yet gets the later row, because the rows follow the
         // subsets: "1" is walked first and names "stranger", then "2" names "late", then b adds
         // "only_in_b". "stranger" sits in two subsets of a, so a counts 4 memberships, and the
         // first subset gives its part 1 and score 0.5.
         dovel.addSubsetIndividual("a", "2", "late");
         dovel.addSubsetIndividual("a", "1", "stranger", {{"score", 0.5}});
         dovel.addSubsetIndividual("a", "2", "stranger", {{"score", 0.25}});
         dovel.addSubsetIndividual("b", "1", "stranger");
         dovel.addSubsetIndividual("b", "1", "only_in_b");
       },
       joinLines({"begin dovel;",
                  "",
                  "project_name = ;",
                  "",
                  "date = ;",
                  "",
                  "n_dovelitions = 2 : a / b;",
                  "",
                  "n_individuals = 4 / 2;",
                  "",
                  "n_subsets = 2 / 1;",
                  "",
                  "individual_assignment = ",
                  "x : 1 / ?",
                  "stranger : 1 / 1",
                  "late : 2 / ?",
                  "only_in_b : ? / 1 ;",
                  "",
                  "individual_scores = ",
                  "x : ? / ?",
                  "stranger : 0.5 / ?",
                  "late : ? / ?",
                  "only_in_b : ? / ? ;",
                  "end;"})},
      {"a dovelition without label keeps an empty part in its place",
       [](Dovel& dovel) {
         dovel.addIndividual("x");
         for (const char* label : {"a", "b", "c"}) {
           dovel.addDovelition(label);
           dovel.addSubset(label, "1");
           dovel.addSubsetIndividual(label, "1", "x");
         }
         // Done last, since the calls above find the dovelition by this label. The record stays
         // under "2", so its part has to remain, as the empty text between two slashes; dropping
         // it would shift c to second place.
         dovel.dovelDict().at("dovelitions").asMap().at("2").asMap().erase("label");
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 3 : a /  / c;", "", "n_individuals = 1 / 1 / 1;", "",
                  "n_subsets = 1 / 1 / 1;", "", "individual_assignment = ", "x : 1 / 1 / 1 ;",
                  "end;"})},
      {"when some numeric subsets have a score, every one is listed",
       [](Dovel& dovel) {
         dovel.addIndividual("x");
         dovel.addDovelition("d");
         dovel.addSubset("d", "1");
         dovel.addSubset("d", "2");
         dovel.addSubset("d", "3");
         // Sets the score of the middle subset only, after all three exist. The list then needs a
         // ? on both sides, as a score is matched to its subset by position alone.
         dovel.getDovelitionFromLabel("d")->at("subsets").asMap().at("2").asMap().set("score", 0.5);
         dovel.addSubsetIndividual("d", "3", "x");
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 1 : d;", "", "n_individuals = 1;", "",
                  "n_subsets = 3: ?, 0.5, ?;", "", "individual_assignment = ", "x : 3 ;", "end;"})},
      {"an individual that no subset of a dovelition holds gets ? in both blocks",
       [](Dovel& dovel) {
         // Each individual belongs to one dovelition only, so each row has one real part and one
         // ?. The ? keeps the other part in its column.
         for (const char* id : {"x", "y"}) dovel.addIndividual(id);
         dovel.addDovelition("a");
         dovel.addDovelition("b");
         dovel.addSubset("a", "1");
         dovel.addSubset("b", "1");
         dovel.addSubsetIndividual("a", "1", "x", {{"score", 0.5}});
         dovel.addSubsetIndividual("b", "1", "y", {{"score", 0.7}});
       },
       joinLines({"begin dovel;",
                  "",
                  "project_name = ;",
                  "",
                  "date = ;",
                  "",
                  "n_dovelitions = 2 : a / b;",
                  "",
                  "n_individuals = 1 / 1;",
                  "",
                  "n_subsets = 1 / 1;",
                  "",
                  "individual_assignment = ",
                  "x : 1 / ?",
                  "y : ? / 1 ;",
                  "",
                  "individual_scores = ",
                  "x : 0.5 / ?",
                  "y : ? / 0.7 ;",
                  "end;"})},
      {"records' other entries, types, locations and remarks have no place in the form",
       [](Dovel& dovel) {
         // Gives nearly every kind of record an additional entry and expects the same text as a
         // bare dataset, which shows that going through this form loses these entries without an
         // error.
         dovel.addIndividual("x", {{"locality", "L1"}, {"voucher", "V 1"}});
         dovel.addIndividualType("x", "holotype", {{"namePublishedInYear", "1999"}});
         dovel.addDovelition("d", "by morphology", {{"method", "k-means"}});
         dovel.addSubset("d", "1", {{"taxon", "Rana"}});
         dovel.addSubsetIndividual("d", "1", "x", {{"note", "sure"}});
         dovel.addLocation("L1", {"L one"}, {{"decimalLatitude", 1.0}});
       },
       joinLines({"begin dovel;", "", "project_name = ;", "", "date = ;", "",
                  "n_dovelitions = 1 : d;", "", "n_individuals = 1;", "", "n_subsets = 1;", "",
                  "individual_assignment = ", "x : 1 ;", "end;"})},
  };
  // The trace names the failing row, and building inside the loop keeps the cases independent of
  // each other.
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Dovel dovel;
    c.build(dovel);
    EXPECT_EQ(matricialText(dovel), c.expected);
  }
}

// ---- Failures ---------------------------------------------------------------------------------

struct FailCase {
  // Shown in the trace when the case fails.
  const char* name;
  std::function<void(Dovel&)> build;
  std::string expected;  // the message after "<path>: cannot write the Matricial form: "
};

// The number is the text key in the dovelitions map, such as "1", not the label. The reference
// points into the dataset, so the cases can damage a record in ways the adding methods do not
// offer.
Map& dovelitionRecord(Dovel& dovel, const char* number) {
  return dovel.dovelDict().at("dovelitions").asMap().at(number).asMap();
}

// Unlike dovelitions, subsets are keyed by their label, so "A" is found as "A".
Map& subsetRecord(Dovel& dovel, const char* number, const char* subset) {
  return dovelitionRecord(dovel, number).at("subsets").asMap().at(subset).asMap();
}

TEST(MatricialWriter, RefusesWhatTheFormCannotCarry) {
  const std::vector<FailCase> cases = {
      {"a dovelition without subsets",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addDovelition("empty");
       },
       "dovelition 2 (\"empty\") has no subset with a numeric label (1, 2, …), and the form "
       "counts and scores only such subsets"},
      {"a dovelition with only subsets of other labels",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addDovelition("letters");
         dovel.addSubset("letters", "A");
       },
       "dovelition 2 (\"letters\") has no subset with a numeric label (1, 2, …), and the form "
       "counts and scores only such subsets"},
      {"dovelitions not keyed 1 to n",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         Map& dovelitions = dovel.dovelDict().at("dovelitions").asMap();
         dovelitions.set("3", dovelitions.at("1"));
       },
       "the dovelitions must be keyed \"1\" to \"2\" in order, but entry 2 is keyed \"3\""},
      {"a dovelition without subsets entry",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovelitionRecord(dovel, "1").erase("subsets");
       },
       "dovelition 1 (\"d\") has no subsets map"},
      {"a numeric subset without individuals",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         subsetRecord(dovel, "1", "1").erase("individuals");
       },
       "subset \"1\" of dovelition 1 (\"d\") has no individuals map"},
      {"another subset without individuals",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addSubset("d", "A");
         subsetRecord(dovel, "1", "A").erase("individuals");
       },
       "subset \"A\" of dovelition 1 (\"d\") has no individuals map"},
      {"a label that is not text",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovelitionRecord(dovel, "1").set("label", 1.5);
       },
       "the label of dovelition 1 is a real, not text"},
      {"a type name that is not text",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovelitionRecord(dovel, "1").set("dovelitionScoreType", 3);
       },
       "the dovelitionScoreType of dovelition 1 (\"d\") is an integer, not text"},
      {"a score that is a map",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         subsetRecord(dovel, "1", "1").set("score", Map());
       },
       "a subset score of dovelition 1 (\"d\") is a map, which the form has no text for"},
      {"an individual without id",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addIndividual(Text());
       },
       "an individual has no id (a null key)"},
      {"a subset without label",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addSubset("d", Text());
       },
       "a subset of dovelition 1 (\"d\") has no label (a null key)"},
      {"a membership without individual id",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addSubsetIndividual("d", "1", Text());
       },
       "subset \"1\" of dovelition 1 (\"d\") holds a membership without an individual id"},
      // Of several faults, the first in the order of the document is the one reported: the
      // dovelitions one after the other, each with its subsets, then its memberships; the
      // individuals after all of them.
      {"a membership without id before a dovelition keyed out of order",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addSubsetIndividual("d", "1", Text());
         Map& dovelitions = dovel.dovelDict().at("dovelitions").asMap();
         dovelitions.set("3", dovelitions.at("1"));
       },
       "subset \"1\" of dovelition 1 (\"d\") holds a membership without an individual id"},
      {"a later subset without label before a membership without id",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addSubsetIndividual("d", "1", Text());
         dovel.addSubset("d", Text());
       },
       "a subset of dovelition 1 (\"d\") has no label (a null key)"},
      {"a membership without id before one that is not a record",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addSubsetIndividual("d", "1", Text());
         subsetRecord(dovel, "1", "1").at("individuals").asMap().set("y", Value(1.5));
       },
       "subset \"1\" of dovelition 1 (\"d\") holds a membership without an individual id"},
      {"a membership that is not a record before one without id",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         subsetRecord(dovel, "1", "1").at("individuals").asMap().set("x", Value(1.5));
         dovel.addSubsetIndividual("d", "1", Text());
       },
       "member \"x\" of subset \"1\" of dovelition 1 (\"d\") is not a record"},
      {"a membership without id in a dataset without individuals",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addSubsetIndividual("d", "1", Text());
         dovel.dovelDict().erase("individuals");
       },
       "subset \"1\" of dovelition 1 (\"d\") holds a membership without an individual id"},
      {"a dataset without individuals",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.dovelDict().erase("individuals");
       },
       "the dataset has no individuals map"},
      {"a membership without id beside an individual without id",
       [](Dovel& dovel) {
         oneDovelition(dovel);
         dovel.addIndividual(Text());
         dovel.addSubsetIndividual("d", "1", Text());
       },
       "subset \"1\" of dovelition 1 (\"d\") holds a membership without an individual id"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path path = folder / "kept.dovel";
    put(path, "an earlier file");
    Dovel dovel;
    c.build(dovel);
    EXPECT_THROW_MSG(dovel.toMatricial(path), Error,
                     path.string() + ": cannot write the Matricial form: " + c.expected)
        << "written: " << readWholeFile(path);
    EXPECT_EQ(readWholeFile(path), "an earlier file");
    EXPECT_EQ(filesIn(folder.path()), 1u);
  }
}

// A failure of the file system part way leaves the earlier file and no partial one.
TEST(MatricialWriter, AFailedWriteLeavesTheEarlierFile) {
  TempFolder folder;
  // The parent folders do not exist, so the failure comes from the file system and is a FileError,
  // not a complaint about the dataset.
  EXPECT_THROW(frogs().toMatricial(folder / "no" / "such" / "folder.dovel"), FileError);

  const fs::path path = folder / "study.dovel";
  Dovel large;
  large.addDovelition("d");
  large.addSubset("d", "1");
  // The size matters: the text must take more than one write call, or the failure simulated below
  // would never happen.
  for (int i = 0; i < 60000; ++i) {  // a text of several megabytes, handed over in pieces
    const std::string id = "individual" + std::to_string(i);
    large.addIndividual(id);
    large.addSubsetIndividual("d", "1", id, {{"score", 0.125}});
  }
  // Puts a small, complete file in place, whose text must survive the failed write of the large
  // dataset.
  frogs().toMatricial(path);
  const std::string earlier = readWholeFile(path);

  // Static because the lambda below captures nothing and can still use a static local. As a static
  // keeps its value, it is set to 0 separately for when the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  // The first call claims to have written all its bytes, so the writer goes on; the second fails
  // as a full disk would. The error thus comes part way through the output and not at its start.
  setWriteCallForTesting([](int, const void*, std::size_t size) -> ssize_t {
    if (++calls > 1) {
      errno = ENOSPC;
      return -1;
    }
    return static_cast<ssize_t>(size);
  });
  EXPECT_THROW(large.toMatricial(path), FileError);
  // Has to happen before the real write further down. EXPECT_THROW does not end the test when it
  // fails, so this line is reached in that case too.
  setWriteCallForTesting(nullptr);
  // Proves that the failure came after a write that had succeeded, which is the situation under
  // test.
  EXPECT_GT(calls, 1);
  EXPECT_EQ(readWholeFile(path), earlier);
  EXPECT_EQ(filesIn(folder.path()), 1u);

  // Written in full, the same dataset reads back with every membership.
  large.toMatricial(path);
  const Dovel back = Dovel::fromMatricial(path);
  EXPECT_EQ(back.getSubsetIndividuals("d", "1").size(), 60000u);
  // Looks at the last individual added, so a text cut short would be noticed. 0.125 is exact in
  // binary, which makes the plain comparison valid.
  EXPECT_EQ(back.getSubsetIndividualScore("d", "1", "individual59999").asReal(), 0.125);
}

TEST(MatricialWriter, AMemberOutsideTheIndividualsKeepsItsMembershipsThroughTheForm) {
  // XML may name members that its individuals list leaves out; the Matricial form then gives
  // them rows, and reading the file back finds every membership and score.
  TempFolder folder;
  fs::path xml = folder / "in.xml";
  put(xml,
      "<root><individuals><individual id=\"x\"/></individuals><dovelitions>"
      "<dovelition label=\"a\"><subsets><subset label=\"1\"><individual ref=\"x\" "
      "score=\"1\"/>"
      "</subset><subset label=\"2\"><individual ref=\"y\" score=\"0.5\"/></subset>"
      "</subsets></dovelition></dovelitions></root>");
  Dovel::fromXML(xml).toMatricial(folder / "out.dovel");
  const Dovel back = Dovel::fromMatricial(folder / "out.dovel");
  EXPECT_EQ(back.getSubsetIndividuals("a", "1"), std::vector<Text>{"x"});
  EXPECT_EQ(back.getSubsetIndividuals("a", "2"), std::vector<Text>{"y"});
  EXPECT_EQ(back.getSubsetIndividualScore("a", "2", "y").asReal(), 0.5);
  // y was only a member in the XML, but its row in the written file makes it an individual when
  // read back, after x.
  EXPECT_EQ(back.getIndividuals(), (std::vector<Text>{"x", "y"}));
}

TEST(MatricialWriter, HasIndividualScoresLooksAtEveryMembership) {
  // Without dovelitions there is no membership to look at, and the answer is false.
  EXPECT_FALSE(has_individual_scores(Dovel().dovelDict()));
  Dovel dovel;
  oneDovelition(dovel);
  dovel.addDovelition("e");
  dovel.addSubset("e", "A");
  dovel.addSubset("e", "1");
  // x now has memberships in both dovelitions but no score entry in either, so the answer must
  // still be false.
  dovel.addSubsetIndividual("e", "1", "x");
  EXPECT_FALSE(has_individual_scores(dovel.dovelDict()));
  // A null score in a subset with another label, behind an earlier membership of the same
  // individual, still counts.
  dovel.addSubsetIndividual("e", "A", "x", {{"score", Value()}});
  // What counts is that the entry exists, not its value. Skipping subsets with non-numeric labels,
  // or stopping at x's first membership, would give false here.
  EXPECT_TRUE(has_individual_scores(dovel.dovelDict()));
}

}  // namespace
}  // namespace dovel
