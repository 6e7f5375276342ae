// Damaged and malicious files, each taken the way a double-click takes it: detected, read, and
// written in both forms over earlier files. Every file either reads as the dataset shown, or fails
// with an error of a kind a caller can tell apart whose message names the file and says what is
// wrong; a failure changes no file, and the `dovel` program reports it on one line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "dovel_parser/base/date_text.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/json.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kHostile = fs::path(DOVEL_TEST_DATA) / "hostile";

// A failure expected of one step: the kind of error and a part of its message after the file name.
// No kind: the step succeeds.
struct Failure {
  std::string kind;
  std::string text;
  bool expected() const { return !kind.empty(); }
};

struct HostileFile {
  std::string name;
  Failure read{};       // how reading fails
  std::string json{};   // or the JSON text of what it reads as
  Failure matricial{};  // how writing the dataset as Matricial text fails, when it reads
  Failure xml{};        // how writing it as XML fails, when it reads
};

void PrintTo(const HostileFile& file, std::ostream* out) {
  *out << file.name;
}

// What the intact Matricial file of which most rows are damaged copies reads as.
const std::string kIntactFrogs =
    R"({"individuals": {"ind1": {"types": {}}, "ind2": {"types": {}}, "ind3": {"types": {}}}, )"
    R"("dovelitions": {"1": {"label": "coarse", "remarks": null, "subsetScoreType": "support", )"
    R"("dovelitionScore": 0.8, "subsets": {"1": {"score": 0.9, "individuals": {"ind1": )"
    R"({"score": 1.0}, "ind2": {"score": 0.5}}}, "2": {"score": null, "individuals": {"ind3": )"
    R"({"score": null}}}}}, "2": {"label": "fine", "remarks": null, "subsetScoreType": null, )"
    R"("dovelitionScore": null, "subsets": {"1": {"individuals": {"ind1": {"score": 0.75}}}, )"
    R"("2": {"individuals": {"ind2": {"score": 0.0}}}, "3": {"individuals": {"ind3": )"
    R"({"score": 0.0}}}}}}, "locations": {}, "project_name": "Hostile frogs", "date": )"
    R"("2021-03-04"})";

// And what the intact XML file of the damaged XML copies reads as.
const std::string kIntactLizards =
    R"({"project_name": "Hostile lizards", "date": "", "individuals": {"A1": )"
    R"({"decimalLatitude": 12.5, "types": {}}, "A2": {"types": {}}}, "dovelitions": {"1": )"
    R"({"label": "morph", "dovelitionScore": 0.75, "remarks": null, "subsets": {"1": {"score": )"
    R"(0.9, "individuals": {"A1": {}}}, "2": {"individuals": {"A2": {}}}}}}, "locations": {}, )"
    R"("location_synonyms": {}})";

const std::string kEmptyXmlDataset =
    R"({"project_name": "", "date": "", "individuals": {}, "dovelitions": {}, "locations": {}, )"
    R"("location_synonyms": {}})";

// What a reader says of a NUL byte, after its place.
#define NUL_BYTE                                                                               \
  "the file holds a NUL byte: it is not UTF-8 text (UTF-16 without a byte-order mark, or not " \
  "text at all)"

Failure formatError(std::string text) {
  return {"format error", std::move(text)};
}

Failure notUtf8(std::string where) {
  return formatError(where + " the file is not valid UTF-8 text: ");
}

// Every way the Matricial form can be malformed, and damage of every other kind.
const std::vector<HostileFile> kHostileFiles = {
    // ---- The Matricial form, malformed ----
    {"matricial_empty.dovel", formatError(": the file is empty")},
    {"matricial_no_project_name.dovel", formatError(": no project_name statement")},
    {"matricial_no_date.dovel", formatError(": no date statement")},
    {"matricial_no_n_dovelitions.dovel", formatError(": no n_dovelitions statement")},
    {"matricial_no_n_subsets.dovel", formatError(": no n_subsets statement")},
    {"matricial_no_individual_assignment.dovel",
     formatError(": no individual_assignment statement")},
    {"matricial_blank_line_in_assignments.dovel",
     formatError(":17: blank line inside the individual_assignment block")},
    {"matricial_blank_line_in_scores.dovel",
     formatError(":23: blank line inside the individual_scores block")},
    {"matricial_entry_without_colon.dovel", formatError(":17: entry \"ind2 1 / 2\" has no ':'")},
    {"matricial_n_dovelitions_without_colon.dovel",
     formatError(":7: n_dovelitions value \"2 coarse, 0.8  / fine, ?;\" has no ':'")},
    {"matricial_dovelition_count_not_integer.dovel",
     formatError(":7: dovelition count \"two \" in n_dovelitions is not an integer")},
    {"matricial_subset_count_not_integer.dovel",
     formatError(":11: subset count \"three\" of dovelition 2 in n_subsets is not an integer")},
    {"matricial_dovelition_score_not_number.dovel",
     formatError(":7: score \"high\" of dovelition 1 in n_dovelitions is not a number")},
    {"matricial_subset_score_not_number.dovel",
     formatError(":11: score \"most\" of subset 2 in dovelition 1 is not a number")},
    {"matricial_individual_score_not_number.dovel",
     formatError(":21: score \"sure\" of \"ind1\" in dovelition 2 is not a number")},
    {"matricial_too_few_labels.dovel",
     formatError(":7: dovelition 3 of 3 has no label in n_dovelitions")},
    {"matricial_too_few_subset_entries.dovel",
     formatError(":11: dovelition 2 of 2 has no entry in n_subsets")},
    {"matricial_too_few_score_types.dovel",
     formatError(":13: dovelition 2 of 2 has no entry in subset_score_type")},
    {"matricial_too_few_subset_scores.dovel",
     formatError(":11: dovelition 1 has 2 subsets but its n_subsets entry gives 1 scores")},
    {"matricial_too_few_assignment_parts.dovel",
     formatError(":17: \"ind2\" has 1 part(s) in individual_assignment for 2 dovelition(s)")},
    {"matricial_too_few_score_parts.dovel",
     formatError(":22: \"ind2\" has 1 part(s) in individual_scores for 2 dovelition(s)")},
    {"matricial_subset_zero.dovel",
     formatError(":16: \"ind1\" is assigned to subset \"0\" of dovelition 1, which has subsets 1 "
                 "to 2")},
    {"matricial_subset_above_count.dovel",
     formatError(":18: \"ind3\" is assigned to subset \"4\" of dovelition 2, which has subsets 1 "
                 "to 3")},
    {"matricial_individual_without_scores.dovel",
     formatError(":17: \"ind2\" has no entry in the individual_scores block")},
    // A key is known only from a line that holds '=' after it.
    {"matricial_statement_over_two_lines.dovel", formatError(": no n_subsets statement")},
    {"matricial_key_without_equals.dovel",
     formatError(":14: subset_score_type without '=' after it")},
    {"matricial_labels_end_with_slash.dovel",
     formatError(":7: the labels of n_dovelitions end with an empty one")},
    {"matricial_subsets_end_with_slash.dovel",
     formatError(":11: n_subsets ends with an empty entry")},
    {"matricial_score_types_end_with_slash.dovel",
     formatError(":13: subset_score_type ends with an empty entry")},

    // ---- Counts out of all proportion to the file ----
    {"matricial_absurd_subset_count.dovel",
     formatError(":11: dovelition 1 declares 2000000000 subsets in n_subsets; more than 1000000 "
                 "in one dovelition are refused")},
    {"matricial_absurd_dovelition_count.dovel",
     formatError(":7: dovelition 3 of 2000000000 has no label in n_dovelitions")},
    {"matricial_count_beyond_64_bits.dovel",
     formatError(":7: dovelition count \"99999999999999999999 \" in n_dovelitions is too large "
                 "(more than 9223372036854775807)")},

    // ---- Bytes and line ends ----
    {"matricial_invalid_utf8.dovel", notUtf8(":7:")},
    {"matricial_overlong_utf8.dovel", notUtf8(":3:")},
    {"matricial_truncated_in_a_character.dovel", notUtf8(":23:")},
    {"matricial_truncated.dovel",
     formatError(":17: \"ind2\" is assigned to subset \"\" of dovelition 2, which has subsets 1 "
                 "to 3")},
    {"matricial_mixed_line_ends.dovel", {}, kIntactFrogs},
    // A NUL byte is refused where it stands, not taken into a value.
    {"matricial_nul_bytes.dovel", formatError(":3:23: " NUL_BYTE)},
    // Damaged XML is not XML: the Matricial reader says why it cannot read it either.
    {"xml_invalid_utf8.xml", notUtf8(":3:")},
    {"xml_latin1_undeclared.xml", notUtf8(":3:")},
    {"xml_nul_byte.xml", formatError(":3:23: " NUL_BYTE)},
    {"xml_declared_utf16_written_in_utf8.xml", formatError(": no project_name statement")},
    {"xml_truncated.xml", formatError(": no project_name statement")},
    {"xml_truncated_in_a_tag.xml", formatError(": no project_name statement")},
    // UTF-16 XML needs a byte-order mark or a declaration.
    {"xml_utf16le_without_bom_or_declaration.xml", formatError(":1:2: " NUL_BYTE)},
    {"xml_utf16be_without_bom_or_declaration.xml", formatError(":1:1: " NUL_BYTE)},
    // Line ends inside text become line feeds, as XML has them.
    {"xml_mixed_line_ends.xml",
     {},
     [] {
       std::string json = kIntactLizards;
       json.replace(json.find("Hostile lizards"), 15, "Hostile\\nlizards\\n");
       return json;
     }()},

    // ---- The other form's look-alikes ----
    // Well-formed XML goes to the XML reader, whatever it holds.
    {"matricial_valid_xml.dovel", {}, kEmptyXmlDataset},
    {"xml_root_is_dovelitions.xml",
     {},
     R"({"project_name": "", "date": "", "individuals": {}, "dovelitions": {"1": {"label": )"
     R"("morph", "remarks": null, "subsets": {"1": {"individuals": {"A1": {}}}}}, "2": )"
     R"({"label": "size", "remarks": null, "subsets": {}}}, "locations": {}, )"
     R"("location_synonyms": {}})",
     {"value error",
      ": cannot write the Matricial form: dovelition 2 (\"size\") has no subset with a numeric "
      "label"}},

    // ---- Numbers at and beyond the edges ----
    {"matricial_huge_and_tiny_scores.dovel",
     {},
     [] {
       std::string json = kIntactFrogs;
       const auto swap = [&json](const std::string& from, const std::string& to) {
         json.replace(json.find(from), from.size(), to);
       };
       swap(R"("1": {"score": 0.9)", R"("1": {"score": 1e+308)");
       swap(R"("2": {"score": null)", R"("2": {"score": 5e-324)");
       swap(R"("ind1": {"score": 1.0})", R"("ind1": {"score": NaN})");
       swap(R"("ind2": {"score": 0.5})", R"("ind2": {"score": 1.7976931348623157e+308})");
       swap(R"("subsets": {"1": {"individuals": {"ind1": {"score": 0.75}}})",
            R"("subsets": {"1": {"score": 2.2250738585072014e-308, "individuals": {"ind1": )"
            R"({"score": -Infinity}}})");
       swap(R"("2": {"individuals": {"ind2": {"score": 0.0}}})",
            R"("2": {"score": 1e-320, "individuals": {"ind2": {"score": 5e-324}}})");
       swap(R"("3": {"individuals": {"ind3")", R"("3": {"score": -0.0, "individuals": {"ind3")");
       return json;
     }()},
    // Reals are read correctly rounded: beyond the largest double is infinity, below the smallest
    // is zero.
    {"matricial_score_beyond_the_largest_real.dovel",
     {},
     [] {
       std::string json = kIntactFrogs;
       json.replace(json.find(R"("ind1": {"score": 1.0})"), 22, R"("ind1": {"score": Infinity})");
       return json;
     }()},
    {"matricial_score_below_the_smallest_real.dovel",
     {},
     [] {
       std::string json = kIntactFrogs;
       json.replace(json.find(R"("ind1": {"score": 1.0})"), 22, R"("ind1": {"score": 0.0})");
       return json;
     }()},
    {"xml_huge_and_tiny_numbers.xml",
     {},
     R"({"project_name": "", "date": "", "individuals": {"A1": {"decimalLatitude": )"
     R"(1.7976931348623157e+308, "decimalLongitude": 5e-324, "elevation": -0.0, )"
     R"("measurementAccuracy": 9223372036854775807, "elevationAccuracy": -9223372036854775808, )"
     R"("types": {}}}, "dovelitions": {"1": {"label": "d", "dovelitionScore": )"
     R"(2.2250738585072014e-308, "remarks": null, "subsets": {"1": {"score": NaN, )"
     R"("individuals": {"A1": {"score": -Infinity}}}}}}, "locations": {}, "location_synonyms": )"
     R"({}})"},
    {"xml_real_beyond_the_largest.xml",
     {},
     R"({"project_name": "", "date": "", "individuals": {"A1": {"elevation": Infinity, "types": )"
     R"({}}}, "dovelitions": {}, "locations": {}, "location_synonyms": {}})"},
    {"xml_integer_above_64_bits.xml",
     {"value error",
      ":2:18: attribute \"measurementAccuracy\": \"9223372036854775808\" is "
      "outside the range of a 64-bit integer"}},
    {"xml_integer_below_64_bits.xml",
     {"value error",
      ":2:20: attribute \"elevationAccuracy\": \"-9223372036854775809\" is "
      "outside the range of a 64-bit integer"}},

    // ---- File content that would break a message or act on a terminal ----
    // An id holding an escape sequence that retitles a terminal is quoted with it escaped.
    {"matricial_escape_sequence_id.dovel",
     formatError(":18: \"x\\x1b]0;pwned\\x07\" is assigned to subset \"4\" of dovelition 2, "
                 "which has subsets 1 to 3")},
    // A date element written over several lines keeps its line breaks, and is then no date.
    {"xml_date_over_lines.xml",
     {},
     R"({"project_name": "Hostile lizards", "date": "\n\t\t2021-05-01\n\t", "individuals": )"
     R"({"A1": {"types": {}}}, "dovelitions": {}, "locations": {}, "location_synonyms": {}})",
     {},
     {"value error", ": the dataset's date \"\\n\t\t2021-05-01\\n\t\" is not a date; " +
                         std::string(kDateTextForms)}},

    // ---- XML that would make a reader do far more work than the file is long ----
    {"xml_billion_laughs.xml", formatError(":3:14: entity declarations are not supported")},
    {"xml_quadratic_blowup.xml", formatError(":2:28: entity declarations are not supported")},
};

// The outcome of one step: no failure, or the kind and the whole message.
std::optional<Failure> attempt(const std::function<void()>& step) {
  try {
    step();
  } catch (const Error& error) {
    return Failure{error.kind(), error.what()};
  }
  return std::nullopt;
}

void expectStep(const char* step, const std::optional<Failure>& actual, const Failure& expected,
                const fs::path& named) {
  SCOPED_TRACE(step);
  if (!expected.expected()) {
    EXPECT_FALSE(actual) << actual->kind << ": " << actual->text;
    return;
  }
  ASSERT_TRUE(actual) << "no error";
  EXPECT_EQ(actual->kind, expected.kind) << actual->text;
  // The message begins with the file it is about, then says what is wrong with it.
  EXPECT_EQ(actual->text.rfind(named.string(), 0), 0u) << actual->text;
  EXPECT_NE(actual->text.find(named.string() + expected.text), std::string::npos) << actual->text;
}

class HostileFiles : public testing::TestWithParam<HostileFile> {};

TEST_P(HostileFiles, FailClearlyOrReadAndChangeNothingElse) {
  const HostileFile& row = GetParam();
  TempFolder folder;
  const fs::path input = folder / row.name;
  fs::copy_file(kHostile / row.name, input);
  // Earlier conversions stand where the new ones go, as in the model's folder.
  const fs::path matricial = folder / "converted.dovel";
  const fs::path xml = folder / "converted.xml";
  put(matricial, "earlier Matricial text");
  put(xml, "earlier XML text");
  const auto before = folderContent(folder.path());

  std::optional<Dovel> dataset;
  expectStep("read", attempt([&] { dataset = Dovel::fromPath(input); }), row.read, input);
  if (!dataset) {
    EXPECT_EQ(folderContent(folder.path()), before);
    return;
  }
  if (!row.json.empty()) {
    EXPECT_EQ(toJson(dataset->dovelDict()), row.json);
  }

  const auto matricialFailure = attempt([&] { dataset->toMatricial(matricial); });
  expectStep("write Matricial", matricialFailure, row.matricial, matricial);
  const auto xmlFailure = attempt([&] { dataset->toXML(xml); });
  expectStep("write XML", xmlFailure, row.xml, xml);

  // A failed write leaves the earlier file, and no other file appears.
  auto after = folderContent(folder.path());
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after[row.name], before.at(row.name));
  if (matricialFailure) {
    EXPECT_EQ(after["converted.dovel"], before.at("converted.dovel"));
  }
  if (xmlFailure) {
    EXPECT_EQ(after["converted.xml"], before.at("converted.xml"));
  }
}

// True when a line holds a byte a terminal would act on, other than the line feed that ends it: a
// control of C0 (tab aside) or DEL, or one of C1 in UTF-8.
bool holdsControls(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(line[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

// The program says what is wrong on one line that names the file once, and exits with 1; the line
// passes nothing of the file's to the terminal as it is.
TEST_P(HostileFiles, TheProgramReportsOnOneLine) {
  const HostileFile& row = GetParam();
  TempFolder folder;
  fs::copy_file(kHostile / row.name, folder / row.name);
  const auto json = runDovel({"json", row.name}, folder.path());
  const auto xml = runDovel({"convert", row.name, "out.xml"}, folder.path());
  if (row.read.expected()) {
    for (const auto* outcome : {&json, &xml}) {
      EXPECT_EQ(outcome->status, 1);
      EXPECT_EQ(outcome->out, "");
      EXPECT_EQ(outcome->err.rfind("dovel: " + row.name, 0), 0u) << outcome->err;
      EXPECT_EQ(occurrences(outcome->err, row.name), 1u) << outcome->err;
      EXPECT_EQ(occurrences(outcome->err, "\n"), 1u) << outcome->err;
      EXPECT_FALSE(holdsControls(outcome->err)) << outcome->err;
    }
    return;
  }
  EXPECT_EQ(json.status, 0) << json.err;
  if (!row.json.empty()) {
    EXPECT_EQ(json.out, row.json + "\n");
  }
  EXPECT_EQ(xml.status, row.xml.expected() ? 1 : 0) << xml.err;
  if (row.xml.expected()) {
    EXPECT_EQ(xml.err.rfind("dovel: out.xml", 0), 0u) << xml.err;
    EXPECT_EQ(occurrences(xml.err, "\n"), 1u) << xml.err;
    EXPECT_FALSE(holdsControls(xml.err)) << xml.err;
    EXPECT_FALSE(fs::exists(folder / "out.xml"));
  }
}

std::string caseName(const testing::TestParamInfo<HostileFile>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, testing::ValuesIn(kHostileFiles), caseName);

// Every file of the folder has its row, so a new hostile file cannot go unchecked.
TEST(HostileFilesTable, CoversEveryFileOfTheFolder) {
  std::set<std::string> listed;
  for (const HostileFile& row : kHostileFiles) listed.insert(row.name);
  std::set<std::string> present;
  for (const fs::directory_entry& entry : fs::directory_iterator(kHostile)) {
    present.insert(entry.path().filename().string());
  }
  EXPECT_EQ(present, listed);
}

// Files that cannot be read at all fail as file errors, never as files that are not XML.
TEST(HostileFilesTable, UnreadablePathsAreFileErrors) {
  TempFolder folder;
  fs::create_directory(folder / "a folder.dovel");
  put(folder / "plain", "a file, not a folder");
  // A device may never end: /dev/zero would fill the memory. Only read here, never written.
  fs::create_symlink("/dev/zero", folder / "zeros.dovel");
  for (const fs::path& path :
       {folder / "missing.dovel", folder / "a folder.dovel", folder / "plain" / "inner.xml",
        folder / "zeros.dovel", fs::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    const auto failure = attempt([&] { Dovel::fromPath(path); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, "file error");
    EXPECT_EQ(failure->text.rfind(path.string() + ": ", 0), 0u) << failure->text;
  }
}

// A named pipe that nobody writes to reads as an empty file at once, instead of waiting for ever.
TEST(HostileFilesTable, APipeWithoutAWriterIsAnEmptyFile) {
  TempFolder folder;
  const fs::path pipe = folder / "pipe.dovel";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto failure = attempt([&] { Dovel::fromPath(pipe); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, "format error");
  EXPECT_EQ(failure->text, pipe.string() + ": the file is empty (no n_dovelitions statement)");
}

}  // namespace
}  // namespace dovel
