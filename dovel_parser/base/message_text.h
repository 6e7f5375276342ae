// File content shown in messages. A message is one line of text for a person, printed on a
// terminal or shown in a dialog; what a file holds (ids, labels, values, dates, names) may be
// anything, so it is shown with every character that would break the line or act on a terminal
// written as an escape:
//
//   line feed and carriage return      \n  \r
//   other controls of C0, and DEL      \x01 … \x1f, \x7f    (tab stays as it is)
//   controls of C1, next line          \u0080 … \u009f      (\u0085 is next line)
//   line and paragraph separators      \u2028  \u2029
//   a byte that is not part of UTF-8   \xff, \xc3, …        (each byte on its own)
//
// Everything else stays as the file has it, so ordinary content reads exactly as before. A
// backslash is written twice only where the shown text after it would otherwise read as one of
// these escapes (before n, r, \, xHH, uHHHH or an escaped character): "C:\Data" stays as it is,
// while a backslash before a line feed shows as \\\n.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dovel {

class Text;

// The content as a message shows it: escaped as above, without quotes, whole.
std::string escapeForMessage(std::string_view text);

// The content in double quotes, escaped as above. A long text is cut after at most `maxBytes`
// bytes of what is shown, never inside a character or an escape, with "…" marking the cut, so that
// a huge field does not make a huge message.
std::string quoteForMessage(std::string_view text, std::size_t maxBytes = 100);

// A text of a dataset quoted as quoteForMessage does; a null text shows as "".
std::string quoteTextForMessage(const Text& text);

// A key of a dataset's map quoted as quoteForMessage does, or null for the null key (a record the
// XML reader found without its identity attribute).
std::string quoteKeyForMessage(const Text& key);

// A whole message made safe for one line of a terminal: line breaks, control characters and bytes
// that are not UTF-8 escaped as above. Backslashes are left as they are, since the content that a
// message quotes is escaped already; this is the last guard before a message is printed.
std::string messageLine(std::string_view message);

}  // namespace dovel
