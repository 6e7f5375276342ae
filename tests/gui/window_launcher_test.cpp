// The desktop program as a whole, started the way a user starts it: it opens the files it is
// given, and when it is asked to stop from outside (Ctrl+C, the end of a session, kill) it ends
// the ordinary way, so the private folder with the converted files goes too.
#include <signal.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kExamples = QStringLiteral(DOVEL_EXAMPLES);

// How long the program may take to come up and convert two small files: a ceiling for a machine
// under load, never a pause; every wait ends as soon as what it waits for is there.
constexpr int kPatience = 120000;

// The program built in the same tree.
QString programPath() {
  return QStringLiteral(DOVEL_GUI_PROGRAM);
}

// What the program said on its way out, for a failure message.
QString endOf(QProcess& program) {
  return QStringLiteral("the program ended (exit code %1): %2")
      .arg(program.exitCode())
      .arg(QString::fromLocal8Bit(program.readAllStandardError()));
}

// The program's private folders in the given temporary directory.
QStringList privateFolders(const QString& temporary) {
  return QDir(temporary).entryList({"dovel_*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

}  // namespace

class WindowLauncherTest : public QObject {
  Q_OBJECT

 private slots:
  // The program starts for real under the off-screen platform and shows its window; a tree where
  // it cannot is a failure, not a reason to skip.
  void initTestCase() {
    QVERIFY2(QFileInfo(programPath()).isExecutable(),
             qPrintable(programPath() + " is not built (target dovel_parser_app)"));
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

    QTRY_VERIFY_WITH_TIMEOUT(
        privateFolders(temporary.path()).size() == 1 || program.state() != QProcess::Running,
        kPatience);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(endOf(program)));
    const QDir folder(temporary.filePath(privateFolders(temporary.path()).first()));
    QTRY_VERIFY_WITH_TIMEOUT(
        folder.exists("salamanders.xml.parsed.xml") || program.state() != QProcess::Running,
        kPatience);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(endOf(program)));
    QVERIFY(folder.exists("frogs.dovel.parsed.xml"));

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(kPatience));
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
    QTRY_VERIFY_WITH_TIMEOUT(
        privateFolders(temporary.path()).size() == 1 || program.state() != QProcess::Running,
        kPatience);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(endOf(program)));
    const QDir folder(temporary.filePath(privateFolders(temporary.path()).first()));
    QTRY_VERIFY_WITH_TIMEOUT(
        folder.exists("frogs.dovel.parsed.xml") || program.state() != QProcess::Running, kPatience);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(endOf(program)));
    QVERIFY(folder.exists("salamanders.xml.parsed.dovel"));
    QCOMPARE(program.state(), QProcess::Running);

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(kPatience));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signal);
    QVERIFY2(privateFolders(temporary.path()).isEmpty(),
             qPrintable(privateFolders(temporary.path()).join(", ")));
  }
};

QTEST_GUILESS_MAIN(WindowLauncherTest)
#include "window_launcher_test.moc"
