// The desktop program as a whole, started the way a user starts it: it opens the files it is
// given, and when it is asked to stop from outside (Ctrl+C, the end of a session, kill) it ends
// the ordinary way, so the private folder with the converted files goes too.
#include <signal.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

// The program run to its end with these arguments, off-screen, with its temporary folder there.
struct Finished {
  int code = -1;
  QString out;
  QString err;
};

Finished runToTheEnd(const QStringList& arguments, const QString& temporary) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", temporary);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.start(programPath(), arguments);
  if (!program.waitForStarted() || !program.waitForFinished(kPatience)) return {};
  return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
          QString::fromUtf8(program.readAllStandardError())};
}

// A Matricial study of many individuals in two dovelitions: hundreds of thousands of lines in
// each pane, so filling them takes a while.
QByteArray largeStudy(int individuals) {
  QByteArray text =
      "begin dovel;\n\nproject_name = Many frogs;\n\ndate = 2024-05-01;\n\n"
      "n_dovelitions = 2 : morphology / mtDNA;\n\n"
      "n_individuals = " +
      QByteArray::number(individuals) + " / " + QByteArray::number(individuals) +
      ";\n\nn_subsets = 2 / 3;\n\nindividual_assignment = \n";
  for (int individual = 0; individual < individuals; ++individual) {
    text += "F" + QByteArray::number(individual) + " : " + QByteArray::number(individual % 2 + 1) +
            " / " + QByteArray::number(individual % 3 + 1) +
            (individual + 1 == individuals ? " ;\n" : "\n");
  }
  return text + "end;\n";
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

  // The program's own options print their text and end it at once; none opens a window or makes
  // the private folder.
  void helpAndVersionPrintAndEnd_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("pattern");
    const QString usage = QStringLiteral(
        "^Usage: dovel-parser \\[OPTION\\]\\.\\.\\. \\[--\\] \\[FILE\\]\\.\\.\\.\\n(.*\\n)*"
        "  -h, --help +show this help and exit\\n(.*\\n)*"
        "  -V, --version +show the program's version and exit\\n(.*\\n)*"
        "  -- +take every argument after it as a file name(.*\\n)+$");
    const QString version = QStringLiteral("^dovel-parser [0-9]+\\.[0-9]+\\.[0-9]+\\n$");
    QTest::newRow("--help") << "--help" << usage;
    QTest::newRow("-h") << "-h" << usage;
    QTest::newRow("--version") << "--version" << version;
    QTest::newRow("-V") << "-V" << version;
  }

  void helpAndVersionPrintAndEnd() {
    QFETCH(QString, option);
    QFETCH(QString, pattern);
    QTemporaryDir temporary;
    // A file given too does not open: the option ends the program first.
    const Finished run = runToTheEnd({option, kExamples + "/frogs.dovel"}, temporary.path());
    QCOMPARE(run.code, 0);
    QVERIFY2(QRegularExpression(pattern).match(run.out).hasMatch(), qPrintable(run.out));
    QVERIFY2(!run.err.contains("dovel-parser"), qPrintable(run.err));
    QVERIFY(privateFolders(temporary.path()).isEmpty());
  }

  // An option the program does not know is a mistake of the command line, told on standard
  // error with the way to a file of that name.
  void anUnknownOptionEndsWithStatusTwo() {
    QTemporaryDir temporary;
    const Finished run = runToTheEnd({"--verbose"}, temporary.path());
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains("dovel-parser: unknown option \"--verbose\""), qPrintable(run.err));
    QVERIFY2(run.err.contains("Try \"dovel-parser --help\"."), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY(privateFolders(temporary.path()).isEmpty());
  }

  // After "--" every argument is a file, also one named like an option of the program's or of Qt's.
  void filesAfterTheSeparatorMayBeginWithADash() {
    QTemporaryDir temporary;
    QTemporaryDir start;
    const QStringList names = {"--help", "-frogs.dovel", "-style"};
    for (const QString& name : names)
      QVERIFY(QFile::copy(kExamples + "/frogs.dovel", start.filePath(name)));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temporary.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(start.path());
    program.start(programPath(), QStringList{"--"} + names);
    QVERIFY(program.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(
        privateFolders(temporary.path()).size() == 1 || program.state() != QProcess::Running,
        kPatience);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(endOf(program)));
    const QDir folder(temporary.filePath(privateFolders(temporary.path()).first()));
    QTRY_VERIFY_WITH_TIMEOUT(
        folder.exists("-style.parsed.xml") || program.state() != QProcess::Running, kPatience);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(endOf(program)));
    QVERIFY(folder.exists("--help.parsed.dovel"));
    QVERIFY(folder.exists("-frogs.dovel.parsed.dovel"));

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(kPatience));
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
  }

  // Asked to stop while a large study's text is going into the panes (its conversions are written,
  // the window has not come back to its event loop), the program still ends with the signal's
  // status and removes its private folder. How soon is measured by the desktop benchmark.
  void stoppingWhileALargeStudyOpensRemovesTheFolder() {
    QTemporaryDir temporary;
    QTemporaryDir start;
    QFile study(start.filePath("many.dovel"));
    QVERIFY(study.open(QIODevice::WriteOnly));
    QVERIFY(study.write(largeStudy(300000)) > 0);
    study.close();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", temporary.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(programPath(), {study.fileName()});
    QVERIFY(program.waitForStarted());

    QTRY_VERIFY_WITH_TIMEOUT(
        privateFolders(temporary.path()).size() == 1 || program.state() != QProcess::Running,
        kPatience);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(endOf(program)));
    const QDir folder(temporary.filePath(privateFolders(temporary.path()).first()));
    QTRY_VERIFY_WITH_TIMEOUT(
        (folder.exists("many.dovel.parsed.dovel") && folder.exists("many.dovel.parsed.xml")) ||
            program.state() != QProcess::Running,
        kPatience);
    QVERIFY2(program.state() == QProcess::Running, qPrintable(endOf(program)));

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(kPatience));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    QVERIFY2(privateFolders(temporary.path()).isEmpty(),
             qPrintable(privateFolders(temporary.path()).join(", ")));
  }

  // The manual page lists every option that --help lists, in its OPTIONS section.
  void theManualPageListsTheOptions() {
    QFile page(kExamples + "/../packaging/dovel-parser.1.in");
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const qsizetype options = text.indexOf("\n.SH OPTIONS\n");
    QVERIFY(options >= 0);
    const QString section = text.mid(options, text.indexOf("\n.SH ", options + 1) - options);
    QTemporaryDir temporary;
    const Finished help = runToTheEnd({"--help"}, temporary.path());
    QCOMPARE(help.code, 0);
    static const QRegularExpression option(QStringLiteral("^  (?:(-\\w), )?(--[\\w-]*)"),
                                           QRegularExpression::MultilineOption);
    int listed = 0;
    for (auto match = option.globalMatch(help.out); match.hasNext(); ++listed) {
      const QRegularExpressionMatch found = match.next();
      for (const QString& name : {found.captured(1), found.captured(2)}) {
        if (name.isEmpty()) continue;
        QString escaped = name;
        escaped.replace("-", "\\-");
        QVERIFY2(section.contains(escaped), qPrintable(name + " is not in the manual page"));
      }
    }
    QCOMPARE(listed, 3);
  }
};

QTEST_GUILESS_MAIN(WindowLauncherTest)
#include "window_launcher_test.moc"
