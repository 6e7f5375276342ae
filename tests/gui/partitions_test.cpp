// The partitions window: its action in the main window's tool bar, the picture, findings and
// agreement of the open study, the reference picked from the list, and saving the picture.
//
// With DOVEL_SCREENSHOT set to a file name, the test of the window's content also saves a picture
// of the window there (the one in docs/ was taken so, under Xvfb).
#include "dovel_parser/gui/partitions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/main.h"
#include "tests/gui/model_support.h"

using gui::AppModel;
using gui::Main;
using gui::PartitionsWindow;

namespace {

const QString kExamples = QStringLiteral(DOVEL_EXAMPLES);
const QString kData = QStringLiteral(DOVEL_TEST_DATA);

QString example(const QString& name) {
  return QDir(kExamples).filePath(name);
}

QStringList column(const QTreeWidget* tree, int index) {
  QStringList texts;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(index);
  return texts;
}

}  // namespace

class PartitionsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setStyle("Fusion");
    app::skin::apply(*qApp);
  }

  // The fourth action of the tool bar, after the main window's three, enabled while a study is
  // open; a failed open keeps it as it was.
  void actionFollowsReady() {
    AppModel model;
    Main window(model);
    auto* toolBar = window.findChild<QToolBar*>("toolBar");
    QVERIFY(toolBar);
    QCOMPARE(toolBar->actions().size(), 4);
    QAction* action = toolBar->actions().at(3);
    QCOMPARE(action->objectName(), QStringLiteral("partitions"));
    QCOMPARE(action->text(), QStringLiteral("&Partitions"));
    QVERIFY(!action->icon().isNull());
    QVERIFY(!action->isEnabled());
    QCOMPARE(window.actions.keys(), QStringList({"open", "save_matricial", "save_xml"}));

    model.open(example("frogs.dovel"));
    QVERIFY(action->isEnabled());
    QVERIFY_THROWS_EXCEPTION(std::exception, model.open(QDir(kData).filePath("missing.dovel")));
    QVERIFY(action->isEnabled());
  }

  // Triggering opens one window of its own; closing it leaves the main window showing.
  void actionOpensOneWindow() {
    AppModel model;
    Main window(model);
    window.show();
    model.open(example("newts.dovel"));
    QAction* action = window.findChild<QToolBar*>("toolBar")->actions().at(3);
    action->trigger();
    auto* partitions = window.findChild<PartitionsWindow*>("partitionsWindow");
    QVERIFY(partitions);
    QVERIFY(partitions->isVisible());
    QVERIFY(partitions->isWindow());
    QCOMPARE(partitions->windowTitle(), QStringLiteral("DovelParser - Partitions - newts.dovel"));
    action->trigger();
    QCOMPARE(window.findChildren<PartitionsWindow*>().size(), 1);
    partitions->close();
    QVERIFY(!partitions->isVisible());
    QVERIFY(window.isVisible());
  }

  // The picture, the findings and the agreement of the open study; another open replaces them.
  void showsTheOpenStudy() {
    AppModel model;
    PartitionsWindow window(model);
    window.resize(900, 720);
    window.show();
    QVERIFY(window.svg().isEmpty());
    QVERIFY(!window.save->isEnabled());
    QCOMPARE(window.findings->topLevelItemCount(), 0);

    model.open(example("frogs.dovel"));
    QVERIFY(window.svg().contains("Common frogs of the Aare and Emme valleys"));
    QVERIFY(window.save->isEnabled());
    QCOMPARE(window.reference->count(), 3);
    QCOMPARE(window.reference->itemText(1), QStringLiteral("mtDNA COI"));
    QCOMPARE(window.agreement->rowCount(), 3);
    QCOMPARE(window.agreement->horizontalHeaderItem(2)->text(), QStringLiteral("nuclear SNPs"));
    QCOMPARE(window.agreement->item(0, 0)->text(), QStringLiteral("1.00"));
    // The same figure under the picture's column and in the table.
    QVERIFY(window.svg().contains(">" + window.agreement->item(0, 1)->text().toUtf8() + "<"));
    QVERIFY(window.findings->topLevelItemCount() > 0);
    QCOMPARE(window.view->width(), window.scroll->viewport()->width());
    // Drawn at its own size at least, and taller than the area: it scrolls.
    QVERIFY(window.view->height() >= 600);
    QVERIFY(window.scroll->verticalScrollBar()->maximum() > 0);

    // The tooltip names the individual, its subset and its score under the mouse.
    const QString tip = window.view->describeAt(QPointF(270, window.view->height() * 0.2));
    QVERIFY2(tip.startsWith("RT0"), qPrintable(tip));
    QVERIFY2(tip.contains("mtDNA COI: subset 1"), qPrintable(tip));
    QVERIFY2(tip.contains("\nscore 0."), qPrintable(tip));
    QVERIFY(window.view->describeAt(QPointF(1, 1)).isEmpty());

    if (const QByteArray path = qgetenv("DOVEL_SCREENSHOT"); !path.isEmpty()) {
      QTest::qWait(50);
      QVERIFY(window.grab().save(QString::fromLocal8Bit(path)));
    }

    // A study with a contradiction: its finding, with the record concerned.
    model.open(QDir(kData).filePath("check/xml_placed_twice.xml"));
    QVERIFY(!window.svg().contains("Common frogs"));
    QCOMPARE(column(window.findings, 0).first(), QStringLiteral("error"));
    QCOMPARE(column(window.findings, 2).first(),
             QStringLiteral("member \"x\" of subset \"2\" of dovelition 1 (\"a\")"));
    QCOMPARE(column(window.findings, 3).first(),
             QStringLiteral("the dovelition also places it in subset \"1\""));
  }

  // The window shows the study as the model read it: a file changed on disk after it was opened
  // changes neither the picture nor the findings, which both come from that one read (and the
  // findings carry the places that read kept).
  void findingsComeFromTheDocumentDrawn() {
    QTemporaryDir folder;
    const QString path = folder.filePath("study.xml");
    QVERIFY(QFile::copy(QDir(kData).filePath("check/xml_placed_twice.xml"), path));
    AppModel model;
    Main main(model);
    model.open(path);

    // Now the file holds another study, without the contradiction.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::copy(example("frogs.dovel"), path));

    auto* toolBar = main.findChild<QToolBar*>("toolBar");
    QVERIFY(toolBar);
    toolBar->actions().at(3)->trigger();
    auto* window = main.findChild<PartitionsWindow*>("partitionsWindow");
    QVERIFY(window);
    QVERIFY(!window->svg().isEmpty());
    QVERIFY(!window->svg().contains("Common frogs"));
    QCOMPARE(window->reference->count(), 1);
    QCOMPARE(column(window->findings, 0), QStringList({"error"}));
    QCOMPARE(column(window->findings, 1), QStringList({"line 15, column 11"}));
    QCOMPARE(column(window->findings, 2),
             QStringList({"member \"x\" of subset \"2\" of dovelition 1 (\"a\")"}));

    // Opening it again reads the file as it is now, for the picture and the findings alike.
    model.open(path);
    QVERIFY(window->svg().contains("Common frogs"));
    QVERIFY(!column(window->findings, 2)
                 .contains(QStringLiteral("member \"x\" of subset \"2\" of dovelition 1 (\"a\")")));
    QCOMPARE(window->reference->count(), 3);
  }

  void referenceFromTheList() {
    AppModel model;
    PartitionsWindow window(model);
    model.open(example("frogs.dovel"));
    QVERIFY(window.svg().contains("ordered by morphology"));
    window.reference->setCurrentIndex(2);
    QVERIFY(window.svg().contains("ordered by nuclear SNPs"));
    // Another file starts again from its first dovelition.
    model.open(example("newts.dovel"));
    QCOMPARE(window.reference->currentIndex(), 0);
    QVERIFY(window.svg().contains("ordered by body size"));
  }

  void saveWritesReadableSvgAndPng() {
    AppModel model;
    PartitionsWindow window(model);
    model.open(example("salamanders.xml"));
    QTemporaryDir folder;
    QStringList asked;
    QString answer;
    window.saveFileName = [&](QWidget*, const QString& caption, const QString& suggested,
                              const QString& filters) {
      asked << caption << QFileInfo(suggested).fileName() << filters;
      return answer;
    };
    QStringList failures;
    window.onFailure = [&](const std::exception& failure) { failures << failure.what(); };

    answer = folder.filePath("picture");  // no extension: SVG
    window.save->click();
    QCOMPARE(asked, QStringList({"DovelParser - Save Picture", "salamanders.svg",
                                 "SVG picture (*.svg);;PNG image (*.png)"}));
    QCOMPARE(model_support::readBytes(folder.filePath("picture.svg")), window.svg());
    QVERIFY(QSvgRenderer(folder.filePath("picture.svg")).isValid());

    answer = folder.filePath("picture.png");
    window.save->click();
    QImage image(folder.filePath("picture.png"));
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSvgRenderer(window.svg()).defaultSize());

    // A folder that is not there: the failure is shown and nothing is written.
    answer = folder.filePath("nowhere/picture.svg");
    window.save->click();
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains("nowhere/picture.svg"), qPrintable(failures.first()));

    // Cancelled: nothing happens.
    answer.clear();
    window.save->click();
    QCOMPARE(failures.size(), 1);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
  }
};

QTEST_MAIN(PartitionsTest)
#include "partitions_test.moc"
