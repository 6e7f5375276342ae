// A validation report on a study: what in it is contradictory, likely mistaken or worth a remark,
// each finding with where it stands in the file, the record it concerns and what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/value.h"

namespace dovel {

enum class Severity {
  Error,    // a contradiction: the study cannot mean what it says
  Warning,  // a likely mistake
  Note,     // a remark
};

const char* severityName(Severity severity) noexcept;

// A place in a file: the line (from 1) and, for XML, the column (from 1); 0 where not known.
struct SourcePlace {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  bool known() const noexcept { return line != 0; }
};

// A record of a study by its positions in document order, for asking where it stood in the file.
struct RecordRef {
  enum class Kind { Individual, Dovelition, Subset, Membership, Location };
  Kind kind;
  std::size_t individual = 0;  // for Individual
  std::size_t dovelition = 0;  // for Dovelition, Subset, Membership
  std::size_t subset = 0;      // for Subset, Membership
  std::size_t member = 0;      // for Membership
  std::size_t location = 0;    // for Location
};

// Where the reader met each record; nothing is known when it is empty.
using Locate = std::function<SourcePlace(const RecordRef&)>;

// What a Matricial file declares that its dataset does not keep, as its reader saw it.
struct MatricialDeclarations {
  // A statement: the line it stands on (0: absent) and how many per-dovelition entries it gives.
  struct Statement {
    std::uint64_t line = 0;
    std::size_t entries = 0;
  };
  std::size_t dovelitionCount = 0;  // the count of n_dovelitions
  Statement labels;                 // the label list of n_dovelitions
  Statement subsetCounts;           // n_subsets
  // Per dovelition, the number of subset scores its n_subsets entry gives (0 without scores).
  std::vector<std::size_t> subsetScores;
  Statement subsetScoreTypes;
  Statement dovelitionScoreTypes;
  Statement individualScoreTypes;
  // n_individuals: its line, and each entry as written, trimmed.
  Statement individualCounts;
  std::vector<std::string> individualCountTexts;
};

struct Finding {
  Severity severity;
  SourcePlace place;
  std::string code;     // a short stable name for scripts: "unknown-member", "unplaced", …
  std::string record;   // the record concerned: individual "RT01", dovelition 2 "fine", …
  std::string message;  // what is wrong
};

struct CheckReport {
  std::string file;               // the file's name as given, for the report's lines; may be empty
  std::vector<Finding> findings;  // in the order of their places in the file

  std::size_t count(Severity severity) const noexcept;
  std::size_t errors() const noexcept { return count(Severity::Error); }
};

// What a check reads: the study's document and, when known, where its records stood and what a
// Matricial file declared.
struct CheckInput {
  const Map* document = nullptr;
  std::string file;
  Locate locate;
  const MatricialDeclarations* declarations = nullptr;
};

// Checks a study: linear in its individuals, memberships and locations.
CheckReport checkStudy(const CheckInput& input);
// Reads the file (either form, detected as the other commands do) with the places of its records
// and checks it. A file that cannot be read raises the reader's error.
CheckReport checkFile(const std::filesystem::path& path);

// The report for people: one line per finding, "FILE:LINE[:COLUMN]: SEVERITY: RECORD: MESSAGE",
// then "FILE: E errors, W warnings, N notes".
std::string checkText(const CheckReport& report);
// The report for scripts: {"file": …, "errors": E, "warnings": W, "notes": N, "findings": [{…}]}.
std::string checkJson(const CheckReport& report);

}  // namespace dovel
