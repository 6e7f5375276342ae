// The partitions window's model on its own, without a widget (the suite runs under a
// QGuiApplication, where making one would abort): the study built in two steps and a stale build
// stopped, the reference and the agreement index chosen, the unstable individuals counted, the
// tree opened, rooted and closed, the consensus threshold and the consensus edit, and the files
// written. The library's own functions, called directly, are the oracle for what is drawn.
#include "dovel_parser/gui/partitions_model.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/document/layout.h"
#include "tests/gui/model_support.h"

using gui::AppModel;
using gui::PartitionsModel;

namespace {

const QString kExamples = QStringLiteral(DOVEL_EXAMPLES);
const QString kTrees = QStringLiteral(DOVEL_EXAMPLE_TREES);

QString example(const QString& name) {
  return QDir(kExamples).filePath(name);
}

QString exampleTree(const QString& name) {
  return QDir(kTrees).filePath(name);
}

std::string projectName(const dovel::ReadStudy& study) {
  const dovel::Value* name = study.dovel.dovelDict().find(dovel::keys::projectName);
  return name && name->isText() ? std::string(name->textView()) : std::string();
}

// The start of what the figure of an unrooted tree drawn as read says of its root.
const QByteArray kUnrootedShown = "unrooted tree drawn from the node where its file begins";

QByteArray bytesOf(const std::string& text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The study the application model read last, built to the end by the partitions model.
void openAndBuild(AppModel& app, PartitionsModel& partitions, const QString& path) {
  app.open(path);
  partitions.setStudy(app.study());
  QVERIFY(partitions.finishBuild(partitions.build()));
}

// Six individuals in one dovelition, and an unrooted tree of them written from the node of A and
// B, so that every root choice gives a figure of its own.
struct SixTips {
  QString study;
  QString tree;
};

SixTips writeSixTips(const QTemporaryDir& folder) {
  SixTips paths{folder.filePath("six.dovel"), folder.filePath("six.nwk")};
  model_support::writeBytes(
      paths.study,
      "begin dovel;\n\nproject_name = Six;\n\ndate = 2024-05-01;\n\n"
      "n_dovelitions = 1 : across;\n\nn_individuals = 6;\n\nn_subsets = 2: ?, ?;\n\n"
      "individual_assignment = \nA : 1\nB : 1\nC : 2\nD : 2\nE : 1\nF : 1 ;\n\nend;");
  model_support::writeBytes(paths.tree, "(A:1,B:1,((C:1,D:1):1,(E:1,F:1):1):2);");
  return paths;
}

}  // namespace

class PartitionsModelTest : public QObject {
  Q_OBJECT

 private slots:
  // Before any study: nothing placed, nothing drawn, nothing to say.
  void emptyBeforeAStudy() {
    AppModel app;
    PartitionsModel partitions(app);
    QVERIFY(!partitions.study());
    QCOMPARE(partitions.generation(), std::uint64_t{0});
    QVERIFY(partitions.finishBuild(partitions.build()));
    QVERIFY(!partitions.placements());
    QVERIFY(partitions.svg().isEmpty());
    QVERIFY(!partitions.picture() && !partitions.treePicture());
    QVERIFY(!partitions.comparison());
    QVERIFY(partitions.shares().empty());
    QVERIFY(partitions.summary().isEmpty());
    QVERIFY(partitions.dovelitionHeadings().isEmpty());
    QCOMPARE(partitions.voters(), std::size_t{0});
    QVERIFY(!partitions.canAddConsensus());
    QCOMPARE(partitions.consensusMinimum(), std::size_t{1});
    QVERIFY(partitions.addConsensus().isEmpty());
    QVERIFY_THROWS_EXCEPTION(dovel::Error, partitions.exportReport("never.html"));
  }

  // Each example built to the end: the picture of the library with the first dovelition as the
  // reference, the agreement and the stability of the library, and the summary of the counts.
  void buildsAStudy_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("frogs, Matricial") << example("frogs.dovel");
    QTest::newRow("newts, Matricial") << example("newts.dovel");
    QTest::newRow("lizards, XML") << example("lizards.xml");
    QTest::newRow("salamanders, XML") << example("salamanders.xml");
    QTest::newRow("skinks, beside their tree") << exampleTree("skinks.dovel");
  }

  void buildsAStudy() {
    QFETCH(QString, path);
    AppModel app;
    PartitionsModel partitions(app);
    QSignalSpy placed(&partitions, &PartitionsModel::placementsChanged);
    QSignalSpy drawn(&partitions, &PartitionsModel::pictureChanged);
    QSignalSpy compared(&partitions, &PartitionsModel::comparisonChanged);
    QSignalSpy marked(&partitions, &PartitionsModel::stabilityChanged);
    app.open(path);
    partitions.setStudy(app.study());
    QCOMPARE(partitions.study(), app.study());
    // Only the picture once the build begins: the rest waits for its end.
    const std::uint64_t generation = partitions.build();
    QCOMPARE(generation, std::uint64_t{1});
    QVERIFY(!placed.isEmpty() && !drawn.isEmpty());
    QVERIFY(!partitions.comparison());
    QVERIFY(partitions.shares().empty());

    const dovel::Placements expected = dovel::placeIndividuals(app.study()->dovel.dovelDict());
    QVERIFY(partitions.placements());
    QCOMPARE(partitions.placements()->individuals.size(), expected.individuals.size());
    QCOMPARE(partitions.voters(), expected.dovelitions.size());
    QStringList headings;
    for (const auto& column : expected.dovelitions) {
      headings << QString::fromStdString(column.heading);
    }
    QCOMPARE(partitions.dovelitionHeadings(), headings);
    QCOMPARE(partitions.reference(), std::size_t{0});
    const dovel::Picture picture =
        dovel::drawPicture(expected, dovel::PictureOptions{}, projectName(*app.study()));
    QCOMPARE(partitions.svg(), bytesOf(dovel::pictureSvg(picture, expected)));
    QVERIFY(partitions.picture() && !partitions.treePicture());

    compared.clear();
    marked.clear();
    QVERIFY(partitions.finishBuild(generation));
    QCOMPARE(compared.size(), 1);
    QCOMPARE(marked.size(), 1);
    QVERIFY(partitions.comparison());
    QCOMPARE(partitions.comparison()->dovelitions.size(), expected.dovelitions.size());
    std::vector<std::optional<double>> shares(expected.individuals.size());
    std::size_t unstable = 0;
    for (const dovel::IndividualStability& individual : dovel::individualStability(expected)) {
      shares[individual.individual] = individual.share;
      if (individual.share && *individual.share < 1) ++unstable;
    }
    QCOMPARE(partitions.shares(), shares);
    QCOMPARE(partitions.unstable(), unstable);
    QString summary = QString("%1 individuals, %2 dovelitions")
                          .arg(expected.individuals.size())
                          .arg(expected.dovelitions.size());
    QVERIFY2(partitions.summary().startsWith(summary), qPrintable(partitions.summary()));
    QCOMPARE(partitions.summary().contains(QString("; %1 unstable").arg(unstable)), unstable > 0);
    // The default vote: more than half of the dovelitions.
    QCOMPARE(partitions.consensusMinimum(), expected.dovelitions.size() / 2 + 1);
  }

  // A build that a newer one overtook before its end does nothing at its end.
  void staleBuildStops() {
    AppModel app;
    PartitionsModel partitions(app);
    app.open(example("frogs.dovel"));
    partitions.setStudy(app.study());
    const std::uint64_t first = partitions.build();
    app.open(example("newts.dovel"));
    partitions.setStudy(app.study());
    const std::uint64_t second = partitions.build();
    QCOMPARE(second, first + 1);
    QCOMPARE(partitions.generation(), second);
    QSignalSpy compared(&partitions, &PartitionsModel::comparisonChanged);
    QVERIFY(!partitions.finishBuild(first));
    QVERIFY(compared.isEmpty());
    QVERIFY(!partitions.comparison());
    QVERIFY(partitions.shares().empty());
    QVERIFY(partitions.finishBuild(second));
    const dovel::Placements newts = dovel::placeIndividuals(app.study()->dovel.dovelDict());
    QCOMPARE(partitions.comparison()->dovelitions.size(), newts.dovelitions.size());
    QCOMPARE(partitions.shares().size(), newts.individuals.size());
    // A finished build does not finish again once a newer one has begun.
    const std::uint64_t third = partitions.build();
    QVERIFY(!partitions.finishBuild(second));
    QVERIFY(partitions.finishBuild(third));
  }

  // The study of the application model is the one shown only while its dataset is the one
  // announced.
  void studyOfTheDatasetAnnounced() {
    AppModel app;
    PartitionsModel partitions(app);
    QVERIFY(!partitions.studyOf(nullptr));
    app.open(example("frogs.dovel"));
    const DovelPtr announced = app._property_dovel_getter();
    QCOMPARE(partitions.studyOf(announced), app.study());
    QVERIFY(!partitions.studyOf(std::make_shared<dovel::Dovel>()));
    QVERIFY(!partitions.studyOf(nullptr));
  }

  // The reference orders the picture; a new build goes back to the first.
  void referenceOrdersThePicture_data() {
    QTest::addColumn<int>("position");
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
    QTest::newRow("third") << 2;
  }

  void referenceOrdersThePicture() {
    QFETCH(int, position);
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, example("frogs.dovel"));
    QSignalSpy drawn(&partitions, &PartitionsModel::pictureChanged);
    partitions.setReference(static_cast<std::size_t>(position));
    QVERIFY(!drawn.isEmpty());
    QCOMPARE(partitions.reference(), static_cast<std::size_t>(position));
    const dovel::Placements placements = dovel::placeIndividuals(app.study()->dovel.dovelDict());
    dovel::PictureOptions options;
    options.reference = static_cast<std::size_t>(position);
    const dovel::Picture expected =
        dovel::drawPicture(placements, options, projectName(*app.study()));
    QCOMPARE(partitions.svg(), bytesOf(dovel::pictureSvg(expected, placements)));
    QCOMPARE(partitions.picture()->reference, static_cast<std::size_t>(position));
    partitions.build();
    QCOMPARE(partitions.reference(), std::size_t{0});
  }

  // Each index of the list gives the agreement table its values.
  void indexChoosesTheValues_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::newRow("adjusted Rand") << 0 << "Adjusted Rand index";
    QTest::newRow("match ratio") << 1 << "Match ratio";
    QTest::newRow("Rand") << 2 << "Rand index";
    QTest::newRow("Ctax") << 3 << "Ctax";
    QTest::newRow("NMI") << 4 << "Normalized mutual information";
    QTest::newRow("VI") << 5 << "Variation of information (bits)";
  }

  void indexChoosesTheValues() {
    QFETCH(int, position);
    QFETCH(QString, name);
    const std::optional<double> dovel::Agreement::*members[] = {
        &dovel::Agreement::adjustedRand,
        &dovel::Agreement::matchRatio,
        &dovel::Agreement::rand,
        &dovel::Agreement::ctax,
        &dovel::Agreement::normalizedMutualInformation,
        &dovel::Agreement::variationOfInformation,
    };
    QCOMPARE(PartitionsModel::indexNames().size(), 6);
    QCOMPARE(PartitionsModel::indexNames().at(position), name);
    AppModel app;
    PartitionsModel partitions(app);
    QVERIFY(!partitions.agreementValue(0, 0));
    openAndBuild(app, partitions, example("frogs.dovel"));
    QSignalSpy chosen(&partitions, &PartitionsModel::indexChanged);
    partitions.setIndex(static_cast<std::size_t>(position));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(partitions.index(), static_cast<std::size_t>(position));
    const dovel::Comparison expected =
        dovel::comparePartitions(dovel::placeIndividuals(app.study()->dovel.dovelDict()));
    for (std::size_t a = 0; a < 3; ++a) {
      for (std::size_t b = 0; b < 3; ++b) {
        QCOMPARE(partitions.agreementValue(a, b), expected.agreements[a][b].*members[position]);
      }
    }
  }

  // A position past the list's end is its last index.
  void indexPastTheEnd() {
    AppModel app;
    PartitionsModel partitions(app);
    partitions.setIndex(99);
    QCOMPARE(partitions.index(), std::size_t{5});
  }

  // The tree read: the figure beside it, drawn as the library draws it; a file that is no tree
  // keeps what was shown; closed, the picture comes back.
  void opensAndClosesATree() {
    AppModel app;
    PartitionsModel partitions(app);
    QCOMPARE(partitions.treeFolder(), QString());
    openAndBuild(app, partitions, exampleTree("skinks.dovel"));
    // The study's folder, until a tree is chosen elsewhere.
    QCOMPARE(partitions.treeFolder(), app._property_work_dir_getter());
    partitions.setTreeFolder("/elsewhere");
    QCOMPARE(partitions.treeFolder(), QStringLiteral("/elsewhere"));
    QSignalSpy changed(&partitions, &PartitionsModel::treeChanged);
    partitions.openTree(exampleTree("skinks.nwk"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(partitions.tree() && partitions.treeAsRead());
    QVERIFY(!partitions.picture() && partitions.treePicture());
    QCOMPARE(partitions.treeName(), QStringLiteral("skinks.nwk"));
    QCOMPARE(partitions.treePath(), exampleTree("skinks.nwk"));
    QVERIFY(partitions.rootNote().empty());
    QCOMPARE(partitions.rootShown(), PartitionsModel::AsWritten);
    const dovel::Placements placements = dovel::placeIndividuals(app.study()->dovel.dovelDict());
    const dovel::TreePicture expected =
        dovel::drawTreePicture(placements, *partitions.tree(), {}, projectName(*app.study()));
    QCOMPARE(partitions.svg(),
             bytesOf(dovel::treePictureSvg(expected, placements, *partitions.tree())));
    QVERIFY2(partitions.summary().contains(
                 QString("; tree skinks.nwk: %1 of its tips name individuals of the study")
                     .arg(expected.matching.matched)),
             qPrintable(partitions.summary()));

    const QByteArray shown = partitions.svg();
    QTemporaryDir folder;
    const QString notATree = folder.filePath("not-a-tree.nwk");
    model_support::writeBytes(notATree, "this is no tree");
    QVERIFY_THROWS_EXCEPTION(dovel::Error, partitions.openTree(notATree));
    QVERIFY_THROWS_EXCEPTION(dovel::Error, partitions.openTree(folder.filePath("missing.nwk")));
    QCOMPARE(partitions.svg(), shown);
    QCOMPARE(partitions.treeName(), QStringLiteral("skinks.nwk"));

    QVERIFY(partitions.closeTree());
    QVERIFY(!partitions.tree() && !partitions.treeAsRead());
    QVERIFY(partitions.picture() && !partitions.treePicture());
    QVERIFY(partitions.treeName().isEmpty() && partitions.treePath().isEmpty());
    QVERIFY(!partitions.summary().contains("tree"));
    QVERIFY(!partitions.closeTree());
  }

  // The tree as read rooted as chosen, the figure and the summary saying how; a choice that
  // cannot be met keeps the tree and its root.
  void rootsTheTree_data() {
    QTest::addColumn<bool>("midpoint");
    QTest::addColumn<QStringList>("outgroup");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("nodes");
    QTest::newRow("as written") << false << QStringList() << QString() << 0 << 10;
    QTest::newRow("at the midpoint")
        << true << QStringList() << "rooted at the midpoint" << 1 << 11;
    QTest::newRow("on an outgroup")
        << false << QStringList{"A", "B"} << "rooted on the outgroup A, B" << 2 << 11;
  }

  void rootsTheTree() {
    QFETCH(bool, midpoint);
    QFETCH(QStringList, outgroup);
    QFETCH(QString, note);
    QFETCH(int, shown);
    QFETCH(int, nodes);
    QTemporaryDir folder;
    const SixTips six = writeSixTips(folder);
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, six.study);
    partitions.openTree(six.tree);
    QVERIFY(partitions.svg().contains(kUnrootedShown));

    dovel::RootChoice choice;
    choice.midpoint = midpoint;
    for (const QString& tip : outgroup) choice.outgroup.push_back(tip.toStdString());
    partitions.rootTree(choice);
    QCOMPARE(QString::fromStdString(partitions.rootNote()), note);
    QCOMPARE(static_cast<int>(partitions.rootShown()), shown);
    QCOMPARE(static_cast<int>(partitions.tree()->nodes.size()), nodes);
    QCOMPARE(partitions.treeAsRead()->nodes.size(), std::size_t{10});
    if (note.isEmpty()) {
      QVERIFY(partitions.svg().contains(kUnrootedShown));
    } else {
      QVERIFY(partitions.svg().contains(note.toUtf8()));
      QVERIFY2(partitions.summary().endsWith(", " + note), qPrintable(partitions.summary()));
    }

    // An outgroup that names no tip: raised, and nothing changes.
    const QByteArray before = partitions.svg();
    dovel::RootChoice missing;
    missing.outgroup = {"Q"};
    QVERIFY_THROWS_EXCEPTION(dovel::Error, partitions.rootTree(missing));
    QCOMPARE(partitions.svg(), before);
    QCOMPARE(QString::fromStdString(partitions.rootNote()), note);
    QCOMPARE(static_cast<int>(partitions.rootShown()), shown);
    // The outgroup typed last is kept for the next question.
    partitions.setOutgroup("A, B");
    QCOMPARE(partitions.outgroup(), QStringLiteral("A, B"));
  }

  // Without a tree, a root choice does nothing.
  void rootWithoutATree() {
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, example("frogs.dovel"));
    const QByteArray shown = partitions.svg();
    dovel::RootChoice midpoint;
    midpoint.midpoint = true;
    partitions.rootTree(midpoint);
    QVERIFY(!partitions.tree());
    QCOMPARE(partitions.svg(), shown);
  }

  // The threshold stays within one and the number of dovelitions.
  void consensusThreshold_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("kept");
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("all three") << 3 << 3;
    QTest::newRow("more than there are") << 7 << 3;
  }

  void consensusThreshold() {
    QFETCH(int, asked);
    QFETCH(int, kept);
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, example("frogs.dovel"));
    QCOMPARE(partitions.consensusMinimum(), std::size_t{2});
    partitions.setConsensusMinimum(static_cast<std::size_t>(asked));
    QCOMPARE(partitions.consensusMinimum(), static_cast<std::size_t>(kept));
    // Another study of as many dovelitions keeps the threshold chosen.
    partitions.build();
    QCOMPARE(partitions.consensusMinimum(), static_cast<std::size_t>(kept));
  }

  // Where no subset qualifies, nothing changes and the refusal says why at that threshold.
  void consensusRefused_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("two votes")
        << 2
        << "No consensus at this threshold: no subset is held by at least 2 of the 3 "
           "dovelitions. Lower the number beside \"Add consensus\" and add it again.";
    QTest::newRow("one vote")
        << 1
        << "No consensus at this threshold: the 9 subsets held by at least 1 of the 3 "
           "dovelitions overlap one another, and the vote cannot choose among them.";
  }

  void consensusRefused() {
    QFETCH(int, minimum);
    QFETCH(QString, refusal);
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, example("frogs.dovel"));
    const gui::StudyPtr frogs = app.study();
    QVERIFY(partitions.canAddConsensus());
    partitions.setConsensusMinimum(static_cast<std::size_t>(minimum));
    QCOMPARE(partitions.addConsensus(), refusal);
    QCOMPARE(app.study(), frogs);
    QVERIFY(!app.unsavedEdit());
    QVERIFY(!partitions.editing());
  }

  // A study that already has a dovelition labelled "consensus" takes no second one: the
  // library's refusal names the open file, and the study stays as it was.
  void consensusRefusedByTheLibraryNamesTheFile() {
    QTemporaryDir folder;
    const QString agreeing = model_support::writePairedStudy(folder, "Agreeing");
    const QString path = folder.filePath("voted.dovel");
    model_support::writeBytes(
        path, model_support::readBytes(agreeing).replace("/ lumped /", "/ consensus /"));
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, path);
    const gui::StudyPtr before = app.study();
    QString message = "no error";
    try {
      partitions.addConsensus();
    } catch (const dovel::ValueError& error) {
      message = QString::fromStdString(error.what());
    }
    QVERIFY2(message.startsWith("voted.dovel: "), qPrintable(message));
    QCOMPARE(app.study(), before);
    QVERIFY(!app.unsavedEdit());
    QVERIFY(!partitions.editing());
  }

  // The consensus is the application model's edit, announced while the model says it is its
  // own; the study built again holds it, and the threshold follows the new number of dovelitions.
  void consensusEditsTheStudy() {
    QTemporaryDir folder;
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, model_support::writePairedStudy(folder, "Agreeing"));
    const gui::StudyPtr before = app.study();
    QVERIFY(!partitions.hasConsensus());
    QList<bool> editingWhenAnnounced;
    // The edit is announced while the model says that it is its own.
    QObject::connect(&app, &AppModel::unsavedEditChanged, &partitions,
                     [&](bool) { editingWhenAnnounced << partitions.editing(); });
    QCOMPARE(partitions.addConsensus(), QString());
    QCOMPARE(editingWhenAnnounced, QList<bool>{true});
    QVERIFY(!partitions.editing());
    QVERIFY(app.study() != before);
    QVERIFY(app.unsavedEdit());
    QCOMPARE(app._property_status_getter(),
             QStringLiteral("Added the consensus of 3 dovelitions: 24 subsets, 0 individuals "
                            "unplaced"));

    partitions.setStudy(partitions.studyOf(app._property_dovel_getter()));
    QCOMPARE(partitions.study(), app.study());
    QVERIFY(partitions.finishBuild(partitions.build()));
    QCOMPARE(partitions.voters(), std::size_t{4});
    QVERIFY(partitions.hasConsensus());
    QVERIFY(!partitions.canAddConsensus());
    QCOMPARE(partitions.dovelitionHeadings().last(), QStringLiteral("consensus"));
    QCOMPARE(partitions.consensusMinimum(), std::size_t{3});
  }

  // Crowded columns are named in the legend's note; a study within the colours has none.
  void crowdedColumnsNoted() {
    QTemporaryDir folder;
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, example("frogs.dovel"));
    QVERIFY(partitions.crowdedNote().isEmpty());
    openAndBuild(app, partitions, model_support::writePairedStudy(folder, "Agreeing"));
    QVERIFY2(partitions.crowdedNote().startsWith("Colours repeat in many (24 subsets), again (24 "
                                                 "subsets): the picture has "),
             qPrintable(partitions.crowdedNote()));
  }

  // The picture written as SVG is the text drawn, and as PNG an image; the report page names the
  // tree shown.
  void writesThePictureAndTheReport() {
    QTemporaryDir folder;
    AppModel app;
    PartitionsModel partitions(app);
    openAndBuild(app, partitions, exampleTree("skinks.dovel"));
    partitions.savePicture(folder.filePath("picture.svg"));
    QCOMPARE(model_support::readBytes(folder.filePath("picture.svg")), partitions.svg());
    partitions.savePicture(folder.filePath("picture.png"));
    QVERIFY(model_support::readBytes(folder.filePath("picture.png")).startsWith("\x89PNG"));
    partitions.openTree(exampleTree("skinks.nwk"));
    partitions.exportReport(folder.filePath("report.html"));
    const QByteArray page = model_support::readBytes(folder.filePath("report.html"));
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.contains("skinks.nwk"));
  }
};

// A QGuiApplication, not a QApplication: the model needs no widget.
int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  PartitionsModelTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "partitions_model_test.moc"
