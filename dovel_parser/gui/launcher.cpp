#include "dovel_parser/gui/launcher.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStringList>
#include <QStyleFactory>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>

#include "dovel_parser/gui/app/globals.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/main.h"

namespace gui {

namespace {

// Ends the event loop when the process is asked to stop (Ctrl+C in a terminal, the end of a
// session, kill), so the program ends the ordinary way and the model removes its private folder
// of converted files. A signal handler may do next to nothing: it writes the signal's number into
// a socket, and the event loop reads it there.
class QuitOnSignals {
 public:
  QuitOnSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_) != 0) return;
    writeEnd = sockets_[0];
    notifier_ = std::make_unique<QSocketNotifier>(sockets_[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      unsigned char signal = 0;
      if (::read(sockets_[1], &signal, 1) == 1) QCoreApplication::exit(128 + signal);
    });
    struct sigaction action {};
    action.sa_handler = &QuitOnSignals::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < std::size(kSignals); ++index)
      ::sigaction(kSignals[index], &action, &previous_[index]);
  }
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;
  ~QuitOnSignals() {
    if (writeEnd < 0) return;
    for (std::size_t index = 0; index < std::size(kSignals); ++index)
      ::sigaction(kSignals[index], &previous_[index], nullptr);
    notifier_.reset();
    writeEnd = -1;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  static void onSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = saved;
  }

  static inline volatile std::sig_atomic_t writeEnd = -1;
  int sockets_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[std::size(kSignals)] = {};
};

}  // namespace

int run(int& argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  app::skin::apply(application);
  const QStringList files = QApplication::arguments().mid(1);

  AppModel* model = nullptr;
  try {
    model = &app::model();
  } catch (const std::exception& failure) {
    // Nothing can be opened without the private folder for the converted files.
    std::fprintf(stderr, "dovel-parser: %s\n", failure.what());
    QMessageBox box(QMessageBox::Critical, app::title, "An exception occured:", QMessageBox::Ok);
    box.setInformativeText(QString::fromUtf8(failure.what()));
    box.exec();
    return 1;
  }

  const QuitOnSignals quitOnSignals;
  Main window(*model, nullptr, files);
  window.setWindowFlags(Qt::Window);
  window.setModal(true);
  window.show();
  return application.exec();
}

}  // namespace gui
