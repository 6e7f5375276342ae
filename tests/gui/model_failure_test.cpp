// The application model when the file system refuses the conversions of an open part way: over
// the file-size limit, or failing after part of a file was written, in the Matricial conversion or
// in the XML one after the Matricial one was complete. The file being shown has the same name, so
// the new conversions go where its own stand; every time the open fails with the one error, the
// properties stay, and the converted files of the shown state stay byte for byte.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/gui/model.h"
#include "tests/gui/model_support.h"
#include "tests/library/hostile_support.h"

using gui::AppModel;
using model_support::FileFailure;
using model_support::fileFailureOf;
using model_support::folderContent;
using model_support::readBytes;
using model_support::writeBytes;

namespace {

// A Matricial study of `individuals` individuals named `prefix`0, `prefix`1, …: its conversions
// run to tens of kilobytes.
QByteArray largeStudy(int individuals, const QByteArray& prefix) {
  QByteArray text =
      "begin dovel;\n\nproject_name = Many frogs;\n\ndate = 2021-03-04;\n\n"
      "n_dovelitions = 2 : size, 0.5  / colour;\n\nn_subsets = 2: 0.5, 0.25 / 3;\n\n"
      "individual_assignment = \n";
  for (int i = 0; i < individuals; ++i) {
    text += prefix + QByteArray::number(i) + " : " + QByteArray::number(i % 2 + 1) + " / " +
            QByteArray::number(i % 3 + 1) + "\n";
  }
  return text + ";\nend;";
}

// Every property with its value, as text.
QStringList snapshot(AppModel& model) {
  return model_support::snapshot(model, model._property_list());
}

// What the fault needs in force while the open runs.
using Fault = std::function<std::shared_ptr<void>(qint64 limit)>;

}  // namespace

Q_DECLARE_METATYPE(Fault)

class ModelFailureTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(sources_.isValid());
    QVERIFY(QDir(sources_.path()).mkdir("shown"));
    QVERIFY(QDir(sources_.path()).mkdir("next"));
    // The same name in two folders; the second holds other individuals.
    writeBytes(shownPath(), largeStudy(2000, "frog"));
    writeBytes(nextPath(), largeStudy(2500, "toad"));

    // The sizes of the conversions of the file that fails to open decide where the faults cut.
    AppModel model;
    model.open(nextPath());
    matricialSize_ = QFileInfo(model._property_path_matricial_getter()).size();
    xmlSize_ = QFileInfo(model._property_path_xml_getter()).size();
    QVERIFY2(matricialSize_ > 16384 && xmlSize_ > 2 * matricialSize_,
             qPrintable(QString("%1 %2").arg(matricialSize_).arg(xmlSize_)));
  }

  void failedConversionKeepsTheShownState_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("inTheXmlConversion");
    QTest::addColumn<QString>("reason");
    const Fault sizeLimit = [](qint64 limit) {
      return std::make_shared<dovel::hostile::FileSizeLimit>(static_cast<rlim_t>(limit));
    };
    const Fault partWay = [](qint64 limit) {
      return std::make_shared<dovel::hostile::FailingWrites>(static_cast<off_t>(limit));
    };
    QTest::newRow("over the file-size limit, Matricial") << sizeLimit << false << "File too large";
    QTest::newRow("over the file-size limit, XML") << sizeLimit << true << "File too large";
    QTest::newRow("failing part way, Matricial") << partWay << false << "Input/output error";
    QTest::newRow("failing part way, XML") << partWay << true << "Input/output error";
  }
  void failedConversionKeepsTheShownState() {
    QFETCH(Fault, fault);
    QFETCH(bool, inTheXmlConversion);
    QFETCH(QString, reason);

    AppModel model;
    model.open(shownPath());
    const QStringList before = snapshot(model);
    const auto files = folderContent(model.temp_path());
    QCOMPARE(files.size(), 2);

    // Below the Matricial text's size, or between it and the XML text's size.
    const qint64 limit = inTheXmlConversion ? (matricialSize_ + xmlSize_) / 2 : matricialSize_ / 2;
    QString message;
    QString cause;
    {
      const std::shared_ptr<void> armed = fault(limit);
      const FileFailure failure = fileFailureOf([&] { model.open(nextPath()); });
      message = failure.message;
      cause = failure.chain.value(0);
    }
    QCOMPARE(message, QString("Could not open file: many.dovel"));
    QVERIFY2(cause.contains(reason), qPrintable(cause));
    QVERIFY2(cause.contains(inTheXmlConversion ? ".parsed.xml" : ".parsed.dovel"),
             qPrintable(cause));
    QCOMPARE(snapshot(model), before);
    QCOMPARE(folderContent(model.temp_path()), files);

    // Without the fault the same open succeeds and replaces both files.
    model.open(nextPath());
    QVERIFY(readBytes(model._property_path_matricial_getter()).contains("toad2499"));
    QCOMPARE(QFileInfo(model._property_path_xml_getter()).size(), xmlSize_);
  }

 private:
  QString shownPath() const { return sources_.path() + "/shown/many.dovel"; }
  QString nextPath() const { return sources_.path() + "/next/many.dovel"; }

  QTemporaryDir sources_;
  qint64 matricialSize_ = 0;
  qint64 xmlSize_ = 0;
};

QTEST_MAIN(ModelFailureTest)
#include "model_failure_test.moc"
