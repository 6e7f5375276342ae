// The figures as SVG text: what the layout (picture_layout.cpp) placed, drawn element by element,
// with every text of the study escaped as the XML emitter escapes text.
#include <algorithm>
#include <limits>
#include <string_view>

#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tools/picture_text.h"

namespace dovel {

using namespace figure;

namespace {

// The SVG's opening, its white ground, the title's lines (where there is one) and the note's
// below it: the same top for the plain picture and the tree figure.
template <typename AnyPicture>
void appendPreamble(std::string& out, const AnyPicture& picture) {
  const double width = picture.width;
  const double height = picture.height;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
         number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) +
         "\" font-family=\"sans-serif\">\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + number(width) + "\" height=\"" + number(height) +
         "\" fill=\"#ffffff\"/>\n";
  double line = kMargin;
  const std::string titleFont = "font-size=\"" + number(kTitleFont) +
                                "\" font-weight=\"bold\" fill=\"" + std::string(kInk) + "\"";
  for (const std::string& text : picture.titleLines) {
    line += kTitleLine;
    appendText(out, kMargin, line - 5, text, titleFont);
  }
  const std::string noteFont =
      "font-size=\"" + number(kNoteFont) + "\" fill=\"" + std::string(kQuietInk) + "\"";
  for (const std::string& text : picture.noteLines) {
    line += kNoteLine;
    appendText(out, kMargin, line - 5, text, noteFont);
  }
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
      appendSvgText(out, text);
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
            : agreementText(column.adjustedRand);
    if (textWidth(text, kNoteFont) > picture.columnWidth + kColumnGap) continue;
    appendText(out, column.x + picture.columnWidth / 2, y, text, "text-anchor=\"middle\"");
  }
  out += "</g>\n";
}

}  // namespace

std::string pictureSvg(const Picture& picture, const Placements& placements) {
  std::string out;
  appendPreamble(out, picture);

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

constexpr std::uint32_t kNoNode = PhyloTree::kNone;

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
    const std::string text = supportText(*node.support);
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
  // The legend: on the scale bar's line beside it, or below it from the left.
  double line = picture.legendX < picture.labelsX ? y + kNoteLine : y;
  for (const std::string& text : picture.legendLines) {
    appendText(out, picture.legendX, line, text,
               "font-size=\"" + number(kNoteFont) + "\" fill=\"" + std::string(kQuietInk) + "\"");
    line += kNoteLine;
  }
}

}  // namespace

std::string treePictureSvg(const TreePicture& picture, const Placements& placements,
                           const PhyloTree& tree, const TreePictureOptions& options) {
  const TipMatching& matching = picture.matching;
  std::string out;
  appendPreamble(out, picture);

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
