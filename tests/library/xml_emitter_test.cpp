/*
 * Pins, character by character, what the XML writer puts out and what it refuses. Most generator
 * tests run a PrettyXMLGenerator over a StringSink that appends to a local string, make start,
 * text and end calls in document order, and compare the whole string at the end. The generator
 * keeps a level that startElement raises and endElement lowers, so the calls must pair up for the
 * indentation to come out right. The escaping and name functions beneath it are called directly
 * with tables of inputs, since they need no generator.
 */
#include "dovel_parser/forms/xml_emitter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "dovel_parser/base/errors.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"

namespace dovel {
namespace {

// Every value is stored as Text, the one kind the writer accepts, so tests of other kinds build
// their Map by hand. The pairs go in one after another because the order of the attributes is part
// of the compared output.
Map attributes(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Map map;
  for (const auto& [name, value] : pairs) map.set(Text(name), Value(Text(value)));
  return map;
}

// An element closed in one call without text becomes a self-closing tag, while "subsets", opened
// and closed by two calls with nothing between, keeps both tags on lines of their own. The two
// notes show both quoting styles: a1 has only double quotes and goes in apostrophes, a2 has both
// kinds and falls back to &quot;.
TEST(PrettyXmlGenerator, WorkedExample) {
  std::string out;
  StringSink sink(out);
  PrettyXMLGenerator xml(sink);
  xml.startDocument();
  xml.startElement("root");
  xml.startEndElement("project_name", Map(), "A & B");
  xml.startElement("individuals");
  xml.startEndElement("individual", attributes({{"id", "a1"}, {"note", "say \"hi\""}}));
  xml.startEndElement("individual", attributes({{"id", "a2"}, {"note", "it's \"x\"\ny"}}));
  xml.endElement("individuals");
  xml.startElement("subsets");
  xml.endElement("subsets");
  xml.endElement("root");
  xml.endDocument();
  EXPECT_EQ(out, joinLines({
                     "<?xml version=\"1.0\" ?>",
                     "<root>",
                     "\t<project_name>A &amp; B</project_name>",
                     "\t<individuals>",
                     "\t\t<individual id=\"a1\" note='say \"hi\"'/>",
                     "\t\t<individual id=\"a2\" note=\"it's &quot;x&quot;&#10;y\"/>",
                     "\t</individuals>",
                     "\t<subsets>",
                     "\t</subsets>",
                     "</root>",
                 }));
}

// The second constructor argument replaces the tab as the unit of indentation. All three indent
// calls put out a line one unit deep, which fits a positive step that counts only after its line
// and a negative step that counts before it; the level is then 1 again, and closing "a" brings it
// to 0.
TEST(PrettyXmlGenerator, IndentationFollowsTheLevel) {
  std::string out;
  StringSink sink(out);
  PrettyXMLGenerator xml(sink, "  ");
  xml.startDocument();
  xml.startElement("a");
  EXPECT_EQ(xml.level(), 1);
  xml.startElement("b", attributes({{"x", "1"}}));
  // startEndElement leaves the level as it was, and the text calls begin no line, so "t" and the
  // blank stand directly behind <c/> while the end tag of "b" moves to the next line.
  xml.startEndElement("c");
  xml.characters("t");
  xml.ignorableWhitespace(" ");
  xml.endElement("b");
  xml.indent();
  xml.indent(2);
  xml.indent(-2);
  xml.endElement("a");
  EXPECT_EQ(xml.level(), 0);
  xml.endDocument();
  EXPECT_EQ(out, joinLines({
                     "<?xml version=\"1.0\" ?>",
                     "<a>",
                     "  <b x=\"1\">",
                     "    <c/>t ",
                     "  </b>",
                     "  ",
                     "  ",
                     "  ",
                     "</a>",
                 }));
}

// The line break comes before a start tag, not after it, so each expected string begins with one
// even without startDocument. Only empty text gives the self-closing form; a single blank already
// needs both tags, and text with a line break goes out without added indentation, which would
// change its content.
TEST(PrettyXmlGenerator, StartEndElementWithAndWithoutCharacters) {
  const struct {
    std::string characters;
    std::string written;
  } cases[] = {
      {"", "\n<e a=\"1\"/>"},
      {" ", "\n<e a=\"1\"> </e>"},
      {"two\nlines", "\n<e a=\"1\">two\nlines</e>"},
  };
  for (const auto& c : cases) {
    std::string out;
    StringSink sink(out);
    PrettyXMLGenerator xml(sink);
    xml.startEndElement("e", attributes({{"a", "1"}}), c.characters);
    EXPECT_EQ(out, c.written);
  }
}

TEST(PrettyXmlGenerator, EmptyTextWritesNothing) {
  std::string out;
  StringSink sink(out);
  PrettyXMLGenerator xml(sink);
  xml.characters("");
  xml.ignorableWhitespace("");
  EXPECT_EQ(out, "");
}

// Double quotes are the default; apostrophes are used only when the value holds a double quote and
// no apostrophe. With both, as in it's "x", double quotes stay outside and the inner ones become
// &quot;. Line feeds, tabs and carriage returns go out as references, because an XML reader turns
// raw ones in an attribute into blanks.
TEST(XmlEscaping, AttributeValuesAndTheChoiceOfQuotes) {
  const struct {
    std::string value;
    std::string written;
  } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"it's", "\"it's\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"it's \"x\"", "\"it's &quot;x&quot;\""},
      {"a\nb\tc\rd", "\"a&#10;b&#9;c&#13;d\""},
      {"<&>", "\"&lt;&amp;&gt;\""},
      {"&amp;", "\"&amp;amp;\""},
      {"\"<'>\"", "\"&quot;&lt;'&gt;&quot;\""},
      {"R\u00edo \U0001F438", "\"R\u00edo \U0001F438\""},
  };
  for (const auto& c : cases) {
    std::string out;
    appendQuotedAttribute(out, c.value);
    EXPECT_EQ(out, c.written) << c.value;
  }
}

// An ampersand is escaped even where it already begins a reference: "&lt;" becomes "&amp;lt;", so
// that reading gives back the same four characters. Quotes need no escape outside attributes. The
// greater-than sign does get one, which keeps "]]>" out of the text, where XML forbids it.
TEST(XmlEscaping, Text) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"A & B", "A &amp; B"},
      {"a > b < c", "a &gt; b &lt; c"},
      {"&lt;", "&amp;lt;"},
      {"]]>", "]]&gt;"},
      {"\"quotes\" and 'apostrophes'", "\"quotes\" and 'apostrophes'"},
      {"line\nfeed\ttab", "line\nfeed\ttab"},
      // Written raw, a reader would turn a carriage return into a line feed.
      {"carriage\rreturn\r\n", "carriage&#13;return&#13;\n"},
      {"\u00fc\u65e5\U0001F438", "\u00fc\u65e5\U0001F438"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendEscapedText(out, c.text);
    EXPECT_EQ(out, c.written) << c.text;
  }
}

// The first text is built with its length, 3, because a string made from the literal alone would
// end at the zero byte. The last one is the three-byte pattern for U+D800, which UTF-8 does not
// allow.
TEST(XmlEscaping, WhatXmlCannotCarryIsRefused) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {std::string("a\0b", 3), "the character U+0000 cannot be written in XML"},
      {"\x01", "the character U+0001 cannot be written in XML"},
      {"bell\a", "the character U+0007 cannot be written in XML"},
      {"escape\x1b", "the character U+001B cannot be written in XML"},
      {"\x1f", "the character U+001F cannot be written in XML"},
      {"\uFFFE", "the character U+FFFE cannot be written in XML"},
      {"x\uFFFF", "the character U+FFFF cannot be written in XML"},
      {"\xff", "bytes that are not UTF-8 cannot be written in XML"},
      {"\xc3", "bytes that are not UTF-8 cannot be written in XML"},
      {"\xed\xa0\x80", "bytes that are not UTF-8 cannot be written in XML"},  // a surrogate
  };
  for (const auto& c : cases) {
    // Attribute values and text have separate functions but must refuse the same characters with
    // the same message.
    for (bool attribute : {false, true}) {
      std::string out;
      EXPECT_THROW_MSG(
          attribute ? appendQuotedAttribute(out, c.text) : appendEscapedText(out, c.text),
          ValueError, c.message)
          << c.text;
    }
  }
  // Just inside what XML takes.
  std::string out;
  // U+007F and U+0080 are control characters that XML 1.0 still takes, U+FFFD is the last one
  // before the refused U+FFFE, and U+10FFFF is the end of Unicode.
  appendEscapedText(out, "\u007f\u0080\uFFFD\U0010FFFF");
  EXPECT_EQ(out, "\u007f\u0080\uFFFD\U0010FFFF");
}

// A call must check everything it is given before it writes or raises the level. Otherwise a
// caller that catches the error would be left with half a tag, or with a level that no end tag
// will lower again.
TEST(PrettyXmlGenerator, ARefusedCallWritesNothingOfItsElement) {
  std::string out;
  StringSink sink(out);
  PrettyXMLGenerator xml(sink);
  xml.startElement("root");

  // The first attribute is fine and only the second fails, so a writer that checked and wrote one
  // attribute at a time would already have put out the start of the tag.
  Map numbers;
  numbers.set(Text("id"), Value(Text("a")));
  numbers.set(Text("score"), Value(0.5));
  EXPECT_THROW_MSG(xml.startEndElement("individual", numbers), ValueError,
                   "the attribute \"score\" of <individual> has a real value; only text can be "
                   "written");
  // A null value counts as not text too; it is refused rather than written as an empty attribute.
  Map nothing;
  nothing.set(Text("id"), Value());
  EXPECT_THROW(xml.startElement("individual", nothing), ValueError);
  EXPECT_EQ(xml.level(), 1);
  EXPECT_THROW_MSG(xml.startElement("individual", attributes({{"note", "a\x02"}})), ValueError,
                   "the attribute \"note\" of <individual>: the character U+0002 cannot be "
                   "written in XML");
  EXPECT_THROW_MSG(xml.startEndElement("remarks", Map(), "a\x03"), ValueError,
                   "the text of <remarks>: the character U+0003 cannot be written in XML");
  EXPECT_THROW(xml.characters("\x04"), ValueError);
  EXPECT_EQ(xml.level(), 1);
  // With the level still at 1 this closes at the margin, and the final string shows that none of
  // the five refused calls left a trace.
  xml.endElement("root");
  EXPECT_EQ(out, "\n<root>\n</root>");
}

TEST(PrettyXmlGenerator, SinkFailuresReachTheCaller) {
  // Throws on every write, so the first output of a call is enough to show that the generator lets
  // the sink's own exception type through.
  struct BrokenSink final : TextSink {
    void write(std::string_view) override { throw FileError("disk full"); }
  } sink;
  PrettyXMLGenerator xml(sink);
  EXPECT_THROW(xml.startDocument(), FileError);
  EXPECT_THROW(xml.startElement("root"), FileError);
}

// A name goes into the tag unescaped, so it has to be checked instead: a="1" b would otherwise be
// written as two attributes, and a/ could end the tag early. A colon is legal in an XML name but
// is refused here because it would be read as a namespace prefix.
TEST(XmlNames, NamesWithoutAColon) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {"id", true},
      {"_a", true},
      {"a-b.c_1", true},
      {"decimalLatitude", true},
      {"xmlns", true},  // a name; the writer keeps it for namespace declarations
      {"\u00e9l\u00e9vation", true},
      {"\u65e5\u672c", true},
      {"a\u00b7b", true},
      {"", false},
      {"1a", false},
      {"-a", false},
      {".a", false},
      {"a b", false},
      {"a:b", false},
      {"a=\"1\" b", false},
      {"a/", false},
      {"a\x01", false},
      {"\u00b7a", false},  // a name character, but not at the start
      {"a\xff", false},
      // Later editions of XML allow these; the parser our reader uses does not, so neither do we.
      {"\u2070a", false},
      {"a\U00010000", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isXmlNameWithoutColon(c.name), c.valid) << c.name;
}

}  // namespace
}  // namespace dovel
