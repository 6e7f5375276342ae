// The validation report: every finding shown by a fixture that holds just that fault, with the
// exact line (and for XML the column of the element) where it stands.
#include "dovel_parser/tools/check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/dovel.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// The first operand has to be an fs::path, since `/` does not join two string literals.
// TheTableCoversEveryFixture walks this folder, so a file added here fails that test until it has
// a row in kFixtureCases.
const fs::path kFixtures = fs::path(DOVEL_TEST_DATA) / "check";

// The report on a fixture, its lines naming the file without its folder.
std::string reportOn(const std::string& name) {
  // checkFile needs the full path to read the fixture, while checkText starts its lines with
  // report.file. Putting the bare name there between the two calls keeps the expected texts the
  // same wherever the test data lie.
  CheckReport report = checkFile(kFixtures / name);
  report.file = name;
  return checkText(report);
}

// One row gives one whole report: findings, then file, ": ", summary and a line feed. The findings
// bring their own file name and line feed; the summary brings neither, because the test adds them.
struct FixtureCase {
  const char* file;
  const char* findings;  // every line but the summary
  const char* summary;
};

const FixtureCase kFixtureCases[] = {
    // Clean studies: the summary alone.
    {"clean.dovel", "", "0 errors, 0 warnings, 0 notes"},
    {"clean.xml", "", "0 errors, 0 warnings, 0 notes"},
    {"clean_locality_by_synonym.xml", "", "0 errors, 0 warnings, 0 notes"},

    // Memberships and placements.
    {"xml_unknown_member.xml",
     "xml_unknown_member.xml:13:11: error: member \"q\" of subset \"1\" of dovelition 1 "
     "(\"a\"): \"q\" is not among the individuals\n",
     "1 error, 0 warnings, 0 notes"},
    {"xml_unplaced.xml",
     "xml_unplaced.xml:6:5: warning: individual \"w\": is in no subset of dovelition 1 (\"a\")\n",
     "0 errors, 1 warning, 0 notes"},
    {"xml_placed_twice.xml",
     "xml_placed_twice.xml:15:11: error: member \"x\" of subset \"2\" of dovelition 1 "
     "(\"a\"): the dovelition also places it in subset \"1\"\n",
     "1 error, 0 warnings, 0 notes"},

    // Dovelitions and subsets.
    {"xml_empty_subset.xml",
     "xml_empty_subset.xml:14:9: warning: subset \"2\" of dovelition 1 (\"a\"): is declared but "
     "holds no individual\n",
     "0 errors, 1 warning, 0 notes"},
    {"matricial_empty_subset.dovel",
     "matricial_empty_subset.dovel:6: warning: subset \"2\" of dovelition 2 (\"b\"): is declared "
     "but holds no individual\n",
     "0 errors, 1 warning, 0 notes"},
    {"xml_no_subsets.xml",
     "xml_no_subsets.xml:16:5: warning: dovelition 2 (\"b\"): has no subsets\n",
     "0 errors, 1 warning, 0 notes"},
    {"xml_shared_label.xml",
     "xml_shared_label.xml:16:5: warning: dovelition 2 (\"a\"): shares its label with dovelition 1 "
     "(\"a\"), and queries by label reach only the first\n",
     "0 errors, 1 warning, 0 notes"},
    {"matricial_shared_label.dovel",
     "matricial_shared_label.dovel:4: warning: dovelition 2 (\"a\"): shares its label with "
     "dovelition 1 (\"a\"), and queries by label reach only the first\n",
     "0 errors, 1 warning, 0 notes"},
    {"xml_no_label.xml", "xml_no_label.xml:8:5: error: dovelition 1: has no label\n",
     "1 error, 0 warnings, 0 notes"},

    // Localities and coordinates.
    {"xml_unknown_locality.xml",
     "xml_unknown_locality.xml:4:5: error: individual \"x\": locality \"Biel\" is neither a "
     "location nor a synonym of one\n",
     "1 error, 0 warnings, 0 notes"},
    {"xml_synonym_of_two_locations.xml",
     "xml_synonym_of_two_locations.xml:19:5: error: location \"Thun\": synonym \"Berne\" also "
     "names location \"Bern\"\n",
     "1 error, 0 warnings, 0 notes"},
    {"xml_synonym_is_locality.xml",
     "xml_synonym_is_locality.xml:18:5: error: location \"Bern\": synonym \"Thun\" is itself a "
     "location\n",
     "1 error, 0 warnings, 0 notes"},
    {"xml_latitude_out_of_range.xml",
     "xml_latitude_out_of_range.xml:19:5: error: location \"Thun\": latitude 96.76 is outside "
     "-90 to 90\n",
     "1 error, 0 warnings, 0 notes"},
    {"xml_longitude_out_of_range.xml",
     "xml_longitude_out_of_range.xml:5:5: error: individual \"y\": longitude -187.4 is outside "
     "-180 to 180\n",
     "1 error, 0 warnings, 0 notes"},
    {"xml_half_coordinates.xml",
     "xml_half_coordinates.xml:5:5: warning: individual \"y\": has a latitude but no longitude\n",
     "0 errors, 1 warning, 0 notes"},

    // Scores and score types.
    {"matricial_score_not_finite.dovel",
     "matricial_score_not_finite.dovel:6: warning: subset \"2\" of dovelition 1 (\"a\"): subset "
     "score nan is not a finite number\n",
     "0 errors, 1 warning, 0 notes"},
    {"matricial_score_type_without_scores.dovel",
     "matricial_score_type_without_scores.dovel:7: note: dovelition 1 (\"a\"): declares the subset "
     "score type \"support\" but has no subset score\n",
     "0 errors, 0 warnings, 1 note"},
    {"xml_scores_without_type.xml",
     "xml_scores_without_type.xml:8:5: note: dovelition 1 (\"a\"): has individual scores but no "
     "individual score type\n",
     "0 errors, 0 warnings, 1 note"},

    // What a Matricial file declares beside its dataset.
    {"matricial_extra_labels.dovel",
     "matricial_extra_labels.dovel:4: warning: n_dovelitions: gives 3 labels for 2 dovelitions; "
     "the last is passed over\n",
     "0 errors, 1 warning, 0 notes"},
    {"matricial_extra_subset_scores.dovel",
     "matricial_extra_subset_scores.dovel:6: warning: dovelition 2 (\"b\"): n_subsets gives 2 "
     "subset scores for 1 subset; the last is passed over\n",
     "0 errors, 1 warning, 0 notes"},
    {"matricial_individual_counts.dovel",
     "matricial_individual_counts.dovel:5: warning: n_individuals: gives 1 count for 2 "
     "dovelitions\n",
     "0 errors, 1 warning, 0 notes"},
    {"matricial_individual_count.dovel",
     "matricial_individual_count.dovel:5: warning: dovelition 2 (\"b\"): n_individuals gives 4 but "
     "its subsets hold 3 memberships\n",
     "0 errors, 1 warning, 0 notes"},
    {"matricial_individual_count_not_a_count.dovel",
     "matricial_individual_count_not_a_count.dovel:5: warning: dovelition 2 (\"b\"): n_individuals "
     "gives \"many\", which is not a count\n",
     "0 errors, 1 warning, 0 notes"},
};

TEST(Check, EachFindingOnAFixtureWithJustThatFault) {
  for (const FixtureCase& c : kFixtureCases) {
    // The whole text is compared, so an additional finding fails as surely as a missing one. For
    // clean.dovel the sum is "" + "clean.dovel" + ": " + "0 errors, 0 warnings, 0 notes" + a line
    // feed.
    EXPECT_EQ(reportOn(c.file), std::string(c.findings) + c.file + ": " + c.summary + "\n");
  }
}

// Every fixture of the folder is in the table above, so none goes unchecked.
TEST(Check, TheTableCoversEveryFixture) {
  // This guards one direction. A row whose fixture is gone fails in the test above instead, where
  // checkFile throws. The walk does not descend, and a subfolder would itself count as an entry
  // without a row.
  for (const fs::directory_entry& entry : fs::directory_iterator(kFixtures)) {
    const std::string name = entry.path().filename().string();
    bool listed = false;
    for (const FixtureCase& c : kFixtureCases) listed |= name == c.file;
    EXPECT_TRUE(listed) << name;
  }
}

// Coordinates stored as text by the building operations are read as number text.
TEST(Check, CoordinatesGivenAsText) {
  struct Case {
    const char* latitude;
    const char* longitude;
    const char* findings;
  };
  // Both limits belong to the range: -90 and 180 pass, 90.5 does not. "nan" is read as a number
  // but fails the range, so its message differs from that of "north". Empty text counts as no
  // latitude, which leaves the longitude alone and gives the warning for half a pair.
  const Case cases[] = {
      {"46.9", "7.4", ""},
      {"-90", "180", ""},
      {"90.5", "7.4", "error: individual \"i\": latitude \"90.5\" is outside -90 to 90\n"},
      {"north", "7.4", "error: individual \"i\": latitude \"north\" is not a number\n"},
      {"nan", "7.4", "error: individual \"i\": latitude \"nan\" is outside -90 to 90\n"},
      {"", "7.4", "warning: individual \"i\": has a longitude but no latitude\n"},
  };
  for (const Case& c : cases) {
    Dovel study;
    study.addIndividual("i", {{"decimalLatitude", c.latitude}, {"decimalLongitude", c.longitude}});
    CheckInput input;
    // The input holds a pointer to the study's own dictionary, so the study must outlive
    // checkStudy. With no positions set, the findings carry no line number.
    input.document = &study.dovelDict();
    input.file = "s";
    const std::string text = checkText(checkStudy(input));
    // The lines before the summary.
    const std::size_t summary = text.rfind('\n', text.size() - 2);
    // The text ends with the summary's line feed at size - 1, so the search from size - 2 finds
    // the one that closes the last finding, and summary + 1 keeps it. A report of the summary
    // alone has no earlier line feed, which gives npos and no findings.
    const std::string findings = summary == std::string::npos ? "" : text.substr(0, summary + 1);
    const std::string expected = *c.findings ? std::string("s: ") + c.findings : "";
    EXPECT_EQ(findings, expected) << c.latitude;
  }
}

// Each finding stays one line with nothing a terminal acts on: the record and the value are quoted
// escaped, and so is the file's name.
TEST(Check, ControlsInTheStudyAndTheNameAreEscaped) {
  Dovel study;
  // \033 is the escape character, which must come out as the four characters \x1b. The longitude
  // is valid, so the latitude is the only finding.
  study.addIndividual("i\033[2J", {{"decimalLatitude", "north\n"}, {"decimalLongitude", "7"}});
  CheckInput input;
  input.document = &study.dovelDict();
  input.file = "s\r.xml";
  EXPECT_EQ(checkText(checkStudy(input)),
            "s\\r.xml: error: individual \"i\\x1b[2J\": latitude \"north\\n\" is not a number\n"
            "s\\r.xml: 1 error, 0 warnings, 0 notes\n");
}

// Synonyms given by the building operations stand in the table of synonyms alone, with no
// `synonyms` text in the location's record.
TEST(Check, SynonymsFromTheBuildingOperations) {
  Dovel study;
  // Thun becomes a location only with the next call, so the clash exists once both calls are done.
  // Berne names no location and gives no finding.
  study.addLocation("Bern", {"Berne", "Thun"});
  study.addLocation("Thun");
  CheckInput input;
  input.document = &study.dovelDict();
  input.file = "s";
  EXPECT_EQ(checkText(checkStudy(input)),
            "s: error: location \"Bern\": synonym \"Thun\" is itself a location\n"
            "s: 1 error, 0 warnings, 0 notes\n");
}

TEST(Check, ReportForScripts) {
  CheckReport report = checkFile(kFixtures / "xml_placed_twice.xml");
  report.file = "xml_placed_twice.xml";
  // The pieces the text form joins stand apart here: record and message, line and column as
  // numbers, and a code that scripts can match without reading the message.
  EXPECT_EQ(checkJson(report),
            "{\"file\": \"xml_placed_twice.xml\", \"errors\": 1, \"warnings\": 0, \"notes\": 0, "
            "\"findings\": [{\"severity\": \"error\", \"line\": 15, \"column\": 11, "
            "\"code\": \"placed-twice\", \"record\": \"member \\\"x\\\" of subset \\\"2\\\" "
            "of dovelition 1 (\\\"a\\\")\", \"message\": \"the dovelition also places it in subset "
            "\\\"1\\\"\"}]}");
  // The counts drop from 1 to 0 with the list, so they have to be taken from the findings when the
  // report is written. An empty list is still written, as [].
  report.findings.clear();
  EXPECT_EQ(checkJson(report),
            "{\"file\": \"xml_placed_twice.xml\", \"errors\": 0, \"warnings\": 0, \"notes\": 0, "
            "\"findings\": []}");
}

// Findings come in the order of the file, whatever part of the check found them: the dovelitions
// are checked before the individuals.
TEST(Check, FindingsInTheOrderOfTheFile) {
  const Dovel study = Dovel::fromPath(kFixtures / "clean.xml");
  Map document = study.dovelDict();
  SourcePositions positions;
  positions.dovelitions.resize(1);
  positions.dovelitions[0].place = {2, 1};
  positions.individuals = {{4, 1}, {5, 1}, {40, 1}};
  CheckInput input;
  input.document = &document;
  input.positions = &positions;
  // No subset lists "w" and "nowhere" names no location, so this one record yields two findings,
  // the warning unplaced and the error unknown-locality.
  document.at("individuals").asMap().set("w", Map{{"types", Map()}, {"locality", "nowhere"}});
  document.at("dovelitions").asMap().at("1").asMap().erase("label");
  const CheckReport report = checkStudy(input);
  ASSERT_EQ(report.findings.size(), 3u);
  EXPECT_EQ(report.findings[0].code, "no-label");
  EXPECT_EQ(report.findings[0].place.line, 2u);
  // Both on the new individual's line, in the order the check met them.
  EXPECT_EQ(report.findings[1].code, "unplaced");
  EXPECT_EQ(report.findings[2].code, "unknown-locality");
  EXPECT_EQ(report.findings[2].place.line, 40u);
  EXPECT_EQ(report.errors(), 2u);
  EXPECT_EQ(report.count(Severity::Warning), 1u);
}

// The check of a read study takes the Matricial declarations from the study, where the read
// left them, and the places from its positions: a study read without them has neither the
// findings on what was declared nor lines.
TEST(Check, AReadStudyGivesItsDeclarationsAndPlaces) {
  const Source source = Source::file(kFixtures / "matricial_extra_labels.dovel");
  ReadOptions options;
  options.positions = true;
  ReadStudy study = read(source, options);
  ASSERT_TRUE(study.declarations);
  CheckReport report = checkStudy(study);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].place.line, 4u);
  EXPECT_EQ(report.file, source.name());

  study.declarations.reset();
  EXPECT_TRUE(checkStudy(study).findings.empty());

  const CheckReport plain = checkStudy(read(source));
  EXPECT_TRUE(plain.findings.empty());
}

TEST(Check, AFileThatCannotBeReadIsTheReadFailure) {
  // An unreadable file gives no report at all: the exception reaches the caller instead of turning
  // into a finding.
  EXPECT_THROW(checkFile(kFixtures / "missing.dovel"), FileError);
}

}  // namespace
}  // namespace dovel
