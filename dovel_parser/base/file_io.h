// Reading and writing files safely: errors that name the file, and writes that never leave a
// half-written file where a good one stood.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace dovel {

// A file opened for reading in large pieces. Raises FileError naming the file when it cannot be
// opened or read, or when the path is a folder or a device. A named pipe without a writer reads
// as empty instead of waiting.
class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to `capacity` bytes into `buffer`; returns 0 at the end of the file.
  std::size_t read(char* buffer, std::size_t capacity);
  // The size reported by the file system when the file was opened (a hint for buffers).
  std::size_t sizeHint() const noexcept { return sizeHint_; }
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
  int descriptor_ = -1;
  std::size_t sizeHint_ = 0;
};

// The whole content of a file.
std::string readWholeFile(const std::filesystem::path& path);

// Writes a file so that the target is replaced only when everything was written: the text goes
// into a temporary file in the target's folder, which is flushed to disk and renamed over the
// target on commit. A replaced file keeps its permissions; a new one gets 0666 less the umask; a
// target that is a symbolic link stays a link and the file it points to is replaced. A target
// that exists but is not a regular file (a folder, a device) is refused, and so is a folder that
// takes no temporary file (the kernel's /proc), naming the folder. Without commit (an error on the
// way), the temporary file is removed and the target is left as it was.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& target);
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Buffered; raises FileError when the file system refuses the data.
  void write(std::string_view data);
  // Hands everything written to the disk and closes the temporary file, so that commit() has only
  // the rename left: a batch writes its files on several threads and commits them one by one, in
  // order. Raises FileError as write() does; calling it again does nothing.
  void finishWriting();
  // Finishes writing when that was not done yet, then renames the temporary file over the target.
  void commit();
  // The file that commit() replaces: the target, or the file its link points to.
  const std::filesystem::path& finalPath() const noexcept { return finalPath_; }
  const std::filesystem::path& target() const noexcept { return target_; }

 private:
  void flushBuffer();
  [[noreturn]] void fail(const char* what, int errorNumber);
  [[noreturn]] void creationFailure(const std::filesystem::path& folder, bool targetExists,
                                    int errorNumber) const;

  std::filesystem::path target_;     // as the caller named it, for messages
  std::filesystem::path finalPath_;  // the file replaced: the target, or where its link points
  std::filesystem::path temporary_;
  int descriptor_ = -1;
  std::string buffer_;
  bool committed_ = false;
};

// Where a writer's text goes, in pieces: a file, a string, or anything else a caller gives.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(std::string_view text) = 0;
  virtual void flush() {}
};

// Appends to a string.
class StringSink final : public TextSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(std::string_view text) override { out_ += text; }

 private:
  std::string& out_;
};

// Hands the text to an AtomicFileWriter; the caller commits it.
class FileSink final : public TextSink {
 public:
  explicit FileSink(AtomicFileWriter& file) : file_(file) {}
  void write(std::string_view text) override { file_.write(text); }

 private:
  AtomicFileWriter& file_;
};

// Writes the whole text with an AtomicFileWriter.
void writeFileAtomically(const std::filesystem::path& target, std::string_view content);

// A seam for tests that make writes fail part way: replaces the system call that the writer uses
// to hand data to the file system. Pass nullptr to restore the real one.
using WriteCall = ssize_t (*)(int descriptor, const void* data, std::size_t size);
void setWriteCallForTesting(WriteCall call) noexcept;

}  // namespace dovel
