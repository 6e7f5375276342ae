// The partitions window: its action in the main window's tool bar, the picture, findings and
// agreement of the open study, the reference picked from the list, and saving the picture.
//
// With DOVEL_SCREENSHOT set to a file name, the test of the window's content also saves a picture
// of the window there (the one in docs/ was taken so, under Xvfb).
#include "dovel_parser/gui/partitions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>
#include <memory>
#include <set>

#include "dovel_parser/document/layout.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/main.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/picture.h"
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

// The point of the view at the middle of a picture's row in a column, at the view's scale.
QPointF middleOf(const PartitionsWindow& window, const dovel::Picture& picture, std::size_t column,
                 std::size_t row) {
  const double x = picture.columns[column].x + picture.columnWidth / 2;
  const double y = picture.headerHeight + (static_cast<double>(row) + 0.5) * picture.rowHeight;
  return QPointF(x, y) * window.view->scale();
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
    // The rest follows once the picture is on the screen.
    QTRY_VERIFY(window.agreement->rowCount() == 3);
    QCOMPARE(window.agreement->horizontalHeaderItem(2)->text(), QStringLiteral("nuclear SNPs"));
    QCOMPARE(window.agreement->item(0, 0)->text(), QStringLiteral("1.000"));
    QVERIFY(window.findings->topLevelItemCount() > 0);
    // The whole picture within the area, as wide or as high as it.
    const QSize area = window.scroll->viewport()->size();
    QVERIFY(window.view->width() <= area.width() && window.view->height() <= area.height());
    QVERIFY(window.view->width() >= area.width() - 1 || window.view->height() >= area.height() - 1);
    QCOMPARE(window.scroll->verticalScrollBar()->maximum(), 0);

    // The tooltip names the individual, its subset and its score under the mouse.
    const double scale = window.view->scale();
    const QString tip = window.view->describeAt(QPointF(270, 200) * scale);
    QVERIFY2(tip.startsWith("RT"), qPrintable(tip));
    QVERIFY2(tip.contains("mtDNA COI: subset "), qPrintable(tip));
    QVERIFY2(tip.contains("\nscore 0."), qPrintable(tip));
    QVERIFY(window.view->describeAt(QPointF(1, 1)).isEmpty());

    if (const QByteArray path = qgetenv("DOVEL_SCREENSHOT"); !path.isEmpty()) {
      QTest::qWait(50);
      QVERIFY(window.grab().save(QString::fromLocal8Bit(path)));
    }

    // A study with a contradiction: its finding, with the record concerned.
    model.open(QDir(kData).filePath("check/xml_placed_twice.xml"));
    QVERIFY(!window.svg().contains("Common frogs"));
    QTRY_COMPARE(window.agreement->rowCount(), 1);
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
    QTRY_VERIFY(window->findings->topLevelItemCount() > 0);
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
    QTRY_VERIFY(window->findings->topLevelItemCount() > 0);
    QVERIFY(!column(window->findings, 2)
                 .contains(QStringLiteral("member \"x\" of subset \"2\" of dovelition 1 (\"a\")")));
    QCOMPARE(window->reference->count(), 3);
  }

  // The tool button's menu holds the window and Open Tree; Ctrl+P opens the window.
  void shortcutAndMenuOpenIt() {
    AppModel model;
    Main window(model);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* toolBar = window.findChild<QToolBar*>("toolBar");
    QAction* action = toolBar->actions().at(3);
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QVERIFY(action->menu());
    QCOMPARE(action->menu()->actions().size(), 2);
    QCOMPARE(action->menu()->actions().at(0)->text(), QStringLiteral("&Partitions\tCtrl+P"));
    QCOMPARE(action->menu()->actions().at(1)->text(), QStringLiteral("Open &Tree..."));
    QVERIFY(!action->menu()->actions().at(0)->isEnabled());
    QVERIFY(!action->menu()->actions().at(1)->isEnabled());
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
    QVERIFY(button);
    QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);

    model.open(example("newts.dovel"));
    QVERIFY(action->menu()->actions().at(1)->isEnabled());
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    auto* partitions = window.findChild<PartitionsWindow*>("partitionsWindow");
    QVERIFY(partitions);
    QVERIFY(partitions->isVisible());
    QTRY_VERIFY(!partitions->svg().isEmpty());
    partitions->close();
    // The menu's entry opens the same window.
    action->menu()->actions().at(0)->trigger();
    QVERIFY(partitions->isVisible());
    QCOMPARE(window.findChildren<PartitionsWindow*>().size(), 1);
  }

  // The window takes the study the model holds, whose file is gone by then; it shows itself with
  // "Building partitions…" and the wait cursor, then the picture, and then the rest.
  void buildsTheModelsStudyWithFeedback() {
    QTemporaryDir folder;
    const QString path = folder.filePath("frogs.dovel");
    QVERIFY(QFile::copy(example("frogs.dovel"), path));
    AppModel model;
    Main main(model);
    main.show();
    model.open(path);
    QVERIFY(QFile::remove(path));

    QVERIFY(!QApplication::overrideCursor());
    main.findChild<QToolBar*>("toolBar")->actions().at(3)->trigger();
    auto* window = main.findChild<PartitionsWindow*>("partitionsWindow");
    QVERIFY(window);
    QSignalSpy built(window, &PartitionsWindow::built);
    QCOMPARE(window->status->text(), QStringLiteral("Building partitions\u2026"));
    QVERIFY(window->svg().isEmpty());
    // Once the window is up: the picture, under the wait cursor.
    QTRY_VERIFY(!window->svg().isEmpty());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QVERIFY(built.wait());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(window->svg().contains("Common frogs of the Aare and Emme valleys"));
    QVERIFY2(window->status->text().startsWith("36 individuals, 3 dovelitions"),
             qPrintable(window->status->text()));
    QCOMPARE(window->agreement->rowCount(), 3);
  }

  // The table shows the chosen index as the command line does; "-0.000" never shows.
  void agreementByTheChosenIndex() {
    QCOMPARE(gui::indexText(std::nullopt), QStringLiteral("-"));
    QCOMPARE(gui::indexText(-0.0001), QStringLiteral("0.000"));
    QCOMPARE(gui::indexText(-0.0006), QStringLiteral("-0.001"));
    QCOMPARE(gui::indexText(74.0 / 89), QStringLiteral("0.831"));
    QCOMPARE(gui::indexText(1), QStringLiteral("1.000"));

    AppModel model;
    PartitionsWindow window(model);
    model.open(example("frogs.dovel"));
    const dovel::Comparison expected =
        dovel::comparePartitions(dovel::placeIndividuals(model.study()->dovel.dovelDict()));
    QCOMPARE(window.index->count(), 6);
    const struct {
      QString name;
      std::optional<double> dovel::Agreement::*member;
    } indices[] = {
        {"Adjusted Rand index", &dovel::Agreement::adjustedRand},
        {"Match ratio", &dovel::Agreement::matchRatio},
        {"Rand index", &dovel::Agreement::rand},
        {"Ctax", &dovel::Agreement::ctax},
        {"Normalized mutual information", &dovel::Agreement::normalizedMutualInformation},
        {"Variation of information (bits)", &dovel::Agreement::variationOfInformation},
    };
    for (int i = 0; i < 6; ++i) {
      window.index->setCurrentIndex(i);
      QCOMPARE(window.index->currentText(), indices[i].name);
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
          QCOMPARE(window.agreement->item(a, b)->text(),
                   gui::indexText(expected.agreements[a][b].*indices[i].member));
        }
      }
    }
    // The indices differ, so the choice shows in the table.
    window.index->setCurrentIndex(5);
    QCOMPARE(window.agreement->item(1, 1)->text(), QStringLiteral("0.000"));
    window.index->setCurrentIndex(0);
    QCOMPARE(window.agreement->item(1, 1)->text(), QStringLiteral("1.000"));
    // The findings' columns are as wide as their widest text.
    for (int c = 0; c < 4; ++c) {
      QVERIFY(window.findings->header()->sectionSize(c) >=
              window.findings->fontMetrics().horizontalAdvance(
                  window.findings->topLevelItem(0)->text(c)));
    }
  }

  // The individuals whose companions change are marked on their rows and named in the tooltip.
  void unstableIndividualsMarked() {
    QTemporaryDir folder;
    AppModel model;
    PartitionsWindow window(model);
    model.open(model_support::writePairedStudy(folder, "Crowded"));
    const dovel::Placements placements = dovel::placeIndividuals(model.study()->dovel.dovelDict());
    std::set<std::uint32_t> unstable;
    for (const dovel::IndividualStability& individual : dovel::individualStability(placements)) {
      if (individual.share && *individual.share < 1) unstable.insert(individual.individual);
    }
    QVERIFY(!unstable.empty() && unstable.size() < placements.individuals.size());
    QVERIFY(!unstable.count(0) && unstable.count(16));
    QCOMPARE(window.view->markedRows(), unstable.size());
    QVERIFY2(window.status->text().contains(
                 QString("; %1 unstable individuals marked").arg(unstable.size())),
             qPrintable(window.status->text()));

    const dovel::Picture picture = dovel::drawPicture(placements, {}, "Crowded");
    int named = 0;
    for (std::size_t row = 0; row < picture.rows(); ++row) {
      const std::uint32_t individual = picture.order[picture.rowStart[row]];
      const QString tip = window.view->describeAt(middleOf(window, picture, 0, row));
      QVERIFY2(tip.startsWith(
                   QString::fromStdString(std::string(placements.individuals[individual].view()))),
               qPrintable(tip));
      QCOMPARE(tip.contains("unstable: the same companions in "), unstable.count(individual) > 0);
      named += unstable.count(individual) > 0;
    }
    QCOMPARE(static_cast<std::size_t>(named), unstable.size());
  }

  // Fit, zoom in and out by keyboard and wheel; a fitted picture follows the window's size.
  void zoomsAndFits() {
    AppModel model;
    PartitionsWindow window(model);
    window.resize(900, 720);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    model.open(example("salamanders.xml"));
    QTRY_VERIFY(!window.svg().isEmpty());
    QVERIFY(window.view->fitted());
    const double fitted = window.view->scale();
    const QSizeF size = window.view->pictureSize();
    QVERIFY(size.width() * fitted <= window.scroll->viewport()->width() + 1);
    QVERIFY(size.height() * fitted <= window.scroll->viewport()->height() + 1);

    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(!window.view->fitted());
    QVERIFY(qFuzzyCompare(window.view->scale(), fitted * 1.25));
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(window.scroll->verticalScrollBar()->maximum() > 0 ||
            window.scroll->horizontalScrollBar()->maximum() > 0);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(qFuzzyCompare(window.view->scale(), fitted * 1.25 * 1.25));

    // Ctrl and the wheel zoom; the wheel alone scrolls.
    const QPointF at(window.view->width() / 2.0, 10);
    QWheelEvent in(at, window.view->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.view, &in);
    QVERIFY(qFuzzyCompare(window.view->scale(), fitted * std::pow(1.25, 4)));
    QWheelEvent plain(at, window.view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.view, &plain);
    QVERIFY(qFuzzyCompare(window.view->scale(), fitted * std::pow(1.25, 4)));

    QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(window.view->fitted());
    QVERIFY(qFuzzyCompare(window.view->scale(), fitted));
    QCOMPARE(window.scroll->verticalScrollBar()->maximum(), 0);
    // Fitted, it follows the window.
    window.resize(500, 400);
    QTRY_VERIFY(window.view->scale() < fitted);
    QVERIFY(window.view->width() <= window.scroll->viewport()->width());
  }

  // Neighbouring subsets never share a colour; a column with more subsets than colours is named.
  void coloursOfCrowdedColumns() {
    QTemporaryDir folder;
    const QString path = model_support::writePairedStudy(folder, "Crowded");
    QVERIFY(!path.isEmpty());
    AppModel model;
    PartitionsWindow window(model);
    QVERIFY(window.legend->isHidden());
    model.open(path);
    QCOMPARE(window.legend->isHidden(), false);
    QVERIFY2(window.legend->text().contains("many (24 subsets)"),
             qPrintable(window.legend->text()));
    QVERIFY(window.legend->text().contains("again (24 subsets)"));
    QVERIFY(!window.legend->text().contains("lumped"));
    QVERIFY(
        window.legend->text().contains(QString("%1 colours").arg(dovel::pictureColours().size())));

    // The picture's colours as the window draws them: no two bars next to each other alike.
    const dovel::Placements placements = dovel::placeIndividuals(model.study()->dovel.dovelDict());
    for (std::size_t reference = 0; reference < 3; ++reference) {
      dovel::PictureOptions options;
      options.reference = reference;
      const dovel::Picture picture = dovel::drawPicture(placements, options);
      const std::vector<std::size_t> counts = gui::subsetsDrawn(picture);
      QCOMPARE(counts, std::vector<std::size_t>({24, 9, 24}));
      for (const dovel::Picture::Column& column : picture.columns) {
        for (std::size_t b = 1; b < column.bars.size(); ++b) {
          const auto& above = column.bars[b - 1];
          const auto& below = column.bars[b];
          if (above.firstRow + above.rows == below.firstRow && above.subset != below.subset) {
            QVERIFY(above.colour != below.colour);
          }
        }
      }
      // A subset with the reference's members keeps its colour where no neighbour has it.
      const dovel::Picture::Column& first = picture.columns[0];
      const dovel::Picture::Column& third = picture.columns[2];
      for (std::size_t b = 0; b < first.bars.size() && reference != 1; ++b) {
        QCOMPARE(third.bars[b].colour, first.bars[b].colour);
      }
    }
    window.reference->setCurrentIndex(1);
    QVERIFY(window.legend->text().contains("many (24 subsets)"));
    // A study with few subsets has no note.
    model.open(example("newts.dovel"));
    QVERIFY(window.legend->isHidden());
  }

  // Add consensus: the model's study gains the column, both converted texts hold it and can be
  // saved, the file opened stays as it was, and the picture shows the new column.
  void consensusIsAnEditOfTheModelsStudy() {
    QTemporaryDir folder;
    AppModel model;
    Main main(model);
    PartitionsWindow window(model);
    QStringList failures;
    window.onFailure = [&](const std::exception& failure) { failures << failure.what(); };

    // No subset is held by two of the frogs' three dovelitions: said in the window's status line
    // with the threshold and how to lower it, no error dialog, and nothing changes.
    model.open(example("frogs.dovel"));
    const gui::StudyPtr frogs = model.study();
    QVERIFY(window.consensus->isEnabled());
    QCOMPARE(window.consensusMinimum->value(), 2);
    QCOMPARE(window.consensusMinimum->text(), QStringLiteral("at least 2 of 3"));
    window.consensus->click();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QCOMPARE(window.status->text(),
             QStringLiteral("No consensus at this threshold: no subset is held by at least 2 of "
                            "the 3 dovelitions. Lower the number beside \"Add consensus\" and add "
                            "it again."));
    QCOMPARE(model.study(), frogs);
    QVERIFY(!model.unsavedEdit());
    QCOMPARE(window.reference->count(), 3);
    // Lowered to one vote, the subsets overlap one another: said so too.
    window.consensusMinimum->setValue(1);
    window.consensus->click();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QVERIFY2(window.status->text().startsWith("No consensus at this threshold: the "),
             qPrintable(window.status->text()));
    QVERIFY(window.status->text().contains("overlap one another"));
    QCOMPARE(model.study(), frogs);

    const QString path = model_support::writePairedStudy(folder, "Crowded");
    const QByteArray original = model_support::readBytes(path);
    model.open(path);
    const gui::StudyPtr before = model.study();
    QVERIFY(window.consensus->isEnabled());

    window.consensus->click();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QVERIFY(model.study() != before);
    QCOMPARE(model.study()->dovel.getDovelitions().size(), std::size_t{4});
    QCOMPARE(model._property_dovelitions_getter(), QVariant(qlonglong{4}));
    // "many" and "again" agree: their 24 pairs are the consensus, and no individual is left out.
    QCOMPARE(model._property_status_getter(),
             QStringLiteral("Added the consensus of 3 dovelitions: 24 subsets, 0 individuals "
                            "unplaced"));
    QCOMPARE(model._property_path_input_getter(), path);
    QCOMPARE(model_support::readBytes(path), original);
    QCOMPARE(window.reference->count(), 4);
    QCOMPARE(window.reference->itemText(3), QStringLiteral("consensus"));
    QVERIFY(window.svg().contains(">consensus<"));
    QVERIFY(!window.consensus->isEnabled());  // one consensus column is enough
    QCOMPARE(window.consensus->toolTip(),
             QStringLiteral("Unavailable: the study has a consensus column already"));
    QVERIFY(model.unsavedEdit());
    if (const QByteArray shot = qgetenv("DOVEL_SCREENSHOT_CONSENSUS"); !shot.isEmpty()) {
      window.resize(1000, 760);
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      QTRY_VERIFY(window.findings->topLevelItemCount() > 0);
      QVERIFY(window.grab().save(QString::fromLocal8Bit(shot)));
      window.hide();
    }

    // Both converted texts are the edited study's, and Save writes them.
    const dovel::Dovel& edited = model.study()->dovel;
    QTemporaryDir out;
    edited.toMatricial(out.filePath("expected.dovel").toStdString());
    edited.toXML(out.filePath("expected.xml").toStdString());
    QCOMPARE(model_support::readBytes(model._property_path_matricial_getter()),
             model_support::readBytes(out.filePath("expected.dovel")));
    QCOMPARE(model_support::readBytes(model._property_path_xml_getter()),
             model_support::readBytes(out.filePath("expected.xml")));
    QVERIFY(model_support::readBytes(model._property_path_xml_getter()).contains("consensus"));
    model.save(out.filePath("saved.dovel"), gui::DovelType::Matricial);
    const dovel::Dovel saved = dovel::Dovel::fromPath(out.filePath("saved.dovel").toStdString());
    QCOMPARE(saved.getDovelitions().size(), std::size_t{4});
    // The main window's Matricial pane shows the edit.
    auto* pane = main.findChild<QWidget*>("view_matricial")->findChild<QTextEdit*>();
    QVERIFY(pane->toPlainText().contains("consensus"));

    // An edit the model cannot take changes nothing.
    const gui::StudyPtr now = model.study();
    QVERIFY_THROWS_EXCEPTION(
        dovel::FileError,
        model.edit(std::const_pointer_cast<dovel::ReadStudy>(now), "again", "done"));
    QCOMPARE(model.study(), now);
  }

  // Where Add consensus cannot be used its tooltip says why; a long status line wraps within
  // the window instead of widening it.
  void consensusUnavailableSaysWhyAndTheStatusLineWraps() {
    QTemporaryDir folder;
    const QString single = folder.filePath("single.dovel");
    QFile file(single);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "begin dovel;\nproject_name = One;\ndate = 2024-05-01;\nn_dovelitions = 1 : a;\n"
        "n_individuals = 2;\nn_subsets = 1;\nindividual_assignment = \nx : 1\ny : 1 ;\n"
        "end;");
    file.close();
    AppModel model;
    PartitionsWindow window(model);
    QVERIFY(!window.consensus->isEnabled());
    QCOMPARE(window.consensus->toolTip(), QStringLiteral("Unavailable: no study is open"));
    model.open(single);
    QVERIFY(!window.consensus->isEnabled());
    QVERIFY(!window.consensusMinimum->isEnabled());
    QCOMPARE(window.consensus->toolTip(),
             QStringLiteral("Unavailable: a consensus needs at least two dovelitions, and the "
                            "study has 1"));
    model.open(example("frogs.dovel"));
    QVERIFY(window.consensus->isEnabled());
    QVERIFY(window.consensus->toolTip().startsWith("Append the consensus"));

    window.resize(700, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int width = window.width();
    window.status->setText(QString("a long status line ").repeated(40));
    QCoreApplication::processEvents();
    QCOMPARE(window.width(), width);
    QVERIFY(window.minimumSizeHint().width() <= width);
    QVERIFY(window.status->width() <= width);
  }

  // A tree beside the study: the figure of `dovel plot --tree`, its blocks named under the mouse,
  // a bad tree file reported; another file drops the tree, the window's own edit keeps it.
  void treeBesideTheStudy() {
    const QString trees = QStringLiteral(DOVEL_EXAMPLE_TREES);
    AppModel model;
    PartitionsWindow window(model);
    window.resize(1000, 760);
    QVERIFY(!window.openTreeButton->isEnabled());
    model.open(QDir(trees).filePath("skinks.dovel"));
    QVERIFY(window.openTreeButton->isEnabled());
    QVERIFY(window.closeTreeButton->isHidden());
    QStringList asked;
    QString answer = QDir(trees).filePath("skinks.nwk");
    window.openFileName = [&](QWidget*, const QString& caption, const QString& folder,
                              const QString&) {
      asked << caption << folder;
      return answer;
    };
    QStringList failures;
    window.onFailure = [&](const std::exception& failure) { failures << failure.what(); };

    window.openTreeButton->click();
    QCOMPARE(asked, QStringList({"DovelParser - Open Tree", trees}));
    QVERIFY(failures.isEmpty());
    QVERIFY(window.tree());
    QVERIFY(!window.closeTreeButton->isHidden());
    QVERIFY(!window.reference->isEnabled());
    // The figure of the command line, with the window's colours.
    const dovel::Placements placements = dovel::placeIndividuals(model.study()->dovel.dovelDict());
    const dovel::Value* project = model.study()->dovel.dovelDict().find(dovel::keys::projectName);
    QVERIFY(project && project->isText());
    const dovel::TreePicture expected =
        dovel::drawTreePicture(placements, *window.tree(), {}, std::string(project->textView()));
    QCOMPARE(window.svg(), QByteArray::fromStdString(
                               dovel::treePictureSvg(expected, placements, *window.tree())));
    QVERIFY(window.status->text().contains("tree skinks.nwk"));

    // Hovering a block: the subset, its members and the clade check.
    bool contradicted = false;
    bool clade = false;
    for (const dovel::TreePicture::Column& column : expected.columns) {
      for (const dovel::TreePicture::Block& block : column.blocks) {
        const std::size_t row = block.runs.front().firstRow;
        const QPointF at = QPointF(column.x + expected.columnWidth / 2,
                                   expected.rowTop(row) + expected.rowHeight / 2) *
                           window.view->scale();
        const QString tip = window.view->describeAt(at);
        const QString label = QString::fromStdString(std::string(
            placements.dovelitions[column.dovelition].subsetLabels[block.subset].view()));
        QVERIFY2(tip.contains(QString::fromStdString(column.heading) + ": subset " + label),
                 qPrintable(tip));
        QVERIFY2(tip.contains(QString(block.members == 1 ? "\n%1 member\n" : "\n%1 members\n")
                                  .arg(block.members)),
                 qPrintable(tip));
        if (block.contradicted()) {
          QVERIFY2(tip.contains(QString("its members fall in %1 clades").arg(block.clades)),
                   qPrintable(tip));
          contradicted = true;
        } else if (block.clades == 1) {
          QVERIFY(tip.contains("one clade of the tree"));
          clade = true;
        }
      }
    }
    QVERIFY(contradicted && clade);

    if (const QByteArray shot = qgetenv("DOVEL_SCREENSHOT_TREE"); !shot.isEmpty()) {
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      QTRY_VERIFY(window.findings->topLevelItemCount() > 0);
      QVERIFY(window.grab().save(QString::fromLocal8Bit(shot)));
      window.hide();
    }

    // A file that holds no tree: reported, and the tree shown stays.
    QTemporaryDir folder;
    answer = folder.filePath("broken.nwk");
    QFile broken(answer);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("((a,b);\n");
    broken.close();
    const QByteArray shown = window.svg();
    window.openTreeButton->click();
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains("broken.nwk:"), qPrintable(failures.first()));
    QCOMPARE(window.svg(), shown);
    // Each Open Tree starts in the folder of the tree chosen before it, not the study's.
    QCOMPARE(asked,
             QStringList({"DovelParser - Open Tree", trees, "DovelParser - Open Tree", trees}));
    window.openTreeButton->click();
    QCOMPARE(asked.last(), QFileInfo(answer).absolutePath());
    failures.clear();

    // Close Tree: the plain picture again.
    window.closeTreeButton->click();
    QVERIFY(!window.tree());
    QVERIFY(window.reference->isEnabled());
    QVERIFY(window.closeTreeButton->isHidden());

    // The consensus edit keeps the tree; another open drops it.
    model.open(model_support::writePairedStudy(folder, "Crowded"));
    answer = QDir(trees).filePath("frogs.nwk");
    window.openTreeButton->click();
    QVERIFY(window.tree());
    window.consensus->click();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    QVERIFY(window.tree());
    QVERIFY(window.svg().contains(">consensus<"));
    model.open(example("newts.dovel"));
    QVERIFY(!window.tree());
  }

  // The root list: an unrooted tree drawn as written says so; rooted at the midpoint or on an
  // outgroup asked for, the figure and the status say how, and a tip the tree lacks is reported
  // with the root left where it was.
  void rootOfAnUnrootedTree() {
    QTemporaryDir folder;
    const QString study = folder.filePath("six.dovel");
    const QString tree = folder.filePath("six.treefile");
    const QByteArray studyText =
        "begin dovel;\n\nproject_name = Six;\n\ndate = 2024-01-01;\n\n"
        "n_dovelitions = 1 : across;\n\nn_individuals = 6;\n\nn_subsets = 2: ?, ?;\n\n"
        "individual_assignment = \nA : 1\nB : 1\nC : 2\nD : 2\nE : 1\nF : 1 ;\n\nend;";
    // Unrooted, written from the node of A and B: {A,B,E,F} is three clades of the text.
    const QByteArray treeText = "(A:1,B:1,((C:1,D:1):1,(E:1,F:1):1):2);";
    for (const auto& [path, text] : {std::pair{study, studyText}, std::pair{tree, treeText}}) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text);
    }
    AppModel model;
    PartitionsWindow window(model);
    QStringList failures;
    window.onFailure = [&](const std::exception& failure) { failures << failure.what(); };
    window.openFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
      return tree;
    };
    QStringList answers{"A, B", "Q"};
    window.askOutgroup = [&](QWidget*, const QString&) { return answers.takeFirst(); };
    model.open(study);
    QVERIFY(window.root->isHidden());
    window.openTreeButton->click();
    QVERIFY(!window.root->isHidden());
    QCOMPARE(window.root->currentIndex(), 0);
    QVERIFY(window.svg().contains("unrooted tree drawn from the node where its file begins"));

    emit window.root->activated(1);
    QCOMPARE(window.root->currentIndex(), 1);
    QVERIFY(window.svg().contains("rooted at the midpoint"));
    QVERIFY2(window.status->text().contains("rooted at the midpoint"),
             qPrintable(window.status->text()));
    window.root->setCurrentIndex(2);
    emit window.root->activated(2);
    QVERIFY(window.svg().contains("rooted on the outgroup A, B"));
    QVERIFY(window.tree() && window.tree()->nodes.size() == 11);
    const QByteArray shown = window.svg();
    emit window.root->activated(2);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains("\"Q\""), qPrintable(failures.first()));
    QCOMPARE(window.root->currentIndex(), 2);
    QCOMPARE(window.svg(), shown);
    emit window.root->activated(0);
    QVERIFY(window.svg().contains("unrooted tree drawn from the node"));
    // Hovering across's {A,B,E,F}: one side of a split, though no clade of the text as written.
    const dovel::TreePicture drawn =
        dovel::drawTreePicture(dovel::placeIndividuals(model.study()->dovel.dovelDict()),
                               *window.tree(), dovel::TreePictureOptions{}, "Six");
    const auto& blocks = drawn.columns[0].blocks;
    const auto found = std::find_if(blocks.begin(), blocks.end(),
                                    [](const auto& block) { return block.members == 4; });
    QVERIFY(found != blocks.end());
    const dovel::TreePicture::Block& across = *found;
    QCOMPARE(across.clades, 1u);  // three clades of the text as written (A, B and E,F)
    const QPointF at = QPointF(drawn.columns[0].x + drawn.columnWidth / 2,
                               drawn.rowTop(across.runs.front().firstRow) + drawn.rowHeight / 2) *
                       window.view->scale();
    const QString tip = window.view->describeAt(at);
    QVERIFY2(tip.contains("one side of a split of the tree"), qPrintable(tip));
  }

  void referenceFromTheList() {
    AppModel model;
    PartitionsWindow window(model);
    model.open(example("frogs.dovel"));
    QVERIFY(window.svg().contains("ordered by morphology"));
    // The picture prints each adjusted Rand index as the table beside it does.
    QTRY_VERIFY(window.agreement->rowCount() == 3);
    for (int column = 1; column < 3; ++column) {
      const QString shown = window.agreement->item(0, column)->text();
      QCOMPARE(shown.size(), 5);  // three decimals
      QVERIFY2(window.svg().contains(">" + shown.toUtf8() + "</text>"), qPrintable(shown));
    }
    window.reference->setCurrentIndex(2);
    QVERIFY(window.svg().contains("ordered by nuclear SNPs"));
    // Another file starts again from its first dovelition.
    model.open(example("newts.dovel"));
    QCOMPARE(window.reference->currentIndex(), 0);
    QVERIFY(window.svg().contains("ordered by body size"));
  }

  // The controls show the window's model: a change made on the model shows in the lists, the
  // table, the threshold box and the picture, and a change in the lists reaches the model.
  void controlsShowTheWindowsModel() {
    AppModel model;
    PartitionsWindow window(model);
    model.open(example("frogs.dovel"));
    gui::PartitionsModel& partitions = window.partitions();
    QCOMPARE(partitions.study(), model.study());
    QVERIFY(partitions.comparison());

    partitions.setReference(1);
    QCOMPARE(window.reference->currentIndex(), 1);
    QCOMPARE(window.svg(), partitions.svg());
    window.reference->setCurrentIndex(2);
    QCOMPARE(partitions.reference(), std::size_t{2});

    partitions.setIndex(5);
    QCOMPARE(window.index->currentIndex(), 5);
    QCOMPARE(window.agreement->item(0, 1)->text(), gui::indexText(partitions.agreementValue(0, 1)));
    window.index->setCurrentIndex(3);
    QCOMPARE(partitions.index(), std::size_t{3});
    QCOMPARE(window.agreement->item(0, 1)->text(), gui::indexText(partitions.agreementValue(0, 1)));

    partitions.setConsensusMinimum(1);
    QCOMPARE(window.consensusMinimum->value(), 1);
    window.consensusMinimum->setValue(3);
    QCOMPARE(partitions.consensusMinimum(), std::size_t{3});
    QCOMPARE(window.consensusMinimum->text(), QStringLiteral("at least 3 of 3"));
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

  // "Export Report..." writes the page of the study as the window shows it, with the tree drawn
  // beside it, and names the files it came from with their digests.
  void exportReportWritesThePageOfTheStudyShown() {
    const QString trees = QStringLiteral(DOVEL_EXAMPLE_TREES);
    AppModel model;
    PartitionsWindow window(model);
    QVERIFY(!window.report->isEnabled());
    model.open(QDir(trees).filePath("skinks.dovel"));
    QVERIFY(window.report->isEnabled());
    QTemporaryDir folder;
    QStringList asked;
    QString answer;
    window.saveFileName = [&](QWidget*, const QString& caption, const QString& suggested,
                              const QString& filters) {
      asked << caption << QFileInfo(suggested).fileName() << filters;
      return answer;
    };
    window.openFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
      return QDir(trees).filePath("skinks.nwk");
    };
    QStringList failures;
    window.onFailure = [&](const std::exception& failure) { failures << failure.what(); };

    answer = folder.filePath("plain");  // no extension: .html
    window.report->click();
    QCOMPARE(asked, QStringList({"DovelParser - Export Report", "skinks.html",
                                 "HTML page (*.html *.htm)"}));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
    const QByteArray plain = model_support::readBytes(folder.filePath("plain.html"));
    QVERIFY(plain.startsWith("<!DOCTYPE html>"));
    QVERIFY(plain.contains("<h1>Skinks of the coastal dunes</h1>"));
    QVERIFY(!plain.contains("data-clades=\"2\""));  // no tree yet: no clade check
    QFile study(QDir(trees).filePath("skinks.dovel"));
    QVERIFY(study.open(QIODevice::ReadOnly));
    const QByteArray digest =
        QCryptographicHash::hash(study.readAll(), QCryptographicHash::Sha256).toHex();
    QVERIFY(plain.contains("<code>" + digest + "</code>"));

    window.openTreeButton->click();
    QVERIFY(window.tree());
    answer = folder.filePath("tree.html");
    window.report->click();
    const QByteArray withTree = model_support::readBytes(folder.filePath("tree.html"));
    QVERIFY(withTree.contains("skinks.nwk (30 tips)"));
    QVERIFY(withTree.contains("data-clades=\"2\""));

    // A folder that is not there: the failure is shown and nothing is written.
    answer = folder.filePath("nowhere/report.html");
    window.report->click();
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains("nowhere/report.html"), qPrintable(failures.first()));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
  }
};

QTEST_MAIN(PartitionsTest)
#include "partitions_test.moc"
