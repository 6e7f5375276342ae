// "Delimit on this tree...": the dialog built from the method's option table, its settings, and
// the delimitation appended to the model's study as an edit, with the supports of replicates.
#include "dovel_parser/gui/delimit_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "dovel_parser/delimit/method.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/partitions.h"

using gui::AppModel;
using gui::DelimitDialog;
using gui::PartitionsWindow;

namespace {

const QString kTrees = QStringLiteral(DOVEL_EXAMPLE_TREES);

dovel::PhyloTree skinks() {
  return dovel::readFirstTree(QDir(kTrees).filePath("skinks.nwk").toStdString());
}

DelimitDialog* openDialog(PartitionsWindow& window) {
  window.delimitButton->click();
  return window.findChild<DelimitDialog*>("delimitDialog");
}

}  // namespace

class DelimitDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setStyle("Fusion");
    app::skin::apply(*qApp);
  }

  // A check box per flag, a field per value with the default shown, for the method chosen.
  void fieldsComeFromTheOptionTable() {
    DelimitDialog dialog(skinks(), "skinks.nwk");
    const int mptp = dialog.method->findData("mptp");
    const int ptp = dialog.method->findData("ptp");
    QVERIFY(mptp >= 0 && ptp >= 0);
    dialog.method->setCurrentIndex(mptp);
    const dovel::delimit::Method& method = *dovel::delimit::methodNamed("mptp");
    QCOMPARE(dialog.fields.size(), method.options.size());
    auto* single = qobject_cast<QCheckBox*>(dialog.fields.at("single"));
    auto* minbr = qobject_cast<QLineEdit*>(dialog.fields.at("minbr"));
    QVERIFY(single && minbr);
    QCOMPARE(minbr->placeholderText(), QStringLiteral("0.0001"));
    QVERIFY(!dialog.settings().has("single"));
    QVERIFY(!dialog.settings().has("minbr"));
    single->setChecked(true);
    minbr->setText(" 0.001 ");
    QVERIFY(dialog.settings().has("single"));
    QCOMPARE(dialog.settings().value("minbr"), std::optional<std::string>("0.001"));
    // Another method, other fields: ptp has no --single.
    dialog.method->setCurrentIndex(ptp);
    QCOMPARE(dialog.fields.count("single"), std::size_t{0});
    QVERIFY(!dialog.settings().has("single"));
  }

  // From the window: the button shows with a tree; the delimitation becomes one more dovelition
  // of the model's study, its subsets the library's species.
  void appendsTheDelimitationAsAnEdit() {
    AppModel model;
    PartitionsWindow window(model);
    QStringList failures;
    window.onFailure = [&](const std::exception& failure) { failures << failure.what(); };
    model.open(QDir(kTrees).filePath("skinks.dovel"));
    window.openFileName = [](QWidget*, const QString&, const QString&, const QString&) {
      return QDir(kTrees).filePath("skinks.nwk");
    };
    QVERIFY(window.delimitButton->isHidden());
    window.openTreeButton->click();
    QVERIFY(!window.delimitButton->isHidden());
    const std::size_t before = model.study()->dovel.getDovelitions().size();

    // The outgroup is no individual of the study: refused, naming it, and nothing changes.
    DelimitDialog* dialog = openDialog(window);
    QVERIFY(dialog);
    dialog->method->setCurrentIndex(dialog->method->findData("mptp"));
    QSignalSpy finished(dialog, &DelimitDialog::finished);
    dialog->run->click();
    QVERIFY(finished.wait(10000));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains("Chalcides ocellatus"), qPrintable(failures.first()));
    QCOMPARE(model.study()->dovel.getDovelitions().size(), before);

    // Cropped, the outgroup is left out and the delimitation is appended.
    qobject_cast<QLineEdit*>(dialog->fields.at("outgroup"))->setText("Chalcides ocellatus");
    qobject_cast<QCheckBox*>(dialog->fields.at("outgroup-crop"))->setChecked(true);
    dialog->run->click();
    QVERIFY(finished.wait(10000));
    QCOMPARE(failures.size(), 1);
    const auto labels = model.study()->dovel.getDovelitions();
    QCOMPARE(labels.size(), before + 1);
    QCOMPARE(labels.back().str(), std::string("mptp"));
    QCOMPARE(model.study()->dovel.getDovelitionScoreType(labels.back()),
             dovel::Value(dovel::Text("mPTP score")));
    QVERIFY(
        model._property_status_getter().startsWith("Added the delimitation by "
                                                   "mptp: "));
    // The subsets are the library's species.
    dovel::delimit::Settings settings;
    settings.set("outgroup", "Chalcides ocellatus");
    settings.set("outgroup-crop");
    const dovel::PhyloTree tree = skinks();
    dovel::delimit::MethodInputs inputs;
    inputs.tree = &tree;
    const dovel::delimit::MethodResult expected =
        dovel::delimit::methodNamed("mptp")->run(inputs, settings);
    QCOMPARE(model.study()->dovel.getDovelitionSubsets(labels.back()).size(),
             expected.partition.groups.size());
  }

  // Replicates: their progress shown while they run, each subset's support in the study.
  void replicatesGiveSupport() {
    AppModel model;
    PartitionsWindow window(model);
    QStringList failures;
    window.onFailure = [&](const std::exception& failure) { failures << failure.what(); };
    model.open(QDir(kTrees).filePath("skinks.dovel"));
    window.openFileName = [](QWidget*, const QString&, const QString&, const QString&) {
      return QDir(kTrees).filePath("skinks.nwk");
    };
    window.openTreeButton->click();
    QTemporaryDir folder;
    const QString boot = folder.filePath("boot.nwk");
    QFile file(boot);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QFile tree(QDir(kTrees).filePath("skinks.nwk"));
    QVERIFY(tree.open(QIODevice::ReadOnly));
    const QByteArray text = tree.readAll();
    for (int i = 0; i < 30; ++i) file.write(text);
    file.close();

    DelimitDialog* dialog = openDialog(window);
    dialog->method->setCurrentIndex(dialog->method->findData("ptp"));
    dialog->replicates->setText(boot);
    dialog->addIndividuals->setChecked(true);
    QSignalSpy finished(dialog, &DelimitDialog::finished);
    dialog->run->click();
    QVERIFY(finished.wait(20000));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    const auto labels = model.study()->dovel.getDovelitions();
    QCOMPARE(labels.back().str(), std::string("ptp"));
    QCOMPARE(model.study()->dovel.getSubsetScoreType(labels.back()),
             dovel::Value(dovel::Text("support")));
    for (const dovel::Text& subset : model.study()->dovel.getDovelitionSubsets(labels.back())) {
      QCOMPARE(model.study()->dovel.getSubsetScore(labels.back(), subset), dovel::Value(1.0));
    }
  }
};

QTEST_MAIN(DelimitDialogTest)
#include "delimit_dialog_test.moc"
