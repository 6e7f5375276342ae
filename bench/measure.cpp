#include "bench/measure.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "bench/limits.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/file_entry.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/import/study_import.h"
#include "dovel_parser/tools/consensus.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tools/report.h"
#include "dovel_parser/tools/table.h"
#include "dovel_parser/tree/newick.h"

// POSIX leaves this declaration to the program. It stands outside the namespace so that it names
// the C library's variable.
extern char** environ;

namespace dovel::bench {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The kernel keeps the highest value since the process began, and it never falls. An operation
// measured after a larger one would show the larger one's peak, so each needs a fresh process.
// Linux gives the value in KiB.
std::size_t peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss);
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this process, precise to the nanosecond where the kernel keeps it so.
double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// The index counts from 0, so a missing second name is reported as "needs 2 file name(s)". The
// result refers into files, which must outlive it.
const std::string& argument(const std::vector<std::string>& files, std::size_t index,
                            std::string_view operation) {
  if (index >= files.size()) {
    throw std::invalid_argument(std::string(operation) + " needs " + std::to_string(index + 1) +
                                " file name(s)");
  }
  return files[index];
}

std::size_t fileSize(const std::string& path) {
  return static_cast<std::size_t>(fs::file_size(path));
}

// How often the timed work runs; more than once only to profile it.
int repetitions = 1;

// Times `work`, which returns the bytes it handled.
Measurement timed(const std::function<std::size_t()>& work) {
  // The earlier runs are not timed: with 5 repetitions, four run here and the fifth gives the
  // figures.
  for (int run = 1; run < repetitions; ++run) work();
  // Processor time is read first and last, around the wall clock. It covers all threads of the
  // process, so it can exceed the elapsed time.
  const double startProcessor = processorSeconds();
  const Clock::time_point start = Clock::now();
  const std::size_t bytes = work();
  Measurement result;
  result.seconds = secondsSince(start);
  result.cpuSeconds = processorSeconds() - startProcessor;
  result.bytes = bytes;
  return result;
}

const std::vector<std::string> kOperations = {
    "read-matricial", "read-xml",    "trial", "write-matricial", "write-xml", "json",
    "expat",          "lines",       "idle",  "consensus",       "plot",      "plot-tree",
    "import-table",   "import-wide", "report", "gmyc"};

// A tree over the study's individuals as Newick text: neighbours in the study's order joined in
// pairs, level by level, with lengths from a fixed seed, so that the tree is balanced (about 17
// levels for 10⁵ tips) and follows the order in which the generator places individuals.
std::string treeOver(const Placements& placements) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> thousandths(1, 60);
  const auto length = [&] { return ":0.0" + std::to_string(thousandths(random) + 10); };
  std::vector<std::string> clades;
  clades.reserve(placements.individuals.size());
  for (const Text& id : placements.individuals) clades.push_back(std::string(id.view()) + length());
  while (clades.size() > 1) {
    std::vector<std::string> joined;
    joined.reserve(clades.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < clades.size(); i += 2) {
      joined.push_back("(" + clades[i] + "," + clades[i + 1] + ")" + length());
    }
    if (clades.size() % 2 == 1) joined.push_back(std::move(clades.back()));
    clades = std::move(joined);
  }
  return clades.empty() ? ";" : clades.front() + ";";
}

}  // namespace

// The order and the spaces are what parse reads back, as in "0.500000000 0.400000000 1024 2048".
std::string Measurement::text() const {
  char line[96];
  std::snprintf(line, sizeof line, "%.9f %.9f %zu %zu", seconds, cpuSeconds, bytes, peakKiB);
  return line;
}

// Fewer than four readable numbers give nullopt, as with "0.5 0.4 1024"; text after the fourth is
// ignored.
std::optional<Measurement> Measurement::parse(std::string_view line) {
  std::istringstream in{std::string(line)};
  Measurement result;
  if (!(in >> result.seconds >> result.cpuSeconds >> result.bytes >> result.peakKiB)) {
    return std::nullopt;
  }
  return result;
}

bool isOperation(std::string_view operation) {
  for (const std::string& known : kOperations) {
    if (known == operation) return true;
  }
  return false;
}

Measurement measureOperation(std::string_view operation, const std::vector<std::string>& files,
                             int repeat) {
  repetitions = std::max(1, repeat);
  Measurement result;
  // A study read is kept past the timed span: freeing it is no part of reading it.
  static std::optional<Dovel> study;
  if (operation == "read-matricial") {
    const std::string& in = argument(files, 0, operation);
    result = timed([&] {
      study.emplace(Dovel::fromMatricial(in));
      return fileSize(in);
    });
  } else if (operation == "read-xml") {
    const std::string& in = argument(files, 0, operation);
    result = timed([&] {
      study.emplace(Dovel::fromXML(in));
      return fileSize(in);
    });
  } else if (operation == "trial") {
    const std::string& in = argument(files, 0, operation);
    result = timed([&] {
      if (!is_path_xml(in)) throw std::runtime_error(in + ": the trial says it is not XML");
      return fileSize(in);
    });
  } else if (operation == "write-matricial") {
    const std::string& in = argument(files, 0, operation);
    const std::string& out = argument(files, 1, operation);
    study.emplace(Dovel::fromMatricial(in));
    result = timed([&] {
      study->toMatricial(out);
      return fileSize(out);
    });
  } else if (operation == "write-xml") {
    const std::string& in = argument(files, 0, operation);
    const std::string& out = argument(files, 1, operation);
    study.emplace(Dovel::fromXML(in));
    result = timed([&] {
      study->toXML(out);
      return fileSize(out);
    });
  } else if (operation == "json") {
    study.emplace(Dovel::fromXML(argument(files, 0, operation)));
    result = timed([&] { return toJson(study->dovelDict()).size(); });
  } else if (operation == "expat") {
    const std::string& in = argument(files, 0, operation);
    result = timed([&] { return bareExpat(in); });
  } else if (operation == "lines") {
    const std::string& in = argument(files, 0, operation);
    result = timed([&] { return splitIntoLines(in); });
  } else if (operation == "consensus") {
    // What `dovel consensus FILE --to json` does: read, place, vote, report.
    const std::string& in = argument(files, 0, operation);
    result = timed([&] {
      study.emplace(Dovel::fromPath(in));
      const Placements placements = placeIndividuals(study->dovelDict());
      return consensusJson(placements, consensusOf(placements)).size();
    });
  } else if (operation == "plot") {
    // The picture of the partitions and its SVG text, from a study read first; bytes: the SVG.
    study.emplace(Dovel::fromMatricial(argument(files, 0, operation)));
    const Placements placements = placeIndividuals(study->dovelDict());
    result = timed([&] { return pictureSvg(drawPicture(placements), placements).size(); });
  } else if (operation == "plot-tree") {
    // The same beside a tree of every individual: the tree's text read, its tips matched, the
    // figure laid out and written. Bytes: the SVG.
    study.emplace(Dovel::fromMatricial(argument(files, 0, operation)));
    const Placements placements = placeIndividuals(study->dovelDict());
    const std::string newick = treeOver(placements);
    result = timed([&] {
      const PhyloTree tree = readNewick(newick, "tree.nwk").at(0);
      return treePictureSvg(drawTreePicture(placements, tree), placements, tree).size();
    });
  } else if (operation == "report") {
    // The report page of the study beside a tree of every individual, from a study read first
    // with its places: the check, the figure, every index, the consensus. Bytes: the page.
    static std::optional<ReadStudy> read;
    ReadOptions options;
    options.positions = true;
    read.emplace(dovel::read(Source::file(argument(files, 0, operation)), options));
    const Placements placements = placeIndividuals(read->dovel.dovelDict());
    const PhyloTree tree = readNewick(treeOver(placements), "tree.nwk").at(0);
    ReportOptions report;
    report.treeFile = "tree.nwk";
    result = timed([&] { return reportHtml(*read, &tree, report).size(); });
  } else if (operation == "import-table" || operation == "import-wide") {
    // The study as the table that a spreadsheet or R would hold: one column per dovelition (a
    // study of one dovelition gives the two-column table). Written before the timed span, then
    // read and imported as `dovel import` does: the whole file, detection, the study.
    const std::string& in = argument(files, 0, operation);
    const std::string table = in + (operation == "import-table" ? ".table.csv" : ".wide.csv");
    writeFileAtomically(table,
                        renderTable(Dovel::fromMatricial(in).dovelDict(), {}, TableForm::Csv));
    static std::optional<ImportResult> imported;
    result = timed([&] {
      const std::string text = readWholeFile(table);
      imported.emplace(importStudy({ImportInput{table, text, std::nullopt}}, ImportSettings{}));
      return text.size();
    });
    fs::remove(table);
  } else if (operation == "gmyc") {
    // A delimitation as `dovel delimit gmyc TREE` makes it, on one core: the tree read first,
    // then the fit at every threshold and the partition. Bytes: the tree file.
    const std::string& in = argument(files, 0, operation);
    const PhyloTree tree = readFirstTree(in);
    delimit::MethodInputs inputs;
    inputs.name = in;
    inputs.tree = &tree;
    inputs.threads = 1;
    static std::optional<delimit::MethodResult> delimited;
    result = timed([&] {
      delimited.emplace(delimit::methodNamed("gmyc")->run(inputs, delimit::Settings()));
      return fileSize(in);
    });
  } else if (operation == "idle") {
    result = timed([] { return std::size_t{0}; });
  } else {
    throw std::invalid_argument("no operation \"" + std::string(operation) + "\"");
  }
  result.peakKiB = peakKiB();
  return result;
}

// Runs the program to its end and raises std::runtime_error if it cannot start, exits with a code
// other than 0 or is killed by a signal. The first word must be a path, since posix_spawn does not
// search PATH.
Measurement measureProgram(const std::vector<std::string>& command, const fs::path& log,
                           const std::vector<std::string>& environment, const fs::path& output) {
  if (command.empty()) throw std::invalid_argument("no program to run");
  std::vector<char*> arguments;
  // posix_spawn wants pointers to non-const char. They borrow from command, as those below do from
  // environment, so both must stay unchanged until the spawn.
  for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> variables;
  for (char** variable = environ; *variable; ++variable) variables.push_back(*variable);
  for (const std::string& variable : environment) {
    variables.push_back(const_cast<char*>(variable.c_str()));
  }
  variables.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string said = log.empty() ? std::string("/dev/null") : log.string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, said.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added. Standard error is already open here, so the
  // duplicate sends standard output to the same place.
  if (output.empty()) {
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }

  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  // posix_spawn returns the error number instead of setting errno, so that value goes to strerror.
  // The actions are destroyed before the check, so a failed start does not leak them.
  const int failed =
      posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error(command[0] + ": " + std::strerror(failed));

  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this child, where getrusage would add up all children waited for. A
  // signal can interrupt the wait, which then starts again.
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait: ") + std::strerror(errno));
  }
  Measurement result;
  result.seconds = secondsSince(start);
  result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.peakKiB = static_cast<std::size_t>(usage.ru_maxrss);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string message;
    if (!log.empty()) {
      std::ifstream in(log);
      // With a zero byte as the delimiter, getline takes the whole log, line feeds included, up to
      // the first zero byte.
      std::getline(in, message, '\0');
    }
    std::string line;
    for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
    throw std::runtime_error(line + " failed" +
                             (message.empty() ? std::string() : ":\n" + message));
  }
  return result;
}

}  // namespace dovel::bench
