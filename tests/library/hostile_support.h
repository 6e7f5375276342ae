// What the tests of hostile input and failing writes share: running the `dovel` program, making
// the file system refuse writes part way, and looking at folders before and after.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dovel_parser/file_io.h"
#include "tests/library/temp_folder.h"

extern char** environ;

namespace dovel::hostile {

namespace fs = std::filesystem;

inline void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry of a folder, recursively, with the content of each file ("<folder>" for folders and
// "-> target" for links), so that a test can tell that nothing at all changed.
inline std::map<std::string, std::string> folderContent(const fs::path& folder) {
  std::map<std::string, std::string> content;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      content[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      content[name] = "<folder>";
    } else if (!entry.is_regular_file()) {
      content[name] = "<not a regular file>";  // never opened: a pipe would wait for a writer
    } else {
      content[name] = readWholeFile(entry.path());
    }
  }
  return content;
}

struct ProcessOutcome {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

#ifdef DOVEL_CLI
// Runs `dovel` with the arguments in the given folder, capturing both output streams. The child
// inherits the process's resource limits and ignored signals.
inline ProcessOutcome runCli(const std::vector<std::string>& arguments, const fs::path& folder) {
  TempFolder capture;
  const fs::path outPath = capture / "out";
  const fs::path errPath = capture / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words{DOVEL_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ProcessOutcome outcome;
  if (posix_spawn(&child, DOVEL_CLI, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = readWholeFile(outPath);
  outcome.err = readWholeFile(errPath);
  return outcome;
}
#endif

inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// Limits the size of every file this process (and a child it starts) writes, with SIGXFSZ
// ignored, so that a write beyond the limit fails with EFBIG as on a full disk. This holds for
// root too, unlike permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// Makes the library's writes stop part way, as a disk that fills up would: any file takes at most
// `limit` bytes, the call that reaches the limit hands over only what fits, and the next call on
// that file fails with `error`. Smaller files are written as usual.
class FailingWrites {
 public:
  explicit FailingWrites(off_t limit, int error = EIO) {
    limit_ = limit;
    error_ = error;
    failures_ = 0;
    setWriteCallForTesting(&FailingWrites::write);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
  ~FailingWrites() { setWriteCallForTesting(nullptr); }

  // How many calls failed since the seam was set.
  static int failures() { return failures_; }

 private:
  static ssize_t write(int descriptor, const void* data, std::size_t size) {
    const off_t written = ::lseek(descriptor, 0, SEEK_CUR);
    if (written < 0) return -1;
    if (written >= limit_) {
      ++failures_;
      errno = error_;
      return -1;
    }
    return ::write(descriptor, data, std::min(size, static_cast<std::size_t>(limit_ - written)));
  }
  static inline off_t limit_ = 0;
  static inline int error_ = 0;
  static inline int failures_ = 0;
};

}  // namespace dovel::hostile
