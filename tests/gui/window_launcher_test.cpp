// The desktop program as a whole, started the way a user starts it: it opens the files it is
// given, and when it is asked to stop from outside (Ctrl+C, the end of a session, kill) it ends
// the ordinary way, so the private folder with the converted files goes too.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kExamples = QStringLiteral(DOVEL_EXAMPLES);

// The program beside the test programs in the same build tree.
QString programPath() {
  return QDir(QCoreApplication::applicationDirPath())
      .absoluteFilePath("../dovel_parser/gui/dovel-parser");
}

// The program's private folders in the given temporary directory.
QStringList privateFolders(const QString& temporary) {
  return QDir(temporary).entryList({"dovel_*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

class WindowLauncherTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (!QFileInfo(programPath()).isExecutable())
      QSKIP("the desktop program is not built in this tree (target dovel_parser_app)");
  }

  // Every relative path is taken from the folder the program was started in, also after the first
  // file has opened and made its own folder the current one.
  void relativePathsAreTakenFromTheStartFolder() {
    QTemporaryDir temporary;
    QTemporaryDir start;
    QVERIFY(QDir(start.path()).mkpath("studies"));
    QVERIFY(QFile::copy(kExamples + "/frogs.dovel", start.filePath("studies/frogs.dovel")));
    QVERIFY(QFile::copy(kExamples + "/salamanders.xml", start.filePath("studies/salamanders.xml")));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temporary.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(start.path());
    program.start(programPath(), {"studies/frogs.dovel", "studies/salamanders.xml"});
    QVERIFY(program.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(privateFolders(temporary.path()).size() == 1, 20000);
    const QDir folder(temporary.filePath(privateFolders(temporary.path()).first()));
    QTRY_VERIFY_WITH_TIMEOUT(folder.exists("salamanders.xml.parsed.xml"), 20000);
    QVERIFY(folder.exists("frogs.dovel.parsed.xml"));

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
  }

  void stoppingFromOutsideRemovesTheConvertedFiles_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("interrupt") << int(SIGINT);
    QTest::newRow("terminate") << int(SIGTERM);
    QTest::newRow("hang up") << int(SIGHUP);
  }

  void stoppingFromOutsideRemovesTheConvertedFiles() {
    QFETCH(int, signal);
    QTemporaryDir temporary;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temporary.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(programPath(), {kExamples + "/salamanders.xml", kExamples + "/frogs.dovel"});
    QVERIFY(program.waitForStarted());

    // Both files opened: the folder holds the conversions of each, the last one included.
    QTRY_VERIFY_WITH_TIMEOUT(privateFolders(temporary.path()).size() == 1, 20000);
    const QDir folder(temporary.filePath(privateFolders(temporary.path()).first()));
    QTRY_VERIFY_WITH_TIMEOUT(folder.exists("frogs.dovel.parsed.xml"), 20000);
    QVERIFY(folder.exists("salamanders.xml.parsed.dovel"));
    QCOMPARE(program.state(), QProcess::Running);

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signal);
    QVERIFY2(privateFolders(temporary.path()).isEmpty(),
             qPrintable(privateFolders(temporary.path()).join(", ")));
  }
};

QTEST_GUILESS_MAIN(WindowLauncherTest)
#include "window_launcher_test.moc"
