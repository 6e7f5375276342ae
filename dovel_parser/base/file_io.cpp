#include "dovel_parser/base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "dovel_parser/base/errors.h"

namespace dovel {

namespace fs = std::filesystem;

namespace {

std::atomic<WriteCall> writeCall{nullptr};

constexpr std::size_t kWriteBuffer = 1 << 20;

std::string describe(const fs::path& path) {
  return path.string();
}

[[noreturn]] void fileFailure(const fs::path& path, const std::string& what, int errorNumber) {
  throw FileError(describe(path) + ": " + what + ": " + systemMessage(errorNumber), describe(path),
                  errorNumber);
}

// Follows a chain of symbolic links to the file that a write must replace. A dangling link names
// the file it would create.
fs::path followLinks(const fs::path& target) {
  fs::path current = target;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(current, error);
    if (error || !fs::is_symlink(status)) return current;
    fs::path next = fs::read_symlink(current, error);
    if (error) return current;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  fileFailure(target, "cannot follow the link", ELOOP);
}

std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(8, 'x');
  for (char& c : suffix) c = kLetters[generator() % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

// ---- Reading ----

InputFile::InputFile(const fs::path& path) : path_(path) {
  // A device is no data file and may never end (/dev/zero): it is refused before it is opened.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))) {
    throw FileError(describe(path) + ": cannot read the file: it is a device, not a file",
                    describe(path), 0);
  }
  // Without O_NONBLOCK, opening a named pipe waits for a writer, for ever if none comes; a pipe
  // without a writer then reads as empty. Reads block again as usual.
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor_ < 0) fileFailure(path, "cannot open the file", errno);
  const int flags = ::fcntl(descriptor_, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      ::fstat(descriptor_, &status) != 0) {
    const int error = errno;
    ::close(descriptor_);
    fileFailure(path, "cannot read the file", error);
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(descriptor_);
    fileFailure(path, "cannot read the file", EISDIR);
  }
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    ::close(descriptor_);
    throw FileError(describe(path) + ": cannot read the file: it is a device, not a file",
                    describe(path), 0);
  }
  if (S_ISREG(status.st_mode)) sizeHint_ = static_cast<std::size_t>(status.st_size);
}

InputFile::~InputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t InputFile::read(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) fileFailure(path_, "cannot read the file", errno);
  }
}

std::string readWholeFile(const fs::path& path) {
  InputFile file(path);
  std::string content;
  content.resize(file.sizeHint() + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2 + 4096);
    const std::size_t got = file.read(content.data() + used, content.size() - used);
    if (got == 0) break;
    used += got;
  }
  content.resize(used);
  return content;
}

// ---- Writing ----

AtomicFileWriter::AtomicFileWriter(const fs::path& target)
    : target_(target), finalPath_(followLinks(target)) {
  struct stat existing {};
  const bool exists = ::stat(finalPath_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) fileFailure(target_, "cannot write the file", EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a pipe: a replacement would take its place in the file system.
    throw FileError(describe(target_) + ": cannot write the file: it is not a regular file");
  }

  const fs::path folder = finalPath_.has_parent_path() ? finalPath_.parent_path() : fs::path(".");
  const std::string stem = "." + finalPath_.filename().string() + ".tmp-";
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = folder / (stem + randomSuffix());
    // Created with 0666: the kernel takes the umask off, as for any new file.
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ < 0 && errno != EEXIST) creationFailure(folder, exists, errno);
  }
  if (descriptor_ < 0) creationFailure(folder, exists, EEXIST);

  if (exists) {
    // The replacement keeps the permissions (and, where allowed, the owner) of the file it
    // replaces.
    if (::fchmod(descriptor_, existing.st_mode & 07777) != 0) {
      fail("cannot keep the permissions of the file", errno);
    }
    [[maybe_unused]] const int ignored = ::fchown(descriptor_, existing.st_uid, existing.st_gid);
  }
  buffer_.reserve(kWriteBuffer);
}

// A folder that is there but takes no new file (the kernel's own file systems such as /proc, a
// read-only mount, a full disk) is named as the cause: the file system's bare reason, "No such
// file or directory" about a file that exists, would send the user looking in the wrong place.
void AtomicFileWriter::creationFailure(const fs::path& folder, bool targetExists,
                                       int errorNumber) const {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    fileFailure(target_, "cannot create the file", errorNumber);
  }
  const std::string reason = " (" + systemMessage(errorNumber) + ")";
  if (targetExists) {
    throw FileError(describe(target_) + ": cannot replace the file: the folder " +
                    describe(folder) + " does not take a temporary file beside it" + reason);
  }
  throw FileError(describe(target_) + ": cannot create the file: the folder " + describe(folder) +
                  " does not take new files" + reason);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFileWriter::fail(const char* what, int errorNumber) {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  ::unlink(temporary_.c_str());
  temporary_.clear();
  fileFailure(target_, what, errorNumber);
}

void AtomicFileWriter::write(std::string_view data) {
  if (buffer_.size() + data.size() > kWriteBuffer) flushBuffer();
  if (data.size() >= kWriteBuffer) {
    // Large pieces go straight through.
    std::string swapped;
    buffer_.swap(swapped);
    buffer_.assign(data);
    flushBuffer();
    buffer_.swap(swapped);
    return;
  }
  buffer_.append(data);
}

void AtomicFileWriter::flushBuffer() {
  const WriteCall call = writeCall.load();
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t written = call ? call(descriptor_, data, left) : ::write(descriptor_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("cannot write the file", errno);
    }
    if (written == 0) fail("cannot write the file", ENOSPC);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.clear();
}

void AtomicFileWriter::finishWriting() {
  if (descriptor_ < 0) return;
  flushBuffer();
  if (::fsync(descriptor_) != 0) fail("cannot write the file", errno);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0) fail("cannot write the file", errno);
}

void AtomicFileWriter::commit() {
  finishWriting();
  if (::rename(temporary_.c_str(), finalPath_.c_str()) != 0) fail("cannot replace the file", errno);
  committed_ = true;
  // Make the rename itself durable; a folder that cannot be synced changes nothing for the data.
  const fs::path folder = finalPath_.has_parent_path() ? finalPath_.parent_path() : fs::path(".");
  const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor >= 0) {
    ::fsync(folderDescriptor);
    ::close(folderDescriptor);
  }
}

void writeFileAtomically(const fs::path& target, std::string_view content) {
  AtomicFileWriter writer(target);
  writer.write(content);
  writer.commit();
}

void setWriteCallForTesting(WriteCall call) noexcept {
  writeCall.store(call);
}

}  // namespace dovel
