/*
 * Exercises the timestamp used in output names, the conversion of one study to JSON through main,
 * and the batch conversion done by demo. The demo function reads the examples folder under a base
 * folder and writes each study in both forms to the demo folder beside it. Its tests therefore
 * build their own base in a temporary folder and only copy from the real examples. The written
 * files are then read back through Dovel::fromPath, so the checks cover content as well as names.
 */
#include "dovel_parser/forms/commands.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/json.h"
#include "tests/library/error_message.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = DOVEL_EXAMPLES;

TEST(Commands, TimestampHasTwentyDigitsInUtc) {
  using namespace std::chrono;
  // 2021-03-05 14:07:09.123456 UTC
  const sys_days day = year(2021) / March / 5;
  const auto time = day + hours(14) + minutes(7) + seconds(9) + microseconds(123456);
  // The cast brings the microsecond value to the system clock's own tick, which differs between
  // platforms. The digits are 4 for the year, 2 each for month, day, hour, minute and second, and
  // 6 for the microseconds.
  EXPECT_EQ(demoTimestamp(time_point_cast<system_clock::duration>(time)), "20210305140709123456");
  // Midnight shows that zero fields keep their full width.
  EXPECT_EQ(demoTimestamp(time_point_cast<system_clock::duration>(sys_days(year(1999) / 12 / 31))),
            "19991231000000000000");
}

TEST(Commands, MainReturnsTheJsonOfTheFirstArgument) {
  const std::string path = (kExamples / "newts.dovel").string();
  // Inside this namespace main is the library's function, not the program's entry point; the first
  // element stands for the program name and is skipped.
  EXPECT_EQ(main({"dovel", path}), toJson(Dovel::fromPath(path).dovelDict()));
  const char* argv[] = {"dovel", path.c_str(), "ignored"};
  EXPECT_EQ(main(3, argv), toJson(Dovel::fromPath(path).dovelDict()));
  EXPECT_THROW(main({"dovel"}), Error);
  EXPECT_THROW(main({"dovel", (kExamples / "missing.dovel").string()}), FileError);
}

TEST(Commands, DemoWritesBothFormsWithOneTimestamp) {
  TempFolder base;
  fs::create_directory(base / "examples");
  for (const char* name : {"frogs.dovel", "salamanders.xml", "lizards.xml"}) {
    fs::copy_file(kExamples / name, base / "examples" / name);
  }
  // The output folder already exists and holds a file, which demo must accept and leave alone.
  fs::create_directory(base / "demo");
  put(base / "demo" / "kept.txt", "earlier");

  const std::vector<fs::path> written = demo(base.path());
  // Three examples in two forms each.
  ASSERT_EQ(written.size(), 6u);
  std::set<std::string> stamps;
  // The first group takes the example's whole name, extension included: "frogs.dovel" out of
  // "frogs.dovel.", 20 digits and ".xml".
  const std::regex pattern(R"((.+)\.(\d{20})\.(xml|dovel))");
  for (const fs::path& file : written) {
    std::smatch match;
    const std::string name = file.filename().string();
    ASSERT_TRUE(std::regex_match(name, match, pattern)) << name;
    stamps.insert(match[2]);
    EXPECT_TRUE(fs::exists(base / "examples" / match[1].str())) << name;
    // Every written file reads back into the dataset of its example, as far as its form carries it.
    const Dovel back = Dovel::fromPath(file);
    EXPECT_EQ(back.getIndividuals(),
              Dovel::fromPath(base / "examples" / match[1].str()).getIndividuals());
  }
  // A set of one stamp means that the time is taken once per batch, not per file.
  EXPECT_EQ(stamps.size(), 1u);
  EXPECT_EQ(readWholeFile(base / "demo" / "kept.txt"), "earlier");
  EXPECT_TRUE(fs::exists(base / "demo" / ("frogs.dovel." + *stamps.begin() + ".xml")));
}

TEST(Commands, DemoStopsAtTheFirstFailureKeepingWhatItWrote) {
  TempFolder base;
  fs::create_directory(base / "examples");
  for (const char* name : {"frogs.dovel", "newts.dovel", "salamanders.xml", "lizards.xml"}) {
    fs::copy_file(kExamples / name, base / "examples" / name);
  }
  put(base / "examples" / "broken.dovel", "begin dovel;\n");
  const std::string message = testing::thrownMessage<Error>([&] { demo(base.path()); });
  EXPECT_NE(message.find("broken.dovel"), std::string::npos) << message;
  // The batch follows the platform's listing order: everything listed before the broken file was
  // converted, in both forms, and stays; nothing after it was.
  std::size_t before = 0;
  // The count relies on listing the unchanged folder in the order demo saw. If two studies come
  // before broken.dovel, before is 2 and four files are expected.
  for (const auto& entry : fs::directory_iterator(base / "examples")) {
    if (entry.path().filename() == "broken.dovel") break;
    ++before;
  }
  std::size_t written = 0;
  // Iterating a missing folder throws, so demo has to have made this one even when the broken file
  // is listed first.
  for (const auto& entry : fs::directory_iterator(base / "demo")) {
    ++written;
    EXPECT_NO_THROW(Dovel::fromPath(entry.path())) << entry.path();
  }
  EXPECT_EQ(written, 2 * before);
}

TEST(Commands, DemoFailsWithoutExamplesAndOnAFolderEntry) {
  TempFolder empty;
  EXPECT_THROW(demo(empty.path()), FileError);
  fs::create_directory(empty / "examples");
  // A folder among the examples is not skipped; it fails the batch like an unreadable file.
  fs::create_directory(empty / "examples" / "folder");
  EXPECT_THROW(demo(empty.path()), FileError);
}

}  // namespace
}  // namespace dovel
