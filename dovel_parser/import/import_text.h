// What the importers share: the lines of a file whatever ends them, the fields of a delimited row
// as RFC 4180 quotes them, the trimming of ids, and the one-line messages that name the file and
// the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/text_input.h"

namespace dovel {

// One line of a file, without its line end, and its number counted from 1.
struct TextLine {
  std::string_view text;
  std::size_t number = 0;
};

// The lines of a text: a UTF-8 byte-order mark at its start is skipped, and LF, CR LF and CR alone
// (old spreadsheets) each end a line; a last line without an end is a line too.
class LineReader {
 public:
  explicit LineReader(std::string_view text) noexcept;
  bool next(TextLine& line) noexcept;
  // The number of the line that next() would give.
  std::size_t nextNumber() const noexcept { return number_ + 1; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t number_ = 0;
};

// All the lines of a text, as LineReader gives them.
std::vector<TextLine> splitLines(std::string_view text);

// The first `count` lines of a text (the whole text when it has fewer), line ends included.
std::string_view firstLines(std::string_view text, std::size_t count) noexcept;

// One row of a delimited text: its fields, as RFC 4180 reads them (a field in double quotes may
// hold the separator, a line break and a doubled quote), each trimmed of the white space around
// it, and the line the row starts on.
struct DelimitedRow {
  std::vector<std::string> fields;
  std::size_t line = 0;
};

// Reads rows separated by `separator`; a blank line is no row. Raises FormatError naming the file
// and the line for a quoted field that is not closed, or text after a field's closing quote.
class DelimitedReader {
 public:
  DelimitedReader(std::string_view text, char separator, const std::string& fileName);
  bool next(DelimitedRow& row);

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t line_ = 1;
  char separator_;
  std::string fileName_;  // copied, since a caller may pass a temporary
};

// The fields of a line separated by runs of blanks (spaces and tabs); a field in double quotes may
// hold blanks, and its quotes are removed.
std::vector<std::string> splitBlankFields(std::string_view line);

// An id as people write it: trimmed of surrounding white space, then of one pair of surrounding
// quotes (double or single) and the white space inside them.
std::string_view trimId(std::string_view text) noexcept;

// True for the headings people give an id column: individual, specimen, sample, voucher, id,
// label, labels, sequence, name, taxon and the like, in any letter case.
bool isUsualIdHeading(std::string_view cell);

// True for a text that reads as a number (an integer or a decimal, optionally signed).
bool looksNumeric(std::string_view text) noexcept;

// Refuses a text (a heading, a name) that is not UTF-8: "FILE:LINE: the WHAT "…" is not UTF-8
// text".
void requireUtf8(std::string_view text, const std::string& fileName, std::size_t line,
                 const char* what);

// "FILE:LINE: WHAT" and "FILE: WHAT", as FormatErrors.
[[noreturn]] void failAt(const std::string& fileName, std::size_t line, const std::string& what);

// BPP's Imap comments: a line (trimmed) that is empty or starts with #, // or *; and a line's
// content before a # or // that follows its fields.
bool isImapComment(std::string_view trimmedLine) noexcept;
std::string_view withoutImapComment(std::string_view line) noexcept;
[[noreturn]] void failIn(const std::string& fileName, const std::string& what);

// A piece of file content as messages show it: quoted and escaped.
std::string shownText(std::string_view content);

}  // namespace dovel
