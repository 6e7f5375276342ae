// The Matricial reader: turns one Matricial text file into a dataset document.
//
// The form is line-oriented. One-line statements `key = value;` give the project name, the date,
// the dovelitions with their labels and scores, the subset counts with the subset scores and the
// names of the score types; two blocks list, for every individual, its subset and its score in
// each dovelition. The reader is positional: the n-th part of every per-dovelition list belongs to
// dovelition n. Statements are found by searching the lines for their key, so they may stand in any
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dovel_parser/base/flat_index.h"
#include "dovel_parser/base/value.h"
#include "dovel_parser/document/builder.h"
#include "dovel_parser/document/source_positions.h"
#include "dovel_parser/forms/read_study.h"

namespace dovel {

// One entry of a block: an individual's name, the text after its ':' and the line (counted from 1)
// that gave it. Both texts are views into the file text that the reader holds.
struct BlockEntry {
  std::string_view name;
  std::string_view text;
  std::size_t line = 0;
};

// The entries of a block by name, in order of first appearance. A name that comes again replaces
// the earlier entry and keeps its place.
class BlockEntries {
 public:
  // Stores the entry; true when its name is new.
  bool set(const BlockEntry& entry);
  const BlockEntry* find(std::string_view name) const;
  // Makes room for `count` entries (at most as many as a block may hold).
  void reserve(std::size_t count);
  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  const BlockEntry& operator[](std::size_t position) const noexcept { return entries_[position]; }
  std::vector<BlockEntry>::const_iterator begin() const noexcept { return entries_.begin(); }
  std::vector<BlockEntry>::const_iterator end() const noexcept { return entries_.end(); }
  void clear() noexcept;

 private:
  // Positions are counted in 32 bits, like the entries of a map.
  static constexpr std::size_t kMaxBlockEntries = 0xffffffffu - 1;

  std::vector<BlockEntry> entries_;
  std::vector<std::size_t> hashes_;  // of each entry's name
  // The entries by name. A block of a hundred thousand individuals is looked up a hundred
  // thousand times; a flat table keeps that to one probe in memory that is at hand, where a node
  // per name would not.
  FlatIndex<std::uint32_t> slots_;
};

// The most subsets one dovelition may declare. A subset costs memory even when it holds nobody, so
// a tiny file must not be able to ask for billions. All dovelitions of a file together may declare
// this many, or one per byte of the file when that is more, so that memory stays in proportion to
// the file.
inline constexpr std::int64_t kMaxSubsetsPerDovelition = 1'000'000;

// Reads one Matricial file into a dataset document. A reader reads one file, once: construct it
// (which reads the whole file), call generateData and take the document.
//
// Every failure raises an error and yields no document: FileError when the file cannot be read,
// FormatError (naming the file and, where there is one, the line) when its content is not valid
// UTF-8 or not of the form.
class DovelParserMatricial {
 public:
  // Reads all lines of the file. A UTF-8 byte-order mark at the very start is skipped; LF, CRLF and
  // CR end lines. With `options.positions` the steps record the places of the records and what
  // the statements declare (takePositions, takeDeclarations); `options.form` is not looked at.
  explicit DovelParserMatricial(const std::filesystem::path& fileName,
                                const ReadOptions& options = {});
  // Reads the Matricial text held in memory instead of a file; messages name it by `displayName`
  // as they would name a file. The text must outlive the reader: lines and entries are views into
  // it.
  DovelParserMatricial(std::string_view text, std::string displayName,
                       const ReadOptions& options = {});
  DovelParserMatricial(const DovelParserMatricial&) = delete;
  DovelParserMatricial& operator=(const DovelParserMatricial&) = delete;

  // After generateData, when the options asked for positions: the places of the records as the
  // steps read them (source_positions.h) and what the statements declare beside them. Each is
  // handed over once; nothing when positions were not asked for.
  std::optional<SourcePositions> takePositions() { return build_.takePositions(); }
  std::optional<MatricialDeclarations> takeDeclarations() {
    return std::exchange(declarations_, std::nullopt);
  }

  // Runs getKeys, getProjectinfo, getIndividuals and getDovelitions in this order and hands the
  // document over; the reader's own document is left empty, and so is dovelFile().
  Map generateData();

  // Records, for every line holding '=', the trimmed text before it as the file's form of a key,
  // under the lower-case form of that text. The last line that gives a key decides its form.
  void getKeys();
  // Sets project_name and date from the last line that fits `key[ws]=[ws]value;`.
  void getProjectinfo();
  // Reads the individual_assignment block into the document's individuals and into
  // individualAssignments; returns the document.
  Map& getIndividuals();
  // Reads the individual_scores block into individualScores; false when the file has no such key.
  bool getIndividualScores();
  // Reads the per-dovelition statements and builds dovelitions, subsets and memberships; returns
  // the document.
  Map& getDovelitions();

  // ---- State ----
  // The path as the caller gave it; every message names the file by it.
  const std::string& fileName() const noexcept { return fileName_; }
  // The lines of the file in order, each without its line end.
  const std::vector<std::string_view>& dovelFile() const noexcept { return lines_; }
  // Lower-case form of a key → the file's form of that key (text values).
  const Map& keysDict() const noexcept { return keysDict_; }
  const Map& dovelDict() const noexcept { return dovelDict_; }
  const BlockEntries& individualAssignments() const noexcept { return individualAssignments_; }
  const BlockEntries& individualScores() const noexcept { return individualScores_; }

 private:
  struct Statements;

  void start();
  void splitLines();
  // The file's form of a key that the read needs; fails when no line gives it.
  std::string_view neededForm(std::string_view key) const;
  // The file's form of a key, or an empty view when no line gives it.
  std::string_view formOf(std::string_view key) const;
  void readBlock(std::string_view key, BlockEntries& entries, bool isAssignment);
  std::size_t blockLinesAfter(std::size_t opening) const;
  Statements readStatements();
  MatricialDeclarations declarationsOf(const Statements& statements) const;
  void buildFromStatements(Statements& statements, bool scoresPresent);
  void buildDovelitions(Statements& statements);
  void buildMemberships(bool scoresPresent);

  struct Row;
  Row startRow(std::size_t n, bool scoresPresent) const;
  std::optional<std::size_t> nextPart(Row& row, std::int64_t dovelition, Value& score) const;
  void enterMemberships(bool scoresPresent);
  struct ParsedRows;
  void parseRows(ParsedRows& rows, bool scoresPresent) const;
  void enterParsedRows(const ParsedRows& rows, bool scoresPresent);
  void enterMembershipsInParallel(bool scoresPresent, unsigned threads, std::size_t rowsPerChunk);
  void reserveMembersInParallel(unsigned threads);
  void reserveMembers(const std::vector<Row>* rows, std::int64_t first, std::int64_t last);
  void checkMemberships(bool scoresPresent) const;

  [[noreturn]] void fail(std::size_t line, const std::string& what) const;
  [[noreturn]] void fail(const std::string& what) const;
  // Fails at the line with the exception being handled as the cause; only inside a catch block.
  [[noreturn]] void failWithCause(std::size_t line, const std::string& what) const;

  std::string fileName_;
  std::string owned_;      // the whole file, when the reader read it
  std::string_view text_;  // the whole text; lines and block entries are views into it
  std::vector<std::string_view> lines_;
  Map keysDict_;
  Map dovelDict_;
  BlockEntries individualAssignments_;
  BlockEntries individualScores_;
  // Puts what the steps read into dovelDict_; the individuals of individualAssignments are
  // appended to it in their order, and so are the subsets of each dovelition, so that memberships
  // are added by position.
  DocumentBuilder build_;
  bool recordDeclarations_;
  // The threads that may read the assignment block: as asked (ReadOptions::threads, else
  // DOVEL_THREADS), or 0 for every core when the block is large enough to be worth them.
  unsigned threads_;
  // Set by generateData, which reads the file once: the line table goes once the statements and
  // blocks are read.
  bool dropLinesBeforeMemberships_ = false;
  std::optional<MatricialDeclarations> declarations_;
  std::int64_t dovelitionCount_ = 0;
};

}  // namespace dovel
