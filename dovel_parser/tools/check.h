// A validation report on a study: what in it is contradictory, likely mistaken or worth a remark,
// each finding with where it stands in the file, the record it concerns and what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/document/source_positions.h"
#include "dovel_parser/tree/tip_match.h"

namespace dovel {

struct ReadStudy;

enum class Severity {
  Error,    // a contradiction: the study cannot mean what it says
  Warning,  // a likely mistake
  Note,     // a remark
};

const char* severityName(Severity severity) noexcept;

struct Finding {
  Severity severity;
  SourcePlace place;
  std::string code;     // a short stable name for scripts: "unknown-member", "unplaced", …
  std::string record;   // the record concerned: individual "RT01", dovelition 2 ("fine"), …
  std::string message;  // what is wrong
};

struct CheckReport {
  std::string file;               // the file's name as given, for the report's lines; may be empty
  std::vector<Finding> findings;  // in the order of their places in the file

  std::size_t count(Severity severity) const noexcept;
  std::size_t errors() const noexcept { return count(Severity::Error); }
};

// What a check reads: the study's document and, when known, where its records stood in the file
// and what a Matricial file declared beside them (ReadStudy::positions, ReadStudy::declarations).
struct CheckInput {
  const Map* document = nullptr;
  std::string file;
  const SourcePositions* positions = nullptr;
  const MatricialDeclarations* declarations = nullptr;
  // A tree to hold the subsets against, when one is given: a subset whose members fall into
  // several of its clades is a warning ("tree-clades"), and for an unrooted tree (a root of three
  // branches) one whose members are not one side of a split of it ("tree-split"); its tips are
  // matched to the individuals as `match` says. Without a tree the check is what it always was.
  const PhyloTree* tree = nullptr;
  TipMatch match = TipMatch::Exact;
};

// Checks a study: linear in its individuals, memberships and locations.
CheckReport checkStudy(const CheckInput& input);
// Checks a study as it was read: its findings stand at the places that the read kept (read it
// with ReadOptions::positions for them), and the report names the file as the read did.
CheckReport checkStudy(const ReadStudy& study);
// The same, and the subsets held against the tree as CheckInput::tree says.
CheckReport checkStudy(const ReadStudy& study, const PhyloTree& tree, TipMatch match);
// Reads the file (either form, detected as the other commands do) with the places of its records
// and checks it. A file that cannot be read raises the reader's error.
CheckReport checkFile(const std::filesystem::path& path);

// The report for people: one line per finding, "FILE:LINE[:COLUMN]: SEVERITY: RECORD: MESSAGE",
// then "FILE: E errors, W warnings, N notes".
std::string checkText(const CheckReport& report);
// The report for scripts: {"file": …, "errors": E, "warnings": W, "notes": N, "findings": [{…}]}.
std::string checkJson(const CheckReport& report);

}  // namespace dovel
