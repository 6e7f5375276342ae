#include "dovel_parser/base/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "dovel_parser/base/errors.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/hostile_support.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

TEST(InputFile, ReadsAndNamesTheFileOnFailure) {
  TempFolder folder;
  put(folder / "a.txt", "hello");
  EXPECT_EQ(readWholeFile(folder / "a.txt"), "hello");
  EXPECT_THROW_MSG(
      readWholeFile(folder / "missing.dovel"), FileError,
      (folder / "missing.dovel").string() + ": cannot open the file: No such file or directory");
  EXPECT_THROW(readWholeFile(folder.path()), FileError);
}

// The bindings raise their languages' own kinds of file error (a missing file, a folder, a
// permission) from the system's error number and the file it names.
TEST(InputFile, FailureKeepsTheFileAndTheSystemsErrorNumber) {
  TempFolder folder;
  const auto failureOf = [](const auto& work) {
    try {
      work();
    } catch (const FileError& error) {
      return std::pair(error.path(), error.errorNumber());
    }
    return std::pair(std::string("no failure"), 0);
  };
  const fs::path missing = folder / "missing.dovel";
  EXPECT_EQ(failureOf([&] { readWholeFile(missing); }), std::pair(missing.string(), ENOENT));
  EXPECT_EQ(failureOf([&] { readWholeFile(folder.path()); }),
            std::pair(folder.path().string(), EISDIR));
  EXPECT_EQ(failureOf([&] { writeFileAtomically(folder.path(), "x"); }),
            std::pair(folder.path().string(), EISDIR));
  // A device is refused before any call of the system fails on it, and still names its path.
  EXPECT_EQ(failureOf([&] { readWholeFile("/dev/null"); }), std::pair(std::string("/dev/null"), 0));
}

TEST(AtomicFileWriter, ReplacesKeepingPermissionsAndLinks) {
  TempFolder folder;
  const fs::path real = folder / "real.xml";
  put(real, "old");
  ::chmod(real.c_str(), 0640);
  fs::create_symlink("real.xml", folder / "link.xml");

  // Writing through the link must change real.xml and keep the link: renaming a new file over
  // link.xml itself would turn it into a regular file.
  writeFileAtomically(folder / "link.xml", "new text");
  EXPECT_TRUE(fs::is_symlink(folder / "link.xml"));
  EXPECT_EQ(readWholeFile(real), "new text");
  struct stat status {};
  ASSERT_EQ(::stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(filesIn(folder.path()), 2u);  // no temporary file left

  // The umask belongs to the whole process, so it is fixed for this write and then put back. A new
  // file should get 0666 without the bits of 022, which is 0644.
  const mode_t old = ::umask(022);
  writeFileAtomically(folder / "fresh.dovel", "x");
  ::umask(old);
  ASSERT_EQ(::stat((folder / "fresh.dovel").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

// Each failure leaves the earlier file as it was and no temporary file behind.
TEST(AtomicFileWriter, FailuresLeaveTheTargetUntouched) {
  TempFolder folder;
  const fs::path target = folder / "kept.dovel";
  put(target, "precious");
  put(folder / "plain", "a file, not a folder");

  EXPECT_THROW(writeFileAtomically(folder / "no" / "such" / "folder.xml", "x"), FileError);
  EXPECT_THROW(writeFileAtomically(folder / "plain" / "inside.xml", "x"), FileError);
  EXPECT_THROW(writeFileAtomically(folder.path(), "x"), FileError);
  EXPECT_THROW(writeFileAtomically("/dev/null", "x"), FileError);

  static int calls = 0;
  // The static outlives one run of the test, so a repeated run in the same process must start from
  // zero.
  calls = 0;
  setWriteCallForTesting([](int, const void*, std::size_t size) -> ssize_t {
    if (++calls > 1) {
      errno = EIO;
      return -1;
    }
    // A short write: the first call reports only half the bytes as taken, so the writer has to
    // call again, and that call fails with EIO.
    return static_cast<ssize_t>(size / 2);
  });
  const std::string message = testing::thrownMessage<FileError>(
      [&] { writeFileAtomically(target, std::string(100, 'x')); });
  EXPECT_NE(message.find("Input/output error"), std::string::npos) << message;
  setWriteCallForTesting(nullptr);

  // Over the file-size limit the system refuses the write (SIGXFSZ ignored, EFBIG).
  {
    const hostile::FileSizeLimit limit(1000);
    EXPECT_THROW(writeFileAtomically(target, std::string(5000, 'y')), FileError);
  }

  EXPECT_EQ(readWholeFile(target), "precious");
  // The two entries are kept.dovel and plain.
  EXPECT_EQ(filesIn(folder.path()), 2u);
}

}  // namespace
}  // namespace dovel
