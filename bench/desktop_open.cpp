// The desktop program's open, measured headless:
//   dovel_bench_desktop [--window-only] FILE
//   dovel_bench_desktop --program PROGRAM FILE
//
// Prints two lines per step, the time as seconds on the clock ("panes 1.2") and as seconds of
// processor time ("panes-cpu 0.9"), which on a shared machine leaves out the waits for a core:
//   library  reading the file and writing both forms with the library alone
//   model    the application model's open on its own (the same work, plus the private folder)
//   panes    from the window's open to the three panes holding their text (the status reads
//            "Successfully opened file")
//   paint    from the window's open to the window painted once with that text
//   settled  from the window's open to the panes' laid-out size staying the same
//   idle     from the window's open to the end of the first whole second in which the process
//            used under 2 % of a core (that second, about 0.02 s of processor time, included);
//            "after-panes-cpu" is the processor time from the panes holding their text to idle:
//            the work the window does after it shows the text
//   partitions  from the Partitions action to its window painted with the picture
//            of the study the model holds; partitions-all: to the marks, the findings and the
//            agreement shown as well
// --window-only leaves out the first two steps, so that the peak memory of the process is the
// window's own. Run it with QT_QPA_PLATFORM=offscreen.
//
// --program runs the desktop program itself on the file (off-screen, in a temporary folder of its
// own) and asks it to stop with SIGTERM twice: once as soon as both converted files are in its
// private folder (the panes are being filled then), once after it has become idle. For each it
// prints the seconds from the signal to the program's end ("exit-filling 0.2", "exit-idle 0.1"),
// the program's exit code, and whether its private folder is gone. A program still busy ten
// minutes after the conversions is stopped then.
#include <signal.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

#include "dovel_parser/dovel.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/main.h"
#include "dovel_parser/gui/model.h"
#include "dovel_parser/gui/partitions.h"

namespace {

using Clock = std::chrono::steady_clock;

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The clock and the processor time since a moment.
class Stopwatch {
 public:
  void print(const char* step) const {
    const double wall = std::chrono::duration<double>(Clock::now() - wall_).count();
    std::printf("%s %.6f\n%s-cpu %.6f\n", step, wall, step, processorSeconds() - cpu_);
  }
  double wallSeconds() const { return std::chrono::duration<double>(Clock::now() - wall_).count(); }

 private:
  Clock::time_point wall_ = Clock::now();
  double cpu_ = processorSeconds();
};

void libraryConversion(const QString& path) {
  QTemporaryDir folder;
  const Stopwatch watch;
  const dovel::Dovel study = dovel::Dovel::fromPath(path.toStdString());
  study.toMatricial(folder.filePath("study.parsed.dovel").toStdString());
  study.toXML(folder.filePath("study.parsed.xml").toStdString());
  watch.print("library");
}

void modelOpen(const QString& path) {
  gui::AppModel model;
  const Stopwatch watch;
  model.open(path);
  watch.print("model");
}

std::vector<const QTextEdit*> panes(const gui::Main& window) {
  std::vector<const QTextEdit*> found;
  for (const char* name : {"view_input", "view_matricial", "view_xml"}) {
    const QWidget* pane = window.findChild<QWidget*>(name);
    found.push_back(pane ? pane->findChild<QTextEdit*>() : nullptr);
  }
  return found;
}

bool panesFilled(const gui::Main& window) {
  for (const QTextEdit* text : panes(window))
    if (!text || text->document()->isEmpty()) return false;
  return true;
}

// The laid-out sizes of the panes' text; they stop growing once the layout has reached the end.
std::vector<QSizeF> laidOut(const gui::Main& window) {
  std::vector<QSizeF> sizes;
  for (const QTextEdit* text : panes(window))
    sizes.push_back(text->document()->documentLayout()->documentSize());
  return sizes;
}

// Runs the event loop until the panes' sizes have stayed the same for a few looks in a row.
void waitForTheLayout(const gui::Main& window) {
  QEventLoop loop;
  QTimer look;
  std::vector<QSizeF> last = laidOut(window);
  int still = 0;
  QObject::connect(&look, &QTimer::timeout, [&] {
    const std::vector<QSizeF> now = laidOut(window);
    still = now == last ? still + 1 : 0;
    last = now;
    if (still >= 3) loop.quit();
  });
  look.start(100);
  loop.exec();
}

// Runs the event loop until the process has used under 2 % of a core for a whole second.
void waitUntilIdle() {
  QEventLoop loop;
  QTimer look;
  std::vector<double> samples{processorSeconds()};
  QObject::connect(&look, &QTimer::timeout, [&] {
    samples.push_back(processorSeconds());
    if (samples.size() > 10 && samples.back() - samples[samples.size() - 11] < 0.02) loop.quit();
  });
  look.start(100);
  loop.exec();
}

// The processor seconds a process has used so far, from /proc.
double processSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The fields after the command's name, which ends with the last ')'.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return (fields[11].toDouble() + fields[12].toDouble()) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One run of the program on the file, stopped with SIGTERM when `ready` says so; prints the
// seconds from the signal to the end, the exit code and whether the private folder went.
void stopProgram(const QString& program, const QString& path, const char* step, bool whenIdle) {
  QTemporaryDir temporary;
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", temporary.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, {path});
  if (!child.waitForStarted()) throw std::runtime_error("the program did not start");
  const QString name = QFileInfo(path).fileName();
  QElapsedTimer clock;
  clock.start();
  QString folder;
  // Both converted files written: the model's open is done and the panes are being filled.
  while (true) {
    if (child.state() != QProcess::Running) throw std::runtime_error("the program ended early");
    if (clock.elapsed() > 600000) throw std::runtime_error("the program converted nothing");
    const QStringList found =
        QDir(temporary.path()).entryList({"dovel_*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    if (!found.isEmpty()) {
      folder = temporary.filePath(found.first());
      const QDir converted(folder);
      if (converted.exists(name + ".parsed.dovel") && converted.exists(name + ".parsed.xml")) break;
    }
    child.waitForFinished(20);
  }
  if (whenIdle) {
    const double converted = processSeconds(child.processId());
    std::vector<double> samples{converted};
    QElapsedTimer waited;
    waited.start();
    while (samples.size() <= 10 || samples.back() - samples[samples.size() - 11] >= 0.02) {
      child.waitForFinished(100);
      if (child.state() != QProcess::Running) throw std::runtime_error("the program ended early");
      samples.push_back(processSeconds(child.processId()));
      // A program that does not become idle is stopped all the same, busy.
      if (waited.elapsed() > 600000) break;
    }
    if (waited.elapsed() > 600000)
      std::printf("program-still-busy-after-600-s-cpu %.6f\n", samples.back() - converted);
    else
      std::printf("program-converted-to-idle-cpu %.6f\n", samples[samples.size() - 11] - converted);
  }
  const Clock::time_point asked = Clock::now();
  ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
  if (!child.waitForFinished(600000)) throw std::runtime_error("the program did not end");
  const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
  std::printf("%s %.6f\n%s-code %d\n%s-folder-removed %s\n", step, seconds, step, child.exitCode(),
              step, QFileInfo::exists(folder) ? "no" : "yes");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments().mid(1);
  if (arguments.size() == 3 && arguments[0] == "--program") {
    try {
      stopProgram(arguments[1], arguments[2], "exit-filling", false);
      stopProgram(arguments[1], arguments[2], "exit-idle", true);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "dovel_bench_desktop: %s\n", error.what());
      return 1;
    }
    return 0;
  }
  const bool windowOnly = arguments.size() == 2 && arguments[0] == "--window-only";
  if (arguments.size() != 1 && !windowOnly) {
    std::fprintf(stderr,
                 "usage: dovel_bench_desktop [--window-only] FILE\n"
                 "       dovel_bench_desktop --program PROGRAM FILE\n");
    return 2;
  }
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  app::skin::apply(application);
  const QString path = arguments.back();
  try {
    if (!windowOnly) {
      libraryConversion(path);
      modelOpen(path);
    }

    gui::AppModel windowModel;
    gui::Main window(windowModel);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    const Stopwatch watch;
    window.openFiles({path});
    while (!panesFilled(window)) {
      if (watch.wallSeconds() > 600) throw std::runtime_error("the panes stayed empty");
      QApplication::processEvents();
    }
    watch.print("panes");
    const Stopwatch afterPanes;
    QApplication::processEvents();
    window.grab();
    watch.print("paint");
    waitForTheLayout(window);
    watch.print("settled");
    waitUntilIdle();
    watch.print("idle");
    afterPanes.print("after-panes");

    const Stopwatch partitions;
    auto* action = window.findChild<QAction*>("partitions");
    if (!action) throw std::runtime_error("the window has no Partitions action");
    action->trigger();
    gui::PartitionsWindow* shown = nullptr;
    while (!shown || shown->svg().isEmpty()) {
      if (partitions.wallSeconds() > 600) throw std::runtime_error("the partitions stayed empty");
      QApplication::processEvents();
      shown = window.findChild<gui::PartitionsWindow*>("partitionsWindow");
    }
    shown->grab();
    partitions.print("partitions");
    while (shown->findings->topLevelItemCount() == 0) QApplication::processEvents();
    partitions.print("partitions-all");
    std::fflush(stdout);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dovel_bench_desktop: %s\n", error.what());
    return 1;
  }
  return 0;
}
