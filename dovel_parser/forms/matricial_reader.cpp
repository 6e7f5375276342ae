#include "dovel_parser/forms/matricial_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "dovel_parser/base/arena.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/text_input.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/document/source_positions.h"

namespace dovel {

namespace {

// ---- The statements of the form ---------------------------------------------------------------

namespace statement {
using formNames::individualAssignment;
using formNames::individualScores;
using formNames::nDovelitions;
using formNames::nSubsets;
// Declares the memberships of each dovelition; read only for the positions log.
using formNames::nIndividuals;
// The three score-type statements, in the order their entries stand in a dovelition record.
const std::array<std::string_view, 3> scoreTypes = {
    kScoreTypeRenames[0].formName, kScoreTypeRenames[1].formName, kScoreTypeRenames[2].formName};
}  // namespace statement

// ---- Text helpers -----------------------------------------------------------------------------

std::string_view trim(std::string_view text) noexcept {
  return unicode::trimWhiteSpace(text);
}

std::string quote(std::string_view text) {
  return quoteForMessage(text);
}

bool endsWithSemicolon(std::string_view text) noexcept {
  return !text.empty() && text.back() == ';';
}

// The text without its last character (a whole code point, not a byte).
std::string_view withoutLastCharacter(std::string_view text) noexcept {
  if (text.empty()) return text;
  std::size_t end = text.size();
  unicode::decodeUtf8Backward(text, end);
  return text.substr(0, end);
}

// The piece after the last separator (the whole text when it has none).
std::string_view lastPiece(std::string_view text, char separator) noexcept {
  const std::size_t at = text.rfind(separator);
  return at == std::string_view::npos ? text : text.substr(at + 1);
}

// The piece before the first separator.
std::string_view firstPiece(std::string_view text, char separator) noexcept {
  return text.substr(0, text.find(separator));
}

// The second piece of the text split at the separator: between the first and the second separator
// (or the end). Empty when the text has no separator.
std::string_view secondPiece(std::string_view text, char separator) noexcept {
  const std::size_t first = text.find(separator);
  if (first == std::string_view::npos) return {};
  const std::string_view rest = text.substr(first + 1);
  return rest.substr(0, rest.find(separator));
}

std::size_t countPieces(std::string_view text, char separator) noexcept {
  std::size_t count = 1;
  for (const char c : text) count += c == separator;
  return count;
}

// The position after one white-space character at `pos`, or `pos` when none stands there.
std::size_t skipOneWhiteSpace(std::string_view line, std::size_t pos) noexcept {
  if (pos >= line.size()) return pos;
  std::size_t next = pos;
  return unicode::isWhiteSpace(unicode::decodeUtf8(line, next)) ? next : pos;
}

// The project name or date value of a line: at an occurrence of the key's form there follow at most
// one white-space character, '=', at most one white-space character, one or more characters other
// than ';', then ';'. The first occurrence that fits gives the value. A white-space character after
// '=' is passed over unless nothing else stands before the ';'.
std::optional<std::string_view> matchValueStatement(std::string_view line, std::string_view form) {
  std::size_t semicolon = 0;
  bool semicolonSought = false;
  for (std::size_t at = line.find(form); at != std::string_view::npos;
       at = line.find(form, at + 1)) {
    const std::size_t equals = skipOneWhiteSpace(line, at + form.size());
    if (equals >= line.size() || line[equals] != '=') continue;
    const std::size_t valueFrom = equals + 1;
    // Occurrences only move right, so the ';' found for an earlier one serves until passed.
    if (!semicolonSought || semicolon < valueFrom) {
      semicolon = line.find(';', valueFrom);
      semicolonSought = true;
    }
    if (semicolon == std::string_view::npos) return std::nullopt;
    const std::size_t start = skipOneWhiteSpace(line, valueFrom);
    if (start < semicolon) return line.substr(start, semicolon - start);
    if (valueFrom < semicolon) return line.substr(valueFrom, semicolon - valueFrom);
  }
  return std::nullopt;
}

// A subset number as the form writes it: the decimal text of 1 to `count`, without sign or
// leading zero (the subsets are keyed "1" to the count, and a part is compared as text with them).
std::optional<std::int64_t> subsetNumber(std::string_view part, std::int64_t count) noexcept {
  if (part.empty() || part.size() > 18 || part[0] == '0') return std::nullopt;
  std::int64_t number = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number > count) return std::nullopt;
  return number;
}

std::string decimal(std::int64_t number) {
  return std::to_string(number);
}

// A count of n_dovelitions or n_subsets: an integer of any length, where 0 or less means none
// whatever its size. Raises ValueError for text that is not an integer; a positive count beyond
// 64 bits sets `tooLarge`.
std::int64_t readCount(std::string_view text, bool& tooLarge) {
  IntegerRange range = IntegerRange::Within;
  const std::int64_t count = parseIntegerOfAnyLength(text, range);
  tooLarge = range == IntegerRange::Above;
  return count;
}

// ---- Walking lists of pieces ------------------------------------------------------------------

// The pieces of a text split at a separator, one after the other, without storing them: a long
// line of parts costs no memory of its own. n separators give n + 1 pieces; empty text gives one
// empty piece; a default-made list has no piece at all.
class Pieces {
 public:
  Pieces() = default;
  Pieces(std::string_view text, char separator) : rest_(text), separator_(separator), more_(true) {}

  // Pieces are short (a subset number, a score), so the separator is looked for in a plain loop:
  // a call to the library's search per piece costs more than the few bytes it passes over.
  bool next(std::string_view& piece) noexcept {
    if (!more_) return false;
    const char* const start = rest_.data();
    const char* const end = start + rest_.size();
    const char* at = start;
    while (at != end && *at != separator_) ++at;
    if (at == end) {
      piece = rest_;
      more_ = false;
    } else {
      piece = std::string_view(start, static_cast<std::size_t>(at - start));
      rest_ = std::string_view(at + 1, static_cast<std::size_t>(end - at - 1));
    }
    return true;
  }
  // The next piece without the white space around it, as next() and then trim() give it. Spaces are
  // passed over in place; only a piece that then begins or ends with another kind of white space
  // or a character beyond ASCII is left to trim().
  bool nextTrimmed(std::string_view& piece) noexcept {
    if (!more_) return false;
    const char* const start = rest_.data();
    const char* const end = start + rest_.size();
    const char* first = start;
    while (first != end && *first == ' ') ++first;
    const char* at = first;
    while (at != end && *at != separator_) ++at;
    const char* last = at;
    while (last != first && last[-1] == ' ') --last;
    const auto plainEnd = [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte > '\r' && byte < 0x80;
    };
    if (first == last || (plainEnd(*first) && plainEnd(last[-1]))) {
      piece = std::string_view(first, static_cast<std::size_t>(last - first));
    } else {
      piece = trim(std::string_view(start, static_cast<std::size_t>(at - start)));
    }
    if (at == end) {
      more_ = false;
    } else {
      rest_ = std::string_view(at + 1, static_cast<std::size_t>(end - at - 1));
    }
    return true;
  }
  bool done() const noexcept { return !more_; }

 private:
  std::string_view rest_;
  char separator_ = '/';
  bool more_ = false;
};

// A statement value that adds pieces to a list, with the line that gave it.
struct Segment {
  std::string_view text;
  std::size_t line = 0;
};

// The pieces of several statement values split at '/', as one list in line order.
class SegmentPieces {
 public:
  explicit SegmentPieces(const std::vector<Segment>& segments) : segments_(segments) {}

  // The next piece and its line; `isLast` tells whether it is the last piece of the whole list.
  bool next(std::string_view& piece, std::size_t& line, bool& isLast) noexcept {
    while (segment_ < segments_.size()) {
      if (!started_) {
        pieces_ = Pieces(segments_[segment_].text, '/');
        started_ = true;
      }
      if (pieces_.next(piece)) {
        line = segments_[segment_].line;
        isLast = segment_ + 1 == segments_.size() && pieces_.done();
        return true;
      }
      ++segment_;
      started_ = false;
    }
    return false;
  }

 private:
  const std::vector<Segment>& segments_;
  std::size_t segment_ = 0;
  bool started_ = false;
  Pieces pieces_;
};

Value readScore(std::string_view piece) {
  if (piece == "?") return Value();
  return Value(parseReal(piece));
}

// The threads a read may use, as ReadOptions::threads says: the number asked for, else
// DOVEL_THREADS when it holds a positive integer, else every core (0: the cores, left to the size
// of the block).
unsigned readingThreads(unsigned asked) noexcept {
  if (asked > 0) return asked;
  if (const char* given = std::getenv("DOVEL_THREADS")) {
    const std::string_view text(given);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size() && number > 0) return number;
  }
  return 0;
}

}  // namespace

// ---- Block entries ----------------------------------------------------------------------------

bool BlockEntries::set(const BlockEntry& entry) {
  if (entries_.size() >= kMaxBlockEntries) {
    throw ValueError("a block cannot hold more than " + std::to_string(kMaxBlockEntries) +
                     " entries");
  }
  if (slots_.full(entries_.size())) {
    slots_.rebuild(flatSlotsFor(entries_.size(), 64),
                   [this](std::uint32_t held) { return hashes_[held - 1]; });
  }
  const std::size_t hash = std::hash<std::string_view>{}(entry.name);
  std::uint32_t& slot = slots_.probe(hash, [&](std::uint32_t held) {
    return hashes_[held - 1] == hash && entries_[held - 1].name == entry.name;
  });
  if (slot != 0) {
    entries_[slot - 1] = entry;
    return false;
  }
  slot = static_cast<std::uint32_t>(entries_.size() + 1);
  entries_.push_back(entry);
  hashes_.push_back(hash);
  return true;
}

const BlockEntry* BlockEntries::find(std::string_view name) const {
  if (entries_.empty()) return nullptr;
  const std::size_t hash = std::hash<std::string_view>{}(name);
  const std::uint32_t held = slots_.probe(hash, [&](std::uint32_t position) {
    return hashes_[position - 1] == hash && entries_[position - 1].name == name;
  });
  return held == 0 ? nullptr : &entries_[held - 1];
}

void BlockEntries::reserve(std::size_t count) {
  count = std::min(count, kMaxBlockEntries);
  entries_.reserve(count);
  hashes_.reserve(count);
}

void BlockEntries::clear() noexcept {
  entries_.clear();
  hashes_.clear();
  slots_.clear();
}

// ---- What the per-dovelition statements give --------------------------------------------------

struct DovelParserMatricial::Statements {
  bool hasCount = false;
  std::int64_t count = 0;
  std::size_t countLine = 0;
  // The label list (its final ';' removed); absent when the count stands without ':'.
  std::optional<std::string_view> labels;
  // One value per n_subsets line.
  std::vector<Segment> subsetEntries;
  // The count text of the very last n_subsets entry; each dovelition built drops one final ';'.
  std::string_view lastSubsetCount;
  // One value per score-type line (final ';' removed), per statement.
  std::array<std::vector<Segment>, 3> scoreTypes;
};

// ---- The reader -------------------------------------------------------------------------------

DovelParserMatricial::DovelParserMatricial(const std::filesystem::path& fileName,
                                           const ReadOptions& options)
    : fileName_(fileName.string()),
      owned_(readWholeFile(fileName)),
      build_(dovelDict_, options.positions),
      recordDeclarations_(options.positions),
      threads_(readingThreads(options.threads)) {
  text_ = owned_;
  start();
}

DovelParserMatricial::DovelParserMatricial(std::string_view text, std::string displayName,
                                           const ReadOptions& options)
    : fileName_(std::move(displayName)),
      text_(text),
      build_(dovelDict_, options.positions),
      recordDeclarations_(options.positions),
      threads_(readingThreads(options.threads)) {
  start();
}

void DovelParserMatricial::start() {
  splitLines();
  build_.startDocument();
}

void DovelParserMatricial::fail(std::size_t line, const std::string& what) const {
  throw FormatError(FilePlace{fileName_, line, 0}, what);
}

void DovelParserMatricial::fail(const std::string& what) const {
  throw FormatError(FilePlace{fileName_, 0, 0}, what);
}

void DovelParserMatricial::failWithCause(std::size_t line, const std::string& what) const {
  throwWithCause(FormatError(FilePlace{fileName_, line, 0}, what));
}

namespace {

// True when none of the eight bytes at `bytes` is 0x80 or above, nor below 0x0e (which the line
// ends '\n' and '\r' are): subtracting 0x0e from every byte sets the top bit of one that was below
// (or that a borrow reached, which only sends a word to the byte-by-byte path), and of no other
// when no byte has its top bit set already.
bool plainAsciiWord(const char* bytes) noexcept {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kTops = 0x8080808080808080ull;
  return ((word | (word - kOnes * 0x0e)) & kTops) == 0;
}

// How many times the byte stands in the text, found by the library's search: one call per line of
// a file passes over the bytes between many at a time.
std::size_t countByte(std::string_view text, char byte) noexcept {
  std::size_t count = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    const void* found = std::memchr(at, byte, static_cast<std::size_t>(end - at));
    if (!found) break;
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

}  // namespace

// Checks that the text is UTF-8 without a NUL byte and cuts it into lines at LF, CRLF and CR. A
// byte-order mark at the very start marks the encoding and is no part of the first line.
void DovelParserMatricial::splitLines() {
  const std::string_view text = textForReading(text_, fileName_);
  // The table of lines is made once at its size: grown by doubling, a file of short lines would
  // briefly hold it twice over. Counting both line ends gives the size for LF, CRLF and CR files.
  lines_.reserve(std::max(countByte(text, '\n'), countByte(text, '\r')) + 1);

  std::size_t line = 1;
  std::size_t lineStart = 0;
  std::size_t pos = 0;
  const std::size_t size = text.size();
  while (pos < size) {
    // Almost every byte is plain ASCII and no line end: eight such bytes are passed at once.
    if (size - pos >= 8 && plainAsciiWord(text.data() + pos)) {
      pos += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      ++pos;
      if (byte == '\n' || byte == '\r') {
        lines_.push_back(text.substr(lineStart, pos - 1 - lineStart));
        if (byte == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        lineStart = pos;
        ++line;
      }
      continue;
    }
    const std::size_t at = pos;
    if (unicode::decodeUtf8(text, pos) == unicode::kInvalidCodePoint) {
      std::size_t column = 1;
      for (std::size_t i = lineStart; i < at;) {
        unicode::decodeUtf8(text, i);
        ++column;
      }
      static constexpr char kHex[] = "0123456789ABCDEF";
      fail(line, std::string("the file is not valid UTF-8 text: byte 0x") + kHex[byte >> 4] +
                     kHex[byte & 0xF] + " at column " + std::to_string(column) +
                     " does not belong to a UTF-8 character");
    }
  }
  if (lineStart < text.size()) lines_.push_back(text.substr(lineStart));
}

std::string_view DovelParserMatricial::formOf(std::string_view key) const {
  const Value* form = keysDict_.find(key);
  return form ? form->textView() : std::string_view();
}

std::string_view DovelParserMatricial::neededForm(std::string_view key) const {
  const Value* form = keysDict_.find(key);
  if (!form) fail("no " + std::string(key) + " statement");
  return form->textView();
}

Map DovelParserMatricial::generateData() {
  // The document's texts and records come from large blocks that it owns (arena.h).
  const ArenaScope documentMemory;
  dropLinesBeforeMemberships_ = true;
  getKeys();
  getProjectinfo();
  // The per-dovelition statements and the scores block are read on another thread while this one
  // reads the assignment block and enters the individuals. What that thread meets is raised in
  // the order of the serial read: after every fault of the assignment block.
  constexpr std::size_t kLinesWorthAThread = 20'000;
  if (threads_ == 1 || (threads_ == 0 && (lines_.size() < kLinesWorthAThread ||
                                          std::thread::hardware_concurrency() < 2))) {
    getIndividuals();
    getDovelitions();
    return std::move(dovelDict_);
  }
  Statements statements;
  bool scoresPresent = false;
  std::exception_ptr fault;
  {
    const std::jthread ahead([&] {
      try {
        statements = readStatements();
        scoresPresent = getIndividualScores();
      } catch (...) {
        fault = std::current_exception();
      }
    });
    getIndividuals();
  }
  build_.startDovelitions();
  if (fault) std::rethrow_exception(fault);
  buildFromStatements(statements, scoresPresent);
  return std::move(dovelDict_);
}

void DovelParserMatricial::getKeys() {
  keysDict_.clear();
  for (const std::string_view line : lines_) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view form = trim(line.substr(0, equals));
    const std::string lower = unicode::lowerCase(form);
    if (Value* known = keysDict_.find(lower)) {
      if (known->textView() != form) *known = Value(Text(form));
    } else {
      keysDict_.appendNew(Text(lower), Value(Text(form)));
    }
  }
}

void DovelParserMatricial::getProjectinfo() {
  std::string_view projectForm;
  std::string_view dateForm;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i == 0) {
      projectForm = neededForm(formNames::projectName);
      dateForm = neededForm(formNames::date);
    }
    if (const auto value = matchValueStatement(lines_[i], projectForm)) {
      build_.setProjectName(Text(*value));
    }
    if (const auto value = matchValueStatement(lines_[i], dateForm)) {
      build_.setDate(Text(*value));
    }
  }
}

Map& DovelParserMatricial::getIndividuals() {
  build_.startIndividuals();
  individualAssignments_.clear();
  if (!lines_.empty()) {
    readBlock(neededForm(statement::individualAssignment), individualAssignments_, true);
  }
  // An individual named again keeps its first place and takes the line of its later entry.
  build_.reserveIndividuals(individualAssignments_.size());
  for (const BlockEntry& entry : individualAssignments_) {
    build_.appendIndividual(Text(entry.name), {entry.line, 0});
  }
  return dovelDict_;
}

bool DovelParserMatricial::getIndividualScores() {
  if (!keysDict_.contains(statement::individualScores)) return false;
  individualScores_.clear();
  readBlock(formOf(statement::individualScores), individualScores_, false);
  return true;
}

// How many lines after line `opening` (counted from 0) a block opened there can hold as entries:
// the lines up to the first that ends it (its text ends with ';') or that is blank, where the
// read stops.
std::size_t DovelParserMatricial::blockLinesAfter(std::size_t opening) const {
  std::size_t end = opening + 1;
  while (end < lines_.size()) {
    const std::string_view trimmed = trim(lines_[end++]);
    if (trimmed.empty() || trimmed.back() == ';') break;
  }
  return end - opening - 1;
}

// One walk over the lines for a block: the line holding the key opens it, every later line (but
// one holding the key again) is an entry `name : parts`, and the block ends after an entry whose
// line ends with ';', at a line that is only ';' or "end;", or at the end of the file.
void DovelParserMatricial::readBlock(std::string_view form, BlockEntries& entries,
                                     bool isAssignment) {
  const std::string_view blockName =
      isAssignment ? statement::individualAssignment : statement::individualScores;
  bool open = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    if (line.find(form) != std::string_view::npos) {
      // Room for the entries at once: grown by doubling, the table would leave the tables it
      // outgrew behind, and on a thread of its own they stay in that thread's memory.
      if (!open) entries.reserve(blockLinesAfter(i));
      open = true;
      continue;
    }
    if (!open) continue;
    const std::string_view trimmed = trim(line);
    // "end;" closes the file and is never an entry; a block left open by its last entry ends there.
    if (trimmed == ";" || trimmed == "end;") break;
    if (trimmed.empty()) {
      fail(i + 1, "blank line inside the " + std::string(blockName) +
                      " block (its last entry ends with ';')");
    }
    const bool closing = trimmed.back() == ';';
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos) {
      fail(i + 1, "entry " + quote(trimmed) + " has no ':' (expected a name, ':' and the parts " +
                      "of each dovelition separated by '/')");
    }
    std::string_view parts = secondPiece(trimmed, ':');
    if (closing) parts = withoutLastCharacter(parts);
    const BlockEntry entry{trim(trimmed.substr(0, colon)), trim(parts), i + 1};
    try {
      entries.set(entry);
    } catch (const ValueError&) {
      failWithCause(i + 1, "the " + std::string(blockName) + " block has too many entries");
    }
    if (closing) break;
  }
}

Map& DovelParserMatricial::getDovelitions() {
  build_.startDovelitions();
  Statements statements = readStatements();
  const bool scoresPresent = getIndividualScores();
  buildFromStatements(statements, scoresPresent);
  return dovelDict_;
}

// Builds the dovelitions and their memberships from what the statements and the scores block
// gave.
void DovelParserMatricial::buildFromStatements(Statements& statements, bool scoresPresent) {
  if (recordDeclarations_) declarations_ = declarationsOf(statements);
  // Of the lines, only the blocks' entries are needed from here on, and they point into the text
  // itself: a whole read gives the table of lines back before the memberships take their room.
  if (dropLinesBeforeMemberships_) std::vector<std::string_view>().swap(lines_);
  buildDovelitions(statements);
  buildMemberships(scoresPresent);
}

// One walk over the lines for the statements that give one entry per dovelition.
DovelParserMatricial::Statements DovelParserMatricial::readStatements() {
  if (lines_.empty()) fail("the file is empty (no n_dovelitions statement)");
  const std::string_view subsetsForm = neededForm(statement::nSubsets);
  const std::string_view dovelitionsForm = neededForm(statement::nDovelitions);
  std::array<std::string_view, 3> typeForms;
  for (std::size_t t = 0; t < typeForms.size(); ++t)
    typeForms[t] = formOf(statement::scoreTypes[t]);

  Statements statements;
  // The value of the statement that starts at the first occurrence of the key's form: the text
  // between the first and the second '=' after it, trimmed; nullopt when the line lacks the key.
  const auto valueOf = [this](std::string_view line, std::size_t lineNumber, std::string_view form,
                              std::string_view key) -> std::optional<std::string_view> {
    const std::size_t at = line.find(form);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view text = line.substr(at);
    if (text.find('=') == std::string_view::npos) {
      fail(lineNumber, std::string(key) +
                           " without '=' after it (a statement stands on one line: " +
                           std::string(key) + " = value;)");
    }
    return trim(secondPiece(text, '='));
  };

  // A dovelition count beyond 64 bits: one of 0 or less reads as none, a positive one is refused.
  const auto refuseDovelitionCount = [this](std::size_t lineNumber, std::string_view count) {
    fail(lineNumber, "dovelition count " + quote(count) +
                         " in n_dovelitions is too large (more than " +
                         decimal(std::numeric_limits<std::int64_t>::max()) + ")");
  };

  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    const std::size_t lineNumber = i + 1;
    if (const auto value = valueOf(line, lineNumber, subsetsForm, statement::nSubsets)) {
      statements.subsetEntries.push_back({*value, lineNumber});
    }
    if (const auto value = valueOf(line, lineNumber, dovelitionsForm, statement::nDovelitions)) {
      const std::size_t colon = value->find(':');
      statements.hasCount = true;
      statements.countLine = lineNumber;
      if (colon == std::string_view::npos) {
        // A bare count, as written for a dataset without dovelitions: "n_dovelitions = 0;".
        std::string_view count = *value;
        if (endsWithSemicolon(count)) count.remove_suffix(1);
        bool tooLarge = false;
        try {
          statements.count = readCount(count, tooLarge);
        } catch (const ValueError&) {
          failWithCause(lineNumber, "n_dovelitions value " + quote(*value) +
                                        " has no ':' (expected the count, ':' and the labels)");
        }
        if (tooLarge) refuseDovelitionCount(lineNumber, count);
        statements.labels.reset();
      } else {
        const std::string_view count = value->substr(0, colon);
        bool tooLarge = false;
        try {
          statements.count = readCount(count, tooLarge);
        } catch (const ValueError&) {
          failWithCause(lineNumber,
                        "dovelition count " + quote(count) + " in n_dovelitions is not an integer");
        }
        if (tooLarge) refuseDovelitionCount(lineNumber, count);
        std::string_view labels = trim(secondPiece(*value, ':'));
        if (lastPiece(labels, '/').empty()) {
          fail(lineNumber,
               "the labels of n_dovelitions end with an empty one (after the last '/')");
        }
        if (endsWithSemicolon(labels)) labels.remove_suffix(1);
        statements.labels = labels;
      }
    }
    for (std::size_t t = 0; t < typeForms.size(); ++t) {
      if (typeForms[t].empty()) continue;
      const auto value = valueOf(line, lineNumber, typeForms[t], statement::scoreTypes[t]);
      if (!value) continue;
      std::string_view types = *value;
      if (trim(lastPiece(types, '/')).empty()) {
        fail(lineNumber, std::string(statement::scoreTypes[t]) +
                             (types.empty() ? " has no value"
                                            : " ends with an empty entry (after the last '/')"));
      }
      if (endsWithSemicolon(types)) types.remove_suffix(1);
      statements.scoreTypes[t].push_back({types, lineNumber});
    }
  }
  if (!statements.hasCount) fail("no n_dovelitions statement");
  if (!statements.subsetEntries.empty()) {
    statements.lastSubsetCount =
        firstPiece(trim(lastPiece(statements.subsetEntries.back().text, '/')), ':');
  }
  return statements;
}

// What the statements declare beyond what the document keeps, for the positions log; also reads
// n_individuals, which nothing else reads.
MatricialDeclarations DovelParserMatricial::declarationsOf(const Statements& statements) const {
  const auto given = [](const std::vector<Segment>& segments) {
    MatricialDeclarations::Statement statement;
    for (const Segment& segment : segments) {
      statement.line = segment.line;
      statement.entries += countPieces(segment.text, '/');
    }
    return statement;
  };
  MatricialDeclarations declared;
  declared.dovelitionCount = statements.count > 0 ? static_cast<std::size_t>(statements.count) : 0;
  if (statements.labels)
    declared.labels = {statements.countLine, countPieces(*statements.labels, '/')};
  declared.subsetCounts = given(statements.subsetEntries);
  declared.subsetScoreTypes = given(statements.scoreTypes[0]);
  declared.dovelitionScoreTypes = given(statements.scoreTypes[1]);
  declared.individualScoreTypes = given(statements.scoreTypes[2]);

  const std::string_view form = formOf(statement::nIndividuals);
  if (form.empty()) return declared;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::size_t at = lines_[i].find(form);
    if (at == std::string_view::npos) continue;
    const std::string_view text = lines_[i].substr(at);
    if (text.find('=') == std::string_view::npos) continue;
    std::string_view counts = trim(secondPiece(text, '='));
    if (endsWithSemicolon(counts)) counts = trim(withoutLastCharacter(counts));
    declared.individualCounts.line = i + 1;
    declared.individualCountTexts.clear();
    if (counts.empty()) continue;
    Pieces pieces(counts, '/');
    for (std::string_view piece; pieces.next(piece);) {
      declared.individualCountTexts.emplace_back(trim(piece));
    }
  }
  declared.individualCounts.entries = declared.individualCountTexts.size();
  return declared;
}

// Builds dovelitions "1" to the count with their subsets, taking the n-th entry of every
// per-dovelition list for dovelition n.
void DovelParserMatricial::buildDovelitions(Statements& statements) {
  dovelitionCount_ = statements.count > 0 ? statements.count : 0;

  Pieces labels = statements.labels ? Pieces(*statements.labels, '/') : Pieces();
  SegmentPieces subsetEntries(statements.subsetEntries);
  std::vector<SegmentPieces> scoreTypes;
  for (const auto& segments : statements.scoreTypes) scoreTypes.emplace_back(segments);
  const std::size_t subsetsLine =
      statements.subsetEntries.empty() ? 0 : statements.subsetEntries.back().line;
  std::int64_t subsetsInFile = 0;
  const std::int64_t maxSubsetsInFile =
      std::max(kMaxSubsetsPerDovelition, static_cast<std::int64_t>(text_.size()));

  for (std::int64_t i = 1; i <= dovelitionCount_; ++i) {
    const auto of = [&] { return decimal(i) + " of " + decimal(dovelitionCount_); };
    DocumentBuilder::DovelitionHeading heading;

    std::string_view labelPiece;
    if (!labels.next(labelPiece)) {
      fail(statements.countLine, "dovelition " + of() + " has no label in n_dovelitions");
    }
    labelPiece = trim(labelPiece);
    heading.label = Text(firstPiece(labelPiece, ','));

    for (std::size_t t = 0; t < scoreTypes.size(); ++t) {
      if (statements.scoreTypes[t].empty()) continue;
      std::string_view type;
      std::size_t line = 0;
      bool isLast = false;
      if (!scoreTypes[t].next(type, line, isLast)) {
        fail(statements.scoreTypes[t].back().line,
             "dovelition " + of() + " has no entry in " + std::string(statement::scoreTypes[t]));
      }
      type = trim(type);
      heading.scoreTypes[t] = type == "?" ? Value() : Value(Text(type));
    }

    if (trim(lastPiece(labelPiece, ',')) == "?") {
      heading.score = Value();
    } else if (labelPiece.find(',') != std::string_view::npos) {
      const std::string_view score = trim(secondPiece(labelPiece, ','));
      try {
        heading.score = Value(parseReal(score));
      } catch (const ValueError&) {
        failWithCause(statements.countLine, "score " + quote(score) + " of dovelition " +
                                                decimal(i) +
                                                " in n_dovelitions is not a number (nor \"?\")");
      }
    }

    // Every dovelition drops one final ';' from the count of the last n_subsets entry.
    std::string_view& lastCount = statements.lastSubsetCount;
    if (lastCount.empty()) {
      fail(subsetsLine, "n_subsets ends with an empty entry (after the last '/')");
    }
    if (endsWithSemicolon(lastCount)) lastCount.remove_suffix(1);
    std::string_view entry;
    std::size_t line = 0;
    bool isLast = false;
    if (!subsetEntries.next(entry, line, isLast)) {
      fail(subsetsLine, "dovelition " + of() + " has no entry in n_subsets");
    }
    entry = trim(entry);
    const std::string_view countText = trim(isLast ? lastCount : firstPiece(entry, ':'));
    std::int64_t count = 0;
    bool tooLarge = false;
    try {
      count = readCount(countText, tooLarge);
    } catch (const ValueError&) {
      failWithCause(line, "subset count " + quote(countText) + " of dovelition " + decimal(i) +
                              " in n_subsets is not an integer");
    }
    if (tooLarge) {
      fail(line, "subset count " + quote(countText) + " of dovelition " + decimal(i) +
                     " in n_subsets is too large (more than " + decimal(kMaxSubsetsPerDovelition) +
                     " subsets in one dovelition are refused)");
    }
    if (count > kMaxSubsetsPerDovelition) {
      fail(line, "dovelition " + decimal(i) + " declares " + decimal(count) +
                     " subsets in n_subsets; more than " + decimal(kMaxSubsetsPerDovelition) +
                     " in one dovelition are refused");
    }
    if (count > 0) subsetsInFile += count;
    if (subsetsInFile > maxSubsetsInFile) {
      fail(line, "the subset counts of n_subsets add up to more than " + decimal(maxSubsetsInFile) +
                     " by dovelition " + decimal(i) + ", which is refused (a file may declare " +
                     decimal(kMaxSubsetsPerDovelition) + " subsets, or one per byte of its size)");
    }

    std::string_view scoresText = secondPiece(entry, ':');
    const bool hasScores = !scoresText.empty();
    Pieces scores;
    if (hasScores && count > 0) {
      if (lastPiece(scoresText, ',').empty()) {
        fail(line, "the subset scores of dovelition " + decimal(i) +
                       " in n_subsets end with an empty one (after the last ',')");
      }
      if (endsWithSemicolon(scoresText)) scoresText.remove_suffix(1);
      scores = Pieces(scoresText, ',');
    }

    const std::size_t subsetCount = count > 0 ? static_cast<std::size_t>(count) : 0;
    build_.appendDovelition(std::move(heading), subsetCount, {statements.countLine, 0});
    if (declarations_) {
      std::string_view given = scoresText;
      if (endsWithSemicolon(given)) given.remove_suffix(1);
      declarations_->subsetScores.push_back(hasScores ? countPieces(given, ',') : 0);
    }
    for (std::int64_t k = 1; k <= count; ++k) {
      std::optional<Value> subsetScore;
      if (hasScores) {
        std::string_view score;
        if (!scores.next(score)) {
          fail(line, "dovelition " + decimal(i) + " has " + decimal(count) +
                         " subsets but its n_subsets entry gives " + decimal(k - 1) + " scores");
        }
        score = trim(score);
        try {
          subsetScore = readScore(score);
        } catch (const ValueError&) {
          failWithCause(line, "score " + quote(score) + " of subset " + decimal(k) +
                                  " in dovelition " + decimal(i) + " is not a number (nor \"?\")");
        }
      }
      build_.appendSubset(build_.intern(decimal(k)), std::move(subsetScore), {line, 0});
    }
  }
}

// Enters every individual of the assignment block in its subset of each dovelition, with its score
// there when the file has an individual_scores block.
// One individual's row of both blocks, read one dovelition after the other.
struct DovelParserMatricial::Row {
  const BlockEntry* assignment = nullptr;
  const BlockEntry* scores = nullptr;  // null when the file has no individual_scores block
  Pieces parts;
  Pieces scoreParts;
};

DovelParserMatricial::Row DovelParserMatricial::startRow(std::size_t n, bool scoresPresent) const {
  Row row;
  row.assignment = &individualAssignments_[n];
  row.parts = Pieces(row.assignment->text, '/');
  if (scoresPresent) {
    // The scores block usually lists the individuals in the order of the assignment block.
    const bool inStep =
        n < individualScores_.size() && individualScores_[n].name == row.assignment->name;
    row.scores = inStep ? &individualScores_[n] : individualScores_.find(row.assignment->name);
    if (!row.scores) {
      fail(row.assignment->line,
           quote(row.assignment->name) + " has no entry in the individual_scores block");
    }
    row.scoreParts = Pieces(row.scores->text, '/');
  }
  return row;
}

// Reads the row's part (and score) of dovelition i: the subset's position among the dovelition's
// subsets, or nothing for "?" (in no subset). The score goes to `score` when the file has scores.
std::optional<std::size_t> DovelParserMatricial::nextPart(Row& row, std::int64_t i,
                                                          Value& score) const {
  const BlockEntry& assignment = *row.assignment;
  const auto name = [&] { return quote(assignment.name); };
  const auto nextScore = [&] {
    std::string_view text;
    if (!row.scoreParts.nextTrimmed(text)) {
      fail(row.scores->line, name() + " has " + decimal(countPieces(row.scores->text, '/')) +
                                 " part(s) in individual_scores for " + decimal(dovelitionCount_) +
                                 " dovelition(s)");
    }
    return text;
  };

  std::string_view part;
  if (!row.parts.nextTrimmed(part)) {
    fail(assignment.line, name() + " has " + decimal(countPieces(assignment.text, '/')) +
                              " part(s) in individual_assignment for " + decimal(dovelitionCount_) +
                              " dovelition(s)");
  }
  const auto subsetCount =
      static_cast<std::int64_t>(build_.subsetCount(static_cast<std::size_t>(i - 1)));
  if (part == "?") {
    // In no subset of this dovelition; then it has no score there either.
    if (row.scores) {
      const std::string_view text = nextScore();
      if (text != "?") {
        fail(row.scores->line, name() + " is in no subset of dovelition " + decimal(i) +
                                   " (\"?\") but has the score " + quote(text) +
                                   " there; expected \"?\"");
      }
    }
    return std::nullopt;
  }
  const auto number = subsetNumber(part, subsetCount);
  if (!number) {
    fail(assignment.line, name() + " is assigned to subset " + quote(part) + " of dovelition " +
                              decimal(i) + ", which has " +
                              (subsetCount == 0 ? std::string("no subsets")
                                                : "subsets 1 to " + decimal(subsetCount)));
  }
  if (row.scores) {
    const std::string_view text = nextScore();
    try {
      score = readScore(text);
    } catch (const ValueError&) {
      failWithCause(row.scores->line, "score " + quote(text) + " of " + name() + " in dovelition " +
                                          decimal(i) + " is not a number (nor \"?\")");
    }
  }
  return static_cast<std::size_t>(*number - 1);
}

// Enters every individual of the assignment block in its subset of each dovelition, with its score
// there when the file has an individual_scores block.
//
// The rows are read a band of dovelitions at a time: within a band every individual goes to one
// subset of each of its dovelitions, and a band holds only so many subsets that the maps being
// filled stay at hand, however many dovelitions the file has. Each subset still lists its members
// in the order of the block.
void DovelParserMatricial::buildMemberships(bool scoresPresent) {
  try {
    enterMemberships(scoresPresent);
  } catch (const FormatError&) {
    // Of several faults, the one to report is the first in the order of the block, individual by
    // individual; the bands may have met a later one first.
    checkMemberships(scoresPresent);
    throw;
  }
}

void DovelParserMatricial::enterMemberships(bool scoresPresent) {
  constexpr std::size_t kSubsetsAtHand = 512;
  // About this many memberships make a chunk of the parallel read: enough to be worth a hand-over
  // between threads, few enough that the chunks in flight hold little memory.
  constexpr std::size_t kMembershipsPerChunk = 4096;
  // The last dovelition of the band that starts at `first`.
  const auto bandFrom = [&](std::int64_t first) {
    std::int64_t last = first;
    std::size_t subsets = build_.subsetCount(static_cast<std::size_t>(first - 1));
    while (last < dovelitionCount_ &&
           subsets + build_.subsetCount(static_cast<std::size_t>(last)) <= kSubsetsAtHand) {
      subsets += build_.subsetCount(static_cast<std::size_t>(last));
      ++last;
    }
    return last;
  };
  const auto enterRow = [&](Row& row, std::size_t n, std::int64_t first, std::int64_t last) {
    for (std::int64_t i = first; i <= last; ++i) {
      Value score;
      const std::optional<std::size_t> subset = nextPart(row, i, score);
      if (!subset) continue;
      const auto dovelition = static_cast<std::size_t>(i - 1);
      const SourcePlace place{row.assignment->line, 0};
      if (scoresPresent) {
        build_.addScoredMembership(dovelition, *subset, n, std::move(score), place);
      } else {
        build_.addMembership(dovelition, *subset, n, place);
      }
    }
  };
  const std::size_t count = individualAssignments_.size();
  if (dovelitionCount_ < 1) {
    // No membership to enter; each row still needs its entry among the scores.
    for (std::size_t n = 0; n < count; ++n) startRow(n, scoresPresent);
    return;
  }

  // The block is read on several threads, a chunk of whole rows each, and entered here in the
  // order of the block. Left to the cores, a small block is read on this thread alone: starting
  // threads would cost more than they save.
  const auto dovelitions = static_cast<std::size_t>(dovelitionCount_);
  unsigned threads = threads_;
  if (threads == 0) {
    const std::size_t worthIt = count * dovelitions / (4 * kMembershipsPerChunk);
    threads = static_cast<unsigned>(std::min<std::size_t>(
        std::max(1u, std::thread::hardware_concurrency()), std::max<std::size_t>(1, worthIt)));
  }
  if (threads > 1 && count >= 2) {
    // Four chunks a thread at least, so that the threads stay busy to the end of the block; at
    // most about kMembershipsPerChunk memberships in one.
    const std::size_t rowsPerChunk =
        std::clamp<std::size_t>(count / (4 * std::size_t{threads}), 1,
                                std::max<std::size_t>(16, kMembershipsPerChunk / dovelitions));
    enterMembershipsInParallel(scoresPresent, threads, rowsPerChunk);
    return;
  }

  // One band for all dovelitions: each row is read once, start to end, and needs no place of its
  // own kept between bands.
  if (bandFrom(1) == dovelitionCount_) {
    reserveMembers(nullptr, 1, dovelitionCount_);
    for (std::size_t n = 0; n < count; ++n) {
      Row row = startRow(n, scoresPresent);
      enterRow(row, n, 1, dovelitionCount_);
    }
    return;
  }

  std::vector<Row> rows;
  rows.reserve(count);
  for (std::size_t n = 0; n < count; ++n) rows.push_back(startRow(n, scoresPresent));
  std::int64_t first = 1;
  while (first <= dovelitionCount_) {
    const std::int64_t last = bandFrom(first);
    reserveMembers(&rows, first, last);
    for (std::size_t n = 0; n < rows.size(); ++n) enterRow(rows[n], n, first, last);
    first = last + 1;
  }
}

// Gives each subset of the dovelitions first to last its room for the members the rows name, so
// that the members maps are made once at their size: grown by doubling, they would hold a third
// more room than entries on average, move every entry about once, and leave the blocks they grew
// out of behind. Only counts: a part that does not name a subset is left for the rows' own read
// to report. `rows` holds where each row stands at dovelition `first`; without it, `first` is the
// first dovelition and the rows are read from their start.
void DovelParserMatricial::reserveMembers(const std::vector<Row>* rows, std::int64_t first,
                                          std::int64_t last) {
  std::vector<std::vector<std::size_t>> counts;
  for (std::int64_t i = first; i <= last; ++i) {
    counts.emplace_back(build_.subsetCount(static_cast<std::size_t>(i - 1)), 0);
  }
  for (std::size_t n = 0; n < individualAssignments_.size(); ++n) {
    Pieces parts = rows ? (*rows)[n].parts : Pieces(individualAssignments_[n].text, '/');
    for (std::int64_t i = first; i <= last; ++i) {
      std::string_view part;
      if (!parts.nextTrimmed(part)) break;
      std::vector<std::size_t>& subsets = counts[static_cast<std::size_t>(i - first)];
      const auto number = subsetNumber(part, static_cast<std::int64_t>(subsets.size()));
      if (number) ++subsets[static_cast<std::size_t>(*number - 1)];
    }
  }
  for (std::int64_t i = first; i <= last; ++i) {
    const std::vector<std::size_t>& subsets = counts[static_cast<std::size_t>(i - first)];
    for (std::size_t k = 0; k < subsets.size(); ++k) {
      build_.reserveMembers(static_cast<std::size_t>(i - 1), k, subsets[k]);
    }
  }
}

// ---- The assignment block on several threads ----------------------------------------------------
//
// Other threads read chunks of whole rows (their parts and scores, with every check of the serial
// read) into plain numbers; this thread enters each chunk into the builder in the order of the
// block, as the serial read does row after row, while the next chunks are being read. A chunk that
// meets a fault keeps it; the fault of the earliest such chunk is the first of the block, since
// each chunk reads its rows in order and stops at its first fault.

// One chunk of rows as read: for every row and dovelition the position of its subset (or
// kNoSubset for "?"), marked kUnknownScore when its score is "?", and its score when the file has
// scores.
struct DovelParserMatricial::ParsedRows {
  static constexpr std::uint32_t kNoSubset = 0xffffffffu;
  static constexpr std::uint32_t kUnknownScore = 0x80000000u;
  static_assert(kMaxSubsetsPerDovelition < kUnknownScore);

  std::size_t first = 0;  // the first row, counted from 0 in the block
  std::size_t end = 0;    // past the last row
  std::vector<std::uint32_t> subsets;
  std::vector<double> scores;
  std::exception_ptr fault;  // the first fault of the chunk's rows; nothing entered past it
  bool ready = false;        // read, and not entered yet
};

void DovelParserMatricial::parseRows(ParsedRows& rows, bool scoresPresent) const {
  rows.subsets.clear();
  rows.scores.clear();
  rows.fault = nullptr;
  const auto dovelitions = static_cast<std::size_t>(dovelitionCount_);
  // Whatever fails here, memory included, is the chunk's to report: nothing may leave the thread.
  try {
    rows.subsets.reserve((rows.end - rows.first) * dovelitions);
    if (scoresPresent) rows.scores.reserve((rows.end - rows.first) * dovelitions);
    for (std::size_t n = rows.first; n < rows.end; ++n) {
      Row row = startRow(n, scoresPresent);
      for (std::int64_t i = 1; i <= dovelitionCount_; ++i) {
        Value score;
        const std::optional<std::size_t> subset = nextPart(row, i, score);
        std::uint32_t code = subset ? static_cast<std::uint32_t>(*subset) : ParsedRows::kNoSubset;
        if (scoresPresent) {
          if (subset && score.isNull()) code |= ParsedRows::kUnknownScore;
          rows.scores.push_back(subset && !score.isNull() ? score.asReal() : 0.0);
        }
        rows.subsets.push_back(code);
      }
    }
  } catch (...) {
    rows.fault = std::current_exception();
  }
}

// Enters a chunk read without fault, a dovelition at a time, so that the rows of the chunk go to
// the same few subsets one after the other. Each subset still receives its members in the order
// of the block, which is all the document (and the places of the memberships) keeps of the order.
void DovelParserMatricial::enterParsedRows(const ParsedRows& rows, bool scoresPresent) {
  const auto dovelitions = static_cast<std::size_t>(dovelitionCount_);
  for (std::size_t d = 0; d < dovelitions; ++d) {
    for (std::size_t n = rows.first; n < rows.end; ++n) {
      const std::size_t at = (n - rows.first) * dovelitions + d;
      const std::uint32_t code = rows.subsets[at];
      if (code == ParsedRows::kNoSubset) continue;
      const SourcePlace place{individualAssignments_[n].line, 0};
      if (scoresPresent) {
        Value score = (code & ParsedRows::kUnknownScore) ? Value() : Value(rows.scores[at]);
        build_.addScoredMembership(d, code & ~ParsedRows::kUnknownScore, n, std::move(score),
                                   place);
      } else {
        build_.addMembership(d, code, n, place);
      }
    }
  }
}

void DovelParserMatricial::enterMembershipsInParallel(bool scoresPresent, unsigned threads,
                                                      std::size_t rowsPerChunk) {
  reserveMembersInParallel(threads);
  const std::size_t count = individualAssignments_.size();
  const std::size_t chunks = (count + rowsPerChunk - 1) / rowsPerChunk;
  // This thread enters; the others read, a few chunks ahead each at most, so that the chunks read
  // and not yet entered stay few.
  const std::size_t readers = std::min<std::size_t>(threads - 1, chunks);
  const std::size_t window = 2 * readers + 2;
  std::vector<ParsedRows> slots(window);

  std::mutex lock;
  std::condition_variable filled;  // a chunk was read
  std::condition_variable freed;   // a chunk was entered, or the read stops
  std::size_t nextChunk = 0;       // the first chunk no reader took yet
  std::size_t entered = 0;         // the chunks entered so far
  std::size_t waiting = 0;         // readers waiting for room
  bool stopping = false;

  const auto read = [&] {
    for (;;) {
      std::size_t chunk = 0;
      {
        std::unique_lock<std::mutex> guard(lock);
        ++waiting;
        freed.wait(guard,
                   [&] { return stopping || nextChunk >= chunks || nextChunk < entered + window; });
        --waiting;
        if (stopping || nextChunk >= chunks) return;
        chunk = nextChunk++;
      }
      ParsedRows& rows = slots[chunk % window];
      rows.first = chunk * rowsPerChunk;
      rows.end = std::min(count, rows.first + rowsPerChunk);
      parseRows(rows, scoresPresent);
      {
        const std::lock_guard<std::mutex> guard(lock);
        rows.ready = true;
      }
      filled.notify_one();
    }
  };

  // Stops and joins the readers however this thread leaves, a fault or a failed entry included.
  struct Readers {
    std::mutex& lock;
    std::condition_variable& freed;
    bool& stopping;
    std::vector<std::thread> threads;
    ~Readers() {
      {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
      }
      freed.notify_all();
      for (std::thread& thread : threads) thread.join();
    }
  } pool{lock, freed, stopping, {}};
  pool.threads.reserve(readers);
  for (std::size_t t = 0; t < readers; ++t) pool.threads.emplace_back(read);

  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    ParsedRows& rows = slots[chunk % window];
    {
      std::unique_lock<std::mutex> guard(lock);
      filled.wait(guard, [&] { return rows.ready; });
    }
    if (rows.fault) std::rethrow_exception(rows.fault);
    enterParsedRows(rows, scoresPresent);
    bool wake = false;
    {
      const std::lock_guard<std::mutex> guard(lock);
      rows.ready = false;
      ++entered;
      wake = waiting > 0;
    }
    // One chunk's room was made, for one reader; a wake-up is a system call, made only when a
    // reader waits.
    if (wake) freed.notify_one();
  }
}

// reserveMembers for all dovelitions at once, each thread counting a share of the rows.
void DovelParserMatricial::reserveMembersInParallel(unsigned threads) {
  std::vector<std::size_t> firstSubset;  // of each dovelition, among all subsets
  std::size_t subsets = 0;
  for (std::int64_t i = 1; i <= dovelitionCount_; ++i) {
    firstSubset.push_back(subsets);
    subsets += build_.subsetCount(static_cast<std::size_t>(i - 1));
  }
  const std::size_t count = individualAssignments_.size();
  const std::size_t shares = std::min<std::size_t>(threads, count);
  std::vector<std::vector<std::size_t>> counts(shares, std::vector<std::size_t>(subsets, 0));
  const auto countShare = [&](std::size_t share) {
    std::vector<std::size_t>& mine = counts[share];
    const std::size_t end = count * (share + 1) / shares;
    for (std::size_t n = count * share / shares; n < end; ++n) {
      Pieces parts(individualAssignments_[n].text, '/');
      for (std::int64_t i = 1; i <= dovelitionCount_; ++i) {
        std::string_view part;
        if (!parts.nextTrimmed(part)) break;
        const auto d = static_cast<std::size_t>(i - 1);
        const auto number = subsetNumber(part, static_cast<std::int64_t>(build_.subsetCount(d)));
        if (number) ++mine[firstSubset[d] + static_cast<std::size_t>(*number - 1)];
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t share = 1; share < shares; ++share) helpers.emplace_back(countShare, share);
    countShare(0);
  }
  for (std::int64_t i = 1; i <= dovelitionCount_; ++i) {
    const auto d = static_cast<std::size_t>(i - 1);
    for (std::size_t k = 0; k < build_.subsetCount(d); ++k) {
      std::size_t total = 0;
      for (const auto& share : counts) total += share[firstSubset[d] + k];
      build_.reserveMembers(d, k, total);
    }
  }
}

void DovelParserMatricial::checkMemberships(bool scoresPresent) const {
  for (std::size_t n = 0; n < individualAssignments_.size(); ++n) {
    Row row = startRow(n, scoresPresent);
    for (std::int64_t i = 1; i <= dovelitionCount_; ++i) {
      Value score;
      nextPart(row, i, score);
    }
  }
}

}  // namespace dovel
