/*
 * Cuts file text into lines, delimited rows, blank-separated fields and ids, and raises the errors
 * that name the place where reading failed. The two readers keep a view of the text and a position
 * that moves forward, so the text must outlive them and a reader serves for one pass. lineEndAt
 * gives the length of a line end, or 0 where there is none, and the loops rest on that to count CR
 * LF as one end.
 */
#include "dovel_parser/import/import_text.h"

#include <algorithm>
#include <array>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/text_input.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

namespace {

bool isBlank(char c) noexcept {
  return c == ' ' || c == '\t';
}

}  // namespace

LineReader::LineReader(std::string_view text) noexcept : text_(withoutByteOrderMark(text)) {}

bool LineReader::next(TextLine& line) noexcept {
  if (position_ >= text_.size()) return false;
  // For "ab\r\ncd" the first line stops at 2 and the next starts at 4. A line end that closes the
  // text starts no further line, since the position then equals the size.
  const std::size_t end = text_.find_first_of("\r\n", position_);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  line.text = text_.substr(position_, stop - position_);
  line.number = ++number_;
  position_ = stop + lineEndAt(text_, stop);
  return true;
}

std::vector<TextLine> splitLines(std::string_view text) {
  std::vector<TextLine> lines;
  LineReader reader(text);
  TextLine line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

std::string_view firstLines(std::string_view text, std::size_t count) noexcept {
  std::size_t position = 0;
  for (std::size_t n = 0; n < count && position < text.size(); ++n) {
    const std::size_t end = text.find_first_of("\r\n", position);
    // No line end is left, so fewer than `count` full lines remain and the whole text is the
    // answer.
    if (end == std::string_view::npos) return text;
    position = end + lineEndAt(text, end);
  }
  return text.substr(0, position);
}

DelimitedReader::DelimitedReader(std::string_view text, char separator, const std::string& fileName)
    : text_(withoutByteOrderMark(text)), separator_(separator), fileName_(fileName) {}

bool DelimitedReader::next(DelimitedRow& row) {
  // A tab that separates fields is no blank around a field.
  const auto isBlankHere = [this](char c) { return isBlank(c) && c != separator_; };
  // The row is reused between calls, so the fields of the previous one go first.
  row.fields.clear();
  // Blank lines are no rows.
  for (;;) {
    if (position_ >= text_.size()) return false;
    std::size_t scan = position_;
    while (scan < text_.size() && isBlankHere(text_[scan])) ++scan;
    const std::size_t end = lineEndAt(text_, scan);
    // Something other than a blank starts here, so a row does. position_ stays at the start of the
    // line, and the field loop skips the leading blanks again. In a tab-separated text a line of
    // tabs alone stops here too, and is a row of empty fields.
    if (end == 0 && scan < text_.size()) break;
    position_ = scan + end;
    // Blanks that run to the end of the text without a line end are no row either.
    if (end == 0) return false;
    ++line_;
  }
  row.line = line_;
  std::string field;
  for (;;) {
    field.clear();
    std::size_t scan = position_;
    while (scan < text_.size() && isBlankHere(text_[scan])) ++scan;
    if (scan < text_.size() && text_[scan] == '"') {
      // line_ moves on inside a quoted field that spans lines, so the opening line is kept for the
      // message about a missing closing quote.
      const std::size_t openedOn = line_;
      ++scan;
      for (;;) {
        if (scan >= text_.size()) failAt(fileName_, openedOn, "a quoted field is not closed");
        const char c = text_[scan];
        if (c == '"') {
          // A doubled quote stands for one quote and keeps the field open: `"a""b"` reads as a"b.
          if (scan + 1 < text_.size() && text_[scan + 1] == '"') {
            field += '"';
            scan += 2;
            continue;
          }
          ++scan;
          break;
        }
        // Whatever ends the line, the field gets a plain LF, and line_ is raised so that later
        // rows and messages keep the right number.
        if (const std::size_t end = lineEndAt(text_, scan)) {
          field += '\n';
          scan += end;
          ++line_;
          continue;
        }
        field += c;
        ++scan;
      }
      while (scan < text_.size() && isBlankHere(text_[scan])) ++scan;
      // After the closing quote and its blanks, a separator, a line end or the end of the text
      // must follow.
      if (scan < text_.size() && text_[scan] != separator_ && lineEndAt(text_, scan) == 0) {
        failAt(fileName_, line_,
               "text after the closing quote of a field: " +
                   shownText(text_.substr(scan, std::min<std::size_t>(20, text_.size() - scan))));
      }
    } else {
      const std::size_t start = scan;
      while (scan < text_.size() && text_[scan] != separator_ && lineEndAt(text_, scan) == 0) {
        ++scan;
      }
      field.assign(unicode::trimWhiteSpace(text_.substr(start, scan - start)));
    }
    row.fields.push_back(field);
    // A separator promises another field, even at the end of the text: `a,` gives "a" and an empty
    // field.
    if (scan < text_.size() && text_[scan] == separator_) {
      position_ = scan + 1;
      continue;
    }
    const std::size_t end = lineEndAt(text_, scan);
    position_ = scan + end;
    if (end) ++line_;
    return true;
  }
}

// Quotes count only at the start of a field. Text right after the closing quote joins the field,
// so `"a b"c` gives "a bc", and a quote left open takes the rest of the line. `""` gives an empty
// field rather than none.
std::vector<std::string> splitBlankFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t position = 0;
  while (position < line.size()) {
    while (position < line.size() && isBlank(line[position])) ++position;
    if (position >= line.size()) break;
    std::string field;
    if (line[position] == '"') {
      ++position;
      while (position < line.size()) {
        if (line[position] == '"') {
          if (position + 1 < line.size() && line[position + 1] == '"') {
            field += '"';
            position += 2;
            continue;
          }
          ++position;
          break;
        }
        field += line[position++];
      }
      while (position < line.size() && !isBlank(line[position])) field += line[position++];
    } else {
      while (position < line.size() && !isBlank(line[position])) field += line[position++];
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

std::string_view trimId(std::string_view text) noexcept {
  text = unicode::trimWhiteSpace(text);
  // The size check keeps a lone quote character from being taken for both ends of a pair.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    text = unicode::trimWhiteSpace(text.substr(1, text.size() - 2));
  }
  return text;
}

bool isUsualIdHeading(std::string_view cell) {
  static constexpr std::array<std::string_view, 22> kHeadings = {
      "individual",  "individuals", "specimen",  "specimens", "sample", "samples",
      "sample_name", "sample name", "voucher",   "id",        "ids",    "label",
      "labels",      "sequence",    "sequences", "seqid",     "seq_id", "name",
      "taxon",       "taxa",        "tip",       "tag"};
  const std::string lower = unicode::lowerCase(trimId(cell));
  return std::find(kHeadings.begin(), kHeadings.end(), lower) != kHeadings.end();
}

bool looksNumeric(std::string_view text) noexcept {
  text = trimId(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  bool digits = false;
  bool point = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // At least one digit is needed, so "-.5" and "3." are numbers while "", "+" and "." are not. An
  // exponent or a second point has already been refused above.
  return digits;
}

void requireUtf8(std::string_view text, const std::string& fileName, std::size_t line,
                 const char* what) {
  if (!unicode::isValidUtf8(text)) {
    failAt(fileName, line,
           std::string("the ") + what + " " + shownText(text) + " is not UTF-8 text");
  }
}

void failAt(const std::string& fileName, std::size_t line, const std::string& what) {
  throw FormatError(FilePlace{fileName, line, 0}, what);
}

void failIn(const std::string& fileName, const std::string& what) {
  throw FormatError(FilePlace{fileName, 0, 0}, what);
}

std::string shownText(std::string_view content) {
  return quoteForMessage(content);
}

bool isImapComment(std::string_view trimmedLine) noexcept {
  return trimmedLine.empty() || trimmedLine.front() == '#' || trimmedLine.front() == '*' ||
         trimmedLine.substr(0, 2) == "//";
}

std::string_view withoutImapComment(std::string_view line) noexcept {
  // find gives npos, the largest value, for a mark that is absent, so min picks whichever mark
  // comes first, and with neither the whole line is kept.
  return line.substr(0, std::min(line.find('#'), line.find("//")));
}

}  // namespace dovel
