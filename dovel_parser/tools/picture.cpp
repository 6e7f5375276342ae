#include "dovel_parser/tools/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tree/clades.h"

namespace dovel {

namespace {

// ---- Sizes, in pixels ----

constexpr double kMargin = 12;
constexpr double kTitleFont = 14;
constexpr double kTitleLine = 20;
constexpr double kNoteFont = 11;
constexpr double kNoteLine = 18;
constexpr double kHeadingFont = 12;
constexpr double kLabelFont = 11;
constexpr double kNaturalRowHeight = 14;
constexpr double kLargestIdFont = 11;
constexpr double kSmallestIdFont = 8;
constexpr double kColumnGap = 6;
constexpr double kNarrowestColumn = 4;
constexpr double kWidestAutomaticColumn = 160;
constexpr double kNarrowestAutomaticColumn = 64;
constexpr double kLongestRotatedHeading = 180;
constexpr double kWidestAutomaticText = 640;
constexpr double kFooterHeight = 24;
constexpr std::string_view kIndexCaption = "adjusted Rand";
constexpr std::string_view kReferenceMark = "reference";

// Colours of the drawing beside the bars.
constexpr std::string_view kInk = "#333333";
constexpr std::string_view kQuietInk = "#666666";
constexpr std::string_view kEmptyCell = "#f2f2f2";

// ---- Text ----

std::size_t codePoints(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    unicode::decodeUtf8(text, at);
    ++count;
  }
  return count;
}

// How wide a text is drawn in a sans-serif face: SVG lays out nothing for us, so room for a text is
// judged from an average glyph width generous enough for capitals.
double textWidth(std::string_view text, double fontSize, bool bold = false) {
  return static_cast<double>(codePoints(text)) * fontSize * (bold ? 0.66 : 0.6);
}

// The text cut to fit the width, ending in "…" when cut; empty when not even one character and the
// ellipsis fit.
std::string fitted(std::string_view text, double width, double fontSize, bool bold = false) {
  if (textWidth(text, fontSize, bold) <= width) return std::string(text);
  const double glyph = fontSize * (bold ? 0.66 : 0.6);
  const auto room = static_cast<std::size_t>(std::max(0.0, std::floor(width / glyph)));
  if (room < 2) return {};
  std::size_t end = 0;
  for (std::size_t kept = 0; kept + 1 < room && end < text.size(); ++kept) {
    unicode::decodeUtf8(text, end);
  }
  return std::string(text.substr(0, end)) + "\u2026";
}

// Escaped for SVG text and attribute values. Control characters, which XML cannot hold, show as
// the replacement character.
void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
          out += "\uFFFD";
        } else {
          out += c;
        }
    }
  }
}

// A length in pixels: at most two decimals, no trailing zeros.
std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::string indexText(const std::optional<double>& value) {
  if (!value) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", *value);
  if (std::string_view(buffer) == "-0.00") return "0.00";
  return buffer;
}

// Dark text on light colours, white on dark ones, by the colour's relative luminance.
std::string_view inkOn(std::string_view colour) {
  const auto channel = [&](std::size_t at) {
    const double value = std::stoi(std::string(colour.substr(at, 2)), nullptr, 16) / 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
  return luminance > 0.3 ? std::string_view("#222222") : std::string_view("#ffffff");
}

// ---- Order and rows ----

// The individuals sorted by their subset in the reference, then in each other dovelition in
// document order; those a dovelition leaves out come after its subsets; ties keep the study's
// order.
std::vector<std::uint32_t> orderIndividuals(const Placements& placements, std::size_t reference) {
  std::vector<const std::vector<std::uint32_t>*> keys;
  keys.push_back(&placements.dovelitions[reference].subsetOf);
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (d != reference) keys.push_back(&placements.dovelitions[d].subsetOf);
  }
  std::vector<std::uint32_t> order(placements.individuals.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (const auto* key : keys) {
      if ((*key)[a] != (*key)[b]) return (*key)[a] < (*key)[b];
    }
    return false;
  });
  return order;
}

// One row per individual while they fit the largest height; past it, one row per pixel, each
// holding a share of the individuals as even as whole numbers allow.
std::vector<std::size_t> rowStarts(std::size_t individuals) {
  const auto most = static_cast<std::size_t>(kPictureMaxBodyHeight);
  const std::size_t rows = std::min(individuals, most);
  std::vector<std::size_t> starts(rows + 1);
  for (std::size_t r = 0; r <= rows; ++r)
    starts[r] = r * individuals / std::max<std::size_t>(rows, 1);
  return starts;
}

// The subset most of the places from `first` to `end` show (`subsetAt` gives each its subset),
// the first met on a tie: what one row of the picture shows where it stands for several.
template <typename SubsetAt>
std::uint32_t mostCommonSubset(std::size_t first, std::size_t end, const SubsetAt& subsetAt) {
  if (end - first == 1) return subsetAt(first);
  std::vector<std::pair<std::uint32_t, std::size_t>> counts;
  for (std::size_t i = first; i < end; ++i) {
    const std::uint32_t subset = subsetAt(i);
    auto found = std::find_if(counts.begin(), counts.end(),
                              [&](const auto& count) { return count.first == subset; });
    if (found == counts.end()) {
      counts.emplace_back(subset, 1);
    } else {
      ++found->second;
    }
  }
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The subset a row shows in a column: the one most of its individuals belong to (the first met
// on a tie); kUnplaced where most belong to none.
std::uint32_t rowSubset(const std::vector<std::uint32_t>& subsetOf,
                        const std::vector<std::uint32_t>& order, std::size_t first,
                        std::size_t end) {
  return mostCommonSubset(first, end, [&](std::size_t at) { return subsetOf[order[at]]; });
}

std::vector<Picture::Bar> barsOf(const std::vector<std::uint32_t>& subsetOf,
                                 const std::vector<std::uint32_t>& order,
                                 const std::vector<std::size_t>& starts) {
  std::vector<Picture::Bar> bars;
  const std::size_t rows = starts.empty() ? 0 : starts.size() - 1;
  std::uint32_t previous = kUnplaced;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint32_t subset = rowSubset(subsetOf, order, starts[r], starts[r + 1]);
    if (subset != kUnplaced && subset == previous) {
      ++bars.back().rows;
    } else if (subset != kUnplaced) {
      bars.push_back({r, 1, subset, 0});
    }
    previous = subset;
  }
  return bars;
}

// ---- Colours ----

// The members of each subset of a column (by first placement), in the study's order.
std::vector<std::vector<std::uint32_t>> membersBySubset(const DovelitionColumn& column) {
  std::vector<std::vector<std::uint32_t>> members(column.subsetLabels.size());
  for (std::uint32_t i = 0; i < column.subsetOf.size(); ++i) {
    if (column.subsetOf[i] != kUnplaced) members[column.subsetOf[i]].push_back(i);
  }
  return members;
}

// The subset of the other column that holds exactly these members, if one does.
std::optional<std::uint32_t> sameSubset(
    const std::vector<std::uint32_t>& members, const DovelitionColumn& other,
    const std::vector<std::vector<std::uint32_t>>& otherMembers) {
  if (members.empty()) return std::nullopt;
  const std::uint32_t candidate = other.subsetOf[members.front()];
  if (candidate == kUnplaced || otherMembers[candidate].size() != members.size())
    return std::nullopt;
  for (const std::uint32_t member : members) {
    if (other.subsetOf[member] != candidate) return std::nullopt;
  }
  return candidate;
}

// Colours the subsets: the reference's in turn from the top; in every other column a subset
// that holds exactly the members of a subset of the reference, or else of a column drawn before,
// takes that subset's colour, and any other subset the next colour in turn.
void colourSubsets(Picture& picture, const Placements& placements) {
  const std::size_t palette = pictureColours().size();
  std::vector<std::size_t> drawing(placements.dovelitions.size());
  std::iota(drawing.begin(), drawing.end(), 0);
  std::rotate(drawing.begin(), drawing.begin() + static_cast<std::ptrdiff_t>(picture.reference),
              drawing.begin() + static_cast<std::ptrdiff_t>(picture.reference) + 1);

  std::vector<std::vector<std::vector<std::uint32_t>>> members(placements.dovelitions.size());
  std::size_t next = 0;
  for (std::size_t at = 0; at < drawing.size(); ++at) {
    const std::size_t d = drawing[at];
    const DovelitionColumn& column = placements.dovelitions[d];
    members[d] = membersBySubset(column);
    Picture::Column& drawn = picture.columns[d];
    drawn.colourOfSubset.assign(column.subsetLabels.size(), 0);
    std::vector<bool> coloured(column.subsetLabels.size(), false);
    for (std::uint32_t s = 0; s < column.subsetLabels.size(); ++s) {
      for (std::size_t before = 0; before < at && !coloured[s]; ++before) {
        const std::size_t other = drawing[before];
        if (const auto same =
                sameSubset(members[d][s], placements.dovelitions[other], members[other])) {
          drawn.colourOfSubset[s] = picture.columns[other].colourOfSubset[*same];
          coloured[s] = true;
        }
      }
    }
    // The rest in the order they appear from the top, so that neighbours differ.
    for (const Picture::Bar& bar : drawn.bars) {
      if (coloured[bar.subset]) continue;
      drawn.colourOfSubset[bar.subset] = next++ % palette;
      coloured[bar.subset] = true;
    }
    for (std::uint32_t s = 0; s < column.subsetLabels.size(); ++s) {
      if (!coloured[s]) drawn.colourOfSubset[s] = next++ % palette;
    }
    for (Picture::Bar& bar : drawn.bars) bar.colour = drawn.colourOfSubset[bar.subset];
  }
}

// The line under the title: what the picture shows and how it is ordered.
std::string noteOf(const Picture& picture) {
  std::string note = std::to_string(picture.individuals) +
                     (picture.individuals == 1 ? " individual" : " individuals");
  if (picture.rows() > 0 && picture.rows() < picture.individuals) {
    note += " (about " +
            std::to_string((picture.individuals + picture.rows() - 1) / picture.rows()) +
            " to a row of pixels)";
  }
  note += ", " + std::to_string(picture.columns.size()) +
          (picture.columns.size() == 1 ? " dovelition" : " dovelitions");
  if (!picture.columns.empty()) {
    note += "; ordered by " + picture.columns[picture.reference].heading;
  }
  return note;
}

// ---- Layout ----

void layOut(Picture& picture, const Placements& placements, const std::optional<double>& width) {
  const std::size_t columns = picture.columns.size();
  const std::size_t rows = picture.rows();

  picture.rowHeight =
      rows == 0 ? 0
                : std::min(kNaturalRowHeight,
                           kPictureMaxBodyHeight / static_cast<double>(picture.individuals));
  if (picture.individuals > static_cast<std::size_t>(kPictureMaxBodyHeight)) {
    picture.rowHeight = kPictureMaxBodyHeight / static_cast<double>(rows);
  }
  const double idFont = std::min(kLargestIdFont, std::floor(picture.rowHeight * 0.8));
  picture.idFontSize = idFont >= kSmallestIdFont && rows == picture.individuals ? idFont : 0;

  double gutter = textWidth(kIndexCaption, kNoteFont);
  if (picture.idFontSize > 0) {
    for (const Text& id : placements.individuals) {
      gutter = std::max(gutter, textWidth(id.view(), picture.idFontSize));
    }
  }
  gutter += 8;

  if (width) {
    const double room =
        *width - 2 * kMargin - gutter - kColumnGap * static_cast<double>(columns - 1);
    picture.columnWidth = std::max(kNarrowestColumn, room / static_cast<double>(columns));
  } else {
    double widest = kNarrowestAutomaticColumn;
    for (const DovelitionColumn& column : placements.dovelitions) {
      for (const Text& label : column.subsetLabels) {
        widest = std::max(widest, textWidth(label.view(), kLabelFont) + 10);
      }
      widest = std::max(widest, textWidth(column.heading, kHeadingFont, true) + 8);
    }
    picture.columnWidth = std::min(widest, kWidestAutomaticColumn);
  }

  double headingBand = kTitleLine;
  picture.headingsRotated = false;
  for (const Picture::Column& column : picture.columns) {
    if (textWidth(column.heading, kHeadingFont, true) > picture.columnWidth - 4) {
      picture.headingsRotated = true;
    }
  }
  if (picture.headingsRotated) {
    double longest = 0;
    for (const Picture::Column& column : picture.columns) {
      longest = std::max(longest, textWidth(column.heading, kHeadingFont, true));
    }
    headingBand = std::min(longest, kLongestRotatedHeading) + 10;
  }

  const double top = kMargin + (picture.title.empty() ? 0 : kTitleLine) + kNoteLine;
  picture.headerHeight = top + headingBand;
  for (std::size_t c = 0; c < columns; ++c) {
    picture.columns[c].x =
        kMargin + gutter + static_cast<double>(c) * (picture.columnWidth + kColumnGap);
  }
  const double body = picture.rowHeight * static_cast<double>(rows);
  picture.width = std::max(width.value_or(0),
                           2 * kMargin + gutter +
                               static_cast<double>(columns) * (picture.columnWidth + kColumnGap) -
                               (columns > 0 ? kColumnGap : 0));
  if (!width) {
    // Room for the title and the note, within reason: a longer title is cut.
    const double text =
        std::max(textWidth(picture.title, kTitleFont, true), textWidth(picture.note, kNoteFont));
    picture.width = std::max(picture.width, std::min(text, kWidestAutomaticText) + 2 * kMargin);
  }
  picture.height = std::ceil(picture.headerHeight + body + kFooterHeight + kMargin);
  picture.width = std::ceil(picture.width);
}

// ---- SVG ----

void appendText(std::string& out, double x, double y, std::string_view text,
                std::string_view attributes = {}) {
  out += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"";
  if (!attributes.empty()) {
    out += ' ';
    out += attributes;
  }
  out += '>';
  appendEscaped(out, text);
  out += "</text>\n";
}

// The SVG's opening, its white ground, the title (where there is one) and the note below it: the
// same top for the plain picture and the tree figure.
void appendPreamble(std::string& out, double width, double height, std::string_view title,
                    std::string_view note) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
         number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
         "\" font-family=\"sans-serif\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + number(width) + "\" height=\"" + number(height) +
         "\" fill=\"#ffffff\"/>\n";
  double line = kMargin;
  if (!title.empty()) {
    line += kTitleLine;
    appendText(out, kMargin, line - 5, fitted(title, width - 2 * kMargin, kTitleFont, true),
               "font-size=\"" + number(kTitleFont) + "\" font-weight=\"bold\" fill=\"" +
                   std::string(kInk) + "\"");
  }
  line += kNoteLine;
  appendText(out, kMargin, line - 5, fitted(note, width - 2 * kMargin, kNoteFont),
             "font-size=\"" + number(kNoteFont) + "\" fill=\"" + std::string(kQuietInk) + "\"");
}

// The columns' headings above them, upright or turned where they are too long to stand upright: the
// same for the plain picture and the tree figure, whose columns both carry x and heading.
template <typename AnyPicture>
void appendHeadings(std::string& out, const AnyPicture& picture) {
  out += "<g font-size=\"" + number(kHeadingFont) + "\" font-weight=\"bold\" fill=\"";
  out += kInk;
  out += picture.headingsRotated ? "\">\n" : "\" text-anchor=\"middle\">\n";
  const double baseline = picture.headerHeight - 6;
  for (const auto& column : picture.columns) {
    const double centre = column.x + picture.columnWidth / 2;
    if (picture.headingsRotated) {
      const std::string text = fitted(column.heading, kLongestRotatedHeading, kHeadingFont, true);
      out += "<text transform=\"translate(" + number(centre + kHeadingFont / 3) + " " +
             number(baseline) + ") rotate(-90)\">";
      appendEscaped(out, text);
      out += "</text>\n";
    } else {
      appendText(out, centre, baseline, column.heading);
    }
  }
  out += "</g>\n";
}

// A column's empty ground, under its bars or blocks.
void appendColumnGround(std::string& out, double x, double top, double width, double height) {
  out += "<rect x=\"" + number(x) + "\" y=\"" + number(top) + "\" width=\"" + number(width) +
         "\" height=\"" + number(height) + "\" fill=\"";
  out += kEmptyCell;
  out += "\"/>\n";
}

// A subset's label on a bar from `top`, `height` high, where the bar is tall and wide enough to
// hold it; in the ink that reads on the bar's colour.
void appendSubsetLabel(std::string& labels, double x, double width, std::string_view label,
                       std::string_view colour, double top, double height) {
  if (height < kLabelFont + 2) return;
  const std::string text = fitted(label, width - 8, kLabelFont);
  if (text.empty()) return;
  const double y = top + (height - 1) / 2 + kLabelFont * 0.35;
  appendText(labels, x + 4, y, text, "fill=\"" + std::string(inkOn(colour)) + "\"");
}

// The labels of a column in one group of their font size, where there are any.
void appendLabelGroup(std::string& out, const std::string& labels) {
  if (!labels.empty()) {
    out += "<g font-size=\"" + number(kLabelFont) + "\">\n" + labels + "</g>\n";
  }
}

void appendColumn(std::string& out, const Picture& picture, const Picture::Column& column,
                  const DovelitionColumn& placed) {
  const double body = picture.rowHeight * static_cast<double>(picture.rows());
  appendColumnGround(out, column.x, picture.headerHeight, picture.columnWidth, body);
  const auto& colours = pictureColours();
  // Bars of some height keep a thin gap below, so that two subsets of one colour stay apart.
  for (const Picture::Bar& bar : column.bars) {
    const double height = picture.rowHeight * static_cast<double>(bar.rows);
    out += "<rect x=\"" + number(column.x) + "\" y=\"" +
           number(picture.headerHeight + picture.rowHeight * static_cast<double>(bar.firstRow)) +
           "\" width=\"" + number(picture.columnWidth) + "\" height=\"" +
           number(height >= 4 ? height - 1 : height) + "\" fill=\"" + colours[bar.colour] +
           "\"/>\n";
  }
  // The subset's label on its bar, where the bar is tall and wide enough to hold it.
  std::string labels;
  for (const Picture::Bar& bar : column.bars) {
    appendSubsetLabel(labels, column.x, picture.columnWidth, placed.subsetLabels[bar.subset].view(),
                      colours[bar.colour],
                      picture.headerHeight + picture.rowHeight * static_cast<double>(bar.firstRow),
                      picture.rowHeight * static_cast<double>(bar.rows));
  }
  appendLabelGroup(out, labels);
}

void appendIds(std::string& out, const Picture& picture, const Placements& placements,
               double right) {
  if (picture.idFontSize == 0 || picture.rows() == 0) return;
  out += "<g font-size=\"" + number(picture.idFontSize) + "\" text-anchor=\"end\" fill=\"";
  out += kInk;
  out += "\">\n";
  for (std::size_t r = 0; r < picture.rows(); ++r) {
    const double y = picture.headerHeight + picture.rowHeight * (static_cast<double>(r) + 0.5) +
                     picture.idFontSize * 0.35;
    appendText(out, right, y, placements.individuals[picture.order[r]].view());
  }
  out += "</g>\n";
}

void appendIndices(std::string& out, const Picture& picture, double right) {
  const double y = picture.headerHeight + picture.rowHeight * static_cast<double>(picture.rows()) +
                   kFooterHeight - 8;
  out += "<g font-size=\"" + number(kNoteFont) + "\" fill=\"";
  out += kQuietInk;
  out += "\">\n";
  appendText(out, right, y, kIndexCaption, "text-anchor=\"end\"");
  for (std::size_t c = 0; c < picture.columns.size(); ++c) {
    const Picture::Column& column = picture.columns[c];
    const std::string text =
        c == picture.reference && textWidth(kReferenceMark, kNoteFont) <= picture.columnWidth
            ? std::string(kReferenceMark)
            : indexText(column.adjustedRand);
    if (textWidth(text, kNoteFont) > picture.columnWidth + kColumnGap) continue;
    appendText(out, column.x + picture.columnWidth / 2, y, text, "text-anchor=\"middle\"");
  }
  out += "</g>\n";
}

}  // namespace

const std::vector<std::string>& pictureColours() {
  // Paul Tol's muted qualitative scheme: nine colours that stay apart for readers with any of the
  // common colour vision deficiencies.
  static const std::vector<std::string> colours = {"#cc6677", "#332288", "#ddcc77",
                                                   "#117733", "#88ccee", "#882255",
                                                   "#44aa99", "#999933", "#aa4499"};
  return colours;
}

std::size_t dovelitionByLabel(const Placements& placements, std::string_view label) {
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (placements.dovelitions[d].label.view() == label &&
        !placements.dovelitions[d].label.isNull()) {
      return d;
    }
  }
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (placements.dovelitions[d].heading == label ||
        placements.dovelitions[d].number.view() == label) {
      return d;
    }
  }
  std::string known;
  for (const DovelitionColumn& column : placements.dovelitions) {
    known += (known.empty() ? "" : ", ") + quoteForMessage(column.heading);
  }
  throw LookupError(
      "no dovelition is labelled " + quoteForMessage(label) +
      (known.empty() ? std::string(": the study has none") : "; the dovelitions are " + known));
}

std::optional<Picture::Spot> Picture::spotAt(double x, double y) const noexcept {
  const double body = rowHeight * static_cast<double>(rows());
  if (y < headerHeight || y >= headerHeight + body || rowHeight <= 0) return std::nullopt;
  const auto row = static_cast<std::size_t>((y - headerHeight) / rowHeight);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (x >= columns[c].x && x < columns[c].x + columnWidth) {
      return Spot{c, std::min(row, rows() - 1)};
    }
  }
  return std::nullopt;
}

Picture drawPicture(const Placements& placements, const PictureOptions& options,
                    std::string title) {
  const std::size_t count = placements.dovelitions.size();
  if (count > 0 && options.reference >= count) {
    throw LookupError("no dovelition " + std::to_string(options.reference + 1) +
                      ": the study has " + std::to_string(count));
  }
  Picture picture;
  picture.title = std::move(title);
  picture.reference = options.reference;
  picture.individuals = placements.individuals.size();
  if (count > 0) picture.order = orderIndividuals(placements, options.reference);
  picture.rowStart = rowStarts(count > 0 ? picture.individuals : 0);
  picture.columns.resize(count);
  for (std::size_t d = 0; d < count; ++d) {
    Picture::Column& column = picture.columns[d];
    column.heading = placements.dovelitions[d].heading;
    column.bars = barsOf(placements.dovelitions[d].subsetOf, picture.order, picture.rowStart);
    column.adjustedRand = agree(placements.dovelitions[options.reference].subsetOf,
                                placements.dovelitions[d].subsetOf)
                              .adjustedRand;
  }
  colourSubsets(picture, placements);
  picture.note = noteOf(picture);
  layOut(picture, placements, options.width);
  return picture;
}

std::string pictureSvg(const Picture& picture, const Placements& placements) {
  std::string out;
  appendPreamble(out, picture.width, picture.height, picture.title, picture.note);

  if (picture.columns.empty()) {
    out += "</svg>\n";
    return out;
  }
  appendHeadings(out, picture);
  for (std::size_t c = 0; c < picture.columns.size(); ++c) {
    appendColumn(out, picture, picture.columns[c], placements.dovelitions[c]);
  }
  const double right = picture.columns.front().x - 6;
  appendIds(out, picture, placements, right);
  appendIndices(out, picture, right);
  out += "</svg>\n";
  return out;
}

// ---- The tree beside the partitions ----

namespace {

constexpr double kTreeWidth = 260;
constexpr double kSupportFont = 8;
// A clade whose tips span fewer pixels than this is drawn as one stroke.
constexpr double kCollapsedSpan = 2;
constexpr double kConsensusGap = 22;
constexpr std::string_view kForeignInk = "#aaaaaa";
constexpr std::string_view kLeaderInk = "#cccccc";
constexpr std::uint32_t kNoNode = PhyloTree::kNone;

bool isConsensus(const Text& label) {
  return !label.isNull() && unicode::lowerCase(label.view()) == "consensus";
}

// Row boundaries of `items` items in `rows` rows from item `first` on, as even as whole numbers
// allow.
void appendRowStarts(std::vector<std::size_t>& starts, std::size_t first, std::size_t items,
                     std::size_t rows) {
  for (std::size_t r = starts.empty() ? 0 : 1; r <= rows; ++r) {
    starts.push_back(first + r * items / std::max<std::size_t>(rows, 1));
  }
}

// The tips in drawing order: the text's order, or with each node's children from the fewest tips
// to the most when ladderized. An explicit stack, since trees may be 10⁵ deep.
std::vector<std::uint32_t> tipOrder(const PhyloTree& tree, bool ladderize,
                                    const std::vector<std::size_t>& tipCount) {
  std::vector<std::uint32_t> order;
  if (tree.nodes.empty()) return order;
  std::vector<std::uint32_t> stack{0};
  std::vector<std::uint32_t> children;
  while (!stack.empty()) {
    const std::uint32_t n = stack.back();
    stack.pop_back();
    const PhyloTree::Node& node = tree.nodes[n];
    if (node.isTip()) {
      order.push_back(n);
      continue;
    }
    children.clear();
    for (std::uint32_t c = node.firstChild; c != kNoNode; c = tree.nodes[c].nextSibling) {
      children.push_back(c);
    }
    if (ladderize) {
      std::stable_sort(children.begin(), children.end(),
                       [&](std::uint32_t a, std::uint32_t b) { return tipCount[a] < tipCount[b]; });
    }
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  return order;
}

// The subset most of a row's items belong to in one column (the first met on a tie); kUnplaced
// where most belong to none or are not of the study.
std::uint32_t itemsSubset(const std::vector<std::uint32_t>& subsetOf,
                          const std::vector<std::uint32_t>& items, std::size_t first,
                          std::size_t end) {
  const auto subsetOfItem = [&](std::size_t at) {
    return items[at] == kUnplaced ? kUnplaced : subsetOf[items[at]];
  };
  return mostCommonSubset(first, end, subsetOfItem);
}

std::vector<TreePicture::Block> blocksOf(const TreePicture& picture,
                                         const DovelitionColumn& column) {
  std::vector<std::size_t> blockOf(column.subsetLabels.size(), static_cast<std::size_t>(-1));
  std::vector<TreePicture::Block> blocks;
  std::uint32_t previous = kUnplaced;
  for (std::size_t r = 0; r < picture.rows(); ++r) {
    const std::uint32_t subset = itemsSubset(column.subsetOf, picture.itemIndividual,
                                             picture.rowStart[r], picture.rowStart[r + 1]);
    // A run does not cross from the tree's rows into those of the individuals it leaves out.
    const bool continues = subset == previous && r != picture.treeRows;
    previous = subset;
    if (subset == kUnplaced) continue;
    if (blockOf[subset] == static_cast<std::size_t>(-1)) {
      blockOf[subset] = blocks.size();
      blocks.push_back({subset, 0, {}, 0, 0});
    }
    auto& runs = blocks[blockOf[subset]].runs;
    if (continues) {
      ++runs.back().rows;
    } else {
      runs.push_back({r, 1});
    }
  }
  return blocks;
}

// One colour scheme across the columns: a subset takes the colour of the subset of a column
// before it with the same members, or else of the one it shares most members with, unless another
// subset of its column has taken that colour already; the rest take colours in turn, those their
// column does not show yet first.
void colourBlocks(TreePicture& picture, const Placements& placements) {
  const std::size_t palette = pictureColours().size();
  constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
  // Per column: the block of each subset, or kNoBlock for a subset not drawn.
  std::vector<std::vector<std::size_t>> blockOfSubset;
  for (const TreePicture::Column& column : picture.columns) {
    auto& blocks = blockOfSubset.emplace_back(
        placements.dovelitions[column.dovelition].subsetLabels.size(), kNoBlock);
    for (std::size_t b = 0; b < column.blocks.size(); ++b) blocks[column.blocks[b].subset] = b;
  }
  std::vector<std::size_t> common;
  std::size_t next = 0;
  for (std::size_t at = 0; at < picture.columns.size(); ++at) {
    TreePicture::Column& drawn = picture.columns[at];
    const DovelitionColumn& column = placements.dovelitions[drawn.dovelition];
    std::vector<std::vector<std::uint32_t>> members(column.subsetLabels.size());
    for (std::uint32_t i = 0; i < column.subsetOf.size(); ++i) {
      if (column.subsetOf[i] != kUnplaced) members[column.subsetOf[i]].push_back(i);
    }
    std::vector<std::size_t> byColour(drawn.blocks.size());
    std::iota(byColour.begin(), byColour.end(), 0);
    std::stable_sort(byColour.begin(), byColour.end(), [&](std::size_t a, std::size_t b) {
      return members[drawn.blocks[a].subset].size() > members[drawn.blocks[b].subset].size();
    });
    std::vector<bool> taken(palette, false);
    std::vector<bool> coloured(drawn.blocks.size(), false);
    for (const std::size_t b : byColour) {
      TreePicture::Block& block = drawn.blocks[b];
      block.members = members[block.subset].size();
      // The best match among the subsets of the columns before: the same members first, then
      // the most members in common, then the earliest column, then the block nearest the top.
      std::optional<std::size_t> best;
      std::tuple<bool, std::size_t, std::size_t, std::size_t> bestRank{false, 0, 0, 0};
      for (std::size_t before = 0; before < at; ++before) {
        const TreePicture::Column& earlier = picture.columns[before];
        const DovelitionColumn& placed = placements.dovelitions[earlier.dovelition];
        common.assign(placed.subsetLabels.size(), 0);
        for (const std::uint32_t member : members[block.subset]) {
          const std::uint32_t other = placed.subsetOf[member];
          if (other != kUnplaced) ++common[other];
        }
        for (std::uint32_t other = 0; other < common.size(); ++other) {
          const std::size_t blockIndex = blockOfSubset[before][other];
          if (common[other] == 0 || blockIndex == kNoBlock) continue;
          const TreePicture::Block& found = earlier.blocks[blockIndex];
          if (taken[found.colour]) continue;
          const bool same = common[other] == block.members && found.members == block.members;
          const std::tuple<bool, std::size_t, std::size_t, std::size_t> rank{
              same, common[other], at - before, earlier.blocks.size() - blockIndex};
          if (!best || rank > bestRank) {
            best = found.colour;
            bestRank = rank;
          }
        }
      }
      if (!best) continue;
      block.colour = *best;
      taken[*best] = true;
      coloured[b] = true;
    }
    // The rest top to bottom, so that neighbours differ.
    for (std::size_t b = 0; b < drawn.blocks.size(); ++b) {
      if (coloured[b]) continue;
      std::size_t colour = next % palette;
      for (std::size_t tried = 0; tried < palette && taken[colour]; ++tried) {
        colour = ++next % palette;
      }
      ++next;
      drawn.blocks[b].colour = colour;
      taken[colour] = true;
    }
  }
}

// A round length for the scale bar: 1, 2 or 5 times a power of ten, at most a quarter of the
// deepest tip.
double scaleLengthFor(double deepest) {
  if (!(deepest > 0)) return 0;
  const double target = deepest / 4;
  const double power = std::pow(10.0, std::floor(std::log10(target)));
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= target) return step * power;
  }
  return power;
}

std::string lengthText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

void layOutTree(TreePicture& picture, const PhyloTree& tree, const TreePictureOptions& options,
                const std::vector<std::uint32_t>& rowOfTip) {
  const std::size_t count = tree.nodes.size();
  picture.nodeX.assign(count, 0);
  picture.nodeY.assign(count, 0);
  picture.lengthsDrawn = options.lengths && tree.hasLengths();
  std::vector<double> depth(count, 0);
  double deepest = 0;
  if (picture.lengthsDrawn) {
    for (std::size_t n = 1; n < count; ++n) {
      depth[n] = depth[tree.nodes[n].parent] + std::max(0.0, tree.nodes[n].length.value_or(0));
      deepest = std::max(deepest, depth[n]);
    }
    if (!(deepest > 0)) picture.lengthsDrawn = false;
  }
  if (!picture.lengthsDrawn) {
    // A cladogram: every tip at the right, each node one step left of its highest child.
    std::vector<double> height(count, 0);
    for (std::size_t n = count; n-- > 1;) {
      double& parent = height[tree.nodes[n].parent];
      parent = std::max(parent, height[n] + 1);
    }
    deepest = std::max(1.0, height[0]);
    for (std::size_t n = 0; n < count; ++n) depth[n] = deepest - height[n];
  }
  for (std::size_t n = 0; n < count; ++n) {
    picture.nodeX[n] = picture.treeLeft + depth[n] / deepest * picture.treeWidth;
  }
  picture.scaleLength = picture.lengthsDrawn ? scaleLengthFor(deepest) : 0;
  picture.scaleWidth = picture.scaleLength / deepest * picture.treeWidth;
  // Tips at their rows' middles, each node midway between its outermost children.
  std::vector<double> low(count, std::numeric_limits<double>::infinity());
  std::vector<double> high(count, -std::numeric_limits<double>::infinity());
  for (std::size_t n = count; n-- > 0;) {
    if (tree.nodes[n].isTip()) {
      const std::size_t row = rowOfTip[n];
      picture.nodeY[n] = picture.rowTop(row) + picture.rowHeight / 2;
    } else {
      picture.nodeY[n] = (low[n] + high[n]) / 2;
    }
    if (n == 0) break;
    const std::uint32_t parent = tree.nodes[n].parent;
    low[parent] = std::min(low[parent], picture.nodeY[n]);
    high[parent] = std::max(high[parent], picture.nodeY[n]);
  }
}

std::string treeNoteOf(const TreePicture& picture, const Placements& placements,
                       const TipMatching& matching) {
  const std::size_t individuals = placements.individuals.size();
  std::string note = std::to_string(individuals) +
                     (individuals == 1 ? " individual, " : " individuals, ") +
                     std::to_string(matching.matched) + " in the tree";
  if (!matching.foreignTips.empty()) {
    note += " (" + std::to_string(matching.foreignTips.size()) +
            (matching.foreignTips.size() == 1 ? " tip" : " tips") + " not in the study)";
  }
  note += ", " + std::to_string(picture.columns.size()) +
          (picture.columns.size() == 1 ? " dovelition" : " dovelitions");
  return note;
}

void layOutTreePicture(TreePicture& picture, const Placements& placements) {
  const std::size_t columns = picture.columns.size();
  const std::size_t items = picture.itemIndividual.size();
  picture.rowHeight = picture.rows() == 0
                          ? 0
                          : std::min(kNaturalRowHeight,
                                     kPictureMaxBodyHeight / static_cast<double>(picture.rows()));
  const double idFont = std::min(kLargestIdFont, std::floor(picture.rowHeight * 0.8));
  picture.idFontSize = idFont >= kSmallestIdFont && picture.rows() == items ? idFont : 0;
  picture.absentGap = picture.treeRows < picture.rows() && picture.treeRows > 0 ? 18 : 0;

  double labels = 0;
  if (picture.idFontSize > 0) {
    for (const Text& id : placements.individuals) {
      labels = std::max(labels, textWidth(id.view(), picture.idFontSize));
    }
    labels += 8;
  }
  double widest = kNarrowestAutomaticColumn;
  for (const TreePicture::Column& column : picture.columns) {
    for (const Text& label : placements.dovelitions[column.dovelition].subsetLabels) {
      widest = std::max(widest, textWidth(label.view(), kLabelFont) + 10);
    }
  }
  picture.columnWidth = std::min(widest, kWidestAutomaticColumn);
  picture.headingsRotated = false;
  double longest = 0;
  for (const TreePicture::Column& column : picture.columns) {
    const double heading = textWidth(column.heading, kHeadingFont, true);
    longest = std::max(longest, heading);
    if (heading > picture.columnWidth - 4) picture.headingsRotated = true;
  }
  const double headingBand =
      picture.headingsRotated ? std::min(longest, kLongestRotatedHeading) + 10 : kTitleLine;
  const double top = kMargin + (picture.title.empty() ? 0 : kTitleLine) + kNoteLine;
  picture.headerHeight = top + headingBand;

  picture.treeLeft = kMargin;
  picture.treeWidth = kTreeWidth;
  picture.labelsX = picture.treeLeft + picture.treeWidth + 6;
  double x = picture.labelsX + labels + 6;
  for (std::size_t c = 0; c < columns; ++c) {
    if (picture.columns[c].consensus && c > 0) x += kConsensusGap - kColumnGap;
    picture.columns[c].x = x;
    x += picture.columnWidth + kColumnGap;
  }
  picture.width = x - (columns > 0 ? kColumnGap : 0) + kMargin;
  const double text =
      std::max(textWidth(picture.title, kTitleFont, true), textWidth(picture.note, kNoteFont));
  picture.width =
      std::ceil(std::max(picture.width, std::min(text, kWidestAutomaticText) + 2 * kMargin));
  const double body = picture.rowHeight * static_cast<double>(picture.rows()) + picture.absentGap;
  picture.height = std::ceil(picture.headerHeight + body + kFooterHeight + kMargin);
}

void appendBlockPath(std::string& out, const TreePicture& picture,
                     const TreePicture::Column& column, const TreePicture::Block& block,
                     std::string_view attributes) {
  const std::string left = number(column.x);
  const std::string across = number(picture.columnWidth);
  const std::string back = number(-picture.columnWidth);
  out += "<path d=\"";
  for (const TreePicture::Run& run : block.runs) {
    const double height = picture.rowHeight * static_cast<double>(run.rows);
    out += 'M';
    out += left;
    out += ' ';
    out += number(picture.rowTop(run.firstRow));
    out += 'h';
    out += across;
    out += 'v';
    out += number(height >= 4 ? height - 1 : height);
    out += 'h';
    out += back;
    out += 'z';
  }
  out += "\" ";
  out += attributes;
  out += "/>\n";
}

void appendTreeColumn(std::string& out, const TreePicture& picture,
                      const TreePicture::Column& column, const DovelitionColumn& placed) {
  const double body = picture.rowHeight * static_cast<double>(picture.rows()) + picture.absentGap;
  appendColumnGround(out, column.x, picture.headerHeight, picture.columnWidth, body);
  const auto& colours = pictureColours();
  // A contradicted subset carries its dashed outline on its own path.
  for (const TreePicture::Block& block : column.blocks) {
    appendBlockPath(
        out, picture, column, block,
        "fill=\"" + colours[block.colour] + "\"" +
            (block.contradicted() ? std::string(" stroke=\"#222222\" stroke-width=\"2\" "
                                                "stroke-dasharray=\"5 3\"")
                                  : std::string()));
  }
  // One label per subset, on its tallest run where that holds it: runs of a column never share a
  // row, so labels cannot overlap.
  std::string labels;
  for (const TreePicture::Block& block : column.blocks) {
    const auto tallest =
        std::max_element(block.runs.begin(), block.runs.end(),
                         [](const auto& a, const auto& b) { return a.rows < b.rows; });
    appendSubsetLabel(labels, column.x, picture.columnWidth,
                      placed.subsetLabels[block.subset].view(), colours[block.colour],
                      picture.rowTop(tallest->firstRow),
                      picture.rowHeight * static_cast<double>(tallest->rows));
  }
  appendLabelGroup(out, labels);
}

// A path's straight stroke from (x, y), across ('H') or down ('V') to `to`.
void appendSegment(std::string& path, double x, double y, char direction, double to) {
  path += 'M';
  path += number(x);
  path += ' ';
  path += number(y);
  path += direction;
  path += number(to);
}

// The branches as two paths (the study's and, grey, those leading to tips it does not hold). A
// clade whose tips span less than two pixel rows is drawn as one stroke to its farthest tip, so
// that a tree of 10⁵ tips draws no more segments than its picture can show.
void appendBranches(std::string& out, const TreePicture& picture, const PhyloTree& tree,
                    const TipMatching& matching) {
  const std::size_t count = tree.nodes.size();
  std::vector<double> farthest(picture.nodeX);
  std::vector<double> low(picture.nodeY), high(picture.nodeY);
  for (std::size_t n = count; n-- > 1;) {
    const std::uint32_t parent = tree.nodes[n].parent;
    farthest[parent] = std::max(farthest[parent], farthest[n]);
    low[parent] = std::min(low[parent], low[n]);
    high[parent] = std::max(high[parent], high[n]);
  }
  std::string ink;
  std::string grey;
  std::vector<bool> hidden(count, false);
  for (std::size_t n = 0; n < count; ++n) {
    const PhyloTree::Node& node = tree.nodes[n];
    const std::uint32_t parent = node.parent;
    if (parent != kNoNode && (hidden[parent] || high[parent] - low[parent] < kCollapsedSpan)) {
      hidden[n] = true;
      continue;
    }
    const bool foreign = node.isTip() && matching.individualOfNode[n] == kNoNode;
    std::string& path = foreign ? grey : ink;
    const double y = picture.nodeY[n];
    const double from = parent == kNoNode ? picture.treeLeft : picture.nodeX[parent];
    const double to = high[n] - low[n] < kCollapsedSpan ? farthest[n] : picture.nodeX[n];
    if (to > from || parent == kNoNode) {
      appendSegment(path, from, y, 'H', std::max(to, from));
    }
    if (!node.isTip() && high[n] - low[n] >= kCollapsedSpan) {
      // The vertical joins the outermost children's branches.
      double top = std::numeric_limits<double>::infinity();
      double bottom = -top;
      for (std::uint32_t c = node.firstChild; c != kNoNode; c = tree.nodes[c].nextSibling) {
        top = std::min(top, picture.nodeY[c]);
        bottom = std::max(bottom, picture.nodeY[c]);
      }
      appendSegment(ink, picture.nodeX[n], top, 'V', bottom);
    }
  }
  out += "<path d=\"" + ink + "\" fill=\"none\" stroke=\"";
  out += kInk;
  out += "\" stroke-width=\"1\"/>\n";
  if (!grey.empty()) {
    out += "<path d=\"" + grey + "\" fill=\"none\" stroke=\"";
    out += kForeignInk;
    out += "\" stroke-width=\"1\"/>\n";
  }
}

// Support values over their branches, right-aligned at the node; one is left out where it would
// not fit its branch or would touch another.
void appendSupport(std::string& out, const TreePicture& picture, const PhyloTree& tree,
                   double minimum) {
  if (picture.rowHeight < kSupportFont) return;
  struct Box {
    double left, right, top, bottom;
  };
  std::vector<Box> placed;
  std::string texts;
  for (std::size_t n = 1; n < tree.nodes.size(); ++n) {
    const PhyloTree::Node& node = tree.nodes[n];
    if (node.isTip() || !node.support || *node.support < minimum) continue;
    const std::string text = node.label;
    const double right = picture.nodeX[n] - 2;
    const double left = right - textWidth(text, kSupportFont);
    if (left < picture.nodeX[node.parent] + 1) continue;
    const Box box{left, right, picture.nodeY[n] - 2 - kSupportFont, picture.nodeY[n] - 1};
    const bool touches = std::any_of(placed.begin(), placed.end(), [&](const Box& other) {
      return box.left < other.right && other.left < box.right && box.top < other.bottom &&
             other.top < box.bottom;
    });
    if (touches) continue;
    placed.push_back(box);
    appendText(texts, right, picture.nodeY[n] - 2, text);
  }
  if (texts.empty()) return;
  out += "<g font-size=\"" + number(kSupportFont) + "\" text-anchor=\"end\" fill=\"";
  out += kQuietInk;
  out += "\">\n" + texts + "</g>\n";
}

void appendTipLabels(std::string& out, const TreePicture& picture, const Placements& placements,
                     const PhyloTree& tree) {
  if (picture.idFontSize == 0) return;
  std::string leaders;
  std::string study;
  std::string foreign;
  const double treeRight = picture.treeLeft + picture.treeWidth;
  for (std::size_t item = 0; item < picture.itemIndividual.size(); ++item) {
    const double middle = picture.rowTop(item) + picture.rowHeight / 2;
    const double baseline = middle + picture.idFontSize * 0.35;
    const std::uint32_t tip = picture.itemTip[item];
    const std::uint32_t individual = picture.itemIndividual[item];
    if (tip != kNoNode && picture.nodeX[tip] < treeRight - 1) {
      appendSegment(leaders, picture.nodeX[tip] + 2, middle, 'H', treeRight);
    }
    if (individual == kUnplaced) {
      appendText(foreign, picture.labelsX, baseline, tree.nodes[tip].label);
    } else {
      appendText(study, picture.labelsX, baseline, placements.individuals[individual].view());
    }
  }
  if (!leaders.empty()) {
    out += "<path d=\"" + leaders + "\" fill=\"none\" stroke=\"";
    out += kLeaderInk;
    out += "\" stroke-width=\"0.6\" stroke-dasharray=\"1 2\"/>\n";
  }
  const std::string font = "<g font-size=\"" + number(picture.idFontSize) + "\" fill=\"";
  if (!study.empty()) out += font + std::string(kInk) + "\">\n" + study + "</g>\n";
  if (!foreign.empty()) out += font + std::string(kForeignInk) + "\">\n" + foreign + "</g>\n";
}

void appendTreeFooter(std::string& out, const TreePicture& picture) {
  const double bottom = picture.rowTop(picture.rows());
  if (picture.treeRows < picture.rows() && picture.absentGap > 0) {
    appendText(out, picture.labelsX, picture.rowTop(picture.treeRows) - 5, "not in the tree",
               "font-size=\"" + number(kNoteFont) + "\" font-style=\"italic\" fill=\"" +
                   std::string(kQuietInk) + "\"");
  }
  const double y = bottom + kFooterHeight - 8;
  if (picture.scaleLength > 0) {
    const double left = picture.treeLeft;
    const double right = left + picture.scaleWidth;
    out += "<path d=\"M" + number(left) + " " + number(y - 4) + "H" + number(right) + "M" +
           number(left) + " " + number(y - 7) + "V" + number(y - 1) + "M" + number(right) + " " +
           number(y - 7) + "V" + number(y - 1) + "\" fill=\"none\" stroke=\"";
    out += kInk;
    out += "\" stroke-width=\"1\"/>\n";
    appendText(out, right + 4, y, lengthText(picture.scaleLength),
               "font-size=\"" + number(kNoteFont) + "\" fill=\"" + std::string(kQuietInk) + "\"");
  }
  const bool contradicted =
      std::any_of(picture.columns.begin(), picture.columns.end(), [](const auto& column) {
        return std::any_of(column.blocks.begin(), column.blocks.end(),
                           [](const auto& block) { return block.contradicted(); });
      });
  if (contradicted && !picture.columns.empty()) {
    const double x = picture.labelsX;
    const std::string text = fitted("dashed outline: members in several clades of the tree",
                                    picture.width - x - kMargin, kNoteFont);
    if (!text.empty()) {
      appendText(out, x, y, text,
                 "font-size=\"" + number(kNoteFont) + "\" fill=\"" + std::string(kQuietInk) + "\"");
    }
  }
}

}  // namespace

double TreePicture::rowTop(std::size_t row) const noexcept {
  return headerHeight + rowHeight * static_cast<double>(row) +
         (treeRows < rows() && row >= treeRows ? absentGap : 0);
}

TreePicture drawTreePicture(const Placements& placements, const PhyloTree& tree,
                            const TreePictureOptions& options, std::string title) {
  TreePicture picture;
  picture.title = std::move(title);
  picture.matching = matchTips(tree, placements.individuals, options.match);
  const TipMatching& matching = picture.matching;

  std::vector<std::size_t> tipCount(tree.nodes.size(), 0);
  for (std::size_t n = tree.nodes.size(); n-- > 0;) {
    if (tree.nodes[n].isTip()) tipCount[n] = 1;
    if (n > 0) tipCount[tree.nodes[n].parent] += tipCount[n];
  }
  for (const std::uint32_t tip : tipOrder(tree, options.ladderize, tipCount)) {
    picture.itemTip.push_back(tip);
    picture.itemIndividual.push_back(
        matching.individualOfNode[tip] == kNoNode ? kUnplaced : matching.individualOfNode[tip]);
  }
  picture.treeItems = picture.itemTip.size();
  for (std::uint32_t i = 0; i < placements.individuals.size(); ++i) {
    if (matching.tipOfIndividual[i] != kNoNode) continue;
    picture.itemTip.push_back(kNoNode);
    picture.itemIndividual.push_back(i);
  }
  // One row per item while they fit; past that, the tree and the list below it share the rows of
  // pixels as their items do.
  const std::size_t items = picture.itemTip.size();
  const auto most = static_cast<std::size_t>(kPictureMaxBodyHeight);
  if (items <= most) {
    picture.treeRows = picture.treeItems;
    for (std::size_t r = 0; r <= items; ++r) picture.rowStart.push_back(r);
  } else {
    const std::size_t absent = items - picture.treeItems;
    picture.treeRows =
        std::clamp<std::size_t>(picture.treeItems * most / items, picture.treeItems > 0 ? 1 : 0,
                                absent > 0 ? most - 1 : most);
    appendRowStarts(picture.rowStart, 0, picture.treeItems, picture.treeRows);
    appendRowStarts(picture.rowStart, picture.treeItems, absent, most - picture.treeRows);
  }

  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (isConsensus(placements.dovelitions[d].label)) continue;
    picture.columns.push_back({d, placements.dovelitions[d].heading, false, 0, {}});
  }
  for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
    if (!isConsensus(placements.dovelitions[d].label)) continue;
    picture.columns.push_back({d, placements.dovelitions[d].heading, true, 0, {}});
  }
  for (TreePicture::Column& column : picture.columns) {
    const DovelitionColumn& placed = placements.dovelitions[column.dovelition];
    column.blocks = blocksOf(picture, placed);
    const std::vector<std::size_t> clades = cladesPerSubset(tree, matching, placed);
    for (TreePicture::Block& block : column.blocks) block.clades = clades[block.subset];
  }
  colourBlocks(picture, placements);
  picture.note = treeNoteOf(picture, placements, matching);
  layOutTreePicture(picture, placements);

  std::vector<std::uint32_t> rowOfTip(tree.nodes.size(), 0);
  for (std::size_t r = 0; r < picture.treeRows; ++r) {
    for (std::size_t item = picture.rowStart[r]; item < picture.rowStart[r + 1]; ++item) {
      rowOfTip[picture.itemTip[item]] = static_cast<std::uint32_t>(r);
    }
  }
  layOutTree(picture, tree, options, rowOfTip);
  return picture;
}

std::string treePictureSvg(const TreePicture& picture, const Placements& placements,
                           const PhyloTree& tree, const TreePictureOptions& options) {
  const TipMatching& matching = picture.matching;
  std::string out;
  appendPreamble(out, picture.width, picture.height, picture.title, picture.note);

  appendHeadings(out, picture);
  for (const TreePicture::Column& column : picture.columns) {
    appendTreeColumn(out, picture, column, placements.dovelitions[column.dovelition]);
  }
  if (!tree.nodes.empty()) appendBranches(out, picture, tree, matching);
  if (options.support) appendSupport(out, picture, tree, *options.support);
  appendTipLabels(out, picture, placements, tree);
  appendTreeFooter(out, picture);
  out += "</svg>\n";
  return out;
}

}  // namespace dovel
