#include "dovel_parser/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <fstream>

#include "dovel_parser/errors.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(InputFile, ReadsAndNamesTheFileOnFailure) {
  TempFolder folder;
  put(folder / "a.txt", "hello");
  EXPECT_EQ(readWholeFile(folder / "a.txt"), "hello");
  try {
    readWholeFile(folder / "missing.dovel");
    FAIL();
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), (folder / "missing.dovel").string() +
                                             ": cannot open the file: No such file or directory");
  }
  EXPECT_THROW(readWholeFile(folder.path()), FileError);
}

TEST(AtomicFileWriter, ReplacesKeepingPermissionsAndLinks) {
  TempFolder folder;
  const fs::path real = folder / "real.xml";
  put(real, "old");
  ::chmod(real.c_str(), 0640);
  fs::create_symlink("real.xml", folder / "link.xml");

  writeFileAtomically(folder / "link.xml", "new text");
  EXPECT_TRUE(fs::is_symlink(folder / "link.xml"));
  EXPECT_EQ(readWholeFile(real), "new text");
  struct stat status {};
  ASSERT_EQ(::stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(filesIn(folder.path()), 2u);  // no temporary file left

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
  calls = 0;
  setWriteCallForTesting([](int, const void*, std::size_t size) -> ssize_t {
    if (++calls > 1) {
      errno = EIO;
      return -1;
    }
    return static_cast<ssize_t>(size / 2);
  });
  try {
    writeFileAtomically(target, std::string(100, 'x'));
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("Input/output error"), std::string::npos);
  }
  setWriteCallForTesting(nullptr);

  // Over the file-size limit the system refuses the write (SIGXFSZ ignored, EFBIG).
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  EXPECT_THROW(writeFileAtomically(target, std::string(5000, 'y')), FileError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(readWholeFile(target), "precious");
  EXPECT_EQ(filesIn(folder.path()), 2u);
}

}  // namespace
}  // namespace dovel
