#include "dovel_parser/gui/launcher.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QStyleFactory>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "dovel_parser/gui/app/globals.h"
#include "dovel_parser/gui/app/skin.h"
#include "dovel_parser/gui/main.h"
#include "dovel_parser/version.h"

namespace gui {

namespace {

// Ends the program when it is asked to stop (Ctrl+C in a terminal, the end of a session, kill):
// the event loop is told to end, so the program ends the ordinary way and the model removes its
// private folder of converted files. A signal handler may do next to nothing: it writes the
// signal's number into a socket, where a thread of this class waits for it. The window may be
// busy for seconds (a large study being read, or its text going into the panes) and come back to
// its event loop only then; so when the program has not ended half a second after the signal, the
// thread removes the private folder itself and ends the process, with the same exit code.
class QuitOnSignals {
 public:
  explicit QuitOnSignals(std::string privateFolder) : privateFolder_(std::move(privateFolder)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_) != 0) return;
    writeEnd = sockets_[0];
    waiter_ = std::thread([this] { wait(); });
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
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    ended.notify_all();
    // No signal came: a zero wakes the thread, which then ends.
    const unsigned char none = 0;
    [[maybe_unused]] const ssize_t written = ::write(sockets_[0], &none, 1);
    waiter_.join();
    writeEnd = -1;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static constexpr std::chrono::milliseconds kPatience{500};

  static void onSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = saved;
  }

  void wait() {
    unsigned char signal = 0;
    while (::read(sockets_[1], &signal, 1) < 0 && errno == EINTR) {
    }
    if (signal == 0) return;
    const int code = 128 + signal;
    QMetaObject::invokeMethod(
        qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    if (ended.wait_for(lock, kPatience, [this] { return ended_; })) return;
    // Still busy: what the model would remove on its way out goes now, then the process.
    for (int attempt = 0; attempt < 3 && !privateFolder_.empty(); ++attempt) {
      std::error_code ignored;
      std::filesystem::remove_all(privateFolder_, ignored);
      if (!std::filesystem::exists(privateFolder_, ignored)) break;
    }
    std::fflush(nullptr);
    ::_exit(code);
  }

  static inline volatile std::sig_atomic_t writeEnd = -1;
  int sockets_[2] = {-1, -1};
  const std::string privateFolder_;
  std::thread waiter_;
  std::mutex mutex_;
  std::condition_variable ended;
  bool ended_ = false;
  struct sigaction previous_[std::size(kSignals)] = {};
};

constexpr const char* kUsage =
    "Usage: dovel-parser [OPTION]... [--] [FILE]...\n"
    "Show dovelition studies beside their Matricial and XML forms.\n"
    "\n"
    "The window opens the files given, in order; the last one that opens is shown.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the program's version and exit\n"
    "  --             take every argument after it as a file name, also one that\n"
    "                 begins with '-'\n"
    "\n"
    "The options of every Qt program (such as -platform NAME or -style NAME) come\n"
    "before '--'. See dovel-parser(1) for the windows and their keys.\n";

// An argument before "--" that begins with '-' and is not the name "-" alone: an option.
bool isOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

}  // namespace

int run(int& argc, char** argv) {
  // Before the application object, which needs a display: --help and --version need none.
  std::vector<char*> before;
  std::vector<char*> after;
  bool separated = false;
  for (int index = 0; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (index > 0 && !separated) {
      if (argument == "--") {
        separated = true;
        continue;
      }
      if (argument == "-h" || argument == "--help") {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
      }
      if (argument == "-V" || argument == "--version") {
        std::printf("dovel-parser %.*s\n", static_cast<int>(dovel::kVersion.size()),
                    dovel::kVersion.data());
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
      }
    }
    (separated ? after : before).push_back(argv[index]);
  }
  int applicationArgc = static_cast<int>(before.size());
  before.push_back(nullptr);
  QApplication application(applicationArgc, before.data());
  // What the application object left of the arguments before "--": files, or options it did not
  // know, which are not ours either.
  QStringList files;
  for (const QString& argument : QApplication::arguments().mid(1)) {
    if (isOption(argument.toStdString())) {
      std::fprintf(stderr,
                   "dovel-parser: unknown option \"%s\" (a file whose name begins with '-' "
                   "comes after \"--\")\nTry \"dovel-parser --help\".\n",
                   argument.toLocal8Bit().constData());
      return 2;
    }
    files.append(argument);
  }
  for (const char* file : after) files.append(QString::fromLocal8Bit(file));
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  app::skin::apply(application);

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

  const QuitOnSignals quitOnSignals(QFile::encodeName(model->temp_path()).toStdString());
  Main window(*model, nullptr, files);
  window.setWindowFlags(Qt::Window);
  window.setModal(true);
  window.show();
  return application.exec();
}

}  // namespace gui
