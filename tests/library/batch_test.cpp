// The batch conversion on several threads writes what a serial run writes: the same files with the
// same bytes, the same failures in the same order, and nothing more, for the demo (which stops at
// the first failure) and for a folder (which goes on past failures); and the command line's
// progress line shows on a terminal alone.
#include "dovel_parser/forms/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/commands.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = DOVEL_EXAMPLES;

// A folder of a few dozen small studies: the examples, each written again several times under a
// project name of its own, alternately in either form.
void fillWithStudies(const fs::path& folder, int copies = 9) {
  fs::create_directories(folder);
  int number = 0;
  for (const char* example : {"frogs.dovel", "newts.dovel", "salamanders.xml", "lizards.xml"}) {
    for (int copy = 0; copy < copies; ++copy, ++number) {
      Dovel dovel = Dovel::fromPath(kExamples / example);
      dovel.set_project_name("survey " + std::to_string(number));
      const std::string stem = fs::path(example).stem().string() + "_" + std::to_string(copy);
      if (number % 2 == 0) {
        dovel.toMatricial(folder / (stem + ".dovel"));
      } else {
        dovel.toXML(folder / (stem + ".xml"));
      }
    }
  }
}

// The entry in the middle of the folder's listing, which the batch meets neither first nor last.
fs::path middleEntry(const fs::path& folder) {
  const std::vector<fs::path> entries = folderEntries(folder);
  return entries[entries.size() / 2];
}

// An XML study that the XML writer writes but the Matricial form cannot carry (a dovelition
// without subsets): its XML output is written, its Matricial output fails.
constexpr const char* kXmlOnlyStudy =
    "<?xml version='1.0'?>\n<Study><Individuals><Individual ID='A'/></Individuals>"
    "<Dovelitions><Dovelition label='x'/></Dovelitions></Study>";

// Every file of the folder by name, with the 20-digit timestamp of a demo taken out of the name,
// and its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  const std::regex stamp(R"(\.\d{20}\.)");
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = std::regex_replace(entry.path().filename().string(), stamp, ".T.");
    files[name] = readWholeFile(entry.path());
  }
  return files;
}

// The same study as far as both forms carry it: its individuals and its project.
void expectSameStudy(const fs::path& written, const Dovel& study) {
  const Dovel back = Dovel::fromPath(written);
  EXPECT_EQ(back.getIndividuals(), study.getIndividuals()) << written;
  EXPECT_EQ(back.project_name(), study.project_name()) << written;
}

std::string messageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

// ---- The library ----

struct DemoRun {
  std::map<std::string, std::string> files;
  std::vector<std::string> written;  // names, timestamp taken out
  std::string error;                 // empty when the batch ended well
};

DemoRun runDemo(const fs::path& examples, unsigned threads) {
  TempFolder base;
  fs::copy(examples, base / "examples");
  DemoRun run;
  try {
    DemoOptions options;
    options.threads = threads;
    for (const fs::path& file : demo(base.path(), options)) {
      run.written.push_back(
          std::regex_replace(file.filename().string(), std::regex(R"(\.\d{20}\.)"), ".T."));
    }
  } catch (const Error& error) {
    // The message names the file by its path in the run's own folder.
    run.error = std::regex_replace(error.what(), std::regex(base.path().string()), "BASE");
    run.error = std::regex_replace(run.error, std::regex(R"(\.\d{20}\.)"), ".T.");
  }
  run.files = filesOf(base / "demo");
  return run;
}

TEST(Batch, DemoOnEightThreadsWritesWhatOneThreadWrites) {
  TempFolder source;
  fillWithStudies(source / "examples");
  const DemoRun serial = runDemo(source / "examples", 1);
  ASSERT_EQ(serial.error, "");
  ASSERT_EQ(serial.files.size(), 72u);
  // The XML form first, then the Matricial form, file after file in the listing's order.
  std::vector<std::string> expected;
  for (const fs::path& entry : folderEntries(source / "examples")) {
    expected.push_back(entry.filename().string() + ".T.xml");
    expected.push_back(entry.filename().string() + ".T.dovel");
  }
  EXPECT_EQ(serial.written, expected);
  for (const unsigned threads : {8u, 0u}) {
    const DemoRun parallel = runDemo(source / "examples", threads);
    EXPECT_EQ(parallel.error, "") << threads;
    EXPECT_EQ(parallel.written, serial.written) << threads;
    EXPECT_TRUE(parallel.files == serial.files) << threads;
  }
}

TEST(Batch, DemoStopsAtTheDamagedFileInTheMiddleOnEveryThreadCount) {
  // A file that does not read, and a file whose second output fails after its first was written.
  for (const char* damage : {"begin dovel;\nproject_name = cut short", kXmlOnlyStudy}) {
    TempFolder source;
    fillWithStudies(source / "examples");
    const fs::path damaged = middleEntry(source / "examples");
    put(damaged, damage);

    // Exactly the outputs of the entries before it, and of the damaged one what was written
    // before its failure.
    std::vector<std::string> expected;
    for (const fs::path& entry : folderEntries(source / "examples")) {
      if (entry == damaged) {
        if (damage == kXmlOnlyStudy) expected.push_back(entry.filename().string() + ".T.xml");
        break;
      }
      expected.push_back(entry.filename().string() + ".T.xml");
      expected.push_back(entry.filename().string() + ".T.dovel");
    }
    const DemoRun serial = runDemo(source / "examples", 1);
    ASSERT_NE(serial.error.find(damaged.filename().string()), std::string::npos) << serial.error;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : serial.files) names.push_back(name);
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(names, sortedExpected);  // nothing else, no temporary file either

    for (const unsigned threads : {2u, 8u, 15u}) {
      const DemoRun parallel = runDemo(source / "examples", threads);
      EXPECT_EQ(parallel.error, serial.error) << threads;
      EXPECT_TRUE(parallel.files == serial.files) << threads << " threads wrote other files";
    }
  }
}

struct FolderRun {
  BatchResult result;
  std::map<std::string, std::string> files;
  std::vector<std::string> failures;  // the messages, in the order reported
  std::vector<std::string> progress;  // "done/total next"
};

FolderRun runFolder(const fs::path& folder, const fs::path& out, Form form, unsigned threads) {
  FolderRun run;
  BatchOptions options;
  options.threads = threads;
  options.failed = [&](const BatchItem& item, const std::exception_ptr& error) {
    // A write failure names the output folder, which differs from run to run.
    run.failures.push_back(item.source.filename().string() + ": " +
                           std::regex_replace(messageOf(error), std::regex(out.string()), "OUT"));
  };
  options.progress = [&](const BatchProgress& where) {
    run.progress.push_back(std::to_string(where.done) + "/" + std::to_string(where.total) + " " +
                           (where.next ? where.next->filename().string() : "-"));
  };
  run.result = convertFolder(folder, out, form, options);
  run.files = filesOf(out);
  return run;
}

TEST(Batch, FolderGoesOnPastFailuresAndReportsThemInTheSerialOrder) {
  TempFolder base;
  fillWithStudies(base / "in");
  // Damaged files here and there: the middle one, the first and the last of the listing.
  const std::vector<fs::path> entries = folderEntries(base / "in");
  put(entries.front(), "");
  put(middleEntry(base / "in"), "<Study><Individuals>");
  put(entries.back(), kXmlOnlyStudy);
  fs::create_directory(base / "in" / "sub");  // a folder inside is left alone

  for (const Form form : {Form::XML, Form::Matricial}) {
    const FolderRun serial = runFolder(base / "in", base / "serial", form, 1);
    const std::size_t failing = form == Form::XML ? 2 : 3;
    EXPECT_EQ(serial.result.failures, failing);
    ASSERT_EQ(serial.failures.size(), failing);
    EXPECT_EQ(serial.files.size(), entries.size() - failing);
    EXPECT_EQ(serial.result.written.size(), entries.size() - failing);
    EXPECT_EQ(serial.failures[0].rfind(entries.front().filename().string() + ": ", 0), 0u);
    EXPECT_EQ(serial.progress.size(), entries.size() + 1);
    EXPECT_EQ(serial.progress.back(),
              std::to_string(entries.size()) + "/" + std::to_string(entries.size()) + " -");
    // Every other file is written, under its name with the form's extension, reading back as
    // the study it came from.
    const std::string extension = form == Form::XML ? ".xml" : ".dovel";
    const fs::path kept = entries[1];
    expectSameStudy(base / "serial" / kept.stem().concat(extension), Dovel::fromPath(kept));

    for (const unsigned threads : {8u, 0u}) {
      const FolderRun parallel =
          runFolder(base / "in", base / ("parallel" + std::to_string(threads)), form, threads);
      EXPECT_EQ(parallel.failures, serial.failures) << threads;
      EXPECT_EQ(parallel.progress, serial.progress) << threads;
      EXPECT_TRUE(parallel.files == serial.files) << threads;
      EXPECT_EQ(parallel.result.failures, serial.result.failures);
    }
    fs::remove_all(base / "serial");
    fs::remove_all(base / "parallel8");
    fs::remove_all(base / "parallel0");
  }
}

TEST(Batch, FolderRefusesOutputsThatWouldOverwriteAnotherFile) {
  TempFolder base;
  fs::create_directory(base / "in");
  fs::copy_file(kExamples / "frogs.dovel", base / "in" / "frogs.dovel");
  fs::copy_file(kExamples / "lizards.xml", base / "in" / "frogs.xml");
  fs::copy_file(kExamples / "newts.dovel", base / "in" / "newts.dovel");
  const std::vector<fs::path> entries = folderEntries(base / "in");

  // Into another folder: the later of frogs.dovel and frogs.xml would overwrite the earlier's
  // output, and is refused.
  const FolderRun apart = runFolder(base / "in", base / "out", Form::XML, 4);
  ASSERT_EQ(apart.failures.size(), 1u);
  const bool dovelFirst = std::find(entries.begin(), entries.end(), base / "in" / "frogs.dovel") <
                          std::find(entries.begin(), entries.end(), base / "in" / "frogs.xml");
  const fs::path first = base / "in" / (dovelFirst ? "frogs.dovel" : "frogs.xml");
  const fs::path later = base / "in" / (dovelFirst ? "frogs.xml" : "frogs.dovel");
  EXPECT_EQ(apart.failures[0], later.filename().string() + ": " + later.string() +
                                   ": not converted: its output " +
                                   "OUT/frogs.xml is the output of " + first.string());
  expectSameStudy(base / "out" / "frogs.xml", Dovel::fromPath(first));
  EXPECT_EQ(apart.files.size(), 2u);

  // Into the folder itself: frogs.dovel would overwrite the study frogs.xml, and is refused
  // whichever comes first; frogs.xml is written again in place, newts.dovel beside it.
  const std::string frogsXml = readWholeFile(base / "in" / "frogs.xml");
  const FolderRun inPlace = runFolder(base / "in", base / "in", Form::XML, 4);
  ASSERT_EQ(inPlace.failures.size(), 1u);
  EXPECT_EQ(inPlace.failures[0].rfind("frogs.dovel: ", 0), 0u) << inPlace.failures[0];
  EXPECT_NE(inPlace.failures[0].find("is a file of the folder being converted"), std::string::npos);
  expectSameStudy(base / "in" / "frogs.xml", Dovel::fromText(frogsXml, "frogs.xml"));
  EXPECT_TRUE(fs::exists(base / "in" / "newts.xml"));
  EXPECT_EQ(inPlace.files.size(), 4u);  // frogs.dovel, frogs.xml, newts.dovel, newts.xml
}

TEST(Batch, FolderFailsAsAWholeWhenAFolderIsMissingOrCannotBeMade) {
  TempFolder base;
  EXPECT_THROW(convertFolder(base / "missing", base / "out", Form::XML, {}), FileError);
  fs::create_directory(base / "in");
  put(base / "taken", "a file where the folder would be");
  EXPECT_THROW(convertFolder(base / "in", base / "taken", Form::XML, {}), FileError);
  // An empty folder converts to nothing, and tells its end.
  std::vector<std::size_t> told;
  BatchOptions options;
  options.progress = [&](const BatchProgress& where) { told.push_back(where.total); };
  EXPECT_EQ(convertFolder(base / "in", base / "out", Form::XML, options).written.size(), 0u);
  EXPECT_EQ(told, std::vector<std::size_t>{0});
}

// ---- The command line ----

TEST(BatchCli, ConvertFolderOnEightThreadsSaysAndWritesWhatOneThreadDoes) {
  TempFolder folder;
  fillWithStudies(folder / "in");
  put(middleEntry(folder / "in"), "begin dovel;\n");
  put(folderEntries(folder / "in").front(), kXmlOnlyStudy);
  const ProcessOutcome serial =
      runDovel({"convert", "in", "one", "--to", "matricial", "-j", "1"}, folder.path());
  EXPECT_EQ(serial.status, 1);
  EXPECT_EQ(serial.out, "");
  // One line a failure, each naming its file; no progress line off a terminal.
  const std::string middle = middleEntry(folder / "in").filename().string();
  EXPECT_NE(serial.err.find("dovel: in/" + middle + ":"), std::string::npos) << serial.err;
  EXPECT_EQ(std::count(serial.err.begin(), serial.err.end(), '\n'), 2);
  EXPECT_EQ(serial.err.find('\r'), std::string::npos);
  // All or none: with two files failing, the folder is not even made.
  EXPECT_FALSE(fs::exists(folder / "one"));

  for (const std::vector<std::string>& jobs :
       std::vector<std::vector<std::string>>{{"-j", "8"}, {"--jobs=8"}, {}}) {
    std::vector<std::string> call{"convert", "in", "one", "--to", "matricial"};
    call.insert(call.end(), jobs.begin(), jobs.end());
    const ProcessOutcome parallel = runDovel(call, folder.path());
    EXPECT_EQ(parallel.status, 1);
    EXPECT_EQ(parallel.err, serial.err);
    EXPECT_FALSE(fs::exists(folder / "one"));
  }
  // A clean folder ends with status 0, says nothing and writes every file.
  fs::remove(middleEntry(folder / "in"));
  fs::remove(folderEntries(folder / "in").front());
  const ProcessOutcome clean = runDovel({"convert", "in", "one", "--to", "xml"}, folder.path());
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");
  EXPECT_EQ(filesOf(folder / "one").size(), 34u);
}

// A failure in a later file leaves an existing output folder exactly as it was: no file of the
// earlier, good ones is renamed into it, and no temporary file stays behind.
TEST(BatchCli, FailedConversionOrDemoLeavesTheOutputFolderAsItWas) {
  TempFolder folder;
  fillWithStudies(folder / "examples", 2);
  fs::create_directory(folder / "demo");
  put(folder / "demo" / "kept.txt", "earlier\n");
  fs::create_directory(folder / "out");
  put(folder / "out" / "frogs_0.xml", "an older copy\n");
  put(middleEntry(folder / "examples"), "begin dovel;\n");
  const std::map<std::string, std::string> demoBefore = filesOf(folder / "demo");
  const std::map<std::string, std::string> outBefore = filesOf(folder / "out");

  for (const char* jobs : {"1", "4"}) {
    EXPECT_EQ(runDovel({"demo", "-j", jobs}, folder.path()).status, 1) << jobs;
    EXPECT_TRUE(filesOf(folder / "demo") == demoBefore) << jobs;
    EXPECT_EQ(
        runDovel({"convert", "examples", "out", "--to", "xml", "-j", jobs}, folder.path()).status,
        1)
        << jobs;
    EXPECT_TRUE(filesOf(folder / "out") == outBefore) << jobs;
  }
  // The library's own demo keeps the files written before the failure, as it always did.
  EXPECT_THROW(demo(folder.path()), Error);
  EXPECT_GT(filesOf(folder / "demo").size(), demoBefore.size());
}

TEST(BatchCli, DemoOnEightThreadsSaysAndWritesWhatOneThreadDoes) {
  TempFolder folder;
  fillWithStudies(folder / "examples");
  put(middleEntry(folder / "examples"), "begin dovel;\n");
  const ProcessOutcome serial = runDovel({"demo", "-j", "1"}, folder.path());
  EXPECT_EQ(serial.status, 1);
  EXPECT_EQ(serial.out, "");
  EXPECT_EQ(std::count(serial.err.begin(), serial.err.end(), '\n'), 1);
  const std::map<std::string, std::string> serialFiles = filesOf(folder / "demo");
  fs::remove_all(folder / "demo");
  const ProcessOutcome parallel = runDovel({"demo", "-j", "8", "--quiet"}, folder.path());
  EXPECT_EQ(parallel.status, 1);
  EXPECT_EQ(parallel.err, serial.err);
  EXPECT_TRUE(filesOf(folder / "demo") == serialFiles);
}

TEST(BatchCli, RefusesAWrongCountOfJobsAndAFolderWithoutForm) {
  TempFolder folder;
  fillWithStudies(folder / "in", 1);
  for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{
           {"convert", "in", "out", "-j", "0"},
           {"convert", "in", "out", "--to", "xml", "-j", "many"},
           {"convert", "in", "out", "--to", "xml", "-j", "-3"},
           {"convert", "in", "out"},
           {"demo", "-j", "2x"},
       }) {
    const ProcessOutcome outcome = runDovel(call, folder.path());
    EXPECT_EQ(outcome.status, 2) << call.back();
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
  EXPECT_FALSE(fs::exists(folder / "out"));
}

// Runs `dovel` with standard error on a pseudo-terminal, returning what the terminal received.
ProcessOutcome runOnTerminal(const std::vector<std::string>& arguments, const fs::path& folder) {
  ProcessOutcome outcome;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return outcome;
  const std::string slaveName = ::ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, slaveName.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words{DOVEL_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Held open here too, so that the terminal stays readable until the child has exited.
  const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  pid_t child = 0;
  if (posix_spawn(&child, DOVEL_CLI, &actions, nullptr, argv.data(), environ) == 0) {
    char buffer[4096];
    for (;;) {
      // Read while the child runs, so that it never waits on a full terminal buffer.
      pollfd ready{master, POLLIN, 0};
      if (::poll(&ready, 1, 100) > 0) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) outcome.err.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
    }
    // What the child wrote last.
    for (pollfd more{master, POLLIN, 0}; ::poll(&more, 1, 0) > 0;) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      outcome.err.append(buffer, static_cast<std::size_t>(got));
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  if (slave >= 0) ::close(slave);
  ::close(master);
  return outcome;
}

TEST(BatchCli, ShowsTheProgressLineOnATerminalAlone) {
  TempFolder folder;
  fillWithStudies(folder / "in", 3);
  const std::vector<fs::path> entries = folderEntries(folder / "in");
  put(entries[5], "begin dovel;\n");
  const std::string total = std::to_string(entries.size());

  const ProcessOutcome shown =
      runOnTerminal({"convert", "in", "out", "--to", "xml", "-j", "4"}, folder.path());
  EXPECT_EQ(shown.status, 1);
  // Each count from 0 to the last file, in order, drawn from the start of the line with the file
  // being converted; the failure on a line of its own, the progress cleared before it; the line
  // cleared at the end.
  std::size_t at = 0;
  for (std::size_t done = 0; done < entries.size(); ++done) {
    const std::string drawn = "\rdovel: " + std::to_string(done) + "/" + total + " in/" +
                              entries[done].filename().string() + "\x1b[K";
    const std::size_t found = shown.err.find(drawn, at);
    ASSERT_NE(found, std::string::npos) << drawn << " after " << at << " in " << shown.err;
    at = found + drawn.size();
  }
  EXPECT_NE(shown.err.find("\r\x1b[Kdovel: in/" + entries[5].filename().string() + ": "),
            std::string::npos)
      << shown.err;
  EXPECT_TRUE(shown.err.ends_with("\r\x1b[K")) << shown.err;
  // Once the progress is taken away, the terminal shows the very line of a run off a terminal.
  const std::string lines = std::regex_replace(
      shown.err, std::regex("\rdovel: [0-9]+/[0-9]+ [^\r]*\x1b\\[K|\r\x1b\\[K"), "");
  const ProcessOutcome plain = runDovel({"convert", "in", "out", "--to", "xml"}, folder.path());
  EXPECT_EQ(std::regex_replace(lines, std::regex("\r\n"), "\n"), plain.err);

  for (const std::vector<std::string>& call : std::vector<std::vector<std::string>>{
           {"convert", "in", "quiet", "--to", "xml", "--quiet"},
           {"convert", "in", "quiet", "--to", "xml", "-q", "-j", "1"},
       }) {
    const ProcessOutcome quiet = runOnTerminal(call, folder.path());
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err.find('\r' + std::string("dovel: 0/")), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("\x1b"), std::string::npos) << quiet.err;
    EXPECT_NE(quiet.err.find("dovel: in/" + entries[5].filename().string() + ": "),
              std::string::npos);
  }

  // The demo draws the same line, and a clean run leaves the terminal as it found it.
  fs::remove(entries[5]);
  fs::rename(folder / "in", folder / "examples");
  const ProcessOutcome demoShown = runOnTerminal({"demo"}, folder.path());
  EXPECT_EQ(demoShown.status, 0);
  EXPECT_NE(demoShown.err.find("\rdovel: 0/" + std::to_string(entries.size() - 1) + " "),
            std::string::npos);
  EXPECT_TRUE(demoShown.err.ends_with("\r\x1b[K")) << demoShown.err;
  EXPECT_EQ(runOnTerminal({"demo", "--quiet"}, folder.path()).err, "");
}

}  // namespace
}  // namespace dovel
