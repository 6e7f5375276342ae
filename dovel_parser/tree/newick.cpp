/*
 * Turns Newick text, or the trees blocks of a NEXUS text, into trees whose nodes lie in preorder
 * and link by index. One Scanner holds the text and the single reading position; the Newick reader
 * takes one tree from there through its ';', and the NEXUS reader handles the statements around it
 * and hands each tree to the Newick reader on the same Scanner. A finished tree is checked for
 * repeated tip labels, then its nodes get their line and column. The cursor for those places is
 * shared by the trees of a text and moves forward only, so trees must be placed in the order they
 * are read.
 */
#include "dovel_parser/tree/newick.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/text_input.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

std::vector<std::uint32_t> PhyloTree::tips() const {
  std::vector<std::uint32_t> tips;
  // Preorder is the order of the text, so the tips stand in it from top to bottom already.
  for (std::uint32_t n = 0; n < nodes.size(); ++n) {
    if (nodes[n].isTip()) tips.push_back(n);
  }
  return tips;
}

bool PhyloTree::hasLengths() const noexcept {
  // Tests whether a length is present, not its value: a branch written as ":0" counts.
  for (const Node& node : nodes) {
    if (node.length) return true;
  }
  return false;
}

namespace {

// Bounds the excerpt quoted for an unclosed label, which could otherwise run to the end of the
// text.
constexpr std::size_t kQuotedMost = 60;

bool isBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The punctuation of a tree's text in both Newick and NEXUS: clades, comments, quotes, the end of a
// tree and the comma between siblings.
bool isTreePunctuation(char c) noexcept {
  switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '\'':
    case ';':
    case ',':
      return true;
    default:
      return false;
  }
}

// Characters that end an unquoted Newick label.
bool endsNewickLabel(char c) noexcept {
  return isTreePunctuation(c) || c == ':' || isBlank(c);
}

// Characters that end a NEXUS word and stand as tokens of their own.
bool isNexusPunctuation(char c) noexcept {
  return isTreePunctuation(c) || c == '=';
}

// The whole text must be one finite number: "1e-3" gives 0.001, while "95%", "1e999", "inf" and an
// empty text give nothing. The leading '+' is dropped first because std::from_chars does not
// accept one.
std::optional<double> numberOf(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Changes the bytes A to Z only, whatever the locale, so the bytes of UTF-8 characters pass
// through as they are.
std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The text under reading, with the place of each failure told as line and column.
class Scanner {
 public:
  // Keeps a view of the text, not a copy: the bytes must outlive the scanner.
  Scanner(std::string_view text, const std::string& name) : text_(text), name_(name) {}

  // Takes a byte offset; the line and column are worked out only here, when a message needs them.
  [[noreturn]] void fail(std::size_t at, const std::string& what) const {
    const TextPlace place = placeOfByte(text_, at);
    throw FormatError(FilePlace{name_, place.line, place.column}, what);
  }

  // A place in the text as line and column, moved forward only, so that placing every node of
  // every tree of a text is one walk over it.
  struct Cursor {
    std::size_t pos = 0;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
  };
  // The column counts decoded characters, not bytes, so a two-byte letter moves it by one. An `at`
  // behind the cursor changes nothing, which is why callers must ask for places in rising order.
  void advance(Cursor& cursor, std::size_t at) const {
    while (cursor.pos < at && cursor.pos < text_.size()) {
      if (text_[cursor.pos] == '\n') {
        ++cursor.pos;
        ++cursor.line;
        cursor.column = 1;
      } else {
        unicode::decodeUtf8(text_, cursor.pos);
        ++cursor.column;
      }
    }
  }

  bool atEnd() const noexcept { return pos >= text_.size(); }
  // The '\0' at the end lets callers compare without a bounds check of their own; where the end
  // must be told from a NUL byte in the text, atEnd() decides.
  char peek() const noexcept { return atEnd() ? '\0' : text_[pos]; }
  std::string_view text() const noexcept { return text_; }

  // Skips white space and comments; brackets nest within a comment.
  void skip() {
    while (!atEnd()) {
      if (isBlank(text_[pos])) {
        ++pos;
      } else if (text_[pos] == '[') {
        // Kept for the message: an unclosed comment is reported where it opens, since the scan
        // itself stops at the end of the text.
        const std::size_t opened = pos;
        std::size_t depth = 0;
        for (; pos < text_.size(); ++pos) {
          if (text_[pos] == '[') {
            // Depth is at least 1 after the first character, so the decrement below cannot wrap.
            // For "[a[b]c]" it goes 1, 2, 1, 0, and the scan stops on the last ']'.
            ++depth;
          } else if (text_[pos] == ']' && --depth == 0) {
            break;
          }
        }
        if (atEnd()) fail(opened, "the comment that begins here is not closed by ']'");
        ++pos;
      } else {
        return;
      }
    }
  }

  // What stands at `at`, for a message: the character, quoted, or "the end of the text".
  std::string shown(std::size_t at) const {
    if (at >= text_.size()) return "the end of the text";
    std::size_t end = at;
    unicode::decodeUtf8(text_, end);
    return quoteForMessage(text_.substr(at, end - at));
  }

  // A label in single quotes at `pos`, a quote written as two; moves past it.
  std::string quoted() {
    // Expects `pos` on the opening quote and leaves it just after the closing one.
    const std::size_t opened = pos++;
    std::string label;
    while (true) {
      const std::size_t close = text_.find('\'', pos);
      if (close == std::string_view::npos) {
        fail(opened, "the quoted label " +
                         quoteForMessage(text_.substr(opened, kQuotedMost), kQuotedMost) +
                         " is not closed by a quote");
      }
      label.append(text_.substr(pos, close - pos));
      pos = close + 1;
      // Only the character after a quote tells whether the label ends. In 'it''s' the first search
      // stops after "it", finds a second quote, adds one to the label and goes on, giving "it's".
      if (peek() != '\'') return label;
      label += '\'';
      ++pos;
    }
  }

  std::size_t pos = 0;

 private:
  std::string_view text_;
  std::string name_;  // copied, since a caller may pass a temporary
};

// A tree just read, with where each node's label began, for the messages about its tips.
struct ReadTree {
  // labelAt runs parallel to tree.nodes: entry n is the byte offset for node n.
  PhyloTree tree;
  std::vector<std::size_t> labelAt;
};

// Builds the tree with an explicit stack of open parentheses. The two pointers below refer to the
// result local to read(), so the helpers may be called only while read() runs.
class NewickReader {
 public:
  explicit NewickReader(Scanner& scanner) : in_(scanner) {}

  // One tree from the scanner's place up to and including its ';'.
  ReadTree read() {
    ReadTree result;
    tree_ = &result.tree;
    labelAt_ = &result.labelAt;
    lastChild_.clear();
    // Every node but the first stands after a '(' or a ',' before the tree's ';': room for them
    // all at once, so that a large tree is not moved as it grows (a ';' in a quoted label only
    // makes the guess short).
    const std::string_view text = in_.text();
    // With no ';' left, find gives npos and the minimum falls back to the end of the text.
    const std::size_t end = std::min(text.size(), text.find(';', in_.pos));
    // For "(A,B);" one '(' and one ',' give 1 + 2 = 3 nodes: the root, A and B. Marks inside
    // comments or quotes can make the count too high, which only reserves more.
    const std::size_t most = 1 + static_cast<std::size_t>(std::count_if(
                                     text.begin() + static_cast<std::ptrdiff_t>(in_.pos),
                                     text.begin() + static_cast<std::ptrdiff_t>(end),
                                     [](char c) { return c == '(' || c == ','; }));
    // The cap, 16,777,216 entries, bounds what is set aside on the strength of a mere count; a
    // larger tree still reads, as the vectors grow on demand.
    const std::size_t room = std::min(most, std::size_t{1} << 24);
    result.tree.nodes.reserve(room);
    result.labelAt.reserve(room);
    lastChild_.reserve(room);
    // Each '(' still open, and where it stood.
    std::vector<std::pair<std::uint32_t, std::size_t>> open;
    std::uint32_t current = add(PhyloTree::kNone);
    // True while nothing of the current node has been read, the only time a '(' may open its
    // children. After a ')' it is false, so in "(A)(B);" the second '(' ends in the error of the
    // default case.
    bool fresh = true;
    while (true) {
      in_.skip();
      if (fresh && in_.peek() == '(') {
        // The position is stored before the increment, so it is that of the '(' itself.
        open.emplace_back(current, in_.pos++);
        current = add(current);
        continue;
      }
      // An empty label is allowed: "(,);" reads as a root with two unnamed tips.
      readLabel(current);
      readLength(current);
      in_.skip();
      const std::size_t at = in_.pos;
      switch (in_.peek()) {
        case ',':
          if (open.empty()) in_.fail(at, "',' stands outside every parenthesis");
          ++in_.pos;
          // A comma begins the next child of the innermost open parenthesis, not of the node just
          // read.
          current = add(open.back().first);
          fresh = true;
          break;
        case ')':
          if (open.empty()) in_.fail(at, "')' closes no '('");
          ++in_.pos;
          // Going back to the parent makes the label and length that follow the ')' its own.
          current = open.back().first;
          open.pop_back();
          fresh = false;
          break;
        case ';':
          // The innermost open parenthesis is the one reported.
          if (!open.empty()) in_.fail(open.back().second, "the '(' here is not closed by ')'");
          ++in_.pos;
          return result;
        default:
          if (in_.atEnd() && !open.empty()) {
            in_.fail(open.back().second, "the '(' here is not closed by ')'");
          }
          if (in_.atEnd()) in_.fail(at, "the tree does not end with ';'");
          in_.fail(at, "expected ',', ')' or ';' after a node, found " + in_.shown(at));
      }
    }
  }

 private:
  // Appends a node and links it as the last child of `parent`. Remembering each node's last child
  // spares a walk along the siblings, which would make a node with very many children quadratic to
  // read. Nodes are referred to by index because growth may move them.
  std::uint32_t add(std::uint32_t parent) {
    const auto node = static_cast<std::uint32_t>(tree_->nodes.size());
    tree_->nodes.emplace_back();
    tree_->nodes.back().parent = parent;
    // A first value only; readLabel replaces it with the place where the label really begins.
    labelAt_->push_back(in_.pos);
    lastChild_.push_back(PhyloTree::kNone);
    if (parent != PhyloTree::kNone) {
      if (lastChild_[parent] == PhyloTree::kNone) {
        tree_->nodes[parent].firstChild = node;
      } else {
        tree_->nodes[lastChild_[parent]].nextSibling = node;
      }
      lastChild_[parent] = node;
    }
    return node;
  }

  // Runs once per node: for a tip when it is met, for an inner node after its ')'. By then the
  // inner node has its children, so isTip() tells the two apart correctly.
  void readLabel(std::uint32_t node) {
    (*labelAt_)[node] = in_.pos;
    std::string label;
    if (in_.peek() == '\'') {
      label = in_.quoted();
    } else {
      // An unquoted label stops at a blank, so "Homo sapiens" without quotes yields "Homo", and
      // read() then refuses the 's'.
      const std::string_view text = in_.text();
      const std::size_t start = in_.pos;
      while (!in_.atEnd() && !endsNewickLabel(text[in_.pos])) ++in_.pos;
      label = text.substr(start, in_.pos - start);
      for (char& c : label) {
        if (c == '_') c = ' ';
      }
    }
    PhyloTree::Node& read = tree_->nodes[node];
    // The label is kept as well: an inner node written "95" has support 95 and label "95", quoted
    // or not.
    if (!read.isTip()) read.support = numberOf(label);
    read.label = std::move(label);
  }

  // Without a ':' the length stays absent, which is distinct from a length of 0. Blanks and
  // comments may stand on either side of the ':'.
  void readLength(std::uint32_t node) {
    in_.skip();
    if (in_.peek() != ':') return;
    const std::size_t colon = in_.pos++;
    in_.skip();
    const std::string_view text = in_.text();
    const std::size_t start = in_.pos;
    while (!in_.atEnd() && !endsNewickLabel(text[in_.pos])) ++in_.pos;
    const std::string_view written = text.substr(start, in_.pos - start);
    // With nothing written there is no text to point at, so the message names the colon's place
    // instead.
    if (written.empty()) in_.fail(colon, "':' is not followed by a branch length");
    const std::optional<double> length = numberOf(written);
    if (!length) in_.fail(start, quoteForMessage(written) + " is not a branch length");
    tree_->nodes[node].length = length;
  }

  Scanner& in_;
  PhyloTree* tree_ = nullptr;
  std::vector<std::size_t>* labelAt_ = nullptr;
  std::vector<std::uint32_t> lastChild_;
};

// The tips must name specimens one to one.
void refuseRepeatedTips(const ReadTree& read, const Scanner& scanner) {
  // The keys are views into the labels of the tree, which is const here and so keeps them valid.
  std::unordered_map<std::string_view, std::uint32_t> seen;
  for (std::uint32_t n = 0; n < read.tree.nodes.size(); ++n) {
    const PhyloTree::Node& node = read.tree.nodes[n];
    // Unnamed tips are passed over, so a tree may hold several of them.
    if (!node.isTip() || node.label.empty()) continue;
    if (!seen.emplace(node.label, n).second) {
      scanner.fail(read.labelAt[n],
                   "the tip " + quoteForMessage(node.label) + " stands twice in the tree");
    }
  }
}

// Gives every node of the tree just read its line and column, from where its label stood.
void placeNodes(ReadTree& read, const Scanner& scanner, Scanner::Cursor& cursor) {
  // Preorder is not the order of the labels, since an inner node's label follows its children. In
  // "(A,B)R;" the labels of A, B and R begin at bytes 1, 3 and 5, so nodes 1 and 2 come before
  // node 0; sorting lets the forward-only cursor reach each of them.
  std::vector<std::uint32_t> order(read.tree.nodes.size());
  for (std::uint32_t n = 0; n < order.size(); ++n) order[n] = n;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return read.labelAt[a] < read.labelAt[b]; });
  for (const std::uint32_t n : order) {
    scanner.advance(cursor, read.labelAt[n]);
    // A count too large for 32 bits stays at the maximum instead of wrapping to a small,
    // misleading number.
    read.tree.nodes[n].line = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(cursor.line, std::numeric_limits<std::uint32_t>::max()));
    read.tree.nodes[n].column = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(cursor.column, std::numeric_limits<std::uint32_t>::max()));
  }
}

// ---- NEXUS ----

class NexusReader {
 public:
  explicit NexusReader(Scanner& scanner) : in_(scanner) {}

  std::vector<PhyloTree> read() {
    in_.skip();
    const std::size_t start = in_.pos;
    // '#' is not punctuation here, so "#NEXUS" comes back as one word, and a longer word such as
    // "#NEXUS2" does not match.
    if (lowerAscii(word()) != "#nexus") in_.fail(start, "a NEXUS file begins with #NEXUS");
    std::vector<PhyloTree> trees;
    while (true) {
      in_.skip();
      if (in_.atEnd()) return trees;
      const std::size_t at = in_.pos;
      const std::string keyword = lowerAscii(token());
      if (keyword == ";") continue;
      if (keyword != "begin") {
        in_.fail(at, "expected \"begin\" of a block, found " + in_.shown(at));
      }
      // The skip must come first, so that the offset is that of the name and not of the blanks or
      // comments before it.
      const std::size_t nameAt = (in_.skip(), in_.pos);
      const std::string block = lowerAscii(token());
      expect(";", "after the block's name");
      if (block == "trees") {
        readTreesBlock(at, trees);
      } else if (block.empty() || block == ";") {
        in_.fail(nameAt, "the block has no name");
      } else {
        skipBlock(at);
      }
    }
  }

 private:
  // A word: quoted, or up to white space or punctuation, with '_' read as a space in an unquoted
  // one; a punctuation mark alone; empty at the end of the text.
  std::string token() {
    // After this no '[' can be met as a token, since comments are gone.
    in_.skip();
    if (in_.atEnd()) return {};
    if (in_.peek() == '\'') return in_.quoted();
    if (isNexusPunctuation(in_.peek())) return std::string(1, in_.text()[in_.pos++]);
    return word();
  }

  // Unlike a Newick label, a word does not stop at ':'. The underscore is read as in Newick
  // labels, so a translate key written "Homo_sp" matches a tip written the same way.
  std::string word() {
    const std::string_view text = in_.text();
    const std::size_t start = in_.pos;
    while (!in_.atEnd() && !isBlank(text[in_.pos]) && !isNexusPunctuation(text[in_.pos])) {
      ++in_.pos;
    }
    std::string word(text.substr(start, in_.pos - start));
    for (char& c : word) {
      if (c == '_') c = ' ';
    }
    return word;
  }

  void expect(std::string_view what, std::string_view where) {
    in_.skip();
    // Taken before token() moves the position, so a failure names what was found.
    const std::size_t at = in_.pos;
    if (token() != what) {
      in_.fail(at, "expected '" + std::string(what) + "' " + std::string(where) + ", found " +
                       in_.shown(at));
    }
  }

  // Expects the keyword already in lower case.
  bool isEnd(const std::string& keyword) const { return keyword == "end" || keyword == "endblock"; }

  // Points at the block's "begin", which says more than the end of the text where the reading
  // stopped.
  [[noreturn]] void unclosed(std::size_t begin) {
    in_.fail(begin, "the block that begins here is not closed by \"end;\"");
  }

  // Goes token by token instead of searching for ';', so one inside a comment or within a quoted
  // label such as 'a;b' does not end the command. It follows that comments and quotes must be
  // closed even in skipped commands.
  void skipCommand(std::size_t begin) {
    while (true) {
      in_.skip();
      if (in_.atEnd()) unclosed(begin);
      if (token() == ";") return;
    }
  }

  void skipBlock(std::size_t begin) {
    while (true) {
      in_.skip();
      if (in_.atEnd()) unclosed(begin);
      const std::string keyword = lowerAscii(token());
      if (keyword == ";") continue;
      // Only an "end" that opens a command closes the block; skipCommand has passed over those
      // further inside one.
      if (isEnd(keyword)) {
        expect(";", "after \"end\"");
        return;
      }
      skipCommand(begin);
    }
  }

  void readTreesBlock(std::size_t begin, std::vector<PhyloTree>& trees) {
    // The table belongs to this block alone and serves the trees that follow it there.
    std::unordered_map<std::string, std::string> translate;
    while (true) {
      in_.skip();
      if (in_.atEnd()) unclosed(begin);
      const std::size_t at = in_.pos;
      const std::string keyword = lowerAscii(token());
      if (keyword == ";") continue;
      if (isEnd(keyword)) {
        expect(";", "after \"end\"");
        return;
      }
      if (keyword == "translate") {
        readTranslate(translate);
      } else if (keyword == "tree" || keyword == "utree") {
        trees.push_back(readTree(at, translate));
      } else {
        skipCommand(begin);
      }
    }
  }

  // Reads pairs up to and including the ';'. From "1 Homo_sapiens, 2 'Pan sp.';" it makes "1"
  // stand for "Homo sapiens" and "2" for "Pan sp.".
  void readTranslate(std::unordered_map<std::string, std::string>& translate) {
    while (true) {
      in_.skip();
      const std::size_t at = in_.pos;
      const std::string key = token();
      // Also accepts an empty table and a comma before the closing ';'.
      if (key == ";") return;
      if (key.empty() || (key.size() == 1 && isNexusPunctuation(key[0]))) {
        in_.fail(at, "expected a name of the translate table, found " + in_.shown(at));
      }
      in_.skip();
      const std::size_t labelAt = in_.pos;
      const std::string label = token();
      if (label.empty() || (label.size() == 1 && isNexusPunctuation(label[0]))) {
        in_.fail(labelAt, "expected the label that " + quoteForMessage(key) +
                              " stands for, found " + in_.shown(labelAt));
      }
      // emplace leaves an existing entry alone and reports it, so a repeated key is refused
      // instead of silently choosing a label.
      if (!translate.emplace(key, label).second) {
        in_.fail(at, quoteForMessage(key) + " stands twice in the translate table");
      }
      in_.skip();
      const std::size_t after = in_.pos;
      const std::string next = token();
      if (next == ";") return;
      if (next != ",") {
        in_.fail(after, "expected ',' or ';' in the translate table, found " + in_.shown(after));
      }
    }
  }

  PhyloTree readTree(std::size_t at,
                     const std::unordered_map<std::string, std::string>& translate) {
    in_.skip();
    // The asterisk is NEXUS's mark for the default tree; it is passed over and not recorded.
    if (in_.peek() == '*') ++in_.pos;
    in_.skip();
    const std::size_t nameAt = in_.pos;
    std::string name = token();
    if (name.empty() || (name.size() == 1 && isNexusPunctuation(name[0]))) {
      in_.fail(nameAt, "expected the tree's name, found " + in_.shown(nameAt));
    }
    expect("=", "after the tree's name");
    (void)at;
    // Reads on from just after the '=' and takes the statement's ';' too. A comment before the
    // tree, such as "[&R]", is skipped and has no effect on the root.
    ReadTree read = NewickReader(in_).read();
    read.tree.name = std::move(name);
    for (PhyloTree::Node& node : read.tree.nodes) {
      if (!node.isTip()) continue;
      // Each tip is looked up once, so with 1 standing for 2 and 2 for 3, tip "1" becomes "2" and
      // no more. A label missing from the table stays as written.
      if (const auto found = translate.find(node.label); found != translate.end()) {
        node.label = found->second;
      }
    }
    // Must follow the translation: two different keys may stand for the same label.
    refuseRepeatedTips(read, in_);
    placeNodes(read, in_, cursor_);
    // read.tree is a member of a local, not a local itself, so without the move the return would
    // copy the tree.
    return std::move(read.tree);
  }

  Scanner& in_;
  // Lives as long as the reader, so places go on counting across trees and blocks.
  Scanner::Cursor cursor_;
};

// Skips blanks only, not comments, and compares the six characters of "#nexus". At the end of the
// text substr gives an empty view, so an empty text is not NEXUS.
bool looksLikeNexus(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  return lowerAscii(text.substr(at, 6)) == "#nexus";
}

}  // namespace

std::vector<PhyloTree> readNewick(std::string_view text, const std::string& name) {
  Scanner scanner(textForReading(text, name), name);
  std::vector<PhyloTree> trees;
  Scanner::Cursor cursor;
  while (true) {
    scanner.skip();
    // Tested after the skip, so a text of blanks and comments alone yields no trees and no error.
    if (scanner.atEnd()) return trees;
    ReadTree read = NewickReader(scanner).read();
    refuseRepeatedTips(read, scanner);
    placeNodes(read, scanner, cursor);
    trees.push_back(std::move(read.tree));
  }
}

std::vector<PhyloTree> readNexusTrees(std::string_view text, const std::string& name) {
  Scanner scanner(textForReading(text, name), name);
  return NexusReader(scanner).read();
}

std::vector<PhyloTree> readTrees(std::string_view text, const std::string& name) {
  // The text is passed on as given, because each reader calls textForReading itself.
  return looksLikeNexus(textForReading(text, name)) ? readNexusTrees(text, name)
                                                    : readNewick(text, name);
}

std::vector<PhyloTree> readTreeFile(const std::filesystem::path& path) {
  // The path serves as the name in messages. The trees own their labels, so nothing in them refers
  // to the file's text once this returns.
  return readTrees(readWholeFile(path), path.string());
}

PhyloTree readFirstTree(const std::filesystem::path& path) {
  // Every tree is read before the first is picked, so an error in a later one is raised here too.
  std::vector<PhyloTree> trees = readTreeFile(path);
  if (trees.empty()) throw FormatError(FilePlace{path.string(), 0, 0}, "the file holds no tree");
  return std::move(trees.front());
}

}  // namespace dovel
