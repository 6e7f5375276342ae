// The desktop program's open, measured headless: dovel_bench_desktop FILE
//
// Prints, in seconds:
//   library  reading the file and writing both forms with the library alone
//   model    the application model's open on its own (the same work, plus the private folder)
//   panes    from the window's open to the three panes holding their text
//   paint    from the window's open to the window painted once with that text
// Run it with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextEdit>
#include <chrono>
#include <cstdio>
#include <exception>

#include "dovel_parser/dovel.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/main.h"
#include "dovel_parser/gui/model.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double libraryConversion(const QString& path) {
  QTemporaryDir folder;
  const Clock::time_point start = Clock::now();
  const dovel::Dovel study = dovel::Dovel::fromPath(path.toStdString());
  study.toMatricial(folder.filePath("study.parsed.dovel").toStdString());
  study.toXML(folder.filePath("study.parsed.xml").toStdString());
  return secondsSince(start);
}

double modelOpen(const QString& path) {
  gui::AppModel model;
  const Clock::time_point start = Clock::now();
  model.open(path);
  return secondsSince(start);
}

bool panesFilled(const gui::Main& window) {
  for (const char* name : {"view_input", "view_matricial", "view_xml"}) {
    const QWidget* pane = window.findChild<QWidget*>(name);
    const QTextEdit* text = pane ? pane->findChild<QTextEdit*>() : nullptr;
    if (!text || text->document()->isEmpty()) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dovel_bench_desktop FILE\n");
    return 2;
  }
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  app::skin::apply(application);
  const QString path = QString::fromLocal8Bit(argv[1]);
  try {
    const double library = libraryConversion(path);
    const double model = modelOpen(path);

    gui::AppModel windowModel;
    gui::Main window(windowModel);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    const Clock::time_point start = Clock::now();
    window.openFiles({path});
    while (!panesFilled(window)) {
      if (secondsSince(start) > 600) throw std::runtime_error("the panes stayed empty");
      QApplication::processEvents();
    }
    const double panes = secondsSince(start);
    QApplication::processEvents();
    window.grab();
    const double paint = secondsSince(start);

    std::printf("library %.6f\nmodel %.6f\npanes %.6f\npaint %.6f\n", library, model, panes, paint);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dovel_bench_desktop: %s\n", error.what());
    return 1;
  }
  return 0;
}
