/*
 * Places every line of a document by arithmetic: each line has one fixed height, so a running
 * count of lines per block gives every block's top. Measuring walks the characters once to fill
 * that table and estimate the widest line; painting, hit testing and block queries then use it to
 * find a block and shape just that one. Shaped blocks go into a bounded queue, which later shaping
 * trims from its oldest end. A change to the text, font, margin or tab stop must rebuild the table
 * before positions are asked for again, and documentChanged does this.
 */
#include "dovel_parser/gui/pane_layout.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <climits>
#include <cmath>

namespace gui {

namespace {

// Blocks that keep their shaped lines: a few screenfuls of the largest block the panes make
// (64 lines), so the lines just shown and the ones around them stay shaped while scrolling.
constexpr std::size_t kShapedBlocksKept = 256;

}  // namespace

PaneLayout* PaneLayout::install(QTextDocument& document) {
  auto* layout = new PaneLayout(&document);
  document.setDocumentLayout(layout);
  return layout;
}

// Measures at once, so sizes and positions are usable before the first change is announced.
PaneLayout::PaneLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {
  // Told just before the layout hears of the change: a change of the text, not merely of the
  // width the widget offers (which never matters here: lines do not wrap).
  connect(document, &QTextDocument::contentsChange, this, [this] { contentChanged_ = true; });
  metrics_ = currentMetrics();
  measureAll();
}

PaneLayout::Metrics PaneLayout::currentMetrics() const {
  const QTextDocument& text = *document();
  return {text.defaultFont(), text.documentMargin(), text.defaultTextOption().tabStopDistance()};
}

// Rebuilds the line table and the width in one pass over the characters. Widths are counted in
// columns and multiplied by the advance of one character at the end, so no text is shaped here.
void PaneLayout::measureAll() {
  const QFontMetricsF metrics(metrics_.font);
  // At least 1, because positions are divided by this height to find a line.
  lineHeight_ = std::max(1, QFontMetrics(metrics_.font).lineSpacing());
  margin_ = metrics_.margin;
  const qreal advance = metrics.horizontalAdvance(QLatin1Char('x'));
  // The tab stop in whole columns: a distance of 80 with an advance of 8 gives 10. Without a
  // usable advance or distance it is 8 columns.
  const qint64 tabColumns = advance > 0 && metrics_.tabStop > 0
                                ? std::max<qint64>(1, qRound(metrics_.tabStop / advance))
                                : 8;
  const QTextDocument& text = *document();
  firstLine_.clear();
  firstLine_.reserve(static_cast<std::size_t>(text.blockCount()) + 1);
  // Blocks of 3, 1 and 2 lines give 0, 3, 4, 6: each entry is its block's first line, and the last
  // is the total.
  firstLine_.push_back(0);
  qint64 lines = 0;
  qint64 widest = 0;
  for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
    const QString characters = block.text();
    qint64 column = 0;
    // An empty block still takes up one line.
    ++lines;
    for (const QChar c : characters) {
      if (c == QChar::LineSeparator) {
        widest = std::max(widest, column);
        column = 0;
        ++lines;
      } else if (c == QLatin1Char('\t')) {
        // Moves on to the next tab stop: with stops every 10 columns, a tab at column 13 leads to
        // 20, and one at 20 leads to 30.
        column = (column / tabColumns + 1) * tabColumns;
      } else {
        ++column;
      }
    }
    widest = std::max(widest, column);
    firstLine_.push_back(lines);
  }
  // One character more for the cursor after the longest line.
  width_ = static_cast<qreal>(widest + 1) * advance + 2 * margin_;
}

void PaneLayout::documentChanged(int from, int removed, int added) {
  const Metrics now = currentMetrics();
  const bool metricsChanged = !(now == metrics_);
  // The whole text told again unchanged: the widget offers a new width, which changes nothing.
  const bool announcedAgain = from == 0 && (removed == 0 || removed == added) &&
                              added == document()->characterCount() &&
                              document()->blockCount() + 1 == static_cast<int>(firstLine_.size());
  if (contentChanged_ || metricsChanged || !announcedAgain) {
    forgetShapedBeyond(0);
    if (metricsChanged) {
      // A new font or tab stop makes every shape stale, whereas an edit only affects the blocks it
      // touched.
      for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        block.clearLayout();
    } else {
      // When the range ends past the last block this is invalid, and the loop below runs to the
      // end of the document.
      const QTextBlock last = document()->findBlock(from + added);
      for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
        block.clearLayout();
        if (block == last) break;
      }
    }
    metrics_ = now;
    // The wider width found by shaping belonged to the former text or font.
    shapedWidth_ = 0;
    measureAll();
    contentChanged_ = false;
    emit documentSizeChanged(documentSize());
  }
  emit update();
}

int PaneLayout::blockNumberAt(qreal y) const {
  const qint64 total = firstLine_.back();
  if (total <= 0) return 0;
  const qreal line = std::floor(y / lineHeight_);
  // Clamped while still a floating-point number, so a height far outside the text never reaches
  // the integer conversion.
  const qint64 index =
      line <= 0 ? 0 : (line >= static_cast<qreal>(total) ? total - 1 : static_cast<qint64>(line));
  const auto after = std::upper_bound(firstLine_.begin(), firstLine_.end() - 1, index);
  return static_cast<int>(after - firstLine_.begin()) - 1;
}

void PaneLayout::shape(const QTextBlock& block) const {
  QTextLayout* layout = block.layout();
  // A layout that already has lines is current, since changes clear it; shaping it again would
  // also queue the block twice.
  if (!layout || layout->lineCount() > 0) return;
  QTextOption option = document()->defaultTextOption();
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->beginLayout();
  qreal y = 0;
  qreal widest = 0;
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLineWidth(qreal(INT_MAX));
    line.setPosition(QPointF(0, y));
    // Advances by the common height and not the line's own, so that shaped lines stand where the
    // table says, even when a fallback font is taller.
    y += lineHeight_;
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout->endLayout();
  shaped_.push_back(block.blockNumber());
  forgetShapedBeyond(kShapedBlocksKept);
  // Characters wider than the font's own (from a fallback font) can make a line wider than its
  // count of characters said; the scroll bars then learn of it once the painting is over.
  if (widest + 2 * margin_ > std::max(width_, shapedWidth_)) {
    shapedWidth_ = widest + 2 * margin_;
    // The layout is also the context of the queued call, so the call is dropped if the layout is
    // destroyed first.
    QMetaObject::invokeMethod(
        const_cast<PaneLayout*>(this),
        [this] { emit const_cast<PaneLayout*>(this)->documentSizeChanged(documentSize()); },
        Qt::QueuedConnection);
  }
}

// Drops the oldest shapes until the given number remain; zero drops them all. A number that no
// longer names a block is just removed.
void PaneLayout::forgetShapedBeyond(std::size_t kept) const {
  while (shaped_.size() > kept) {
    QTextBlock block = document()->findBlockByNumber(shaped_.front());
    shaped_.pop_front();
    if (block.isValid()) block.clearLayout();
  }
}

void PaneLayout::draw(QPainter* painter, const PaintContext& context) {
  const QTextDocument& text = *document();
  const QRectF whole(QPointF(0, 0), documentSize());
  const QRectF clip = context.clip.isValid() ? context.clip : whole;
  const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
  painter->save();
  painter->setPen(context.palette.color(QPalette::Text));
  // Block lookup counts from the top of the text, so the margin is taken off first.
  int number = blockNumberAt(clip.top() - margin_);
  for (QTextBlock block = text.findBlockByNumber(number); block.isValid();
       block = block.next(), ++number) {
    const qreal top = blockTop(number);
    if (top > clip.bottom()) break;
    shape(block);
    QTextLayout* layout = block.layout();
    layout->setPosition(QPointF(margin_, top));
    const int start = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection& selection : context.selections) {
      // Relative to the block, and possibly outside it: for a block at 100, a selection from 90 to
      // 120 gives -10 to 20.
      const int from = selection.cursor.selectionStart() - start;
      const int to = selection.cursor.selectionEnd() - start;
      if (from < length && to > 0 && to > from) {
        QTextLayout::FormatRange range;
        range.start = from;
        range.length = to - from;
        range.format = selection.format;
        selections.append(range);
      }
    }
    layout->draw(painter, QPointF(), selections, clip);
    if (context.cursorPosition >= start && context.cursorPosition < start + length)
      layout->drawCursor(painter, QPointF(), context.cursorPosition - start, cursorWidth);
  }
  painter->restore();
}

int PaneLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
  const int number = blockNumberAt(point.y() - margin_);
  const QTextBlock block = document()->findBlockByNumber(number);
  if (!block.isValid()) return -1;
  shape(block);
  const QTextLayout* layout = block.layout();
  if (layout->lineCount() == 0) return block.position();
  const qreal y = point.y() - blockTop(number);
  // A point above or below the block's lines is taken to the nearest one; the exact test below
  // still rejects it.
  const int index =
      std::clamp(static_cast<int>(std::floor(y / lineHeight_)), 0, layout->lineCount() - 1);
  const QTextLine line = layout->lineAt(index);
  const qreal x = point.x() - margin_;
  if (accuracy == Qt::ExactHit &&
      (y < 0 || y >= layout->lineCount() * lineHeight_ || x < 0 || x > line.naturalTextWidth()))
    return -1;
  return block.position() + line.xToCursor(x);
}

int PaneLayout::pageCount() const {
  return 1;
}

QSizeF PaneLayout::documentSize() const {
  return {std::max(width_, shapedWidth_),
          static_cast<qreal>(firstLine_.back()) * lineHeight_ + 2 * margin_};
}

QRectF PaneLayout::frameBoundingRect(QTextFrame*) const {
  return {QPointF(0, 0), documentSize()};
}

QRectF PaneLayout::blockBoundingRect(const QTextBlock& block) const {
  if (!block.isValid()) return {};
  const int number = block.blockNumber();
  // The line count below also reads the following entry, so a block the table does not yet cover
  // gets an empty rectangle.
  if (number < 0 || number + 1 >= static_cast<int>(firstLine_.size())) return {};
  // Whoever asks where a block is goes on to ask for its lines (the cursor's place, for one).
  shape(block);
  const qreal top = blockTop(number);
  block.layout()->setPosition(QPointF(margin_, top));
  const qint64 lines = firstLine_[number + 1] - firstLine_[number];
  return {margin_, top, documentSize().width() - 2 * margin_,
          static_cast<qreal>(lines) * lineHeight_};
}

}  // namespace gui
