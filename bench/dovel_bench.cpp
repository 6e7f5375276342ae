// The measuring program.
//
//   dovel_bench suite [--quick] [--largest] [--runs N] [--work DIR] [--keep] [--cli PATH]
//                     [--desktop PATH] [--baseline TREE [--baseline-name NAME]]
//       every measurement, each in a process of its own, and the tables; with --baseline, the
//       measuring program and `dovel` of another build tree (an older commit built the same way)
//       take turns with this build's, and a table sets the two side by side
//   dovel_bench generate [--individuals I] [--dovelitions D] [--subsets K] [--seed S]
//                        [--shared-label] [--wide] FOLDER
//       writes one synthetic study in both forms into FOLDER and prints the two paths; --wide gives
//       every individual a locality among 100 locations, a voucher and a score
//   dovel_bench measure [--repeat N] OPERATION FILE [OUT]
//       runs one operation in this process and prints "seconds cpuSeconds bytes peakKiB"
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/dataset_generator.h"
#include "bench/measure.h"
#include "bench/suite.h"

namespace {

using namespace dovel::bench;

constexpr std::string_view kUsage =
    "usage: dovel_bench suite [--quick] [--largest] [--runs N] [--work DIR] [--keep] "
    "[--cli PATH] [--desktop PATH]\n"
    "                         [--baseline TREE [--baseline-name NAME]]\n"
    "       dovel_bench generate [--individuals I] [--dovelitions D] [--subsets K] [--seed S] "
    "[--shared-label] [--wide] FOLDER\n"
    "       dovel_bench measure [--repeat N] OPERATION FILE [OUT]\n";

[[noreturn]] void usage(const std::string& complaint) {
  std::cerr << "dovel_bench: " << complaint << '\n' << kUsage;
  std::exit(2);
}

// The arguments after the subcommand, taken one by one.
class Arguments {
 public:
  Arguments(int argc, char** argv) : words_(argv + 2, argv + argc) {}
  bool done() const { return next_ >= words_.size(); }
  const std::string& take() { return words_[next_++]; }
  const std::string& value(const std::string& option) {
    if (done()) usage(option + " needs a value");
    return take();
  }
  std::size_t number(const std::string& option) {
    const std::string& text = value(option);
    try {
      std::size_t used = 0;
      const unsigned long long number = std::stoull(text, &used);
      if (used == text.size()) return static_cast<std::size_t>(number);
    } catch (const std::exception&) {
    }
    usage(option + " needs a number, not \"" + text + "\"");
  }

 private:
  std::vector<std::string> words_;
  std::size_t next_ = 0;
};

// This program's own path, so that the suite can run it again for every measurement.
std::string selfPath(const char* argv0) {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return argv0;
  path.resize(static_cast<std::size_t>(length));
  return path;
}

int suite(Arguments& arguments, const char* argv0) {
  SuiteOptions options;
  options.self = selfPath(argv0);
  options.cli = DOVEL_CLI;
  options.limit = DOVEL_BENCH_LIMIT;
#ifdef DOVEL_BENCH_DESKTOP
  options.desktop = DOVEL_BENCH_DESKTOP;
#endif
  while (!arguments.done()) {
    const std::string word = arguments.take();
    if (word == "--quick") {
      options.quick = true;
    } else if (word == "--largest") {
      options.largestOnly = true;
    } else if (word == "--runs") {
      options.runs = static_cast<int>(arguments.number(word));
    } else if (word == "--work") {
      options.work = arguments.value(word);
    } else if (word == "--keep") {
      options.keep = true;
    } else if (word == "--cli") {
      options.cli = arguments.value(word);
    } else if (word == "--desktop") {
      options.desktop = arguments.value(word);
    } else if (word == "--baseline") {
      const std::filesystem::path tree = arguments.value(word);
      options.baselineSelf = (tree / "bench" / "dovel_bench").string();
      options.baselineCli = (tree / "dovel_parser" / "cli" / "dovel").string();
      for (const std::string& program : {options.baselineSelf, options.baselineCli}) {
        if (::access(program.c_str(), X_OK) != 0) usage("no program " + program);
      }
      if (options.baselineName.empty()) options.baselineName = "the baseline build";
    } else if (word == "--baseline-name") {
      options.baselineName = arguments.value(word);
    } else {
      usage("unknown option " + word);
    }
  }
  return runSuite(options, std::cout);
}

int generate(Arguments& arguments) {
  StudyShape shape;
  std::string folder;
  while (!arguments.done()) {
    const std::string word = arguments.take();
    if (word == "--individuals") {
      shape.individuals = arguments.number(word);
    } else if (word == "--dovelitions") {
      shape.dovelitions = arguments.number(word);
    } else if (word == "--subsets") {
      shape.subsets = arguments.number(word);
    } else if (word == "--seed") {
      shape.seed = arguments.number(word);
    } else if (word == "--shared-label") {
      shape.sharedLabel = true;
    } else if (word == "--distinct-labels") {
      shape.sharedLabel = false;
    } else if (word == "--wide") {
      shape.wide = true;
    } else if (!word.empty() && word[0] != '-' && folder.empty()) {
      folder = word;
    } else {
      usage("unexpected argument " + word);
    }
  }
  if (folder.empty()) usage("generate needs a folder");
  if (shape.subsets == 0 && shape.dovelitions > 0) usage("a dovelition needs at least one subset");
  const StudyFiles files = writeStudy(folder, shape);
  std::cout << files.matricial.string() << '\n' << files.xml.string() << '\n';
  return 0;
}

int measure(Arguments& arguments) {
  int repeat = 1;
  if (arguments.done()) usage("measure needs an operation");
  std::string operation = arguments.take();
  if (operation == "--repeat") {
    repeat = static_cast<int>(arguments.number(operation));
    if (arguments.done()) usage("measure needs an operation");
    operation = arguments.take();
  }
  if (!isOperation(operation)) usage("no operation " + operation);
  std::vector<std::string> files;
  while (!arguments.done()) files.push_back(arguments.take());
  std::cout << measureOperation(operation, files, repeat).text() << std::endl;
  // Freeing the study is no part of what was measured: end here, without waiting for it.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage("a subcommand is needed");
  const std::string_view command = argv[1];
  Arguments arguments(argc, argv);
  try {
    if (command == "suite") return suite(arguments, argv[0]);
    if (command == "generate") return generate(arguments);
    if (command == "measure") return measure(arguments);
  } catch (const std::exception& error) {
    std::cerr << "dovel_bench: " << error.what() << '\n';
    return 1;
  }
  usage("no subcommand " + std::string(command));
}
