// Several files that a command writes as one outcome: all of them, or none. A study and its
// report, the two forms of a batch, the files of a folder conversion.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "dovel_parser/base/file_io.h"

namespace dovel {

// A set of pending atomic writes committed together. Each file goes into a temporary file beside
// its target as it is added; nothing is replaced until commitAll(), which first hands every file
// to the disk and only then renames them over their targets, in the order they were added. When a
// file cannot be created or written, or a rename fails, every target is left as it was: the
// temporary files are removed, and the targets already renamed over are put back (a file that was
// not there before is removed again). Without commitAll() (an error on the way) nothing changes.
class PendingWrites {
 public:
  PendingWrites() = default;
  PendingWrites(const PendingWrites&) = delete;
  PendingWrites& operator=(const PendingWrites&) = delete;
  ~PendingWrites();

  // A file to be written; its text goes to the writer returned, which stays valid until
  // commitAll() or the end of the set. Raises FileError as AtomicFileWriter does, and when the
  // target is a file the set already writes (the second write would silently replace the first).
  AtomicFileWriter& add(const std::filesystem::path& target);
  // A file whose whole text is known.
  void add(const std::filesystem::path& target, std::string_view content);
  // A file already being written elsewhere (a batch's worker thread), handed over to the set.
  AtomicFileWriter& add(std::unique_ptr<AtomicFileWriter> file);

  bool empty() const noexcept { return files_.empty(); }
  // The targets, in the order they were added.
  std::vector<std::filesystem::path> targets() const;

  // Writes every file to the disk, then renames them all; raises the first failure with every
  // target as it was before. Calling it again does nothing.
  void commitAll();

 private:
  struct Pending {
    std::unique_ptr<AtomicFileWriter> file;
    std::filesystem::path backup;  // the replaced file's hard link, while the renames go on
    bool existed = false;
  };
  void rollBack(std::size_t renamed);
  void dropBackups();

  std::vector<Pending> files_;
};

}  // namespace dovel
