// The panes' layout: every line one line height below the one before, the text as wide as its
// longest line, clicks and the cursor at the characters drawn there, and only the lines shown
// shaped, however long the text.
#include "dovel_parser/gui/pane_layout.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/pane_text.h"

namespace {

// A pane's text widget as the window sets it up, filled from a file with these bytes.
struct Pane {
  explicit Pane(const QByteArray& bytes) {
    widget.setLineWrapMode(QTextEdit::NoWrap);
    widget.setFont(gui::paneFont());
    widget.document()->setDocumentMargin(8);
    widget.setReadOnly(true);
    widget.setUndoRedoEnabled(false);
    widget.setTabStopDistance(4 * QFontMetricsF(widget.font()).horizontalAdvance(' '));
    layout = gui::PaneLayout::install(*widget.document());
    widget.resize(400, 300);
    QFile file(folder.filePath("text"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("cannot write the pane's file");
    file.close();
    gui::PaneText text(file.fileName());
    gui::fillPane(widget, text);
  }

  qreal lineHeight() const { return QFontMetrics(widget.font()).lineSpacing(); }
  qreal advance() const { return QFontMetricsF(widget.font()).horizontalAdvance('x'); }

  // The place of a character position in the document's own coordinates.
  QRect cursorRectAt(int position) {
    QTextCursor cursor(widget.document());
    cursor.setPosition(position);
    return widget.cursorRect(cursor).translated(widget.horizontalScrollBar()->value(),
                                                widget.verticalScrollBar()->value());
  }

  QTemporaryDir folder;
  QTextEdit widget;
  gui::PaneLayout* layout = nullptr;
};

QByteArray numberedLines(int count, const QByteArray& breakText = "\n") {
  QByteArray bytes;
  for (int line = 0; line < count; ++line) bytes += "line " + QByteArray::number(line) + breakText;
  return bytes;
}

// How many pixels of the image have this colour.
int pixelsOf(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

}  // namespace

class PaneLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setStyle("Fusion");
    app::skin::apply(*qApp);
  }

  // The height is the lines' count in line heights, whatever ends the lines and however they fall
  // into the document's blocks; the width is the longest line's, a tab reaching the next stop.
  void theTextIsAsHighAsItsLinesAndAsWideAsItsLongestLine_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("widestColumns");
    QTest::newRow("one line") << QByteArray("abc") << 1 << 3;
    QTest::newRow("LF, final break") << QByteArray("a\nbbbbb\ncc\n") << 4 << 5;
    QTest::newRow("CRLF") << QByteArray("a\r\nbbbbbbb\r\n") << 3 << 7;
    QTest::newRow("CR") << QByteArray("a\rbb\rccc") << 3 << 3;
    QTest::newRow("blank lines") << QByteArray("\n\n\n") << 4 << 0;
    QTest::newRow("tabs") << QByteArray("\t\tx\nab\tc") << 2 << 9;
    QTest::newRow("many blocks") << numberedLines(1000) << 1001 << 8;
  }

  void theTextIsAsHighAsItsLinesAndAsWideAsItsLongestLine() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    QFETCH(int, widestColumns);
    Pane pane(bytes);
    const QSizeF size = pane.layout->documentSize();
    QCOMPARE(size.height(), lines * pane.lineHeight() + 16);
    // One column more keeps room for the cursor after the longest line.
    QCOMPARE(size.width(), (widestColumns + 1) * pane.advance() + 16);
  }

  // The cursor of every line's start stands one line height below the one before, and a click
  // there lands on that line's first character; the same across the blocks the text falls into.
  void linesStandOneLineHeightApart() {
    Pane pane(numberedLines(300));
    pane.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane.widget));
    const QString text = pane.widget.toPlainText();
    qsizetype start = 0;
    for (int line = 0; line < 300; ++line) {
      const QRect rect = pane.cursorRectAt(static_cast<int>(start));
      QCOMPARE(rect.top(), qRound(8 + line * pane.lineHeight()));
      const QPointF inside(8 + 0.2 * pane.advance(), 8 + (line + 0.5) * pane.lineHeight());
      QCOMPARE(pane.layout->hitTest(inside, Qt::FuzzyHit), start);
      // Three characters in, past "lin".
      const QPointF third(8 + 3.2 * pane.advance(), inside.y());
      QCOMPARE(pane.layout->hitTest(third, Qt::FuzzyHit), start + 3);
      start = text.indexOf('\n', start) + 1;
    }
    // Beside the text: an exact hit finds nothing, a fuzzy one the nearest place.
    const QPointF beyond(8 + 50 * pane.advance(), 8 + 0.5 * pane.lineHeight());
    QCOMPARE(pane.layout->hitTest(beyond, Qt::ExactHit), -1);
    QCOMPARE(pane.layout->hitTest(beyond, Qt::FuzzyHit), int(QStringLiteral("line 0").size()));
  }

  // The text is drawn, and a selection in the palette's highlight colour; nothing is selected
  // until the user selects.
  void theTextAndASelectionAreDrawn() {
    Pane pane("first line\nsecond line\n");
    pane.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane.widget));
    const QColor highlight = pane.widget.palette().color(QPalette::Highlight);
    const QColor text = pane.widget.palette().color(QPalette::Text);
    const QImage shown = pane.widget.viewport()->grab().toImage();
    QCOMPARE(pixelsOf(shown, highlight), 0);
    QVERIFY(pixelsOf(shown.copy(0, 0, shown.width(), qRound(8 + pane.lineHeight())), text) > 0);

    pane.widget.selectAll();
    const QImage selected = pane.widget.viewport()->grab().toImage();
    QVERIFY(pixelsOf(selected, highlight) > 0);
  }

  // A text of hundreds of thousands of lines: showing its top and then its end shapes only the
  // lines around what is shown, and the scroll bar's end shows the last line.
  void onlyTheLinesShownAreShaped() {
    constexpr int kLines = 200000;
    Pane pane(numberedLines(kLines));
    pane.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane.widget));
    QApplication::processEvents();
    QVERIFY2(pane.layout->shapedBlocks() <= 4,
             qPrintable(QString::number(pane.layout->shapedBlocks())));
    pane.widget.moveCursor(QTextCursor::End);
    QApplication::processEvents();
    QVERIFY(pane.widget.viewport()->grab().toImage().height() > 0);
    QVERIFY2(pane.layout->shapedBlocks() <= 8,
             qPrintable(QString::number(pane.layout->shapedBlocks())));
    const int last = pane.widget.document()->characterCount() - 1;
    QCOMPARE(pane.cursorRectAt(last).top(), qRound(8 + kLines * pane.lineHeight()));
    // At the scroll bar's end the last line is in view, and the one before it above it.
    QTextCursor end(pane.widget.document());
    end.setPosition(last);
    QVERIFY(pane.widget.viewport()->rect().contains(pane.widget.cursorRect(end)));
  }

  // A new text in the same pane is measured afresh: a longer line widens it, fewer lines shorten
  // it.
  void aNewTextIsMeasuredAfresh() {
    Pane pane(numberedLines(50));
    QTextCursor cursor(pane.widget.document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("a much longer line than any before\nend"));
    QCOMPARE(pane.layout->documentSize().height(), 2 * pane.lineHeight() + 16);
    QCOMPARE(pane.layout->documentSize().width(), 35 * pane.advance() + 16);

    // The same length and the same number of lines, other widths.
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("ab\ncd"));
    QCOMPARE(pane.layout->documentSize().width(), 3 * pane.advance() + 16);
    cursor.select(QTextCursor::Document);
    cursor.insertText(QStringLiteral("a\nbcd"));
    QCOMPARE(pane.layout->documentSize().width(), 4 * pane.advance() + 16);
  }

  // A new width offered by the widget (it is resized) changes nothing, and costs no new count.
  void resizingKeepsTheMeasures() {
    Pane pane(numberedLines(100));
    pane.widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane.widget));
    QSignalSpy sizes(pane.layout, &QAbstractTextDocumentLayout::documentSizeChanged);
    const QSizeF before = pane.layout->documentSize();
    pane.widget.resize(250, 200);
    QTRY_COMPARE(pane.widget.size(), QSize(250, 200));
    QApplication::processEvents();
    QCOMPARE(pane.layout->documentSize(), before);
    QCOMPARE(sizes.count(), 0);
  }
};

QTEST_MAIN(PaneLayoutTest)
#include "pane_layout_test.moc"
