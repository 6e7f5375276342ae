/*
 * Measures, cuts and wraps text for the figures without a layout engine, prints their numbers, and
 * writes SVG text elements. A width is the sum of estimated glyph widths in ems, scaled by the
 * font size and by a tenth more for bold. Both fitted and wrapped judge a text by that same sum,
 * and cut it only between decoded characters.
 */
#include "dovel_parser/tools/picture_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/forms/xml_emitter.h"

namespace dovel::figure {

namespace {

// The advance of a glyph in ems, rounded up from the widths of the common sans-serif faces.
double glyphWidth(char32_t c) {
  if (c >= 0x2E80) return 1.0;  // the wide scripts of East Asia
  if (c >= 0x80) return 0.8;
  const char a = static_cast<char>(c);
  if (a == ' ') return 0.33;
  if (std::string_view("iljI.,:;'!|()[]{}`").find(a) != std::string_view::npos) return 0.4;
  if (std::string_view("ftr-").find(a) != std::string_view::npos) return 0.45;
  if (a == 'm' || a == 'w' || a == 'W' || a == 'M' || a == '@' || a == '%') return 1.0;
  if (a >= 'a' && a <= 'z') return 0.64;
  if (a >= '0' && a <= '9') return 0.66;
  if (a >= 'A' && a <= 'Z') return 0.8;
  return 0.7;
}

double glyphWidth(char32_t c, double fontSize, bool bold) {
  return glyphWidth(c) * fontSize * (bold ? 1.1 : 1.0);
}

// The length of the longest start of the text that fits the width.
std::size_t fittingPart(std::string_view text, double width, double fontSize, bool bold) {
  double used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at;
    // The character is added before the test, and at moves on only once it fits, so the result
    // stays on a character boundary. Three m at size 10 in a width of 25 add up to 10, 20 and 30,
    // and 2 is returned.
    used += glyphWidth(unicode::decodeUtf8(text, next), fontSize, bold);
    if (used > width) break;
    at = next;
  }
  return at;
}

}  // namespace

double textWidth(std::string_view text, double fontSize, bool bold) {
  double width = 0;
  for (std::size_t at = 0; at < text.size();) {
    width += glyphWidth(unicode::decodeUtf8(text, at), fontSize, bold);
  }
  return width;
}

std::string fitted(std::string_view text, double width, double fontSize, bool bold) {
  if (textWidth(text, fontSize, bold) <= width) return std::string(text);
  // The ellipsis takes its 0.8 em first. Four m at size 10 in a width of 30 need 40, so room is 22
  // and two m stay before the ellipsis.
  const double room = width - glyphWidth(U'\u2026', fontSize, bold);
  const std::size_t kept = room > 0 ? fittingPart(text, room, fontSize, bold) : 0;
  if (kept == 0) return {};
  return std::string(text.substr(0, kept)) + "\u2026";
}

std::vector<std::string> wrapped(std::string_view text, double width, double fontSize, bool bold) {
  std::vector<std::string> lines;
  std::string line;
  const auto fits = [&](std::string_view candidate) {
    return textWidth(candidate, fontSize, bold) <= width;
  };
  std::size_t at = 0;
  // With <= an empty text still passes once and yields its one empty line. The last word sets at
  // to size + 1, which ends the loop.
  while (at <= text.size()) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, space - at);
    at = space + 1;
    if (!line.empty() && fits(line + " " + std::string(word))) {
      line += " ";
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // A word longer than a line is cut where the line ends; every piece keeps at least one
    // character, so that the text always ends.
    while (!fits(word)) {
      std::size_t piece = fittingPart(word, width, fontSize, bold);
      if (piece == 0) {
        piece = 0;
        // Here piece is a position that decodeUtf8 moves past the first character, which goes out
        // although it is wider than the line.
        unicode::decodeUtf8(word, piece);
      }
      if (piece >= word.size()) break;
      lines.emplace_back(word.substr(0, piece));
      word.remove_prefix(piece);
    }
    line = std::string(word);
  }
  lines.push_back(std::move(line));
  return lines;
}

std::string number(double value) {
  char buffer[32];
  // For a finite value the format writes a point, where the stripping of zeros stops: 100.00
  // becomes 100, 12.50 becomes 12.5, and -0.001 goes through -0.00 and -0 to 0.
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::string agreementText(const std::optional<double>& value) {
  if (!value) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", *value);
  if (std::string_view(buffer) == "-0.000") return "0.000";
  return buffer;
}

std::string supportText(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::string lengthText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string_view inkOn(std::string_view colour) {
  const auto channel = [&](std::size_t at) {
    // The colour must read #rrggbb, since the pairs are taken at offsets 1, 3 and 5. The sRGB
    // curve is undone before the weighting: #808080 gives about 0.216 and so white ink.
    const double value = std::stoi(std::string(colour.substr(at, 2)), nullptr, 16) / 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
  return luminance > 0.3 ? std::string_view("#222222") : std::string_view("#ffffff");
}

void appendSvgText(std::string& out, std::string_view text) {
  const auto carried = [](char32_t c) {
    return c != unicode::kInvalidCodePoint && (c >= 0x20 || c == '\t') && c != 0xFFFE &&
           c != 0xFFFF;
  };
  // The first pass stops at the first character that cannot be carried; a text without one is
  // escaped with no copy made.
  bool plain = true;
  for (std::size_t at = 0; at < text.size() && plain;)
    plain = carried(unicode::decodeUtf8(text, at));
  if (plain) {
    appendEscapedText(out, text);
    return;
  }
  std::string cleaned;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = unicode::decodeUtf8(text, at);
    if (carried(c)) {
      cleaned.append(text.substr(start, at - start));
    } else {
      cleaned += "\uFFFD";
    }
  }
  appendEscapedText(out, cleaned);
}

void appendText(std::string& out, double x, double y, std::string_view text,
                std::string_view attributes) {
  // The attributes go out as they stand, so the caller hands over finished markup; only the text
  // is escaped.
  out += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"";
  if (!attributes.empty()) {
    out += ' ';
    out += attributes;
  }
  out += '>';
  appendSvgText(out, text);
  out += "</text>\n";
}

}  // namespace dovel::figure
