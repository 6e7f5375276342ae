// The layout of a pane's text: lines of one fixed-pitch font that never wrap, so where every line
// stands is known from the count of lines before it, without shaping them. Only the lines that are
// drawn, hit or asked for are shaped, when they are first needed; the text of a large study
// (millions of lines) is thus never shaped as a whole, neither at once nor in the background.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QSizeF>
#include <deque>
#include <vector>

class QTextDocument;

namespace gui {

class PaneLayout : public QAbstractTextDocumentLayout {
  Q_OBJECT

 public:
  // Lays out the document from now on; the document takes ownership (setDocumentLayout).
  static PaneLayout* install(QTextDocument& document);

  explicit PaneLayout(QTextDocument* document);

  void draw(QPainter* painter, const PaintContext& context) override;
  int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
  int pageCount() const override;
  QSizeF documentSize() const override;
  QRectF frameBoundingRect(QTextFrame* frame) const override;
  QRectF blockBoundingRect(const QTextBlock& block) const override;

  // The blocks shaped so far and still kept: a test's and a measurement's view of the laziness.
  int shapedBlocks() const { return static_cast<int>(shaped_.size()); }

 protected:
  void documentChanged(int from, int removed, int added) override;

 private:
  // What the positions depend on besides the text.
  struct Metrics {
    QFont font;
    qreal margin = 0;
    qreal tabStop = 0;
    bool operator==(const Metrics& other) const {
      return font == other.font && margin == other.margin && tabStop == other.tabStop;
    }
  };

  Metrics currentMetrics() const;
  // Counts the lines of every block and the widest line, from the characters alone.
  void measureAll();
  // The block whose lines cover the height y (relative to the text's top), clamped to the text.
  int blockNumberAt(qreal y) const;
  qreal blockTop(int number) const { return margin_ + firstLine_[number] * lineHeight_; }
  // Shapes the block's lines when they are not yet, placing line i at i line heights.
  void shape(const QTextBlock& block) const;
  void forgetShapedBeyond(std::size_t kept) const;

  Metrics metrics_;
  qreal lineHeight_ = 1;
  qreal margin_ = 0;
  qreal width_ = 0;
  // The number of lines before each block, and the total at the end.
  std::vector<qint64> firstLine_{0};
  bool contentChanged_ = true;
  // The blocks shaped, oldest first: beyond a bound the oldest lose their shapes again, so
  // scrolling through the whole text keeps no more than a screenful or so of shaped lines.
  mutable std::deque<int> shaped_;
  mutable qreal shapedWidth_ = 0;
};

}  // namespace gui
