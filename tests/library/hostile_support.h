// What the tests of failing writes share: a file system that refuses writes part way, as a full
// disk does, for the library in this process and for a program it starts.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "dovel_parser/base/file_io.h"

namespace dovel::hostile {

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
