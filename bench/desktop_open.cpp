// The desktop program's open, measured headless: dovel_bench_desktop [--window-only] FILE
//
// Prints two lines per step, the time as seconds on the clock ("panes 1.2") and as seconds of
// processor time ("panes-cpu 0.9"), which on a shared machine leaves out the waits for a core:
//   library  reading the file and writing both forms with the library alone
//   model    the application model's open on its own (the same work, plus the private folder)
//   panes    from the window's open to the three panes holding their text
//   paint    from the window's open to the window painted once with that text
//   settled  from the window's open to the panes' text laid out to its end (the text widgets lay
//            out what is not shown in the background, which sizes the scroll bars)
//   partitions  from the Partitions action to its window painted with the picture
//            of the study the model holds; partitions-all: to the marks, the findings and the
//            agreement shown as well
// --window-only leaves out the first two steps, so that the peak memory of the process is the
// window's own. Run it with QT_QPA_PLATFORM=offscreen.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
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

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments().mid(1);
  const bool windowOnly = arguments.size() == 2 && arguments[0] == "--window-only";
  if (arguments.size() != 1 && !windowOnly) {
    std::fprintf(stderr, "usage: dovel_bench_desktop [--window-only] FILE\n");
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
    QApplication::processEvents();
    window.grab();
    watch.print("paint");
    waitForTheLayout(window);
    watch.print("settled");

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
