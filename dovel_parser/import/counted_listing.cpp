// The lines that ASAP and ABGD write for each group: `Subset[ 1 ] n: 3 ;id: A B C`.
#include <charconv>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/formats.h"

namespace dovel {

namespace {

// Skips spaces and tabs only. The result may be empty, so callers test that before they look at
// front().
std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Runs of blanks count as one separator and no word is empty: `A  B C ` gives A, B and C. The
// words are views into the text, not copies.
std::vector<std::string_view> blankSeparated(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t position = 0;
  while (position < text.size()) {
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
    const std::size_t start = position;
    while (position < text.size() && text[position] != ' ' && text[position] != '\t') ++position;
    if (position > start) words.push_back(text.substr(start, position - start));
  }
  return words;
}

}  // namespace

// Moves `rest` along the line from left to right, checking one part at a time. Returns false, with
// the listing untouched, only when the keyword is not at the start; after that each mismatch
// raises. `Subset[ 1 ] n: 3 ;id: A B C` gives the label 1 and the ids A, B and C.
bool readCountedListing(const TextLine& line, std::string_view keyword, const std::string& fileName,
                        const char* grouping, CountedListing& listing) {
  std::string_view rest = skipBlanks(line.text);
  // substr stops at the end of the text, so a line shorter than the keyword simply compares
  // unequal.
  if (rest.substr(0, keyword.size()) != keyword) return false;
  rest.remove_prefix(keyword.size());
  rest = skipBlanks(rest);
  const std::string shape = std::string(keyword) + "[ K ] n: N ;id: …";
  if (rest.empty() || rest.front() != '[') {
    failAt(fileName, line.number, "expected " + shape + ", found " + shownText(line.text));
  }
  const std::size_t close = rest.find(']');
  if (close == std::string_view::npos) {
    failAt(fileName, line.number,
           "the line is cut short: no ] after " + std::string(keyword) + "[");
  }
  // The label stays text and is not parsed: `[ 1 ]` gives 1, and `[ a ]` would give a.
  listing.label = unicode::trimWhiteSpace(rest.substr(1, close - 1));
  if (listing.label.empty()) {
    failAt(fileName, line.number,
           std::string("no number in the brackets of ") + shownText(line.text));
  }
  rest = skipBlanks(rest.substr(close + 1));
  if (rest.substr(0, 2) != "n:") {
    failAt(fileName, line.number, "expected n: after the " + std::string(grouping) + " number");
  }
  rest = skipBlanks(rest.substr(2));
  std::size_t count = 0;
  // from_chars skips no blanks and takes no sign for an unsigned count, so `-1` fails here, as
  // does a number too large for size_t. It stops at the first character that is no digit, which
  // lets `3;id:` be read without a blank.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
  if (error != std::errc() || end == rest.data()) {
    failAt(fileName, line.number, "n: is not followed by a number of ids");
  }
  rest = skipBlanks(rest.substr(static_cast<std::size_t>(end - rest.data())));
  if (rest.empty()) {
    failAt(fileName, line.number,
           "the line is cut short: n: " + std::to_string(count) + " and no ;id: after it");
  }
  if (rest.substr(0, 4) != ";id:") {
    failAt(fileName, line.number, "expected ;id: after n: " + std::to_string(count));
  }
  // The ids point into the line's text, so they are valid only as long as that text is.
  listing.ids = blankSeparated(rest.substr(4));
  // Too few ids suggest a truncated line, so the message differs from the one for too many. `n: 0
  // ;id:` passes with no ids.
  if (listing.ids.size() < count) {
    failAt(fileName, line.number,
           "the line is cut short: n: " + std::to_string(count) + " but " +
               std::to_string(listing.ids.size()) + " id" + (listing.ids.size() == 1 ? "" : "s") +
               " follow");
  }
  if (listing.ids.size() > count) {
    failAt(fileName, line.number,
           "n: " + std::to_string(count) + " but " + std::to_string(listing.ids.size()) +
               " ids follow");
  }
  return true;
}

}  // namespace dovel
