// What the layout and the SVG output of the figures share: their sizes and inks, how wide a text
// is drawn, texts cut or wrapped to a width, the numbers as the figures print them, and a text
// element written through the XML emitter's escaping.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovel::figure {

// ---- Sizes, in pixels ----

inline constexpr double kMargin = 12;
inline constexpr double kTitleFont = 14;
inline constexpr double kTitleLine = 20;
inline constexpr double kNoteFont = 11;
inline constexpr double kNoteLine = 18;
inline constexpr double kHeadingFont = 12;
inline constexpr double kLabelFont = 11;
inline constexpr double kNaturalRowHeight = 14;
inline constexpr double kLargestIdFont = 11;
inline constexpr double kSmallestIdFont = 8;
inline constexpr double kColumnGap = 6;
inline constexpr double kNarrowestColumn = 4;
// Turned headings stand side by side: a column and its gap are at least one heading line wide.
inline constexpr double kTurnedHeadingPitch = kHeadingFont + 4;
inline constexpr double kWidestAutomaticColumn = 160;
inline constexpr double kNarrowestAutomaticColumn = 64;
inline constexpr double kLongestRotatedHeading = 180;
inline constexpr double kWidestAutomaticText = 640;
inline constexpr double kFooterHeight = 24;
inline constexpr double kSupportFont = 8;
inline constexpr double kTreeWidth = 260;
inline constexpr double kNarrowestTree = 80;
inline constexpr double kConsensusGap = 22;
// A clade whose tips span fewer pixels than this is drawn as one stroke.
inline constexpr double kCollapsedSpan = 2;
inline constexpr std::string_view kIndexCaption = "adjusted Rand";
inline constexpr std::string_view kReferenceMark = "reference";

// ---- Inks of the drawing beside the coloured blocks ----

inline constexpr std::string_view kInk = "#333333";
inline constexpr std::string_view kQuietInk = "#666666";
inline constexpr std::string_view kEmptyCell = "#f2f2f2";
inline constexpr std::string_view kForeignInk = "#aaaaaa";
inline constexpr std::string_view kLeaderInk = "#cccccc";

// ---- Text ----

// How wide a text is drawn in a sans-serif face. SVG lays out nothing for us, so room for a text
// is judged from glyph widths generous enough for the common faces: narrow letters, lower case,
// digits, capitals and the widest capitals each have their own width.
double textWidth(std::string_view text, double fontSize, bool bold = false);

// The text cut to fit the width, ending in "…" when cut; empty when not even one character and
// the ellipsis fit.
std::string fitted(std::string_view text, double width, double fontSize, bool bold = false);

// The text broken into lines that fit the width, at spaces where it has them and anywhere in a
// word longer than a line; nothing is left out. An empty text is one empty line.
std::vector<std::string> wrapped(std::string_view text, double width, double fontSize,
                                 bool bold = false);

// A length in pixels: at most two decimals, no trailing zeros.
std::string number(double value);

// An agreement value as the tables print it: three decimals, "0.000" for a value that rounds to
// zero from below, "-" for none.
std::string agreementText(const std::optional<double>& value);

// A support value on a branch: at most three decimals, without trailing zeros (0.987 not
// 0.98712, 95 not 95.000).
std::string supportText(double value);

// A length on the scale bar: the shortest text of a round number.
std::string lengthText(double value);

// Dark text on light colours, white on dark ones, by the colour's relative luminance.
std::string_view inkOn(std::string_view colour);

// ---- SVG ----

// Text escaped for SVG content. A character that XML cannot carry (a control character, a byte
// that is not UTF-8) shows as the replacement character rather than failing the picture.
void appendSvgText(std::string& out, std::string_view text);

// `<text x=".." y=".." attributes>text</text>` and a line feed.
void appendText(std::string& out, double x, double y, std::string_view text,
                std::string_view attributes = {});

}  // namespace dovel::figure
