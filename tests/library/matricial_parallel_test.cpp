// The Matricial assignment block read on several threads gives what the read on one thread gives:
// the same document, the same places of the records, and on a faulty text the same error (kind,
// message, line and column, and the same causes), on the hostile-input files, on the benchmark's
// generated families and on those families with faults put into their rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/dataset_generator.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/forms/read_study.h"
#include "temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kHostile = fs::path(DOVEL_TEST_DATA) / "hostile";

// The thread counts compared with the read on one thread.
const unsigned kThreadCounts[] = {2, 15};

std::string kindOf(const std::exception& error) {
  if (dynamic_cast<const FormatError*>(&error)) return "FormatError";
  if (dynamic_cast<const ValueError*>(&error)) return "ValueError";
  if (dynamic_cast<const FileError*>(&error)) return "FileError";
  if (dynamic_cast<const LookupError*>(&error)) return "LookupError";
  if (dynamic_cast<const Error*>(&error)) return "Error";
  return "std::exception";
}

// The error and its causes, outermost first, one line each.
void describeChain(const std::exception& error, std::string& out) {
  out += kindOf(error) + ": " + error.what();
  if (const auto* format = dynamic_cast<const FormatError*>(&error)) {
    out += " [line " + std::to_string(format->line()) + ", column " +
           std::to_string(format->column()) + "]";
  }
  out += '\n';
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    describeChain(cause, out);
  }
}

void appendPlace(std::string& out, const SourcePlace& place) {
  out += std::to_string(place.line) + ':' + std::to_string(place.column) + ' ';
}

std::string placesText(const SourcePositions& positions) {
  std::string out = "individuals ";
  for (const SourcePlace& place : positions.individuals) appendPlace(out, place);
  for (const SourcePositions::Dovelition& dovelition : positions.dovelitions) {
    out += "\ndovelition ";
    appendPlace(out, dovelition.place);
    for (const SourcePlace& place : dovelition.subsets) appendPlace(out, place);
    for (const auto& members : dovelition.members) {
      out += "\n members ";
      for (const SourcePlace& place : members) appendPlace(out, place);
    }
  }
  return out;
}

// Everything a read of the text as Matricial gives: the JSON text of the document and the places
// of its records, or the error with its causes.
std::string outcome(std::string_view text, unsigned threads, bool positions) {
  ReadOptions options;
  options.form = Form::Matricial;
  options.positions = positions;
  options.threads = threads;
  try {
    const ReadStudy study = read(Source::text(text, "study.dovel"), options);
    std::string out = "read\n" + toJson(study.dovel.dovelDict());
    if (study.positions) out += '\n' + placesText(*study.positions);
    return out;
  } catch (const std::exception& error) {
    std::string out = "failed\n";
    describeChain(error, out);
    return out;
  }
}

void expectSameOnEveryThreadCount(std::string_view text, const std::string& what) {
  for (const bool positions : {false, true}) {
    const std::string serial = outcome(text, 1, positions);
    for (const unsigned threads : kThreadCounts) {
      EXPECT_EQ(outcome(text, threads, positions), serial)
          << what << ", " << threads << " threads" << (positions ? ", with positions" : "");
    }
  }
}

TEST(MatricialParallel, HostileFilesReadAsOnOneThread) {
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kHostile)) {
    if (!entry.is_regular_file()) continue;
    const std::string text = readWholeFile(entry.path());
    expectSameOnEveryThreadCount(text, entry.path().filename().string());
    ++files;
  }
  EXPECT_GT(files, 0u) << "no file in " << kHostile;
}

// Small members of the benchmark's families: few dovelitions with many rows (one band), many
// dovelitions with few rows (several bands in the serial read), one label everywhere, and the
// wide family with a score on every membership.
const bench::StudyShape kFamilies[] = {
    {600, 20, 8, 1, false, false},  {60, 300, 5, 2, false, false}, {200, 100, 5, 3, true, false},
    {2000, 10, 50, 4, false, true}, {40, 1, 50, 5, false, true},
};

std::string matricialText(const bench::StudyShape& shape, const TempFolder& folder) {
  return readWholeFile(bench::writeStudy(folder.path(), shape).matricial);
}

TEST(MatricialParallel, GeneratedFamiliesReadAsOnOneThread) {
  TempFolder folder;
  for (const bench::StudyShape& shape : kFamilies) {
    const std::string text = matricialText(shape, folder);
    ASSERT_EQ(outcome(text, 1, false).rfind("read\n", 0), 0u) << shape.name();
    expectSameOnEveryThreadCount(text, shape.name());
  }
}

// A change to one row of a block: its `part`-th part (counted from 0) becomes `replacement`, or,
// with part -1, the row's name does; -2 puts `replacement` in place of all its parts.
struct RowChange {
  bool scoresBlock = false;
  std::size_t row = 1;  // the individual, counted from 1 as the generator names them
  int part = 0;
  std::string replacement;
};

struct FaultCase {
  const char* name;
  std::vector<RowChange> changes;
};

// The row of individual `row` in the assignment block (the first line naming it) or in the scores
// block (the second).
std::size_t rowStart(const std::string& text, const RowChange& change) {
  char id[32];
  std::snprintf(id, sizeof id, "\nMZ-%06zu :", change.row);
  std::size_t at = text.find(id);
  if (change.scoresBlock && at != std::string::npos) at = text.find(id, at + 1);
  return at == std::string::npos ? at : at + 1;
}

std::string withChange(std::string text, const RowChange& change) {
  const std::size_t start = rowStart(text, change);
  if (start == std::string::npos) {
    ADD_FAILURE() << "no row for individual " << change.row;
    return text;
  }
  const std::size_t end = text.find('\n', start);
  const std::string line = text.substr(start, end - start);
  const std::size_t colon = line.find(':');
  std::string name = line.substr(0, colon);
  std::string rest = line.substr(colon + 1);
  if (change.part == -1) {
    name = change.replacement + ' ';
  } else if (change.part == -2) {
    rest = ' ' + change.replacement;
  } else {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
      const std::size_t slash = rest.find('/', from);
      parts.push_back(rest.substr(from, slash - from));
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
    parts.at(static_cast<std::size_t>(change.part)) = ' ' + change.replacement + ' ';
    rest.clear();
    for (std::size_t p = 0; p < parts.size(); ++p) rest += (p ? "/" : "") + parts[p];
  }
  text.replace(start, end - start, name + ':' + rest);
  return text;
}

// On the family of 600 rows × 20 dovelitions of 8 subsets, with scores: faults early and late in
// the block, in one chunk and in several, in the parts and in the scores; and changes that are no
// fault at all.
const FaultCase kFaultCases[] = {
    {"subset beyond the count", {{false, 450, 3, "9"}}},
    {"subset zero", {{false, 7, 0, "0"}}},
    {"score that is no number", {{true, 120, 0, "x"}}},
    {"in no subset but with a score", {{false, 10, 5, "?"}}},
    {"later row, earlier part, comes second", {{false, 500, 0, "0"}, {true, 80, 19, "1e"}}},
    {"two faults in neighbouring rows", {{false, 201, 0, "77"}, {false, 200, 10, "-1"}}},
    {"fault in the last row", {{false, 600, 19, "12"}}},
    {"too few parts", {{false, 300, -2, "1 / 2"}}},
    {"too few scores", {{true, 301, -2, "0.5"}}},
    {"no entry among the scores", {{true, 333, -1, "ZZ-000333"}}},
    {"every fault at once",
     {{false, 590, 1, "x"}, {true, 410, 2, "y"}, {false, 50, 19, "100"}, {true, 49, -2, "1"}}},
    {"unknown score of a member", {{true, 40, 2, "?"}}},
    {"in no subset with an unknown score", {{false, 41, 1, "?"}, {true, 41, 1, "?"}}},
    {"an individual named twice", {{false, 250, -1, "MZ-000100"}}},
};

TEST(MatricialParallel, FaultsInTheRowsAreReportedAsOnOneThread) {
  TempFolder folder;
  const std::string text = matricialText(kFamilies[0], folder);
  for (const FaultCase& fault : kFaultCases) {
    std::string changed = text;
    for (const RowChange& change : fault.changes) changed = withChange(changed, change);
    ASSERT_NE(changed, text) << fault.name;
    expectSameOnEveryThreadCount(changed, fault.name);
  }
}

// The cases above are faults where they should be: a read that failed for another reason, or not
// at all, would compare equal on every thread count and prove nothing.
TEST(MatricialParallel, TheFaultCasesFailWhereTheyShould) {
  TempFolder folder;
  const std::string text = matricialText(kFamilies[0], folder);
  const auto serial = [&](const std::vector<RowChange>& changes) {
    std::string changed = text;
    for (const RowChange& change : changes) changed = withChange(changed, change);
    return outcome(changed, 1, false);
  };
  EXPECT_NE(serial(kFaultCases[0].changes).find("FormatError: study.dovel:"), std::string::npos);
  // The earlier row is reported, whatever the part.
  const std::string second = serial(kFaultCases[4].changes);
  EXPECT_NE(second.find("MZ-000080"), std::string::npos) << second;
  const std::string neighbours = serial(kFaultCases[5].changes);
  EXPECT_NE(neighbours.find("MZ-000200"), std::string::npos) << neighbours;
  const std::string every = serial(kFaultCases[10].changes);
  EXPECT_NE(every.find("MZ-000049"), std::string::npos) << every;
  EXPECT_EQ(serial(kFaultCases[11].changes).rfind("read\n", 0), 0u);
  EXPECT_EQ(serial(kFaultCases[12].changes).rfind("read\n", 0), 0u);
}

}  // namespace
}  // namespace dovel
