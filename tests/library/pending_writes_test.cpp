// Several files written as one outcome: every target replaced, or every target as it was, whatever
// step fails (creating a file, writing it, renaming it), with no temporary file left behind.
#include "dovel_parser/base/pending_writes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "dovel_parser/base/errors.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/hostile_support.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// Every entry of the folder with its bytes (a folder's bytes as "<folder>").
std::map<std::string, std::string> contentOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] =
        entry.is_directory() ? std::string("<folder>") : readWholeFile(entry.path());
  }
  return files;
}

TEST(PendingWrites, CommitReplacesAndCreatesEveryTarget) {
  TempFolder folder;
  put(folder / "study.xml", "earlier");
  PendingWrites files;
  files.add(folder / "study.xml", "the new study");
  files.add(folder / "report.json").write("{}");
  EXPECT_EQ(readWholeFile(folder / "study.xml"), "earlier");
  EXPECT_FALSE(fs::exists(folder / "report.json"));
  files.commitAll();
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(contentOf(folder.path()), (std::map<std::string, std::string>{
                                          {"report.json", "{}"}, {"study.xml", "the new study"}}));
}

// Each way to fail, with the same start: one file that was there and one that was not.
TEST(PendingWrites, AnyFailureLeavesEveryTargetAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder, PendingWrites& files)> failing;
  };
  const std::vector<Case> cases = {
      {"a file that cannot be created",
       [](const fs::path& folder, PendingWrites& files) {
         files.add(folder / "in-the-way" / "report.json", "{}");
       }},
      {"a folder that takes no file",
       [](const fs::path&, PendingWrites& files) { files.add("/proc/report.json", "{}"); }},
      {"the same file twice",
       [](const fs::path& folder, PendingWrites& files) {
         files.add(folder / "." / "study.xml", "again");
       }},
      {"a write that fails part way",
       [](const fs::path& folder, PendingWrites& files) {
         files.add(folder / "report.json", std::string(5000, 'x'));
         const hostile::FailingWrites failing(100);
         files.commitAll();
       }},
      {"a rename that fails after others were done",
       [](const fs::path& folder, PendingWrites& files) {
         files.add(folder / "late", "text");
         // A folder with an entry now stands where the last file goes: its rename fails.
         fs::create_directories(folder / "late" / "inside");
         files.commitAll();
       }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    put(folder / "study.xml", "earlier");
    put(folder / "in-the-way", "a file, not a folder");
    std::map<std::string, std::string> before = contentOf(folder.path());
    {
      PendingWrites files;
      files.add(folder / "study.xml", "the new study");
      files.add(folder / "new.dovel", "a new file");
      EXPECT_THROW(c.failing(folder.path(), files), FileError) << c.name;
    }
    if (std::string(c.name).starts_with("a rename")) before["late"] = "<folder>";
    EXPECT_EQ(contentOf(folder.path()), before) << c.name;
  }
}

}  // namespace
}  // namespace dovel
