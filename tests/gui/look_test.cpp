// The program's look: the palette applied to the application, and the named pictures made from
// their files on every access.
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

#include "common/resources.h"
#include "dovel_parser/gui/app/resources.h"
#include "dovel_parser/gui/app/skin.h"

namespace skin = app::skin;
namespace resources = app::resources;

namespace {

// The colours of the fully opaque pixels: inside the drawn shapes, away from smoothed edges.
QSet<QString> opaqueColours(const QPixmap& pixmap) {
  QSet<QString> colours;
  // ARGB32 holds plain colour values, not ones multiplied by alpha. QColor::name() then gives
  // lower-case "#rrggbb" without alpha, the form the tests below compare with.
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) colours.insert(image.pixelColor(x, y).name());
  return colours;
}

}  // namespace

// Qt Test calls initTestCase once before the other slots. A slot whose name ends in _data fills
// the table of rows for the slot it is named after, which then runs once per row.
class LookTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The style is set before the palette, so the scheme is applied on top of Fusion. The palette
    // test reads the application palette and relies on both steps having run.
    QApplication::setStyle("Fusion");
    skin::apply(*qApp);
  }

  void paletteTakesTheSchemeColours_data() {
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<QPalette::ColorRole>("role");
    QTest::addColumn<QString>("colour");
    // The rows sample all three colour groups. Highlight appears twice because its colour differs
    // by group: #ee4e5f when active, #eb9597 when disabled.
    QTest::newRow("active Shadow") << QPalette::Active << QPalette::Shadow << "#655c5d";
    QTest::newRow("inactive Shadow") << QPalette::Inactive << QPalette::Shadow << "#655c5d";
    QTest::newRow("disabled WindowText") << QPalette::Disabled << QPalette::WindowText << "#8b8d8a";
    QTest::newRow("disabled Link") << QPalette::Disabled << QPalette::Link << "#00ff00";
    QTest::newRow("active Light") << QPalette::Active << QPalette::Light << "#ffffff";
    QTest::newRow("active Window") << QPalette::Active << QPalette::Window << "#eff1ee";
    QTest::newRow("active Highlight") << QPalette::Active << QPalette::Highlight << "#ee4e5f";
    QTest::newRow("disabled Highlight") << QPalette::Disabled << QPalette::Highlight << "#eb9597";
    QTest::newRow("disabled ButtonText") << QPalette::Disabled << QPalette::ButtonText << "#abaaa8";
    QTest::newRow("disabled PlaceholderText")
        << QPalette::Disabled << QPalette::PlaceholderText << "#00ff00";
    QTest::newRow("inactive LinkVisited")
        << QPalette::Inactive << QPalette::LinkVisited << "#eb9597";
    QTest::newRow("active Midlight") << QPalette::Active << QPalette::Midlight << "#e1e0de";
  }

  void paletteTakesTheSchemeColours() {
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(QPalette::ColorRole, role);
    QFETCH(QString, colour);
    const QPalette palette = QApplication::palette();
    QCOMPARE(palette.color(group, role).name(), colour);
    // The colour name says nothing about the brush style, so it is checked separately: a brush
    // with the right colour but no pattern would paint nothing.
    QCOMPARE(palette.brush(group, role).style(), Qt::SolidPattern);
  }

  void schemeCoversTwentyRolesPerGroup() {
    QCOMPARE(skin::scheme.size(), 3);
    // The positions of the groups matter because the checks below reach them by index: 0 and 2
    // must hold equal role lists, and 1 is the disabled one.
    QCOMPARE(skin::scheme[0].group, QPalette::Active);
    QCOMPARE(skin::scheme[1].group, QPalette::Disabled);
    QCOMPARE(skin::scheme[2].group, QPalette::Inactive);
    QCOMPARE(skin::scheme[2].roles, skin::scheme[0].roles);
    for (const auto& group : skin::scheme) {
      QCOMPARE(group.roles.size(), 20);
      // A set drops duplicates, so 20 entries that give 20 distinct roles prove that none is
      // listed twice. One repeated role would leave 19.
      QSet<QPalette::ColorRole> roles;
      for (const auto& [role, name] : group.roles) {
        roles.insert(role);
        // An unknown name throws in skin::color, so this check is for a known name whose value
        // does not make a colour.
        QVERIFY2(skin::color(name).isValid(), qPrintable(name));
      }
      QCOMPARE(roles.size(), 20);
    }
    // The disabled list has BrightText right after HighlightedText.
    const auto& disabled = skin::scheme[1].roles;
    // Stopping one short of the end keeps disabled[i + 1] in range: with 20 entries the last i is
    // 18.
    for (qsizetype i = 0; i + 1 < disabled.size(); ++i)
      if (disabled[i].first == QPalette::HighlightedText)
        QCOMPARE(disabled[i + 1].first, QPalette::BrightText);
  }

  void colourTableHasElevenNamedColours() {
    QCOMPARE(skin::colors.size(), 11);
    QCOMPARE(skin::colors.first().first, QStringLiteral("white"));
    QCOMPARE(skin::colors.last().first, QStringLiteral("green"));
    // This is the same colour the palette rows expect for Shadow in the active and inactive
    // groups.
    QCOMPARE(skin::color("brown").name(), QStringLiteral("#655c5d"));
    // A name outside the table raises an exception instead of giving an invalid colour.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, skin::color("mauve"));
  }

  void everyReadMakesANewObject() {
    const auto first = resources::icons["save"];
    const auto second = resources::icons["save"];
    QVERIFY(first && second);
    QVERIFY(!first->isNull());
    // Copies of one QIcon or QPixmap share a cache key, so different keys show that the second
    // read built a new picture and did not hand out the first again.
    QVERIFY(first->cacheKey() != second->cacheKey());
    const auto logo = resources::pixmaps["logo_tool"];
    const auto again = resources::pixmaps["logo_tool"];
    QVERIFY(logo && again);
    QVERIFY(logo->cacheKey() != again->cacheKey());
  }

  void unknownEntriesGiveNoValue() {
    // The two tables keep separate names: a pixmap's name finds nothing among the icons, and an
    // icon's name nothing among the pixmaps. The answer is an empty optional, not a null picture.
    QVERIFY(!resources::icons["logo_tool"].has_value());
    QVERIFY(!resources::pixmaps["save"].has_value());
    QVERIFY(!resources::pixmaps[""].has_value());
  }

  void tablesListTheirEntries() {
    // QStringList compares position by position, so the order of the names is checked as well as
    // the names.
    QCOMPARE(resources::pixmaps.names(), QStringList({"logo_project", "logo_tool"}));
    QCOMPARE(resources::icons.names(), QStringList({"open", "save", "app"}));
  }

  void toolBarIconsTakeTheModeColours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QIcon::Mode>("mode");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Each row expects the two colours of its own mode and rules out the other mode's pair and the
    // pair of the drawing. "open, normal" needs #655c5d and #ee4e5f, and must lack #abaaa8,
    // #eb6a4a, #000000 and #ff0000.
    const QStringList normal = {"#655c5d", "#ee4e5f"};
    const QStringList disabled = {"#abaaa8", "#eb6a4a"};
    const QStringList drawn = {"#000000", "#ff0000"};
    for (const QString name : {"open", "save"}) {
      QTest::newRow(qPrintable(name + ", normal"))
          << name << QIcon::Normal << normal << disabled + drawn;
      QTest::newRow(qPrintable(name + ", disabled"))
          << name << QIcon::Disabled << disabled << normal + drawn;
    }
  }

  void toolBarIconsTakeTheModeColours() {
    QFETCH(QString, name);
    QFETCH(QIcon::Mode, mode);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const auto icon = resources::icons[name];
    // A failed QVERIFY returns from the slot, so the empty optional is not dereferenced below.
    QVERIFY(icon);
    const QPixmap pixmap = icon->pixmap(QSize(32, 32), mode);
    // QIcon may return a pixmap smaller than asked for, so the size is checked before the colours.
    QCOMPARE(pixmap.size(), QSize(32, 32));
    const QSet<QString> colours = opaqueColours(pixmap);
    for (const QString& colour : present) QVERIFY2(colours.contains(colour), qPrintable(colour));
    for (const QString& colour : absent) QVERIFY2(!colours.contains(colour), qPrintable(colour));
  }

  void toolLogoIsRecolouredAtItsOwnSize() {
    const auto logo = resources::pixmaps["logo_tool"];
    QVERIFY(logo);
    // A renderer of its own reads the same drawing, so the expected size comes from the SVG and
    // not from the code under test.
    QSvgRenderer drawing(common::resources::get_local("dovel_parser.gui", "logos/dovel.svg"));
    QCOMPARE(logo->size(), drawing.defaultSize());
    const QSet<QString> colours = opaqueColours(*logo);
    for (const QString colour : {"#454241", "#ee4e5f", "#eb9597"})
      QVERIFY2(colours.contains(colour), qPrintable(colour));
    // These are the full forms of the keys #000, #f00 and #f88, which the last test looks for in
    // the SVG text. Finding one in an opaque pixel would mean that a shape kept its drawn colour.
    for (const QString colour : {"#000000", "#ff0000", "#ff8888"})
      QVERIFY2(!colours.contains(colour), qPrintable(colour));
  }

  void projectLogoAndWindowIconLoad() {
    const auto project = resources::pixmaps["logo_project"];
    QVERIFY(project);
    QCOMPARE(project->height(), 64);
    QVERIFY(project->width() > 64);
    const auto window = resources::icons["app"];
    QVERIFY(window);
    QVERIFY(!window->isNull());
    const QList<QSize> sizes = window->availableSizes();
    // The icon must offer at least these three sizes; further ones do not fail the test.
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(256, 256)})
      QVERIFY2(sizes.contains(size), qPrintable(QString::number(size.width())));
  }

  void programPicturesLieInItsPackageFolder() {
    QCOMPARE(resources::package(), QStringLiteral("dovel_parser.gui"));
    // The dots of the package name become folders under ":/", the root of Qt's compiled-in
    // resources.
    QCOMPARE(common::resources::get_local(resources::package(), "logos/dovel.svg"),
             QStringLiteral(":/dovel_parser/gui/logos/dovel.svg"));
    QVERIFY(QFile::exists(":/dovel_parser/gui/logos/dovel.ico"));
  }

  // Recolouring replaces these texts wherever they stand, so they may stand only as whole colours.
  void logoUsesTheColourKeysOnlyAsWholeColours() {
    QFile file(common::resources::get_local("dovel_parser.gui", "logos/dovel.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString key : {"#000", "#f00", "#f88"}) {
      // A key that is absent would leave its replacement without effect, so each must occur at
      // least once.
      QVERIFY2(text.contains(key), qPrintable(key));
      // The pattern finds a key that runs on into a longer word: "#000" followed by 5, as in
      // #0005, would match, while "#000" followed by a quote or semicolon does not.
      const QRegularExpression longer(QRegularExpression::escape(key) + "[0-9A-Za-z_-]");
      QVERIFY2(!text.contains(longer), qPrintable(key + " starts a longer text"));
    }
  }
};

// QTEST_MAIN supplies main() with the application object that qApp refers to above. The .moc file
// is included because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LookTest)
#include "look_test.moc"
