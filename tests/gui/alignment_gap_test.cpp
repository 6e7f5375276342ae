// The barcode gap beside the partitions' picture: "Open Alignment..." shows the gap of each subset
// of the dovelition the picture is ordered by, follows that choice and the distance model, keeps
// what it showed when a file does not read, and hides again when closed.
//
// With DOVEL_SCREENSHOT set to a file name, the test also saves a picture of the window there.
#include "dovel_parser/gui/alignment_gap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "dovel_parser/gui/model.h"
#include "dovel_parser/gui/partitions.h"

using gui::AppModel;
using gui::PartitionsWindow;

namespace {

const QString kData = QDir(QStringLiteral(DOVEL_TEST_DATA)).filePath("sequences");

QStringList columnOf(const QTableWidget* table, int column) {
  QStringList texts;
  for (int r = 0; r < table->rowCount(); ++r) texts << table->item(r, column)->text();
  return texts;
}

}  // namespace

class AlignmentGapTest : public QObject {
  Q_OBJECT

 private slots:
  void gapOfTheReferenceDovelition() {
    AppModel model;
    PartitionsWindow window(model);
    window.resize(1000, 760);
    QVERIFY(!window.gap->openButton->isEnabled());
    model.open(QDir(kData).filePath("gap.dovel"));
    QVERIFY(window.gap->openButton->isEnabled());
    QVERIFY(window.gap->isHidden());

    QStringList asked;
    QString answer = QDir(kData).filePath("gap.fasta");
    window.openFileName = [&](QWidget*, const QString& caption, const QString&, const QString&) {
      asked << caption;
      return answer;
    };
    QStringList failures;
    window.onFailure = [&](const std::exception& failure) { failures << failure.what(); };
    window.gap->openButton->click();
    QCOMPARE(asked, QStringList({"DovelParser - Open Alignment"}));
    QVERIFY(failures.isEmpty());
    QVERIFY(!window.gap->isHidden());
    // morphology: subset 1 has no gap (a2 to c1 is as near as a1 to a2), subset 2 one of 0.4, the
    // singletons none to compute.
    QCOMPARE(columnOf(window.gap->rows, 0), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(columnOf(window.gap->rows, 1), QStringList({"2", "2", "1", "1"}));
    QCOMPARE(columnOf(window.gap->rows, 4), QStringList({"0", "0.4", "-", "-"}));
    QCOMPARE(window.gap->rows->item(1, 4)->toolTip(), QString("nearest outside: b1 to a1"));
    QCOMPARE(window.gap->summary->text(),
             QString("gap.fasta: 1 of 2 subsets of morphology have a gap (6 sequences)"));
    if (const QByteArray shot = qgetenv("DOVEL_SCREENSHOT"); !shot.isEmpty()) {
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      QTRY_VERIFY(!window.svg().isEmpty());
      QVERIFY(window.grab().save(QString::fromLocal8Bit(shot)));
    }

    // Ordered by the other dovelition, the table lists its subsets.
    window.reference->setCurrentIndex(1);
    QCOMPARE(columnOf(window.gap->rows, 0), QStringList({"2", "1"}));
    QCOMPARE(columnOf(window.gap->rows, 4), QStringList({"-0.5", "0.3"}));
    // Another model, other distances.
    window.gap->model->setCurrentText("K80");
    QCOMPARE(window.gap->table()->model, dovel::DistanceModel::K80);
    QVERIFY(columnOf(window.gap->rows, 4) != QStringList({"-0.5", "0.3"}));

    // A file that does not read is reported, and the table stays.
    QTemporaryDir folder;
    QFile bad(folder.filePath("bad.fasta"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(">a1\nACGT\n>a2\nACG\n");
    bad.close();
    answer = bad.fileName();
    window.gap->openButton->click();
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.front().contains("bad.fasta:3: the sequence \"a2\" has 3 sites"),
             qPrintable(failures.front()));
    QCOMPARE(window.gap->rows->rowCount(), 2);

    window.gap->closeButton->click();
    QVERIFY(window.gap->isHidden());
    QVERIFY(!window.gap->hasAlignment());
    QCOMPARE(window.gap->table(), nullptr);
  }

  // "Export Report..." adds the barcode gap of the alignment open in the panel, and lists the
  // alignment among the page's inputs; closed, the page has no such section.
  void exportReportHoldsTheGapOfTheOpenAlignment() {
    AppModel model;
    PartitionsWindow window(model);
    model.open(QDir(kData).filePath("gap.dovel"));
    QTemporaryDir folder;
    const auto pageOf = [&](const QString& name) {
      const QString path = folder.filePath(name);
      window.exportReport(path);
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return QString();
      return QString::fromUtf8(file.readAll());
    };
    QVERIFY(!pageOf("plain.html").contains("id=\"gap\""));
    window.openFileName = [&](QWidget*, const QString&, const QString&, const QString&) {
      return QDir(kData).filePath("gap.fasta");
    };
    window.gap->openButton->click();
    QVERIFY(window.gap->hasAlignment());
    const QString page = pageOf("gap.html");
    const qsizetype section = page.indexOf("<section id=\"gap\">");
    QVERIFY(section > page.indexOf("<section id=\"consensus\">"));
    QVERIFY(section < page.indexOf("id=\"reproducibility\""));
    QVERIFY(page.indexOf("id=\"gap-table\"", section) > 0);
    QVERIFY(page.contains("<td>alignment</td><td>" + QDir(kData).filePath("gap.fasta") + "</td>"));
    window.gap->closeButton->click();
    QVERIFY(!pageOf("closed.html").contains("id=\"gap\""));
  }

  void numbersForPeople() {
    QCOMPARE(gui::gapNumberText(std::nullopt), QString("-"));
    QCOMPARE(gui::gapNumberText(-0.0), QString("0"));
    QCOMPARE(gui::gapNumberText(0.0123456), QString("0.01235"));
  }
};

QTEST_MAIN(AlignmentGapTest)
#include "alignment_gap_test.moc"
