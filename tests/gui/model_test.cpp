// The application model: its state, opening a file of either form, saving a converted form, and
// what failures leave behind.
#include "dovel_parser/gui/model.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <optional>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/forms/matricial_fit.h"
#include "dovel_parser/gui/app/globals.h"
#include "tests/gui/model_support.h"
#include "tests/library/hostile_support.h"

using gui::AppModel;
using gui::DovelType;
using model_support::FileFailure;
using model_support::fileFailureOf;
using model_support::folderContent;
using model_support::readBytes;
using model_support::writeBytes;

// Lets `DovelType` travel inside a `QVariant`, which the tables of test rows need:
// `addColumn<DovelType>` and `QFETCH` store and fetch the value through Qt's meta-type system.
Q_DECLARE_METATYPE(DovelType)

namespace {

// `DOVEL_TEST_DATA` has to expand to a string literal, since it is joined with "/model" at compile
// time.
const QString kData = QStringLiteral(DOVEL_TEST_DATA "/model");

// The order matters as much as the names. `propertiesInDeclarationOrder` compares it with the
// model's own list, `snapshot` writes its values in this order, `withoutStatus` finds its entry by
// position, and `theSameFileTwice` leaves out the dataset by dropping the last entry. A new
// property of the model needs its place here, and `dovel` has to stay last.
const QStringList kPropertyNames = {"path_input", "path_matricial", "path_xml",    "work_dir",
                                    "input_name", "individuals",    "dovelitions", "status",
                                    "ready",      "dovel"};

QString data(const QString& name) {
  return kData + "/" + name;
}

// Encodes the name as Qt does for the file system, so that the library and Qt's own file classes
// reach the same file when a path has characters outside ASCII.
std::filesystem::path local(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// A failure and its causes, causes first, one per line.
QString describe(const std::exception& failure) {
  QStringList lines;
  for (const dovel::ErrorLink& link : dovel::errorChain(failure)) {
    lines.append(QString::fromStdString(link.kind + ": " + link.message));
  }
  return lines.join("\n");
}

// Empty when the open succeeds, else what went wrong.
QString openFailure(AppModel& model, const QString& path) {
  // Turning the exception into text lets `OPEN` print the whole chain of causes as the reason of a
  // failed check. Something thrown that is not a `std::exception` passes through.
  try {
    model.open(path);
  } catch (const std::exception& failure) {
    return describe(failure);
  }
  return QString();
}

// A macro because `QVERIFY2` fails by returning from the function it stands in: inside a helper
// function it would leave just the helper, and the test would run on with a model that did not
// open. The `do … while (false)` makes it one statement. An argument must not mention a variable
// called `failure`, as the macro's own would hide it.
#define OPEN(model, path)                             \
  do {                                                \
    const QString failure = openFailure(model, path); \
    QVERIFY2(failure.isEmpty(), qPrintable(failure)); \
  } while (false)

// What the library itself writes for the file, as the oracle of a conversion.
QByteArray libraryConversion(const QString& input, const DovelType& type) {
  // The conversion goes to a folder of its own, apart from any model's. The bytes are read into
  // the return value before the folder is removed at the end of the function.
  QTemporaryDir folder;
  const QString output = folder.path() + "/converted";
  try {
    // `fromPath` is used for an input of either form; `type` chooses just the form that is
    // written.
    const dovel::Dovel dataset = dovel::Dovel::fromPath(local(input));
    if (type == DovelType::Matricial) {
      dataset.toMatricial(local(output));
    } else {
      dataset.toXML(local(output));
    }
  } catch (const std::exception& failure) {
    // A failure comes back as text instead of an exception, so the comparison in the calling test
    // fails and shows the cause beside the model's bytes.
    return "<the library fails: " + describe(failure).toUtf8() + ">";
  }
  return readBytes(output);
}

// Every property of the model with its value, as text, for before-and-after comparisons.
QStringList snapshot(AppModel& model) {
  // Since the shared helper writes the dataset as an address, two equal snapshots mean the very
  // same dataset object and not merely one with the same content.
  return model_support::snapshot(model, kPropertyNames);
}

// Takes the list by value, so the caller's snapshot stays whole. The list has to come from
// `snapshot`: the entry is found by its place in `kPropertyNames`, which is index 7, and not by
// its text.
QStringList withoutStatus(QStringList values) {
  values.removeAt(kPropertyNames.indexOf("status"));
  return values;
}

// The names of the properties in the order they notify, from the moment it is made.
class ChangeLog {
 public:
  // Binds one slot to each property, and each slot appends its own name, so a property that
  // notifies twice appears twice. The slots capture `this`, so a log has to stay where it was
  // made; its `QObject` member already rules out copying. The tests declare it after the model, so
  // it is destroyed first.
  explicit ChangeLog(AppModel& model) {
    for (const QString& name : kPropertyNames) {
      gui::bind(model.properties()[name],
                gui::Slot([this, name](const QVariant&) { names_.append(name); }, &context_));
    }
    // Drops whatever the binding itself caused to be logged, so that the list holds just the
    // changes made after construction.
    names_.clear();
  }
  const QStringList& names() const { return names_; }

 private:
  QObject context_;
  QStringList names_;
};

// Also checks the kind of the error: anything but a `dovel::FileError` comes back as "unexpected
// kind of error: …" and a success as "no error", so a comparison with the expected message fails
// in both cases.
QString messageOf(const std::function<void()>& action) {
  return fileFailureOf(action).message;
}

// Makes the library's writes fail from the n-th call on, as a full disk would.
class FailingWrites {
 public:
  // The hook is a plain function without an object, so its state has to be static, and two of
  // these must not be in force at once. Limit and counter are set before the hook goes in; without
  // the reset, calls counted for an earlier object would bring the failure forward.
  explicit FailingWrites(int failFrom) {
    failFrom_ = failFrom;
    calls_ = 0;
    dovel::setWriteCallForTesting(&FailingWrites::write);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
  ~FailingWrites() { dovel::setWriteCallForTesting(nullptr); }

 private:
  static ssize_t write(int descriptor, const void* bytes, std::size_t size) {
    // Counts the call before comparing: with `failFrom` 1 the first call fails already, with 2 the
    // first is passed on and the second and later ones fail. The result -1 with `errno` set is how
    // POSIX `write` reports a full disk.
    if (++calls_ >= failFrom_) {
      errno = ENOSPC;
      return -1;
    }
    // The `::` is needed: the bare name would find this member function, which would then call
    // itself.
    return ::write(descriptor, bytes, size);
  }
  static inline int failFrom_ = 0;
  static inline int calls_ = 0;
};

using dovel::hostile::FileSizeLimit;

// Removes a file when the scope ends, also when a check ends it early.
struct RemovedAtEnd {
  // An empty path means there is nothing to remove, which lets a test declare the guard
  // unconditionally. Copying is ruled out because a copy would remove the file at the end of its
  // own, possibly shorter, scope.
  explicit RemovedAtEnd(QString file) : path(std::move(file)) {}
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
  ~RemovedAtEnd() {
    if (!path.isEmpty()) QFile::remove(path);
  }
  QString path;
};

// A Matricial file with many individuals, so its conversions are tens of kilobytes.
QString writeLargeStudy(const QString& folder) {
  QByteArray text =
      "begin dovel;\n\nproject_name = Many frogs;\n\ndate = 2021-03-04;\n\n"
      "n_dovelitions = 1 : size, 0.5 ;\n\nn_subsets = 2: 0.5, 0.25;\n\n"
      "individual_assignment = \n";
  // Individuals alternate between the two subsets: frog0 is in 1, frog1 in 2, frog1999 in 2. The
  // lines are 10 to 13 bytes long and come to 24,890 bytes (100 + 990 + 10,800 + 13,000 for names
  // with one to four digits), well over the 4096 at which the failing saves are cut.
  for (int index = 0; index < 2000; ++index) {
    text += "frog" + QByteArray::number(index) + " : " + QByteArray::number(index % 2 + 1) + "\n";
  }
  text += ";\nend;";
  const QString path = folder + "/many.dovel";
  writeBytes(path, text);
  return path;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot with a companion of the same name plus
// `_data` once per row of that table. The class has no members and no set-up: a test makes the
// model it works on, and temporary folders of its own for what it saves, so tests do not depend on
// their order. The exception is `programGlobals`, which looks at the program's one shared model.
class ModelTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- A new model ----

  void newModelIsEmpty() {
    AppModel model;
    QCOMPARE(model._property_ready_getter(), false);
    QCOMPARE(model._property_status_getter(), QString("Open a file to begin."));
    // The two properties missing from this list, `ready` and `status`, have values from the start
    // and are checked above. The others must be null, which shows as an invalid `QVariant`, and
    // not as an empty text or a 0.
    for (const QString& name : {"path_input", "path_matricial", "path_xml", "work_dir",
                                "input_name", "individuals", "dovelitions", "dovel"}) {
      QVERIFY2(!(*model.properties()[name]).value().isValid(), qPrintable(name));
    }
  }

  void propertiesInDeclarationOrder() {
    AppModel model;
    // Ties the hand-written list of names to the model. If a property is added, removed or moved,
    // this test names the difference, while the snapshots of the other tests would leave a new
    // property out without a word.
    QCOMPARE(model._property_list(), kPropertyNames);
  }

  void temporaryFolderIsPrivate() {
    AppModel model;
    const QFileInfo folder(model.temp_path());
    QVERIFY(folder.isDir());
    QVERIFY(folder.fileName().startsWith("dovel_"));
    QCOMPARE(folder.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(model.temp_path()).constData(), &status), 0);
    // The mask drops the bits for the kind of file and keeps the permissions: 0700 gives the owner
    // everything, and the group and others nothing.
    QCOMPARE(status.st_mode & 0777, 0700u);

    // Both models are alive at this point, so their folders exist side by side and the names have
    // to differ.
    AppModel other;
    QVERIFY(other.temp_path() != model.temp_path());
  }

  void temporaryFolderGoesWithTheModel() {
    QString path;
    {
      AppModel model;
      OPEN(model, data("a/frogs.dovel"));
      // The path is copied out because the model is gone after the inner scope. The converted file
      // is checked first, so that its folder is known to exist and to hold something; otherwise
      // the last check would also pass for a folder that was never there.
      path = model.temp_path();
      QVERIFY(QFileInfo::exists(path + "/frogs.dovel.parsed.dovel"));
    }
    QVERIFY(!QFileInfo::exists(path));
  }

  void programGlobals() {
    QCOMPARE(app::title, QString("DovelParser"));
    // Kept by reference and compared by address: both calls have to give the same object. The
    // status check below relies on no other test opening a file in this shared model.
    AppModel& first = app::model();
    QCOMPARE(&app::model(), &first);
    QCOMPARE(first._property_status_getter(), QString("Open a file to begin."));
  }

  void convertedForms_data() {
    QTest::addColumn<DovelType>("type");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("extension");
    QTest::newRow("Matricial") << DovelType::Matricial << "Matricial Dovel"
                               << ".dovel";
    QTest::newRow("XML") << DovelType::XML << "Dovel-XML"
                         << ".xml";
  }
  void convertedForms() {
    QFETCH(DovelType, type);
    QFETCH(QString, description);
    QFETCH(QString, extension);
    // These words reach the user: the status after a save is built around the description, as in
    // "Successfully saved Dovel-XML file: frogs.xml", which `saveCopiesTheConvertedFile` checks.
    QCOMPARE(type.description(), description);
    QCOMPARE(type.extension(), extension);
    QCOMPARE(type.toString(), description);
    QVERIFY(!(DovelType::Matricial == DovelType::XML));
  }

  // ---- Opening ----

  void openPublishesTheFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The counts are `qlonglong`, so the rows write them as `3LL`: Qt Test wants a value of
    // exactly the column's type and stops at a plain `int`.
    QTest::addColumn<qlonglong>("individuals");
    QTest::addColumn<qlonglong>("dovelitions");
    QTest::newRow("Matricial") << data("a/frogs.dovel") << data("a") << "frogs.dovel" << 3LL << 2LL;
    QTest::newRow("XML") << data("valley.xml") << kData << "valley.xml" << 2LL << 1LL;
    QTest::newRow("no individuals, Matricial")
        << data("empty.dovel") << kData << "empty.dovel" << 0LL << 0LL;
    QTest::newRow("no individuals, XML") << data("empty.xml") << kData << "empty.xml" << 0LL << 0LL;
    // The ".." has to survive: the folder is what stands before the last slash of the given path,
    // not its cleaned form, so `work_dir` is expected to end in "b/../a".
    QTest::newRow("the path as given")
        << data("b/../a/frogs.dovel") << data("b/../a") << "frogs.dovel" << 3LL << 2LL;
  }
  void openPublishesTheFile() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(qlonglong, individuals);
    QFETCH(qlonglong, dovelitions);

    AppModel model;
    OPEN(model, path);
    QCOMPARE(model._property_path_input_getter(), path);
    QCOMPARE(model._property_work_dir_getter(), folder);
    QCOMPARE(model._property_input_name_getter(), name);
    QCOMPARE(model._property_path_matricial_getter(),
             model.temp_path() + "/" + name + ".parsed.dovel");
    QCOMPARE(model._property_path_xml_getter(), model.temp_path() + "/" + name + ".parsed.xml");
    // Counts are integers, 0 included, never null.
    QCOMPARE(model._property_individuals_getter().typeId(), QMetaType::LongLong);
    QCOMPARE(model._property_individuals_getter().toLongLong(), individuals);
    QCOMPARE(model._property_dovelitions_getter().typeId(), QMetaType::LongLong);
    QCOMPARE(model._property_dovelitions_getter().toLongLong(), dovelitions);
    // A dataset without individuals is still a dataset: the two rows with a count of 0 must not
    // end with a null pointer here.
    QVERIFY(model._property_dovel_getter() != nullptr);
    QCOMPARE(qlonglong(model._property_dovel_getter()->getIndividuals().size()), individuals);
    QCOMPARE(model._property_ready_getter(), true);
    QCOMPARE(model._property_status_getter(), "Successfully opened file: " + name);
    // The read the model keeps: the dataset `dovel` holds, read once with the places of its
    // records, in the form its content shows.
    const gui::StudyPtr& study = model.study();
    QVERIFY(study != nullptr);
    // Compares addresses: the `dovel` property has to point at the dataset inside the study, so
    // that what the property shows and the positions and declarations of the study belong to the
    // same read.
    QCOMPARE(&study->dovel, model._property_dovel_getter().get());
    QVERIFY(study->positions.has_value());
    QCOMPARE(qlonglong(study->positions->individuals.size()), individuals);
    const bool xml = name.endsWith(".xml");
    QCOMPARE(study->form, xml ? dovel::Form::XML : dovel::Form::Matricial);
    // Declarations are what a Matricial text states beside its records.
    QCOMPARE(study->declarations.has_value(), !xml);
  }

  // A failed open keeps the read of the file opened before.
  void failedOpenKeepsTheStudy() {
    AppModel model;
    QVERIFY(model.study() == nullptr);
    OPEN(model, data("a/frogs.dovel"));
    const gui::StudyPtr before = model.study();
    QVERIFY(before != nullptr);
    QVERIFY_THROWS_EXCEPTION(std::exception, model.open(data("missing.dovel")));
    // The same study object is expected, not an equal one, and the `dovel` property must still
    // point into it. Had the failed open replaced just one of the two, one of these checks would
    // fail.
    QCOMPARE(model.study(), before);
    QCOMPARE(model._property_dovel_getter().get(), &before->dovel);
  }

  void openOfABareFileName() {
    // The current folder belongs to the whole process and later tests run in it, so it is put back
    // right after the open, ahead of the comparisons, which can end the test early. A name without
    // a slash has no folder part, and the model reports "." for it.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(data("a")));
    AppModel model;
    OPEN(model, "frogs.dovel");
    QDir::setCurrent(before);
    QCOMPARE(model._property_path_input_getter(), QString("frogs.dovel"));
    QCOMPARE(model._property_work_dir_getter(), QString("."));
    QCOMPARE(model._property_input_name_getter(), QString("frogs.dovel"));
  }

  void openChangesPropertiesInOrder_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("Matricial") << data("a/frogs.dovel");
    QTest::newRow("XML") << data("valley.xml");
  }
  void openChangesPropertiesInOrder() {
    QFETCH(QString, path);
    AppModel model;
    const ChangeLog log(model);
    OPEN(model, path);
    // On a first open each of the ten properties changes, and each notifies once. The dataset
    // comes before `ready`, and `status` is last, so whoever reacts to those two finds the rest in
    // place. The order is not that of `kPropertyNames`, and it is the same for both forms.
    QCOMPARE(log.names(),
             QStringList({"work_dir", "path_input", "path_matricial", "path_xml", "input_name",
                          "individuals", "dovelitions", "dovel", "ready", "status"}));
  }

  void boundWidgetsSeeTheWholeStateAtEachChange() {
    // A pane bound to path_xml reloads when the file is already complete, and a slot bound to
    // the status sees every other property already set.
    AppModel model;
    QByteArray paneText;
    QStringList stateAtStatus;
    QObject context;
    gui::bind(model.properties()["path_xml"], gui::Slot(
                                                  [&paneText](const QVariant& path) {
                                                    // The path is null until a file is opened, so a call
                                                    // with an invalid value has no file to read and is
                                                    // passed over.
                                                    if (path.isValid())
                                                      paneText = readBytes(path.toString());
                                                  },
                                                  &context));
    // Takes the snapshot from inside the notification. The comparison after the open then shows
    // whether anything was still set later: a property published after `status` would have its old
    // value in `stateAtStatus`.
    gui::bind(model.properties()["status"],
              gui::Slot([&](const QVariant&) { stateAtStatus = snapshot(model); }, &context));
    OPEN(model, data("valley.xml"));
    QCOMPARE(paneText, readBytes(data("expected/valley.xml.parsed.xml")));
    QCOMPARE(stateAtStatus, snapshot(model));
  }

  void convertedFilesHoldTheDataset_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("matricial");  // a file with the expected text, or empty for
    QTest::addColumn<QString>("xml");        // what the library writes for the same input
    // The Matricial form writes this file back exactly as it stands.
    QTest::newRow("Matricial") << data("a/frogs.dovel") << data("a/frogs.dovel") << "";
    QTest::newRow("XML") << data("valley.xml") << "" << data("expected/valley.xml.parsed.xml");
    QTest::newRow("no individuals") << data("empty.dovel") << ""
                                    << "";
  }
  void convertedFilesHoldTheDataset() {
    QFETCH(QString, path);
    QFETCH(QString, matricial);
    QFETCH(QString, xml);
    AppModel model;
    OPEN(model, path);
    // An expected file pins the exact bytes; where the column is empty, the model's file has to
    // equal what the library writes by itself. For "a/frogs.dovel" the Matricial text is pinned
    // and the XML one comes from the library, for "valley.xml" it is the other way round.
    QCOMPARE(
        readBytes(model._property_path_matricial_getter()),
        matricial.isEmpty() ? libraryConversion(path, DovelType::Matricial) : readBytes(matricial));
    QCOMPARE(readBytes(model._property_path_xml_getter()),
             xml.isEmpty() ? libraryConversion(path, DovelType::XML) : readBytes(xml));
    // Nothing else is left in the folder.
    QCOMPARE(folderContent(model.temp_path()).keys(),
             QStringList({QFileInfo(path).fileName() + ".parsed.dovel",
                          QFileInfo(path).fileName() + ".parsed.xml"}));
  }

  void anotherFileOfTheSameName() {
    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    // Both paths are kept from the first open. They are built from the file's name alone, so
    // "b/frogs.dovel" has to give the same two, with new content in the files behind them.
    const QString matricial = model._property_path_matricial_getter();
    const QString xml = model._property_path_xml_getter();
    const ChangeLog log(model);

    OPEN(model, data("b/frogs.dovel"));
    QCOMPARE(model._property_work_dir_getter(), data("b"));
    QCOMPARE(model._property_path_input_getter(), data("b/frogs.dovel"));
    QCOMPARE(model._property_path_matricial_getter(), matricial);
    QCOMPARE(model._property_path_xml_getter(), xml);
    // The counts go from 3 and 2 to 2 and 1, which is why `individuals` and `dovelitions` are in
    // the log below. `ready` was already true, so it stays quiet too.
    QCOMPARE(model._property_individuals_getter().toLongLong(), 2);
    QCOMPARE(model._property_dovelitions_getter().toLongLong(), 1);
    // The panes reload all three files although two paths are unchanged; the name and the status
    // text are the same and stay quiet.
    QCOMPARE(log.names(), QStringList({"work_dir", "path_input", "path_matricial", "path_xml",
                                       "individuals", "dovelitions", "dovel"}));
    QCOMPARE(readBytes(matricial), readBytes(data("b/frogs.dovel")));
    QCOMPARE(readBytes(xml), libraryConversion(data("b/frogs.dovel"), DovelType::XML));
  }

  void theSameFileTwice() {
    AppModel model;
    OPEN(model, data("valley.xml"));
    const QStringList before = snapshot(model);
    const DovelPtr first = model._property_dovel_getter();
    // Watches the signal itself beside the slots of the log, so a status set again to the same
    // text has to be silent at both levels. It is cleared after the log is bound, to count the
    // second open alone.
    QSignalSpy statusSpy(&model, &AppModel::_property_status_notify);
    const ChangeLog log(model);
    statusSpy.clear();

    OPEN(model, data("valley.xml"));
    // Four properties notify although nothing differs for the user: the three paths, so that
    // whatever shows the files reads them again, and the dataset, which is a new object. Folder,
    // name, counts, `ready` and `status` keep equal values and say nothing.
    QCOMPARE(log.names(), QStringList({"path_input", "path_matricial", "path_xml", "dovel"}));
    QCOMPARE(statusSpy.count(), 0);
    QVERIFY(model._property_dovel_getter() != first);
    QStringList after = snapshot(model);
    // The first nine entries are everything but `dovel`, whose text is an address and differs
    // after a new read.
    QCOMPARE(after.mid(0, 9), before.mid(0, 9));
  }

  // ---- Failed opens ----

  void failedOpenChangesNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("malformed") << data("broken.dovel") << "Could not open file: broken.dovel";
    // The hard case of the table: this file's conversions would go to the same two paths as those
    // of the file being shown, so an early write or clean-up would damage them.
    QTest::newRow("malformed, same name as the open file")
        << data("broken/frogs.dovel") << "Could not open file: frogs.dovel";
    QTest::newRow("missing") << data("nowhere/broken.dovel") << "Could not open file: broken.dovel";
    QTest::newRow("a folder") << data("a") << "Could not open file: a";
    QTest::newRow("through a regular file")
        << data("a/frogs.dovel/inner.dovel") << "Could not open file: inner.dovel";
  }
  void failedOpenChangesNothing() {
    QFETCH(QString, path);
    QFETCH(QString, message);

    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    const QStringList before = snapshot(model);
    const auto files = folderContent(model.temp_path());
    // Catches what a comparison before and after cannot: a property that was changed and then set
    // back leaves the snapshot equal, but its name stays in the log.
    const ChangeLog log(model);

    const FileFailure failure = fileFailureOf([&] { model.open(path); });
    QCOMPARE(failure.message, message);
    // Causes come first in the chain, so the front is the underlying failure and the back is the
    // message the user sees. At least two links are needed to tell them apart, and the check has
    // to stand before `front()` and `back()`, which must not be called on an empty list.
    QVERIFY2(failure.chain.size() >= 2, "the underlying failure is kept as the cause");
    QVERIFY(!failure.chain.front().isEmpty());
    QCOMPARE(failure.chain.back(), message);
    QVERIFY(log.names().isEmpty());
    QCOMPARE(snapshot(model), before);
    QCOMPARE(folderContent(model.temp_path()), files);
  }

  void missingFileReportsTheFileSystemError() {
    AppModel model;
    const FileFailure failure = fileFailureOf([&] { model.open(data("nowhere/broken.dovel")); });
    QVERIFY2(!failure.chain.isEmpty(), qPrintable(failure.message));
    // `kinds` and `chain` run in parallel, so the two fronts describe the same link, the deepest
    // cause. That one has to be a file error with the system's own words, not just the general
    // "Could not open file".
    QCOMPARE(failure.kinds.front(), QString("file error"));
    QVERIFY2(failure.chain.front().contains("No such file or directory"),
             qPrintable(failure.chain.front()));
  }

  void failedWriteKeepsTheShownFiles_data() {
    QTest::addColumn<int>("failFrom");
    // The row names rest on each conversion of this small file taking a single write call, the
    // Matricial one first. In the second row the Matricial text is therefore written in full
    // before the XML one fails.
    QTest::newRow("the Matricial write fails") << 1;
    QTest::newRow("the XML write fails") << 2;
  }
  void failedWriteKeepsTheShownFiles() {
    QFETCH(int, failFrom);
    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    const QStringList before = snapshot(model);
    const auto files = folderContent(model.temp_path());
    const ChangeLog log(model);

    QString message;
    {
      // The object needs a name and a scope: it has to be in force for the whole open, and gone
      // before the open further down that must succeed.
      const FailingWrites failing(failFrom);
      message = messageOf([&] { model.open(data("b/frogs.dovel")); });
    }
    QCOMPARE(message, QString("Could not open file: frogs.dovel"));
    QVERIFY(log.names().isEmpty());
    QCOMPARE(snapshot(model), before);
    QCOMPARE(folderContent(model.temp_path()), files);

    // And the model goes on working.
    OPEN(model, data("b/frogs.dovel"));
    QCOMPARE(readBytes(model._property_path_matricial_getter()), readBytes(data("b/frogs.dovel")));
  }

  void failedMoveIntoPlaceIsUndone_data() {
    QTest::addColumn<QString>("blocked");
    QTest::newRow("the Matricial file cannot be moved") << "frogs.dovel.parsed.dovel";
    QTest::newRow("the XML file cannot be moved") << "frogs.dovel.parsed.xml";
  }
  void failedMoveIntoPlaceIsUndone() {
    // A folder in the way of the name a replaced file is set aside under makes that move fail;
    // when it is the second of the two, the first is put back.
    QFETCH(QString, blocked);
    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    const QStringList before = snapshot(model);
    const auto files = folderContent(model.temp_path());
    // A file cannot be renamed onto a folder, and the folder inside keeps this one from being
    // removed as an empty one. `folderContent` lists files and not folders, so the obstacle itself
    // does not disturb the comparison at the end.
    QVERIFY(QDir(model.temp_path()).mkpath(blocked + ".old/in_the_way"));
    const ChangeLog log(model);

    const QString message = messageOf([&] { model.open(data("b/frogs.dovel")); });
    QCOMPARE(message, QString("Could not open file: frogs.dovel"));
    QVERIFY(log.names().isEmpty());
    QCOMPARE(snapshot(model), before);
    QCOMPARE(folderContent(model.temp_path()), files);
  }

  void unusableTemporaryFolder_data() {
    QTest::addColumn<bool>("replacedByAFile");
    QTest::addColumn<QString>("reason");
    QTest::newRow("removed") << false << "No such file or directory";
    QTest::newRow("replaced by a regular file") << true << "Not a directory";
  }
  void unusableTemporaryFolder() {
    QFETCH(bool, replacedByAFile);
    QFETCH(QString, reason);
    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    const QStringList before = snapshot(model);
    QVERIFY(QDir(model.temp_path()).removeRecursively());
    // The model removes only a folder: the file goes with this guard, whatever happens here.
    const RemovedAtEnd removeFile{replacedByAFile ? model.temp_path() : QString()};
    // Written after the guard is in place. Without this line the path does not exist, with it the
    // path is a file where a folder is needed, which gives the two different reasons in the table.
    if (replacedByAFile) writeBytes(model.temp_path(), "not a folder");

    const FileFailure failure = fileFailureOf([&] { model.open(data("valley.xml")); });
    QCOMPARE(failure.message, QString("Could not open file: valley.xml"));
    // `value(0)` gives an empty text for an empty chain, so the check fails with a message, where
    // `front()` would not be allowed.
    QVERIFY2(failure.chain.value(0).contains(reason), qPrintable(failure.chain.value(0)));
    QCOMPARE(snapshot(model), before);
  }

  // ---- Saving ----

  void saveCopiesTheConvertedFile_data() {
    QTest::addColumn<DovelType>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::newRow("Matricial") << DovelType::Matricial << "out.dovel"
                               << "Successfully saved Matricial Dovel file: out.dovel";
    QTest::newRow("XML") << DovelType::XML << "frogs.xml"
                         << "Successfully saved Dovel-XML file: frogs.xml";
    // The name has 40 characters: the status keeps the first 15, "a_rather_long_f", and the last
    // 15, "or_frogs_01.xml", and the ten between them give way to the dots. The file itself is
    // saved under the full name.
    QTest::newRow("long name")
        << DovelType::XML << "a_rather_long_file_name_for_frogs_01.xml"
        << "Successfully saved Dovel-XML file: a_rather_long_f...or_frogs_01.xml";
  }
  void saveCopiesTheConvertedFile() {
    QFETCH(DovelType, type);
    QFETCH(QString, name);
    QFETCH(QString, status);
    AppModel model;
    OPEN(model, data("valley.xml"));
    const QStringList before = snapshot(model);
    const ChangeLog log(model);
    QTemporaryDir target;
    const QString destination = target.path() + "/" + name;

    model.save(destination, type);
    // Saving has to leave the model's own converted file where it is, so the copy is compared with
    // it after the save.
    const QString source = type == DovelType::Matricial ? model._property_path_matricial_getter()
                                                        : model._property_path_xml_getter();
    QCOMPARE(readBytes(destination), readBytes(source));
    QCOMPARE(model._property_status_getter(), status);
    QCOMPARE(log.names(), QStringList({"status"}));
    QCOMPARE(withoutStatus(snapshot(model)), withoutStatus(before));
    // The converted file stays and can be saved again.
    model.save(target.path() + "/again", type);
    QCOMPARE(readBytes(target.path() + "/again"), readBytes(source));
  }

  // A study whose subsets the Matricial form cannot number has no Matricial text that reads back:
  // its pane stays empty, a Matricial save is refused in the library's words before any byte is
  // written, and the study is saved as XML.
  void matricialSaveOfAStudyItCannotHoldIsRefused_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("named subsets") << "named_subsets.xml";
    QTest::newRow("subsets numbered with a gap") << "numbered_with_a_gap.xml";
  }
  void matricialSaveOfAStudyItCannotHoldIsRefused() {
    QFETCH(QString, input);
    AppModel model;
    OPEN(model, data(input));
    // The empty path and the missing file belong together: the open succeeds, but the folder holds
    // the XML conversion alone.
    QVERIFY(model._property_path_matricial_getter().isEmpty());
    QCOMPARE(folderContent(model.temp_path()).keys(), QStringList({input + ".parsed.xml"}));
    const QStringList before = snapshot(model);
    QTemporaryDir target;
    const QString destination = target.path() + "/frogs.dovel";
    writeBytes(destination, "precious");

    // The expected message is put together from the library's own check and wording, with the
    // destination as the user gave it, so the test follows when the library's words change.
    // `misfit` is checked before it is dereferenced.
    const std::optional<dovel::MatricialMisfit> misfit =
        dovel::matricialMisfit(model.study()->dovel.dovelDict());
    QVERIFY(misfit);
    QString message = "no error";
    // Not done with `messageOf`: the refusal is a `dovel::ValueError`, which that helper would
    // report as an unexpected kind of error. If the save goes through, `message` stays "no error"
    // and the comparison shows it.
    try {
      model.save(destination, DovelType::Matricial);
    } catch (const dovel::ValueError& error) {
      message = QString::fromStdString(error.what());
    }
    QCOMPARE(message, QString::fromStdString(
                          dovel::matricialMisfitMessage(*misfit, local(destination).string())));
    QCOMPARE(readBytes(destination), QByteArray("precious"));
    // Hidden files are listed too, so a temporary file left beside the destination would show.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"frogs.dovel"}));
    QCOMPARE(snapshot(model), before);

    const QString xml = target.path() + "/frogs.xml";
    model.save(xml, DovelType::XML);
    // It reads back as the study: written again, the text is the same.
    dovel::Dovel::fromPath(local(xml)).toXML(local(target.path() + "/again.xml"));
    QCOMPARE(readBytes(target.path() + "/again.xml"), readBytes(xml));
  }

  void saveReplacesAnExistingFile() {
    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    QTemporaryDir target;
    const QString destination = target.path() + "/frogs.dovel";
    // Much longer than the text that replaces it: if the new bytes were written over the old ones
    // without cutting the file, the rest of the x's would remain and the comparison would fail.
    writeBytes(destination, QByteArray(100000, 'x'));
    QVERIFY(QFile::setPermissions(destination,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    model.save(destination, DovelType::Matricial);
    QCOMPARE(readBytes(destination), readBytes(data("a/frogs.dovel")));
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(destination).constData(), &status), 0);
    // Read and write for the owner (0600) plus read for the group (0040), as set above: the new
    // content takes over the permissions of the file it replaces.
    QCOMPARE(status.st_mode & 0777, 0640u);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"frogs.dovel"}));
  }

  void saveThroughALinkReplacesTheFileItNames() {
    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    QTemporaryDir target;
    QVERIFY(QDir(target.path()).mkdir("real"));
    writeBytes(target.path() + "/real/frogs.dovel", "older");
    // The link's target is relative and counts from the folder the link is in. After the save the
    // link has to be a link still, with the new content in the file under "real"; replacing the
    // link itself would leave "older" there.
    QVERIFY(QFile::link("real/frogs.dovel", target.path() + "/frogs.dovel"));

    model.save(target.path() + "/frogs.dovel", DovelType::Matricial);
    QCOMPARE(QFileInfo(target.path() + "/frogs.dovel").symLinkTarget(),
             QFileInfo(target.path() + "/real/frogs.dovel").absoluteFilePath());
    QCOMPARE(readBytes(target.path() + "/real/frogs.dovel"), readBytes(data("a/frogs.dovel")));
  }

  void saveBeforeAnyOpenFails() {
    AppModel model;
    QTemporaryDir target;
    const QString message =
        messageOf([&] { model.save(target.path() + "/out.dovel", DovelType::Matricial); });
    // The prefix comes from the model's own error, which also has to be a `dovel::FileError`, or
    // `messageOf` would have put other words in front.
    QVERIFY2(message.startsWith("There is no converted Matricial Dovel file"), qPrintable(message));
    QCOMPARE(model._property_status_getter(), QString("Open a file to begin."));
    QVERIFY(!QFileInfo::exists(target.path() + "/out.dovel"));
  }

  void failedSaveLeavesEverythingAsItWas_data() {
    QTest::addColumn<QString>("destination");  // relative to a fresh folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder missing") << "missing/out.dovel"
                                    << "No such file or directory";
    QTest::newRow("path through a regular file") << "plain.txt/out.dovel"
                                                 << "Not a directory";
    QTest::newRow("a folder") << "folder"
                              << "Is a directory";
    QTest::newRow("a pipe") << "pipe"
                            << "not a regular file";
    QTest::newRow("a link to a pipe") << "pipe_link"
                                      << "not a regular file";
  }
  void failedSaveLeavesEverythingAsItWas() {
    QFETCH(QString, destination);
    QFETCH(QString, reason);
    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    QTemporaryDir earlier;
    model.save(earlier.path() + "/first.xml", DovelType::XML);  // a status of its own
    const QStringList before = snapshot(model);
    QTemporaryDir target;
    writeBytes(target.path() + "/plain.txt", "precious");
    QVERIFY(QDir(target.path()).mkdir("folder"));
    // A pipe without a reader makes a plain open for writing wait, so the save has to find out
    // what the destination is before it opens it; otherwise this test would hang instead of
    // failing.
    QCOMPARE(::mkfifo(QFile::encodeName(target.path() + "/pipe").constData(), 0600), 0);
    QVERIFY(QFile::link("pipe", target.path() + "/pipe_link"));

    const QString path = target.path() + "/" + destination;
    const QString message = messageOf([&] { model.save(path, DovelType::Matricial); });
    // A failed save names the full path as the user gave it, unlike a failed open, whose message
    // has the file name alone.
    QVERIFY2(message.startsWith(path + ": "), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(snapshot(model), before);
    // `QDir::System` is needed for the pipe to be listed at all, and `QDir::Hidden` for a
    // temporary file that was left behind. The expected names are in the sorted order `entryList`
    // gives.
    QCOMPARE(QDir(target.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"folder", "pipe", "pipe_link", "plain.txt"}));
    QCOMPARE(readBytes(target.path() + "/plain.txt"), QByteArray("precious"));
    QVERIFY(QFileInfo(target.path() + "/folder").isDir());
    QVERIFY(QDir(target.path() + "/folder").isEmpty());
    struct stat pipe {};
    QCOMPARE(::stat(QFile::encodeName(target.path() + "/pipe").constData(), &pipe), 0);
    // The name alone would not tell whether the pipe was replaced by a regular file, so its kind
    // is checked too.
    QVERIFY(S_ISFIFO(pipe.st_mode));
  }

  // A file of the running system looks like a regular file, but its folder takes no temporary
  // file to write the copy into: the message says so, not merely "No such file or directory".
  void savingOntoAFileOfTheRunningSystemNamesTheCause() {
    if (!QFileInfo::exists("/proc/version")) QSKIP("no /proc on this system");
    AppModel model;
    OPEN(model, data("a/frogs.dovel"));
    const QStringList before = snapshot(model);
    const QString message = messageOf([&] { model.save("/proc/version", DovelType::XML); });
    QCOMPARE(message,
             QStringLiteral("/proc/version: cannot replace the file: the folder /proc does "
                            "not take a temporary file beside it (No such file or "
                            "directory)"));
    QCOMPARE(snapshot(model), before);
  }

  void failingWriteLeavesTheDestinationIntact_data() {
    QTest::addColumn<bool>("partWay");
    QTest::addColumn<QString>("reason");
    QTest::newRow("over the file-size limit") << false << "too large";
    QTest::newRow("the file system failing part way") << true << "Input/output error";
  }
  void failingWriteLeavesTheDestinationIntact() {
    QFETCH(bool, partWay);
    QFETCH(QString, reason);
    QTemporaryDir source;
    AppModel model;
    OPEN(model, writeLargeStudy(source.path()));
    // Four times the 4096 used below, so the save is certain to be cut after some of the file was
    // written and before its end.
    QVERIFY(QFileInfo(model._property_path_xml_getter()).size() > 16384);
    const QStringList before = snapshot(model);
    QTemporaryDir target;
    const QString destination = target.path() + "/many.xml";
    writeBytes(destination, "precious");

    QString message;
    {
      // Two optionals, of which the row fills one, so that either fault lasts to the end of this
      // scope. Both are gone before the checks, which then read the folder under normal
      // conditions.
      std::optional<FileSizeLimit> limit;
      std::optional<dovel::hostile::FailingWrites> failing;
      if (partWay) {
        // Named in full to get the shared class, which takes a size; the `FailingWrites` of this
        // file counts calls.
        failing.emplace(4096);
      } else {
        limit.emplace(4096);
      }
      message = messageOf([&] { model.save(destination, DovelType::XML); });
    }
    QVERIFY2(message.startsWith(destination + ": "), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(readBytes(destination), QByteArray("precious"));
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"many.xml"}));
    QCOMPARE(snapshot(model), before);
  }

  // ---- Shortening ----

  void shorten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    const QString letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    QTest::newRow("empty") << ""
                           << "";
    // The rule changes between 29 and 30 characters. Shorter names stay as they are; from 30 on,
    // the first 15 and the last 15 are joined by three dots.
    QTest::newRow("29 characters") << letters.left(29) << letters.left(29);
    // At exactly 30 the two halves cover the whole name, so nothing is dropped and the result is
    // longer than the name, 33 characters. With 31 the "p" goes, with 33 "pqr".
    QTest::newRow("30 characters") << letters.left(30) << "abcdefghijklmno...pqrstuvwxyz0123";
    QTest::newRow("31 characters") << letters.left(31) << "abcdefghijklmno...qrstuvwxyz01234";
    QTest::newRow("33 characters") << letters.left(33) << "abcdefghijklmno...stuvwxyz0123456";
    // Characters, not UTF-16 units: 29 frogs stay whole though they take 58 units.
    const QString frog = QString::fromUcs4(U"\U0001F438");
    QTest::newRow("29 characters outside the BMP") << frog.repeated(29) << frog.repeated(29);
    // Thirty frogs are 60 UTF-16 units, and the cut falls after 15 frogs, which is unit 30. A cut
    // after 15 units would split the eighth frog into halves that are no character.
    QTest::newRow("30 characters outside the BMP")
        << frog.repeated(30) << frog.repeated(15) + "..." + frog.repeated(15);
    // "Río_Frío_" has 9 characters and the 21 accented letters make it 30. The first half takes
    // the 9 and 6 of the letters, the second half the other 15.
    QTest::newRow("accented")
        << QString("Río_Frío_%1").arg(QString("é").repeated(21))
        << QString("Río_Frío_%1...%2").arg(QString("é").repeated(6), QString("é").repeated(15));
  }
  void shorten() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(AppModel::shorten(name), expected);
  }
};

// Supplies `main()`, which makes the application object and runs the private slots. The moc file
// is included after it because the `Q_OBJECT` class is defined in this source file and not in a
// header.
QTEST_MAIN(ModelTest)
#include "model_test.moc"
