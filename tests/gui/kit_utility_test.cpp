// The kit's small helpers and the lookup of its pictures.
#include <QFile>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QWidget>
#include <QtTest>
#include <stdexcept>
#include <string>

#include "common/resources.h"
#include "common/utility.h"

using common::AttrDict;
using common::ExceptionLink;
namespace resources = common::resources;

namespace {

// The failure with its nested causes, innermost first in `messages`.
template <typename Throw>
void throwChain(Throw innermost, const std::vector<std::string>& outer) {
  // The last entry of `outer` becomes the outermost failure. With {"a", "b"} the calls go down
  // through {"a"} to {}, where `innermost` throws; "a" is wrapped around that on the way back,
  // then "b" around both. `innermost` has to throw: if it returned, the code below would take
  // `end() - 1` of an empty vector.
  if (outer.empty()) innermost();
  try {
    throwChain(innermost, {outer.begin(), outer.end() - 1});
  } catch (...) {
    // Nesting picks up the exception being handled at this moment, so the new one must be thrown
    // from inside the handler.
    std::throw_with_nested(std::runtime_error(outer.back()));
  }
}

// Gives an empty chain when `raise` returns normally. The tests compare the size before they
// index, so that case ends as a failed comparison instead of an access past the end.
std::vector<ExceptionLink> chainOf(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const std::exception& failure) {
    // Catching by reference keeps the nested part of the exception; a copy as plain std::exception
    // would cut it off and leave a chain of one.
    return common::exceptionChain(failure);
  }
  return {};
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in `_data` supplies the
// rows for the slot it is named after. The class has no fields, so no test depends on another
// having run.
class KitUtilityTest : public QObject {
  Q_OBJECT

 private slots:
  void attrDictKeepsOrderAndReplacesInPlace() {
    AttrDict<int> dict{{"header", 1}, {"sidebar", 2}};
    dict.set("body", 3);
    dict["footer"] = 4;
    // Setting a key that is already there changes its value but not its place: "sidebar" stays
    // second and the size stays 4.
    dict.set("sidebar", 20);
    QCOMPARE(dict.keys(), QStringList({"header", "sidebar", "body", "footer"}));
    QCOMPARE(dict.at("sidebar"), 20);
    QCOMPARE(dict["footer"], 4);
    QCOMPARE(dict.size(), std::size_t{4});
    QStringList walked;
    for (const auto& [name, value] : dict) walked.append(name + "=" + QString::number(value));
    QCOMPARE(walked, QStringList({"header=1", "sidebar=20", "body=3", "footer=4"}));
  }

  void attrDictOffersWidgetsByName() {
    QWidget header;
    AttrDict<QWidget*> widgets{{"header", &header}};
    QCOMPARE(widgets.at("header"), &header);
    QVERIFY(widgets.contains("header"));
    QVERIFY(!widgets.contains("footer"));
    // Reading a missing name with `at` throws and adds nothing, while `[]` on the next line
    // inserts the name with a null pointer. The checks for absence therefore come first;
    // afterwards the size is 2.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, widgets.at("footer"));
    QCOMPARE(widgets["footer"], nullptr);
    QVERIFY(widgets.contains("footer"));
    QCOMPARE(widgets.size(), std::size_t{2});
  }

  void overrideHandsBackTheOperation() {
    int calls = 0;
    auto count = [&calls](int step) { return calls += step; };
    // Equal addresses show that the very same callable comes back and not a copy. `auto&&` matters
    // here, since plain `auto` would make a copy itself and the comparison would fail.
    auto&& marked = common::override(count);
    QCOMPARE(&marked, &count);
    QCOMPARE(marked(2), 2);
    QCOMPARE(calls, 2);
  }

  void chainListsCausesFirst() {
    const auto chain = chainOf([] {
      throwChain([] { throw std::invalid_argument("Not a number: x"); },
                 {"line 4 of frogs.dovel", "Could not open file: frogs.dovel"});
    });
    // Two outer texts and the innermost failure make three links. The list for throwChain runs
    // from inner to outer, so its texts turn up at 1 and 2 in the same order.
    QCOMPARE(chain.size(), std::size_t{3});
    QCOMPARE(chain[0].message, QStringLiteral("Not a number: x"));
    QCOMPARE(chain[0].kind, QStringLiteral("std::invalid_argument"));
    QCOMPARE(chain[1].message, QStringLiteral("line 4 of frogs.dovel"));
    QCOMPARE(chain[2].message, QStringLiteral("Could not open file: frogs.dovel"));
    // std::throw_with_nested throws an unnamed type derived from both std::runtime_error and
    // std::nested_exception. The kind must still read as the plain standard class.
    QCOMPARE(chain[2].kind, QStringLiteral("std::runtime_error"));
    QVERIFY(chain[2].where.isEmpty());
  }

  void chainNamesCausesOfUnknownKind() {
    const auto chain = chainOf([] {
      try {
        // An int has no `what()` and is no std::exception, yet it must still take up a link. The
        // logic_error around it is what lets chainOf catch the whole.
        throw 42;
      } catch (...) {
        std::throw_with_nested(std::logic_error("broken"));
      }
    });
    QCOMPARE(chain.size(), std::size_t{2});
    QCOMPARE(chain[0].kind, QStringLiteral("unknown"));
    QCOMPARE(chain[1].message, QStringLiteral("broken"));
  }

  void reportUsesTheDescriber() {
    // The describer gives every link the same kind and place, so the report can be checked for one
    // fixed text per link.
    const auto describe = [](const std::exception& failure) {
      return ExceptionLink{"file error", QString::fromUtf8(failure.what()), "file_io.cpp:88"};
    };
    try {
      throwChain([] { throw std::runtime_error("No such file or directory"); },
                 {"Could not open file: frogs.xml"});
    } catch (const std::exception& failure) {
      const QString report = common::exceptionReport(failure, describe);
      const auto cause = report.indexOf("No such file or directory");
      const auto last = report.indexOf("Could not open file: frogs.xml");
      // indexOf gives -1 for a text that is absent. Requiring `cause >= 0` and `last > cause` thus
      // proves both that the two texts are there and that the cause stands first.
      QVERIFY2(cause >= 0 && last > cause, qPrintable(report));
      QCOMPARE(report.count("file error (at file_io.cpp:88)"), 2);
    }
  }

  void lookupBuildsPathsInTheResourceTree_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("exists");
    QTest::newRow("open icon") << "icons/svg/open.svg"
                               << ":/common/resources/icons/svg/open.svg" << true;
    QTest::newRow("save icon") << "icons/svg/save.svg"
                               << ":/common/resources/icons/svg/save.svg" << true;
    QTest::newRow("project logo") << "logos/orvinta-logo-64px.png"
                                  << ":/common/resources/logos/orvinta-logo-64px.png" << true;
    // The path is put together without looking for the file, so a wrong name gives a path and no
    // exception. `exists` is false to confirm that the file really is absent.
    QTest::newRow("missing file is not checked")
        << "icons/svg/none.svg"
        << ":/common/resources/icons/svg/none.svg" << false;
  }

  void lookupBuildsPathsInTheResourceTree() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QFETCH(bool, exists);
    // All four calls must agree: without a package the lookup falls back to the common resources,
    // and the dots in "common.resources" turn into slashes.
    QCOMPARE(resources::get_common(path), expected);
    QCOMPARE(resources::get(path), expected);
    QCOMPARE(resources::get_local("common.resources", path), expected);
    QCOMPARE(resources::get("common.resources", path), expected);
    QCOMPARE(QFile::exists(expected), exists);
  }

  void lookupRefusesPackagesItCannotFind_data() {
    QTest::addColumn<QString>("package");
    QTest::addColumn<bool>("malformed");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("empty part") << "common..resources" << true;
    QTest::newRow("trailing dot") << "common." << true;
    QTest::newRow("slash") << "common/resources" << true;
    // This name is well formed, so it gets past the syntax check and fails later with the other
    // exception type.
    QTest::newRow("not compiled in") << "frogs.gui" << false;
  }

  void lookupRefusesPackagesItCannotFind() {
    QFETCH(QString, package);
    QFETCH(bool, malformed);
    // std::invalid_argument is a logic_error and not a runtime_error, so neither branch can pass
    // with the exception meant for the other.
    if (malformed)
      QVERIFY_THROWS_EXCEPTION(std::invalid_argument, resources::get_local(package, "a.svg"));
    else
      QVERIFY_THROWS_EXCEPTION(std::runtime_error, resources::get_local(package, "a.svg"));
  }

  // Recolouring replaces these texts wherever they stand, so they may stand only as whole colours.
  void iconsUseTheColourKeysOnlyAsWholeColours_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("open") << "icons/svg/open.svg";
    QTest::newRow("save") << "icons/svg/save.svg";
  }

  void iconsUseTheColourKeysOnlyAsWholeColours() {
    QFETCH(QString, path);
    QFile file(resources::get_common(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString key : {"#000", "#f00"}) {
      QVERIFY2(text.contains(key), qPrintable(key));
      // Finds a key that runs on into more characters. Replacing "#000" by "#fff" inside
      // "#000080", for example, would give "#fff080", a different colour altogether.
      const QRegularExpression longer(QRegularExpression::escape(key) + "[0-9A-Za-z_-]");
      QVERIFY2(!text.contains(longer), qPrintable(key + " starts a longer text"));
    }
    // The reverse check: every run of hex digits after a "#" must be one of the two keys, because
    // any other colour would stay unchanged when the icon is recoloured.
    const QRegularExpression colours("#[0-9A-Fa-f]+");
    for (const auto& match : colours.globalMatch(text)) {
      QVERIFY2(QStringList({"#000", "#f00"}).contains(match.captured()),
               qPrintable(match.captured() + " is not a colour the tool bar recolours"));
    }
    QSvgRenderer renderer(file.fileName());
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), QSize(32, 32));
  }
};

// The macro creates a QApplication before the tests run, which the QWidget above needs. The moc
// output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(KitUtilityTest)
#include "kit_utility_test.moc"
