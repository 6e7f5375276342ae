// Recoloured SVG pictures and icons, the logo that scales with its height, frames and lines.
#include <QEvent>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

#include "common/widgets/graphics.h"

namespace {

// A 20 × 10 drawing: a black square on the left, a red one on the right, nothing between.
const QByteArray twoSquares =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
    "<rect x=\"0\" y=\"0\" width=\"8\" height=\"10\" fill=\"#000\"/>"
    "<rect x=\"12\" y=\"0\" width=\"8\" height=\"10\" fill=\"#f00\"/></svg>";

// Gives an empty path when the file cannot be opened or is not written in full. The file closes on
// return, so its content is on disk before a test reads it. An existing file of that name is
// replaced.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& content) {
  const QString path = folder.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
  return path;
}

// The value keeps its alpha, so a test can tell a transparent place from a black one. The point
// must lie inside the pixmap.
QRgb pixel(const QPixmap& pixmap, int x, int y) {
  return pixmap.toImage().pixel(x, y);
}

// A new pixmap has undefined content until it is filled. The colour does not matter to the tests,
// which look only at sizes and cache keys.
QPixmap filledPixmap(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::darkGreen);
  return pixmap;
}

// Delivers the event at once and without showing the widget, so a test can compare its state just
// before and just after.
void polish(QWidget& widget) {
  QEvent request(QEvent::PolishRequest);
  QCoreApplication::sendEvent(&widget, &request);
}

}  // namespace

// The tests share one folder and some reuse a file name, but each writes the file it reads, so
// their order does not matter.
class KitGraphicsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder;

 private slots:
  // Qt Test runs this first and runs no test if it fails, so the others can rely on the folder.
  void initTestCase() { QVERIFY(folder.isValid()); }

  void loadAndMap_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<ColorMap>("colormap");
    QTest::addColumn<QString>("expected");
    // The order of the pairs matters: where two keys fit at the same place, the one given first is
    // used.
    const ColorMap brownRed = {{"#000", "#655c5d"}, {"#f00", "#ee4e5f"}};
    QTest::newRow("no map leaves the text")
        << "<g fill=\"#000\"/>" << ColorMap{} << "<g fill=\"#000\"/>";
    QTest::newRow("every place of the text")
        << "<g fill=\"#000\" style=\"stroke:#f00\"><title>#000</title></g>" << brownRed
        << "<g fill=\"#655c5d\" style=\"stroke:#ee4e5f\"><title>#655c5d</title></g>";
    // Keys are matched as plain text, not as whole colours: the first four characters of "#000000"
    // are replaced and "000" is left standing.
    QTest::newRow("start of a longer colour") << "#000000" << brownRed << "#655c5d000";
    QTest::newRow("letter case counts") << "#F00 #f00" << brownRed << "#F00 #ee4e5f";
    // Both keys fit at the start. "#f00" comes first in the map and leaves "88", giving "#aaa88";
    // in the next row "#f008" comes first and leaves only "8".
    QTest::newRow("earlier key wins over longer")
        << "#f0088" << ColorMap{{"#f00", "#aaa"}, {"#f008", "#bbb"}} << "#aaa88";
    QTest::newRow("longer key first wins")
        << "#f0088" << ColorMap{{"#f008", "#bbb"}, {"#f00", "#aaa"}} << "#bbb8";
    // Two colours can be swapped because the text is passed over once. Replacing one key after the
    // other would turn both into "#f00" and then both into "#000".
    QTest::newRow("replacements are not scanned again")
        << "#000 #f00" << ColorMap{{"#000", "#f00"}, {"#f00", "#000"}} << "#f00 #000";
    // Matches that touch are both replaced, while the "#00" at the end is too short for the key
    // and stays.
    QTest::newRow("overlapping occurrences") << "#000#000#00" << brownRed << "#655c5d#655c5d#00";
    QTest::newRow("text beyond ASCII stays")
        << "<desc>Fröschè #000 🐸</desc>" << brownRed << "<desc>Fröschè #655c5d 🐸</desc>";
    QTest::newRow("empty file") << "" << brownRed << "";
  }

  void loadAndMap() {
    QFETCH(QString, text);
    QFETCH(ColorMap, colormap);
    QFETCH(QString, expected);
    const QString path = writeFile(folder, "map.svg", text.toUtf8());
    // The comparison is between UTF-8 bytes, so a character damaged in decoding or encoding would
    // show.
    QCOMPARE(VectorPixmap::loadAndMap(path, colormap), expected.toUtf8());
  }

  void missingFileFailsWithItsName() {
    const QString path = folder.filePath("nowhere/open.svg");
    try {
      VectorPixmap::loadAndMap(path);
      // Reached only if nothing was thrown; without it, the test would pass when the call
      // succeeds.
      QFAIL("no failure");
    } catch (const std::runtime_error& error) {
      QCOMPARE(QString::fromUtf8(error.what()), "Vector resource not found: " + path);
    }
    // The constructors must pass the failure on too, instead of ending up with an empty picture or
    // icon.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, VectorPixmap{path});
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             VectorIcon{path, {{QIcon::Normal, {{"#000", "#111"}}}}});
  }

  void bytesThatAreNotUtf8Fail_data() {
    QTest::addColumn<ColorMap>("colormap");
    // Without a map there is nothing to replace, yet the bytes still have to be checked.
    QTest::newRow("without map") << ColorMap{};
    QTest::newRow("with map") << ColorMap{{"#000", "#111"}};
  }

  void bytesThatAreNotUtf8Fail() {
    QFETCH(ColorMap, colormap);
    // The byte F6 is "ö" in Latin-1 but cannot stand alone in UTF-8. The escape ends before the
    // "s", which is not a hexadecimal digit.
    const QString path = writeFile(folder, "latin1.svg", "<svg><desc>Fr\xf6sche</desc></svg>");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, VectorPixmap::loadAndMap(path, colormap));
  }

  void rendersAsDrawnAtDeclaredSize() {
    const QString path = writeFile(folder, "squares.svg", twoSquares);
    const VectorPixmap pixmap(path);
    QCOMPARE(pixmap.size(), QSize(20, 10));
    // The points lie well inside each area, away from smoothed edges: 3 in the black square (0 to
    // 8), 16 in the red one (12 to 20) and 10 in the gap, which must stay transparent.
    QCOMPARE(pixel(pixmap, 3, 5), qRgba(0, 0, 0, 255));
    QCOMPARE(pixel(pixmap, 16, 5), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(pixel(pixmap, 10, 5)), 0);
  }

  void rendersRecolouredAtGivenSize() {
    const QString path = writeFile(folder, "squares.svg", twoSquares);
    // Twice the declared size doubles the coordinates: black covers 0 to 16, the gap 16 to 24 and
    // red 24 to 40, hence the points 6, 20 and 32.
    const VectorPixmap pixmap(path, QSize(40, 20), {{"#000", "#655c5d"}, {"#f00", "#ee4e5f"}});
    QCOMPARE(pixmap.size(), QSize(40, 20));
    QCOMPARE(QColor(pixel(pixmap, 6, 10)), QColor("#655c5d"));
    QCOMPARE(QColor(pixel(pixmap, 32, 10)), QColor("#ee4e5f"));
    QCOMPARE(qAlpha(pixel(pixmap, 20, 10)), 0);
  }

  void unreadableDrawingGivesEmptyPixmap() {
    const QString path = writeFile(folder, "broken.svg", "this is no drawing");
    // Content that is text but no drawing gives a null pixmap and no exception, unlike a missing
    // file. The second check shows that a requested size does not produce a blank picture instead.
    QVERIFY(VectorPixmap(path).isNull());
    QVERIFY(VectorPixmap(path, QSize(16, 16)).isNull());
  }

  void iconDrawsEachModeWithItsMap() {
    const QString path = writeFile(folder, "squares.svg", twoSquares);
    const VectorIcon icon(path, {{QIcon::Normal, {{"#000", "#655c5d"}, {"#f00", "#ee4e5f"}}},
                                 {QIcon::Disabled, {{"#000", "#abaaa8"}, {"#f00", "#eb6a4a"}}}});
    // Asking for the drawing's own size keeps its coordinates valid for the points below.
    const QPixmap normal = icon.pixmap(QSize(20, 10), QIcon::Normal);
    const QPixmap disabled = icon.pixmap(QSize(20, 10), QIcon::Disabled);
    QCOMPARE(QColor(pixel(normal, 3, 5)), QColor("#655c5d"));
    QCOMPARE(QColor(pixel(normal, 16, 5)), QColor("#ee4e5f"));
    // These exact colours come from the map for the disabled mode; Qt's own greying of the normal
    // picture would not give them.
    QCOMPARE(QColor(pixel(disabled, 3, 5)), QColor("#abaaa8"));
    QCOMPARE(QColor(pixel(disabled, 16, 5)), QColor("#eb6a4a"));
  }

  void scalingImageAsksForNothingUntilPolished() {
    ScalingImage empty;
    QCOMPARE(empty.sizeHint(), QSize(1, 1));
    QVERIFY(empty.logo().isNull());
    // With no logo there is no ratio of width to height to work from, so polishing has to leave
    // the hint alone.
    polish(empty);
    QCOMPARE(empty.sizeHint(), QSize(1, 1));

    ScalingImage image(filledPixmap(200, 100));
    image.setFixedHeight(64);
    // Neither the logo nor the fixed height changes the hint before polishing. Afterwards it is
    // the height times the logo's ratio: 64 × 200 / 100 = 128.
    QCOMPARE(image.sizeHint(), QSize(1, 1));
    polish(image);
    QCOMPARE(image.sizeHint(), QSize(128, 64));
    // The minimum stays at one pixel, so the wide hint does not stop a layout from shrinking the
    // image.
    QCOMPARE(image.minimumSizeHint(), QSize(1, 1));
  }

  void scalingImageFollowsItsHeight_data() {
    QTest::addColumn<QSize>("logo");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("shown");
    // The width is the height times the logo's width over its height; for the 3:1 logo, 20 × 300 /
    // 100 = 60.
    QTest::newRow("2:1 at 64") << QSize(200, 100) << 64 << QSize(128, 64);
    QTest::newRow("1:1 at 32") << QSize(50, 50) << 32 << QSize(32, 32);
    QTest::newRow("3:1 at 20") << QSize(300, 100) << 20 << QSize(60, 20);
    QTest::newRow("fraction rounds to nearest") << QSize(100, 64) << 32 << QSize(50, 32);
  }

  void scalingImageFollowsItsHeight() {
    QFETCH(QSize, logo);
    QFETCH(int, height);
    QFETCH(QSize, shown);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // Created without a parent; adding it to the layout makes it a child of the window, which then
    // deletes it.
    auto* image = new ScalingImage;
    image->setFixedHeight(height);
    image->setLogo(filledPixmap(logo.width(), logo.height()));
    layout->addWidget(image);
    // Takes up the rest of the 600 pixels, so the image gets the width it asks for and is not
    // stretched.
    layout->addStretch(1);
    window.resize(600, height + 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The size settles through events after the window appears, so both checks retry: first the
    // hint, then the width the layout makes of it.
    QTRY_COMPARE(image->sizeHint(), shown);
    QTRY_COMPARE(image->width(), shown.width());
    QCOMPARE(image->pixmap().size(), shown);
    // The picture on show is scaled but the logo keeps its full size, so a later change of height
    // can start from the original again.
    QCOMPARE(image->logo().size(), logo);
  }

  void scalingImageKeepsTheLogoItWasGiven() {
    const QPixmap source = filledPixmap(64, 32);
    ScalingImage image;
    image.setLogo(source);
    // Equal cache keys mean the same pixmap data, not a scaled or converted copy. The next check
    // reads it by name through Qt's property system and must get the same.
    QCOMPARE(image.logo().cacheKey(), source.cacheKey());
    QCOMPARE(image.property("logo").value<QPixmap>().cacheKey(), source.cacheKey());
  }

  void scalingImageRefusesAnEmptyLogo() {
    ScalingImage image;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, image.setLogo(QPixmap()));
    // A pixmap with one side of zero is null as well, so it is refused like the default one. The
    // logo must be unchanged after both refusals.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, image.setLogo(QPixmap(10, 0)));
    QVERIFY(image.logo().isNull());
  }

  void separatorsHaveTheirThickness_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("thickness");
    // The value -1 stands for the constructor without a thickness, which gives 2 pixels.
    QTest::newRow("vertical, default") << true << -1;
    QTest::newRow("vertical, 1") << true << 1;
    QTest::newRow("vertical, 5") << true << 5;
    QTest::newRow("horizontal, default") << false << -1;
    QTest::newRow("horizontal, 1") << false << 1;
    QTest::newRow("horizontal, 3") << false << 3;
  }

  void separatorsHaveTheirThickness() {
    QFETCH(bool, vertical);
    QFETCH(int, thickness);
    const int expected = thickness < 0 ? 2 : thickness;
    QWidget window;
    // The casts give both branches one type; the two layout classes do not convert to each other.
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QHBoxLayout(&window))
                                  : static_cast<QBoxLayout*>(new QVBoxLayout(&window));
    QFrame* line = nullptr;
    if (vertical)
      line = thickness < 0 ? new VLineSeparator : new VLineSeparator(thickness);
    else
      line = thickness < 0 ? new HLineSeparator : new HLineSeparator(thickness);
    // An empty widget on either side can take the spare room, so the line is measured at its own
    // thickness and not stretched to fill the window.
    layout->addWidget(new QWidget);
    layout->addWidget(line);
    layout->addWidget(new QWidget);
    window.resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(vertical ? line->width() : line->height(), expected);
    QCOMPARE(line->frameShape(), vertical ? QFrame::VLine : QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Plain);
    QCOMPARE(line->styleSheet(),
             QStringLiteral("background: palette(Mid);border: none;margin: 4px;"));
  }

  // The frame's style rule selects the class by name, so it must be known to Qt as "Frame".
  void frameDrawsItsFaintBorder() {
    // A plain white window gives a known background to judge the frame's shade against.
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    auto* layout = new QHBoxLayout(&window);
    auto* frame = new Frame;
    layout->addWidget(frame);
    window.resize(80, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(QString(frame->metaObject()->className()), QStringLiteral("Frame"));
    QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
    // Grabbed from the window, not from the frame alone, so that the white behind it is part of
    // the picture.
    const QImage image = window.grab(frame->geometry()).toImage();
    // Halfway down the left edge, clear of the corners; the point inside is the centre.
    const QColor border = image.pixelColor(0, image.height() / 2);
    const QColor inside = image.pixelColor(image.width() / 2, image.height() / 2);
    QVERIFY2(border.lightness() < inside.lightness(),
             qPrintable(border.name() + " is not darker than " + inside.name()));
    // Together with the check above, this sets an order of lightness: the border darkest, then the
    // inside, then the white of the window at 255.
    QVERIFY2(inside.lightness() < 255, qPrintable(inside.name() + " has no shade"));
  }
};

// Creates the application before the test object; pixmaps and widgets cannot be used without one.
QTEST_MAIN(KitGraphicsTest)
#include "kit_graphics_test.moc"
