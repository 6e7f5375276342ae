#include "dovel_parser/base/pending_writes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "dovel_parser/base/errors.h"

namespace dovel {

namespace fs = std::filesystem;

namespace {

std::string backupSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(8, 'x');
  for (char& c : suffix) c = kLetters[generator() % (sizeof kLetters - 1)];
  return suffix;
}

// One file however it is named (a relative and an absolute path, "./a" and "a").
fs::path sameFileKey(const fs::path& path) {
  std::error_code error;
  fs::path key = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path.lexically_normal() : key;
}

// A second name for the file about to be replaced, in its own folder, so that a failed rename of
// a later file can put it back. Empty when the file system gives none.
fs::path linkBackup(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path backup = folder / ("." + file.filename().string() + ".old-" + backupSuffix());
    if (::link(file.c_str(), backup.c_str()) == 0) return backup;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

PendingWrites::~PendingWrites() {
  dropBackups();
}

AtomicFileWriter& PendingWrites::add(const fs::path& target) {
  return add(std::make_unique<AtomicFileWriter>(target));
}

AtomicFileWriter& PendingWrites::add(std::unique_ptr<AtomicFileWriter> file) {
  const fs::path& target = file->target();
  const fs::path key = sameFileKey(file->finalPath());
  for (const Pending& pending : files_) {
    if (sameFileKey(pending.file->finalPath()) == key) {
      throw FileError(target.string() + ": cannot write the file twice in one go (also given as " +
                      pending.file->target().string() + ")");
    }
  }
  files_.push_back({std::move(file), {}, false});
  return *files_.back().file;
}

void PendingWrites::add(const fs::path& target, std::string_view content) {
  add(target).write(content);
}

std::vector<fs::path> PendingWrites::targets() const {
  std::vector<fs::path> paths;
  paths.reserve(files_.size());
  for (const Pending& pending : files_) paths.push_back(pending.file->target());
  return paths;
}

void PendingWrites::commitAll() {
  // Every file complete on the disk before the first rename: a full disk or a failing write
  // is met while every target is still as it was.
  for (Pending& pending : files_) pending.file->finishWriting();
  for (Pending& pending : files_) {
    struct stat status {};
    pending.existed = ::stat(pending.file->finalPath().c_str(), &status) == 0;
    if (pending.existed) pending.backup = linkBackup(pending.file->finalPath());
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    try {
      files_[i].file->commit();
    } catch (...) {
      rollBack(i);
      dropBackups();
      files_.clear();
      throw;
    }
  }
  dropBackups();
  files_.clear();
}

// Puts back the files that the first `renamed` commits replaced, the last first.
void PendingWrites::rollBack(std::size_t renamed) {
  while (renamed > 0) {
    Pending& pending = files_[--renamed];
    const fs::path& final = pending.file->finalPath();
    if (!pending.existed) {
      ::unlink(final.c_str());
    } else if (!pending.backup.empty() && ::rename(pending.backup.c_str(), final.c_str()) == 0) {
      pending.backup.clear();
    }
  }
}

void PendingWrites::dropBackups() {
  for (Pending& pending : files_) {
    if (!pending.backup.empty()) ::unlink(pending.backup.c_str());
    pending.backup.clear();
  }
}

}  // namespace dovel
