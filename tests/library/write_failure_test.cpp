// Writes that the file system refuses: over the file-size limit, into a missing folder, through a
// regular file, and failing part way. Each write of either form, of the batch conversion and of
// the `dovel` program fails with a file error that names the file and gives the system's reason,
// and every file that stood before stands unchanged, with no temporary file left behind.
//
// The tests run as root, so they make writes fail by limits and paths, never by permissions; and
// no writer is ever aimed at a device, which a replacing writer would put a regular file in place
// of.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/commands.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/hostile_support.h"
#include "tests/library/run_program.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;
using hostile::FailingWrites;
using hostile::FileSizeLimit;

const fs::path kExamples = DOVEL_EXAMPLES;

// A study whose text runs to hundreds of kilobytes in either form.
const Dovel& largeStudy() {
  static const Dovel study = [] {
    Dovel dataset;
    dataset.set_project_name("Many frogs");
    dataset.addDovelition("size", Text(), {{"dovelitionScore", 0.5}});
    dataset.addDovelition("colour");
    for (const char* subset : {"1", "2"}) {
      dataset.addSubset("size", subset, {{"score", 0.25}});
      dataset.addSubset("colour", subset);
    }
    for (int i = 0; i < 5000; ++i) {
      const std::string id = "frog" + std::to_string(i);
      dataset.addIndividual(id, {{"locality", "L" + std::to_string(i % 7)}});
      dataset.addSubsetIndividual("size", i % 2 ? "1" : "2", id, {{"score", 0.125}});
      dataset.addSubsetIndividual("colour", i % 3 ? "1" : "2", id, {{"score", 0.75}});
    }
    return dataset;
  }();
  return study;
}

struct Writer {
  const char* name;
  std::function<void(const fs::path&)> write;
};

const std::vector<Writer> kWriters = {
    {"Matricial", [](const fs::path& path) { largeStudy().toMatricial(path); }},
    {"XML", [](const fs::path& path) { largeStudy().toXML(path); }},
};

// The ways a write is made to fail, each with the reason the system gives.
struct Fault {
  const char* name;
  const char* target;  // in a folder that holds "earlier.dovel" and the regular file "plain"
  const char* reason;
  std::function<void()> arm;  // what the fault needs in force while the write runs
};

std::unique_ptr<FileSizeLimit> sizeLimit;
std::unique_ptr<FailingWrites> failingWrites;

const std::vector<Fault> kFaults = {
    {"over the file-size limit", "earlier.dovel", "File too large",
     [] { sizeLimit = std::make_unique<FileSizeLimit>(16384); }},
    {"into a missing folder", "missing/out.dovel", "No such file or directory", [] {}},
    {"through a regular file", "plain/out.dovel", "Not a directory", [] {}},
    {"failing part way", "earlier.dovel", "Input/output error",
     [] { failingWrites = std::make_unique<FailingWrites>(16384); }},
};

void disarm() {
  sizeLimit.reset();
  failingWrites.reset();
}

void prepare(const TempFolder& folder) {
  put(folder / "earlier.dovel", "an earlier file, kept byte for byte");
  put(folder / "plain", "a regular file");
}

TEST(WriteFailures, EachWriterFailsClearlyAndKeepsTheEarlierFile) {
  for (const Writer& writer : kWriters) {
    for (const Fault& fault : kFaults) {
      SCOPED_TRACE(std::string(writer.name) + ", " + fault.name);
      TempFolder folder;
      prepare(folder);
      const auto before = folderContent(folder.path());
      const fs::path target = folder / fault.target;

      fault.arm();
      const std::string message = testing::thrownMessage<FileError>([&] { writer.write(target); });
      disarm();

      EXPECT_EQ(message.rfind(target.string() + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(fault.reason), std::string::npos) << message;
      EXPECT_EQ(folderContent(folder.path()), before);
    }
  }
}

TEST(WriteFailures, APartWayFailureComesAfterPartOfTheText) {
  // The seam must really cut the text short: a first part reaches the file system, then the file
  // system refuses the rest.
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempFolder folder;
    writer.write(folder / "whole");
    ASSERT_GT(fs::file_size(folder / "whole"), 2 * 16384u);
    {
      const FailingWrites failing(16384);
      EXPECT_THROW(writer.write(folder / "study"), FileError);
      EXPECT_EQ(FailingWrites::failures(), 1);
    }
    EXPECT_EQ(folderContent(folder.path()).size(), 1u);
  }
}

TEST(WriteFailures, ANonRegularTargetIsRefusedAndStaysAsItWas) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    for (const char* name : {"pipe", "folder"}) {
      const std::string message =
          testing::thrownMessage<FileError>([&] { writer.write(folder / name); });
      EXPECT_EQ(message.rfind((folder / name).string() + ": ", 0), 0u) << message;
    }
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
    EXPECT_TRUE(fs::is_empty(folder / "folder"));
    EXPECT_EQ(folderContent(folder.path()).size(), 2u);
  }
}

// The kernel's own files look regular, but their folder takes no new file: the message names
// the folder and what it refuses, not only the system's "No such file or directory" about a file
// that is plainly there.
TEST(WriteFailures, AFolderThatTakesNoNewFileIsNamedAsTheCause) {
  if (!fs::exists("/proc/version")) GTEST_SKIP() << "no /proc on this system";
  const std::string reason = " (No such file or directory)";
  const struct {
    const char* target;
    std::string message;
  } kCases[] = {
      {"/proc/version",
       "/proc/version: cannot replace the file: the folder /proc does not take "
       "a temporary file beside it" +
           reason},
      {"/proc/frogs.dovel",
       "/proc/frogs.dovel: cannot create the file: the folder /proc does not "
       "take new files" +
           reason},
  };
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    for (const auto& c : kCases) {
      EXPECT_THROW_MSG(writer.write(c.target), FileError, c.message);
    }
  }
  EXPECT_FALSE(fs::exists("/proc/frogs.dovel"));
}

// A replaced file keeps its permissions and a link stays a link; a new file gets 0666 less the
// umask.
TEST(WriteFailures, EachWriterReplacesInPlaceOfTheFileAndKeepsItsMode) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempFolder folder;
    fs::create_directory(folder / "real");
    put(folder / "real" / "study", "older");
    ASSERT_EQ(::chmod((folder / "real" / "study").c_str(), 0640), 0);
    fs::create_symlink("real/study", folder / "study");

    writer.write(folder / "study");
    EXPECT_TRUE(fs::is_symlink(folder / "study"));
    EXPECT_EQ(fs::read_symlink(folder / "study"), "real/study");
    EXPECT_NE(readWholeFile(folder / "real" / "study"), "older");
    struct stat status {};
    ASSERT_EQ(::stat((folder / "real" / "study").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(folderContent(folder.path()).size(), 3u);

    const mode_t umask = ::umask(027);
    writer.write(folder / "fresh");
    ::umask(umask);
    ASSERT_EQ(::stat((folder / "fresh").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
  }
}

// The program reports the failed conversion on one line naming the file once, and exits with 1.
// Its child process inherits the file-size limit.
TEST(WriteFailures, TheProgramReportsAFailedConversionOnOneLine) {
  TempFolder source;
  largeStudy().toMatricial(source / "study.dovel");
  for (const char* form : {"matricial", "xml"}) {
    for (const Fault& fault : kFaults) {
      if (std::string_view(fault.name) == "failing part way") continue;  // a seam of this process
      SCOPED_TRACE(std::string(form) + ", " + fault.name);
      TempFolder folder;
      prepare(folder);
      const auto before = folderContent(folder.path());

      fault.arm();
      const auto outcome =
          runDovel({"convert", (source / "study.dovel").string(), fault.target, "--to", form},
                   folder.path());
      disarm();

      const std::string target = fault.target;
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.err.rfind("dovel: " + target + ": ", 0), 0u) << outcome.err;
      EXPECT_EQ(occurrences(outcome.err, target), 1u) << outcome.err;
      EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
      EXPECT_NE(outcome.err.find(fault.reason), std::string::npos) << outcome.err;
      EXPECT_EQ(folderContent(folder.path()), before);
    }
  }
}

// ---- The batch conversion ----

// A base folder with the examples and a demo folder that holds a file of an earlier batch.
void prepareBatch(const TempFolder& base) {
  fs::create_directory(base / "examples");
  for (const fs::directory_entry& entry : fs::directory_iterator(kExamples)) {
    // The studies only: examples/import/ holds other programs' results, which the batch does not
    // convert.
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), base / "examples" / entry.path().filename());
  }
  largeStudy().toXML(base / "examples" / "many_frogs.xml");
  fs::create_directory(base / "demo");
  put(base / "demo" / "frogs.dovel.20210305140709123456.xml", "an earlier batch");
}

// Files the batch wrote before it failed are whole conversions: each reads back.
void expectOnlyWholeFiles(const fs::path& demo) {
  for (const fs::directory_entry& entry : fs::directory_iterator(demo)) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
    if (name == "frogs.dovel.20210305140709123456.xml") continue;
    EXPECT_NO_THROW(Dovel::fromPath(entry.path())) << name;
  }
}

TEST(WriteFailures, TheBatchFailsClearlyAndKeepsWhatStood) {
  const std::vector<Fault> faults = {
      {"over the file-size limit", "", "File too large",
       [] { sizeLimit = std::make_unique<FileSizeLimit>(16384); }},
      {"failing part way", "", "Input/output error",
       [] { failingWrites = std::make_unique<FailingWrites>(16384); }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    TempFolder base;
    prepareBatch(base);
    const auto examples = folderContent(base / "examples");

    fault.arm();
    const std::string message = testing::thrownMessage<FileError>([&] { demo(base.path()); });
    disarm();

    EXPECT_EQ(message.rfind((base / "demo").string() + "/many_frogs.xml.", 0), 0u) << message;
    EXPECT_NE(message.find(fault.reason), std::string::npos) << message;
    EXPECT_EQ(readWholeFile(base / "demo" / "frogs.dovel.20210305140709123456.xml"),
              "an earlier batch");
    EXPECT_EQ(folderContent(base / "examples"), examples);
    expectOnlyWholeFiles(base / "demo");
  }
}

TEST(WriteFailures, TheBatchFailsWhenItsFolderCannotBeMade) {
  // "demo" is a regular file, a link to a folder that does not exist, or a link through a file.
  const std::vector<std::function<void(const TempFolder&)>> blockers = {
      [](const TempFolder& base) { put(base / "demo", "a file named demo"); },
      [](const TempFolder& base) { fs::create_symlink("nowhere/demo", base / "demo"); },
      [](const TempFolder& base) {
        put(base / "plain", "a regular file");
        fs::create_symlink("plain/demo", base / "demo");
      },
  };
  for (std::size_t i = 0; i < blockers.size(); ++i) {
    SCOPED_TRACE(i);
    TempFolder base;
    fs::create_directory(base / "examples");
    fs::copy_file(kExamples / "frogs.dovel", base / "examples" / "frogs.dovel");
    blockers[i](base);
    const auto before = folderContent(base.path());
    const std::string message = testing::thrownMessage<FileError>([&] { demo(base.path()); });
    EXPECT_EQ(message.rfind((base / "demo").string() + ": cannot create the folder", 0), 0u)
        << message;
    EXPECT_EQ(folderContent(base.path()), before);
  }
}

TEST(WriteFailures, TheProgramReportsAFailedBatchOnOneLine) {
  TempFolder base;
  prepareBatch(base);
  std::optional<ProcessOutcome> outcome;
  {
    const FileSizeLimit limit(16384);
    outcome = runDovel({"demo"}, base.path());
  }
  EXPECT_EQ(outcome->status, 1);
  EXPECT_EQ(outcome->err.rfind("dovel: ", 0), 0u) << outcome->err;
  EXPECT_EQ(occurrences(outcome->err, "many_frogs.xml."), 1u) << outcome->err;
  EXPECT_EQ(occurrences(outcome->err, "\n"), 1u) << outcome->err;
  EXPECT_NE(outcome->err.find("File too large"), std::string::npos) << outcome->err;
  EXPECT_EQ(readWholeFile(base / "demo" / "frogs.dovel.20210305140709123456.xml"),
            "an earlier batch");
  expectOnlyWholeFiles(base / "demo");
}

}  // namespace
}  // namespace dovel
