// File content in messages: one line, no control character, ordinary text as it is, long text cut.
#include "dovel_parser/base/message_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dovel_parser/base/unicode.h"

namespace dovel {
namespace {

using namespace std::string_literals;

struct QuoteCase {
  const char* what;
  std::string content;
  std::string shown;  // between the quotes
};

TEST(MessageText, QuotesContentWithEveryControlAndLineBreakEscaped) {
  const std::vector<QuoteCase> cases = {
      // Ordinary content reads exactly as the file has it.
      {"plain id", "RT05", "RT05"},
      {"blanks and punctuation", "Valley frogs; 1/2, ?", "Valley frogs; 1/2, ?"},
      {"letters of other scripts", "Zürich 東京 \U0001F438", "Zürich 東京 \U0001F438"},
      {"a quote inside", "5\" N", "5\" N"},
      {"a tab stays", "a\tb", "a\tb"},
      {"empty", "", ""},
      // Line breaks.
      {"line feed", "\n 2021-05-01 \n", "\\n 2021-05-01 \\n"},
      {"carriage return", "a\r\nb", "a\\r\\nb"},
      {"vertical tab and form feed", "a\vb\fc", "a\\x0bb\\x0cc"},
      {"next line", "a\u0085b", "a\\u0085b"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
      // Controls a terminal acts on.
      {"escape sequence", "x\033]0;pwned\a", "x\\x1b]0;pwned\\x07"},
      {"null character", "a\0b"s, "a\\x00b"},
      {"delete", "a\x7f", "a\\x7f"},
      {"controls of C1", "\u0080\u009b31m\u009f", "\\u0080\\u009b31m\\u009f"},
      {"the character after C1 is ordinary", "\u00a0\u00ff", "\u00a0\u00ff"},
      // Bytes that are not UTF-8, each on its own.
      {"a stray byte",
       "a\xff"
       "b",
       "a\\xffb"},
      {"a lone continuation byte", "\x80", "\\x80"},
      {"a character cut short at the end", "ab\xc3", "ab\\xc3"},
      {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      // A backslash is doubled only where it would read as the start of an escape.
      {"a folder path", "C:\\Data\\frogs", "C:\\Data\\frogs"},
      {"a lone backslash at the end", "a\\", "a\\"},
      {"backslash n", "C:\\new", "C:\\\\new"},
      {"backslash x and two hex digits", "\\x1b", "\\\\x1b"},
      {"backslash x without hex digits", "\\xg1", "\\xg1"},
      {"backslash u and four hex digits", "\\u00e9", "\\\\u00e9"},
      {"backslash u and three hex digits", "\\u00e", "\\u00e"},
      {"two backslashes", "\\\\", "\\\\\\"},
      {"a backslash before a line feed", "a\\\nb", "a\\\\\\nb"},
      {"a backslash before escape", "\\\033", "\\\\\\x1b"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quoteForMessage(c.content), "\"" + c.shown + "\"");
    EXPECT_EQ(escapeForMessage(c.content), c.shown);
  }
}

TEST(MessageText, LongContentIsCutAtACharacterOrEscapeBoundary) {
  const std::string a98(98, 'a');
  const std::string ellipsis = "\u2026";
  const std::vector<QuoteCase> cases = {
      {"exactly the limit", std::string(100, 'a'), std::string(100, 'a')},
      {"one byte over", std::string(101, 'a'), std::string(100, 'a') + ellipsis},
      {"a huge field", std::string(1'000'000, 'a'), std::string(100, 'a') + ellipsis},
      // "é" takes two bytes: the 99th and 100th fit, a third-byte character would not.
      {"a two-byte character that fits", a98 + "é", a98 + "é"},
      {"a two-byte character beyond", a98 + "aé", a98 + "a" + ellipsis},
      {"a three-byte character", a98 + "東", a98 + ellipsis},
      // An escape is shown whole or not at all.
      {"an escape that does not fit", a98 + "\033", a98 + ellipsis},
      {"an escape that fits", std::string(96, 'a') + "\033", std::string(96, 'a') + "\\x1b"},
      {"a doubled backslash that does not fit", std::string(99, 'a') + "\\n",
       std::string(99, 'a') + ellipsis},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quoteForMessage(c.content), "\"" + c.shown + "\"");
  }
  EXPECT_EQ(quoteForMessage("abcdef", 3), "\"abc" + ellipsis + "\"");
  EXPECT_EQ(quoteForMessage("ab\ncd", 3), "\"ab" + ellipsis + "\"");
  // Escaping is not cut: the whole text is shown.
  EXPECT_EQ(escapeForMessage(std::string(300, 'a')), std::string(300, 'a'));
}

// A whole message keeps its backslashes (the content it quotes is escaped already) and escapes
// what is left: a file name with a control character in it, a line break.
TEST(MessageText, AMessageLineEscapesControlsAndKeepsBackslashes) {
  EXPECT_EQ(messageLine("out.xml: the dataset's date \"\\n2021\" is not a date"),
            "out.xml: the dataset's date \"\\n2021\" is not a date");
  EXPECT_EQ(messageLine("a\033[31m.dovel: cannot open\nthe file"),
            "a\\x1b[31m.dovel: cannot open\\nthe file");
  EXPECT_EQ(messageLine("\xff\u0085\u2028\t"), "\\xff\\u0085\\u2028\t");
  EXPECT_EQ(messageLine("C:\\new\\x41"), "C:\\new\\x41");
}

// What the escapes stand for, read back: \\ is a backslash, \n \r \xHH \uHHHH as above, any other
// backslash stands for itself.
std::string unescape(std::string_view shown) {
  const auto hexValue = [&](std::size_t at, std::size_t count) {
    return static_cast<char32_t>(std::stoul(std::string(shown.substr(at, count)), nullptr, 16));
  };
  const auto hexAt = [&](std::size_t at, std::size_t count) {
    if (shown.size() - at < count) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (!std::isxdigit(static_cast<unsigned char>(shown[at + i]))) return false;
    }
    return true;
  };
  std::string text;
  for (std::size_t i = 0; i < shown.size();) {
    if (shown[i] != '\\' || i + 1 == shown.size()) {
      text += shown[i++];
    } else if (shown[i + 1] == '\\') {
      text += '\\';
      i += 2;
    } else if (shown[i + 1] == 'n' || shown[i + 1] == 'r') {
      text += shown[i + 1] == 'n' ? '\n' : '\r';
      i += 2;
    } else if (shown[i + 1] == 'x' && hexAt(i + 2, 2)) {
      text += static_cast<char>(hexValue(i + 2, 2));
      i += 4;
    } else if (shown[i + 1] == 'u' && hexAt(i + 2, 4)) {
      unicode::appendUtf8(text, hexValue(i + 2, 4));
      i += 6;
    } else {
      text += shown[i++];
    }
  }
  return text;
}

// The shown text is one line of valid UTF-8 without controls, and reads back as the content, so
// no two contents look alike: random texts made of the pieces that could confuse the escapes.
TEST(MessageText, EscapedContentIsOneSafeLineAndReadsBackUnambiguously) {
  const std::vector<std::string> pieces = {
      "\\",     "n",      "r",  "x",    "u",    "1",    "b",    "0",      "e9",
      "a",      "\t",     "\n", "\r",   "\033", "\0"s,  "\x7f", "\u0085", "\u009b",
      "\u2028", "\u2029", "é",  "\xff", "\xc3", "\x80", "\""};
  std::mt19937 random(20'261'215);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int round = 0; round < 5000; ++round) {
    std::string content;
    for (int i = length(random); i > 0; --i) content += pieces[pick(random)];
    SCOPED_TRACE(testing::PrintToString(content));
    const std::string shown = escapeForMessage(content);
    ASSERT_TRUE(unicode::isValidUtf8(shown)) << shown;
    std::size_t pos = 0;
    while (pos < shown.size()) {
      const char32_t c = unicode::decodeUtf8(shown, pos);
      ASSERT_FALSE((c < 0x20 && c != '\t') || (c >= 0x7f && c <= 0x9f) || c == 0x2028 ||
                   c == 0x2029)
          << shown;
    }
    ASSERT_EQ(unescape(shown), content) << shown;
  }
}

}  // namespace
}  // namespace dovel
