#include "bench/suite.h"

#include <linux/magic.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "bench/dataset_generator.h"
#include "bench/delimit_steps.h"
#include "bench/measure.h"

namespace dovel::bench {

namespace fs = std::filesystem;

namespace {

// ---- What is measured ----

// A family of studies that differ only in the number of individuals, so that the memberships grow
// tenfold from one size to the next.
struct Family {
  // Doubles as heading in the tables and as part of the key that find() looks up, so two families
  // must not share a name.
  std::string name;
  std::size_t dovelitions;
  std::size_t subsets;
  bool sharedLabel;
  bool wide;
  // The order matters: back() is taken as the largest size, to which the targets apply, and the
  // entry before it as the next smaller one for scaling and for the desktop run.
  std::vector<std::size_t> memberships;  // ascending

  // Each individual counts once per dovelition, so the individuals are the memberships divided by
  // the dovelitions: 1,000,000 memberships over 20 dovelitions give 50,000 individuals. The
  // division is whole, so a size should be a multiple of `dovelitions` for the labels in the
  // tables to be exact, and `dovelitions` must not be 0 here.
  StudyShape shape(std::size_t membershipCount) const {
    StudyShape shape;
    shape.individuals = membershipCount / dovelitions;
    shape.dovelitions = dovelitions;
    shape.subsets = subsets;
    shape.sharedLabel = sharedLabel;
    shape.wide = wide;
    return shape;
  }
};

// Which of a study's two files a step reads. The form of what it writes follows from this in
// measureStep: a write operation stays in the same form, a conversion crosses to the other.
enum class Form { Matricial, Xml };

// Who does the work of a step: the measuring program, timing one library operation inside its
// process; the `dovel` program, timed whole from start to exit; or a limit program, timed whole.
enum class Runner { Operation, Program, Limit };

// The most dovelitions of a family whose figure is measured.
constexpr std::size_t kFewColumns = 20;

struct Step {
  std::string name;
  Runner runner;
  std::string what;  // the operation, the `dovel` command, or the limit
  Form input;
  bool writes;  // takes an output file
  bool limit;   // one of the limits the library is compared with
  // Runs on the same study without dovelitions, at the family's largest size only: the floor that
  // the memory of the memberships is measured above.
  bool withoutMemberships = false;
  // Runs on the wide family only: the comparison of every pair of dovelitions grows with their
  // square, and the studies of thousands of dovelitions are not what it is measured on.
  bool wideOnly = false;
  // An operation that does the whole work of a command, listed beside the whole programs.
  bool whole = false;
  // Measured in the build compared against too; false for what that build does not have.
  bool inBaseline = true;
  // Runs only on families of at most this many dovelitions (0: every family).
  std::size_t maxDovelitions = 0;
};

const std::vector<Step> kSteps = {
    {"read Matricial", Runner::Operation, "read-matricial", Form::Matricial, false, false},
    {"read XML", Runner::Operation, "read-xml", Form::Xml, false, false},
    {"well-formedness trial", Runner::Operation, "trial", Form::Xml, false, false},
    {"write Matricial", Runner::Operation, "write-matricial", Form::Matricial, true, false},
    {"write XML", Runner::Operation, "write-xml", Form::Xml, true, false},
    {"JSON text", Runner::Operation, "json", Form::Xml, false, false},
    {"limit: bare expat parse", Runner::Operation, "expat", Form::Xml, false, true},
    {"limit: line scan", Runner::Operation, "lines", Form::Matricial, false, true},
    {"dovel info XML", Runner::Program, "info", Form::Xml, false, false},
    {"dovel info Matricial", Runner::Program, "info", Form::Matricial, false, false},
    {"dovel json XML", Runner::Program, "json", Form::Xml, false, false},
    {"dovel json Matricial", Runner::Program, "json", Form::Matricial, false, false},
    {"dovel convert XML → Matricial", Runner::Program, "convert", Form::Xml, true, false},
    {"dovel convert Matricial → XML", Runner::Program, "convert", Form::Matricial, true, false},
    {"program: bare expat parse", Runner::Limit, "expat", Form::Xml, false, true},
    {"program: line scan", Runner::Limit, "lines", Form::Matricial, false, true},
    {"dovel info XML, no memberships", Runner::Program, "info", Form::Xml, false, false, true},
    {"dovel info Matricial, no memberships", Runner::Program, "info", Form::Matricial, false, false,
     true},
    {"dovel compare XML", Runner::Program, "compare", Form::Xml, false, false, false, true},
    {"dovel compare Matricial", Runner::Program, "compare", Form::Matricial, false, false, false,
     true},
    {"consensus XML: read, consensus, JSON", Runner::Operation, "consensus", Form::Xml, false,
     false, false, false, true, false},
    {"consensus Matricial: read, consensus, JSON", Runner::Operation, "consensus", Form::Matricial,
     false, false, false, false, true, false},
    // The figures are drawn of studies of a few dovelitions.
    {"picture", Runner::Operation, "plot", Form::Matricial, false, false, false, false, false,
     false, kFewColumns},
    {"picture beside a tree", Runner::Operation, "plot-tree", Form::Matricial, false, false, false,
     false, false, false, kFewColumns},
    // The report page, beside a tree: the page's bytes are its size.
    {"report page beside a tree", Runner::Operation, "report", Form::Matricial, false, false, false,
     false, false, false, kFewColumns},
    // Other programs' results into a study: the study as a two-column table (the families of one
    // dovelition) and as a wide table of one column per dovelition.
    {"import two-column table", Runner::Operation, "import-table", Form::Matricial, false, false,
     false, false, false, false, 1},
    {"import wide table", Runner::Operation, "import-wide", Form::Matricial, false, false, false,
     false, false, false, 20},
};

// The ratios of the whole programs, row by row: the program, what it is held against, and the
// most it may cost at the family's largest size.
struct WholeRatio {
  // Both strings must equal names in kSteps. A program is looked up by `step` and the first match
  // is used, so a second entry for the same step would have no effect.
  std::string step;
  std::string against;
  double target;
};

const std::vector<WholeRatio> kWholeRatios = {
    {"dovel info XML", "program: bare expat parse", 1.5},
    {"dovel info Matricial", "program: line scan", 6.0},
    {"dovel json XML", "dovel info XML", 1.3},
    {"dovel json Matricial", "dovel info Matricial", 1.3},
    {"dovel convert XML → Matricial", "dovel info XML", 2.0},
    {"dovel convert Matricial → XML", "dovel info Matricial", 1.5},
    {"consensus XML: read, consensus, JSON", "dovel info XML", 2.0},
    {"consensus Matricial: read, consensus, JSON", "dovel info Matricial", 2.0},
};

// The most the memberships of a study may add to the peak memory of `dovel info`, per membership.
constexpr double kBytesPerMembership = 80;

// Family, memberships, step and baseline together identify a result. For the steps without
// memberships, `memberships` still holds the family's largest size, so that they can be found
// beside the full study they are compared with.
struct Result {
  std::string family;
  std::size_t memberships = 0;
  std::string step;
  bool baseline = false;  // measured with the programs of the build compared against
  // Times and peak are medians over the runs, each taken on its own, so they need not come from
  // the same run. Left at zero when `failed` is set.
  Measurement median;
  bool failed = false;
};

// ---- Small helpers ----

// What an operation costs: its processor time. On an idle machine it is the wall-clock time of
// these single-threaded operations; on a shared one it leaves out the time spent waiting for a
// core.
double cost(const Measurement& measurement) {
  // Ratios, throughput and per-membership figures all go through here, so changing the returned
  // field changes the basis of each of them at once.
  return measurement.cpuSeconds;
}

// Takes its argument by value because it sorts it. An even count averages the two middle values:
// {4, 1, 3, 2} gives 2.5, {3, 1, 2} gives 2. No values give 0, which also keeps `middle - 1` from
// wrapping below zero.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// `pattern` must hold exactly one conversion for a double. Text beyond 63 bytes is cut off by
// snprintf rather than overrunning the buffer.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// A comma goes before a digit when the number of digits still to come, that one included, is a
// multiple of three. For 1234567 this is the case at positions 1 and 4, giving 1,234,567; the `at
// > 0` test keeps 123456 from starting with a comma.
std::string grouped(std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) text += ',';
    text += digits[at];
  }
  return text;
}

// Divides by ten while that leaves no remainder. 100000 comes down to 1 in five steps and prints
// as 10⁵; 20000 stops at 2 and falls back to 20,000. Zero never enters the loop and prints as 0.
std::string powerOfTen(std::size_t number) {
  std::size_t exponent = 0;
  std::size_t rest = number;
  while (rest >= 10 && rest % 10 == 0) {
    rest /= 10;
    ++exponent;
  }
  if (rest != 1) return grouped(number);
  static const char* const kSuperscripts[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  return std::string("10") + kSuperscripts[exponent];
}

// Takes KiB, the unit of Measurement::peakKiB, so byte counts must be divided by 1024 first. 1536
// gives 1.5.
std::string mib(std::size_t kib) {
  return format("%.1f", static_cast<double>(kib) / 1024.0);
}

// A table in Markdown, with columns padded to line up in a terminal too.
class Table {
 public:
  // The header is stored as row 0, which is why empty() asks for fewer than two rows and print()
  // puts the rule after the first one.
  explicit Table(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  bool empty() const { return rows_.size() < 2; }

  // Needs two passes: a column's width is known only after each row has been seen. Rows may differ
  // in length; `widths` grows to the longest, and printRow fills the missing cells of the others,
  // so callers can add a short row such as one ending in "failed".
  void print(std::ostream& out) const {
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
      widths.resize(std::max(widths.size(), row.size()));
      for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
    }
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      printRow(out, rows_[r], widths);
      if (r == 0) {
        std::vector<std::string> rule;
        for (std::size_t c = 0; c < widths.size(); ++c) {
          rule.push_back(std::string(widths[c], '-'));
        }
        printRow(out, rule, widths);
      }
    }
    out << '\n';
  }

 private:
  // Columns count characters, not bytes.
  static std::size_t width(const std::string& text) {
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so masking with
    // 0xc0 gives 0x80 for them and they are not counted. "10⁵" takes four bytes or more but counts
    // as 3, and the padding comes out right.
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return count;
  }
  static void printRow(std::ostream& out, const std::vector<std::string>& row,
                       const std::vector<std::size_t>& widths) {
    out << '|';
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string cell = c < row.size() ? row[c] : std::string();
      // Cells that start with a digit or a minus sign are aligned right, except in the first
      // column, where family names such as "20 dovelitions × 8 subsets" also start with a digit.
      // The cast is needed because isdigit is undefined for negative values, which the bytes of
      // "≤" can be where char is signed.
      const bool number =
          !cell.empty() && (std::isdigit(static_cast<unsigned char>(cell[0])) || cell[0] == '-');
      const std::string pad(widths[c] - width(cell), ' ');
      out << ' ' << (number && c > 0 ? pad + cell : cell + pad) << " |";
    }
    out << '\n';
  }

  std::vector<std::vector<std::string>> rows_;
};

// ---- The runs ----

class Suite {
 public:
  // Keeps references to both arguments, not copies, so they must outlive the Suite; runSuite's own
  // parameters do.
  Suite(const SuiteOptions& options, std::ostream& out) : options_(options), out_(out) {}

  int run();

 private:
  std::vector<Family> families() const;
  int runsFor() const;
  bool runs(const Step& step) const;
  StudyFiles generate(const StudyShape& shape);
  void discard(const StudyFiles& files) const;
  Measurement measureStep(const Step& step, const StudyFiles& files, bool baseline);
  void measureFamily(const Family& family);
  void measureDesktop(const Family& family);

  void printResults() const;
  void printWholePrograms(const Family& family) const;
  void printInfoMemory(const std::vector<Family>& families) const;
  void printRatios(const Family& family) const;
  void printScaling(const std::vector<Family>& families) const;
  void printBaseline(const std::vector<Family>& families) const;
  void printMachine() const;

  const Result* find(const std::string& family, std::size_t memberships, const std::string& step,
                     bool baseline = false) const;
  void failure(const std::string& what, const std::exception& error);

  const SuiteOptions& options_;
  std::ostream& out_;
  // Set at the start of run(); generate, measureStep and measureDesktop put their files and logs
  // in it and rely on it existing.
  fs::path work_;
  // Grows only while families are measured. find() hands out pointers into it, which another
  // push_back could leave dangling, so nothing may be added while a table is being built.
  std::vector<Result> results_;
  // Once set it stays set, and run() returns 1 even when the tables were printed.
  bool failed_ = false;
};

std::vector<Family> Suite::families() const {
  std::vector<Family> all;
  if (options_.quick) {
    all = {{"20 dovelitions × 8 subsets", 20, 8, false, false, {1'000, 10'000}},
           {"200 dovelitions × 5 subsets", 200, 5, false, false, {1'000, 10'000}},
           {"100 dovelitions, one label, × 5 subsets", 100, 5, true, false, {1'000, 10'000}},
           {"wide: 10 dovelitions × 50 subsets", 10, 50, false, true, {1'000, 10'000}},
           {"one dovelition × 50 subsets", 1, 50, false, false, {1'000, 10'000}}};
  } else {
    all = {
        {"20 dovelitions × 8 subsets", 20, 8, false, false, {10'000, 100'000, 1'000'000}},
        {"10,000 dovelitions × 5 subsets", 10'000, 5, false, false, {100'000, 1'000'000}},
        {"1,000 dovelitions, one label, × 5 subsets", 1'000, 5, true, false, {100'000, 1'000'000}},
        {"wide: 10 dovelitions × 50 subsets", 10, 50, false, true, {100'000, 1'000'000}},
        {"one dovelition × 50 subsets", 1, 50, false, false, {100'000, 1'000'000}}};
  }
  if (options_.largestOnly) {
    for (Family& family : all) family.memberships = {family.memberships.back()};
  }
  return all;
}

// An explicit count wins over the defaults of 1 and 5. The result is at least 1, which
// measureFamily needs: it takes the last run of a step that did not fail.
int Suite::runsFor() const {
  if (options_.runs > 0) return options_.runs;
  return options_.quick ? 1 : 5;
}

// A step runs when the program it needs is there.
bool Suite::runs(const Step& step) const {
  switch (step.runner) {
    case Runner::Operation:
      return true;
    case Runner::Program:
      return !options_.cli.empty();
    case Runner::Limit:
      return !options_.limit.empty();
  }
  // Not reached for the three runners above; it gives the function a value on the path that
  // follows the switch.
  return false;
}

// Called from the catch blocks in place of rethrowing, so one bad step or study costs only its own
// figures. The flush shows the message at once, as the measuring that follows can take long.
void Suite::failure(const std::string& what, const std::exception& error) {
  failed_ = true;
  out_ << "FAILED: " << what << ": " << error.what() << '\n';
  out_.flush();
}

StudyFiles Suite::generate(const StudyShape& shape) {
  // In a process of its own, so that this one stays small: a measured program starts from it.
  const StudyFiles files = studyFiles(work_, shape);
  // `self` is a program that understands the `generate` and `measure` commands. The shape is
  // passed field by field because the child must arrive at the same study, and so the same file
  // names, as studyFiles did above from `shape`.
  std::vector<std::string> command = {options_.self,
                                      "generate",
                                      "--individuals",
                                      std::to_string(shape.individuals),
                                      "--dovelitions",
                                      std::to_string(shape.dovelitions),
                                      "--subsets",
                                      std::to_string(shape.subsets),
                                      "--seed",
                                      std::to_string(shape.seed),
                                      shape.sharedLabel ? "--shared-label" : "--distinct-labels"};
  if (shape.wide) command.push_back("--wide");
  command.push_back(work_.string());
  // The measurement itself is dropped; what counts is that measureProgram waits for the child and
  // throws if it ends with another status than 0, so the paths are returned only after the
  // generator succeeded.
  measureProgram(command, work_ / "generate.log");
  return files;
}

// Removes a study's files once measured, unless they are to be kept: the largest studies of all
// the families would otherwise take a gigabyte of memory in a memory-backed folder.
void Suite::discard(const StudyFiles& files) const {
  if (options_.keep) return;
  // The overload with an error code does not throw, so a file that cannot be removed does not end
  // the run.
  std::error_code ignored;
  fs::remove(files.matricial, ignored);
  fs::remove(files.xml, ignored);
}

// Runs one step once and returns its figures. Throws when the child fails or prints no
// measurement; measureFamily turns that into a failed step.
Measurement Suite::measureStep(const Step& step, const StudyFiles& files, bool baseline) {
  const std::string input = (step.input == Form::Xml ? files.xml : files.matricial).string();
  // For an XML input, `output` is the Matricial file a conversion writes and `sameForm` the XML
  // file a write operation produces, since that operation reads and writes one form. A step writes
  // at most one of the two.
  const std::string output =
      (work_ / (step.input == Form::Xml ? "written.dovel" : "written.xml")).string();
  const std::string sameForm =
      (work_ / (step.input == Form::Xml ? "written.xml" : "written.dovel")).string();
  const fs::path log = work_ / "step.log";
  // Only these two programs have a baseline counterpart. The limit program is the same for both
  // builds, which is why measureFamily queues no baseline turn for it.
  const std::string& self = baseline ? options_.baselineSelf : options_.self;
  const std::string& cli = baseline ? options_.baselineCli : options_.cli;

  Measurement result;
  switch (step.runner) {
    case Runner::Operation: {
      std::vector<std::string> command = {self, "measure", step.what, input};
      if (step.writes) command.push_back(sameForm);
      // The figures returned here are ignored: they cover the whole child, with its start-up and
      // the reading that a write operation does before its timed part. The child's own measurement
      // is taken from its output instead.
      measureProgram(command, log);
      std::ifstream in(log);
      std::string line;
      std::optional<Measurement> parsed;
      // The log collects standard error along with standard output, so lines that do not parse are
      // passed over, and the last one that does is used.
      while (std::getline(in, line)) {
        if (auto reading = Measurement::parse(line)) parsed = reading;
      }
      if (!parsed) throw std::runtime_error("no measurement in the output of " + step.name);
      result = *parsed;
      break;
    }
    case Runner::Program:
      if (step.what == "convert") {
        result = measureProgram({cli, "convert", input, output}, log);
      } else {
        // What the program prints goes nowhere: the table times the program, not a pipe.
        result = measureProgram({cli, step.what, input}, log, {}, "/dev/null");
      }
      // measureProgram leaves `bytes` at 0 because it does not know what the program reads, so the
      // size of the input is filled in here.
      result.bytes = fs::file_size(input);
      break;
    case Runner::Limit:
      result = measureProgram({options_.limit, step.what, input}, log);
      result.bytes = fs::file_size(input);
      break;
  }
  // Both names are tried whatever the step wrote; removing a file that does not exist is no error.
  // This keeps written files from piling up in a memory-backed folder and lets each run start
  // without the previous output.
  fs::remove(output);
  fs::remove(sameForm);
  return result;
}

void Suite::measureFamily(const Family& family) {
  for (const std::size_t memberships : family.memberships) {
    const bool largest = memberships == family.memberships.back();
    const StudyShape shape = family.shape(memberships);
    StudyShape bareShape = shape;
    bareShape.dovelitions = 0;
    StudyFiles files, bare;
    try {
      files = generate(shape);
      if (largest) bare = generate(bareShape);
    } catch (const std::exception& error) {
      failure("generating " + shape.name(), error);
      continue;
    }
    out_ << "  " << family.name << ", " << grouped(memberships) << " memberships ("
         << shape.individuals << " individuals): Matricial "
         << mib(fs::file_size(files.matricial) / 1024) << " MiB, XML "
         << mib(fs::file_size(files.xml) / 1024) << " MiB\n";
    out_.flush();

    // The runs take turns, one of every step after the other (and each right after the same step
    // of the build compared against), so that a slow spell of the machine falls on all of them
    // alike and the ratios between them hold.
    struct Turn {
      const Step* step;
      bool baseline;
      std::vector<Measurement> runs;
      bool failed = false;
    };
    std::vector<Turn> turns;
    for (const Step& step : kSteps) {
      if (!runs(step) || (step.withoutMemberships && !largest) || (step.wideOnly && !family.wide)) {
        continue;
      }
      if (step.maxDovelitions && family.dovelitions > step.maxDovelitions) continue;
      turns.push_back({&step, false, {}});
      if (options_.baselined() && step.runner != Runner::Limit && step.inBaseline) {
        turns.push_back({&step, true, {}});
      }
    }
    for (int run = 0; run < runsFor(); ++run) {
      for (Turn& turn : turns) {
        if (turn.failed) continue;
        try {
          turn.runs.push_back(
              measureStep(*turn.step, turn.step->withoutMemberships ? bare : files, turn.baseline));
        } catch (const std::exception& error) {
          failure(turn.step->name + (turn.baseline ? " (baseline)" : "") + " on " + shape.name(),
                  error);
          turn.failed = true;
        }
      }
    }
    for (const Turn& turn : turns) {
      Result result{family.name, memberships, turn.step->name, turn.baseline, {}, turn.failed};
      if (!turn.failed) {
        std::vector<double> seconds, processor, peaks;
        for (const Measurement& m : turn.runs) {
          seconds.push_back(m.seconds);
          processor.push_back(m.cpuSeconds);
          peaks.push_back(static_cast<double>(m.peakKiB));
        }
        result.median = turn.runs.back();
        result.median.seconds = median(seconds);
        result.median.cpuSeconds = median(processor);
        result.median.peakKiB = static_cast<std::size_t>(median(peaks));
      }
      results_.push_back(result);
    }
    discard(files);
    if (largest) discard(bare);
  }
}

// The desktop program: from `open` to the three panes filled, beside the library's conversion of
// the same file.
void Suite::measureDesktop(const Family& family) {
  // Does nothing without a desktop program. Otherwise it takes the second largest size, or the
  // only one there is, and generates the study anew, as measureFamily removes its files once done.
  if (options_.desktop.empty()) return;
  const std::size_t memberships = family.memberships.size() > 1
                                      ? family.memberships[family.memberships.size() - 2]
                                      : family.memberships.back();
  try {
    const StudyFiles files = generate(family.shape(memberships));
    Table table({"opened file", "open → panes filled (ms)", "open → first paint (ms)",
                 "model's open alone (ms)", "library: read + both writes (ms)", "peak MiB"});
    for (const Form form : {Form::Xml, Form::Matricial}) {
      const std::string input = (form == Form::Xml ? files.xml : files.matricial).string();
      std::vector<double> panes, paint, model, library, peaks;
      for (int run = 0; run < (options_.quick ? 1 : 3); ++run) {
        const fs::path log = work_ / "desktop.log";
        // Only the peak memory is used from this; the times come from the program's own output,
        // which measureProgram collects in the log. The offscreen platform lets Qt run where there
        // is no display.
        const Measurement whole =
            measureProgram({options_.desktop, input}, log, {"QT_QPA_PLATFORM=offscreen"});
        std::ifstream in(log);
        // -1 marks a time not yet seen. The log is read word by word, and each of the four labels
        // is followed by its seconds, in whatever order and among whatever other words; if one is
        // still negative afterwards, the measurement counts as failed.
        double panesSeconds = -1, paintSeconds = -1, modelSeconds = -1, librarySeconds = -1;
        std::string word;
        while (in >> word) {
          if (word == "panes") in >> panesSeconds;
          if (word == "paint") in >> paintSeconds;
          if (word == "model") in >> modelSeconds;
          if (word == "library") in >> librarySeconds;
        }
        if (panesSeconds < 0 || paintSeconds < 0 || modelSeconds < 0 || librarySeconds < 0) {
          throw std::runtime_error("the desktop measurement printed no times");
        }
        panes.push_back(panesSeconds * 1000);
        paint.push_back(paintSeconds * 1000);
        model.push_back(modelSeconds * 1000);
        library.push_back(librarySeconds * 1000);
        peaks.push_back(static_cast<double>(whole.peakKiB));
      }
      table.add({std::string(form == Form::Xml ? "XML" : "Matricial") + ", " +
                     powerOfTen(memberships) + " memberships",
                 format("%.0f", median(panes)), format("%.0f", median(paint)),
                 format("%.0f", median(model)), format("%.0f", median(library)),
                 mib(static_cast<std::size_t>(median(peaks)))});
    }
    out_ << "\n### Desktop program, headless (" << family.name << ")\n\n";
    table.print(out_);
  } catch (const std::exception& error) {
    failure("the desktop measurement", error);
  }
}

// Failed results are passed over, so to a caller a step that failed and one that was never run
// look alike: both give a null pointer, which must be checked before use.
const Result* Suite::find(const std::string& family, std::size_t memberships,
                          const std::string& step, bool baseline) const {
  for (const Result& result : results_) {
    if (result.family == family && result.memberships == memberships && result.step == step &&
        result.baseline == baseline && !result.failed) {
      return &result;
    }
  }
  return nullptr;
}

// Relies on results_ holding each family's results together, as measureFamily appends them: a
// change of family name closes one table and opens the next.
void Suite::printResults() const {
  std::string family;
  std::optional<Table> table;
  // Before the first family there is no table yet, and this does nothing. The call after the loop
  // is what prints the last family.
  const auto flush = [&] {
    if (!table) return;
    out_ << "\n### " << family << "\n\n";
    table->print(out_);
  };
  for (const Result& result : results_) {
    const auto step = std::find_if(kSteps.begin(), kSteps.end(),
                                   [&](const Step& s) { return s.name == result.step; });
    if (result.baseline || step == kSteps.end() || step->runner != Runner::Operation) continue;
    if (result.family != family || !table) {
      flush();
      family = result.family;
      table.emplace(std::vector<std::string>{"memberships", "operation", "time (ms)", "CPU (ms)",
                                             "MB/s", "ns/membership", "peak MiB"});
    }
    if (result.failed) {
      table->add({powerOfTen(result.memberships), result.step, "failed"});
      continue;
    }
    const Measurement& m = result.median;
    // MB/s counts 10⁶ bytes. For example, 50,000,000 bytes in 0.5 s of processor time give 100
    // MB/s, and the same 0.5 s over 1,000,000 memberships give 500 ns each. Without a byte count
    // the MB/s cell stays blank.
    table->add({powerOfTen(result.memberships), result.step, format("%.1f", m.seconds * 1000),
                format("%.1f", m.cpuSeconds * 1000),
                m.bytes ? format("%.0f", static_cast<double>(m.bytes) / cost(m) / 1e6) : "",
                format("%.0f", cost(m) * 1e9 / static_cast<double>(result.memberships)),
                mib(m.peakKiB)});
  }
  flush();
}

// The whole programs of one family, each beside what it is held against, with the ratio of their
// processor times in the same run.
void Suite::printWholePrograms(const Family& family) const {
  if (options_.cli.empty()) return;
  const std::size_t largest = family.memberships.back();
  Table table({"memberships", "whole program", "time (ms)", "CPU (ms)", "ns/membership", "peak MiB",
               "against", "ratio", "target at " + powerOfTen(largest)});
  for (const std::size_t memberships : family.memberships) {
    for (const Step& step : kSteps) {
      if ((step.runner == Runner::Operation && !step.whole) || step.withoutMemberships ||
          !runs(step) || (step.wideOnly && !family.wide)) {
        continue;
      }
      const Result* result = find(family.name, memberships, step.name);
      if (!result) {
        table.add({powerOfTen(memberships), step.name, "failed"});
        continue;
      }
      const Measurement& m = result->median;
      std::vector<std::string> row = {
          powerOfTen(memberships),
          step.name,
          format("%.1f", m.seconds * 1000),
          format("%.1f", m.cpuSeconds * 1000),
          format("%.0f", cost(m) * 1e9 / static_cast<double>(memberships)),
          mib(m.peakKiB)};
      const auto ratio = std::find_if(kWholeRatios.begin(), kWholeRatios.end(),
                                      [&](const WholeRatio& r) { return r.step == step.name; });
      const Result* against =
          ratio == kWholeRatios.end() ? nullptr : find(family.name, memberships, ratio->against);
      if (against && cost(against->median) > 0) {
        const double value = cost(m) / cost(against->median);
        row.push_back(ratio->against);
        row.push_back(format("%.2f", value));
        if (memberships == largest) {
          row.push_back(format("≤ %.1f: ", ratio->target) +
                        (value <= ratio->target ? "met" : "NOT met"));
        }
      }
      table.add(row);
    }
  }
  out_ << "\n### Whole programs (" << family.name << ")\n\n";
  table.print(out_);
}

// The memory a study's memberships take once read: the peak of `dovel info` on the largest study
// of each family, less the peak on the same individuals, type records and locations without any
// dovelition, per membership.
void Suite::printInfoMemory(const std::vector<Family>& families) const {
  if (options_.cli.empty()) return;
  Table table({"family", "file", "dovel info (MiB)", "without memberships (MiB)",
               "bytes per membership", "target"});
  bool any = false;
  for (const bool baseline : {false, true}) {
    if (baseline && !options_.baselined()) continue;
    for (const Family& family : families) {
      const std::size_t memberships = family.memberships.back();
      for (const Form form : {Form::Xml, Form::Matricial}) {
        const std::string kind = form == Form::Xml ? "XML" : "Matricial";
        // These names are put together from parts and must come out exactly as they stand in
        // kSteps, the comma before "no memberships" included.
        const Result* with = find(family.name, memberships, "dovel info " + kind, baseline);
        const Result* without =
            find(family.name, memberships, "dovel info " + kind + ", no memberships", baseline);
        if (!with || !without) continue;
        // The peaks are converted before the subtraction, because unsigned values would wrap if
        // the smaller study happened to peak higher. With 100,000 KiB against 20,000 KiB at
        // 1,000,000 memberships, 80,000 × 1024 / 1,000,000 gives 82 bytes, within the 100 allowed.
        const double perMembership = (static_cast<double>(with->median.peakKiB) -
                                      static_cast<double>(without->median.peakKiB)) *
                                     1024.0 / static_cast<double>(memberships);
        table.add({family.name + (baseline ? " (baseline)" : ""),
                   kind + ", " + powerOfTen(memberships) + " memberships",
                   mib(with->median.peakKiB), mib(without->median.peakKiB),
                   format("%.0f", perMembership),
                   format("≤ %.0f: ", kBytesPerMembership) +
                       (perMembership <= kBytesPerMembership ? "met" : "NOT met")});
        any = true;
      }
    }
  }
  if (!any) return;
  out_ << "\n### Peak memory of `dovel info` per membership\n\n";
  table.print(out_);
}

void Suite::printRatios(const Family& family) const {
  struct Ratio {
    std::string name, numerator, denominator;
    double target;
  };
  const std::vector<Ratio> ratios = {
      {"read XML ÷ bare expat", "read XML", "limit: bare expat parse", 2.0},
      {"trial ÷ bare expat", "well-formedness trial", "limit: bare expat parse", 1.2},
      {"read Matricial ÷ line scan", "read Matricial", "limit: line scan", 8.0},
      {"write Matricial ÷ read Matricial", "write Matricial", "read Matricial", 1.0},
      {"write XML ÷ read XML", "write XML", "read XML", 1.0},
      {"picture beside a tree ÷ picture", "picture beside a tree", "picture", 3.0},
      // Other programs' results imported, against the same study read in Matricial form: by the
      // library, and by `dovel info` as a whole program (which starts a process besides).
      {"import two-column table ÷ read Matricial", "import two-column table", "read Matricial",
       2.0},
      {"import two-column table ÷ dovel info Matricial", "import two-column table",
       "dovel info Matricial", 2.0},
      {"import wide table ÷ read Matricial", "import wide table", "read Matricial", 2.0},
      {"import wide table ÷ dovel info Matricial", "import wide table", "dovel info Matricial",
       2.0},
  };
  std::vector<std::string> header = {"ratio"};
  for (const std::size_t memberships : family.memberships)
    header.push_back(powerOfTen(memberships));
  header.push_back("target at " + powerOfTen(family.memberships.back()));
  Table table(header);
  for (const Ratio& ratio : ratios) {
    std::vector<std::string> row = {ratio.name};
    double last = -1;
    for (const std::size_t memberships : family.memberships) {
      const Result* top = find(family.name, memberships, ratio.numerator);
      const Result* bottom = find(family.name, memberships, ratio.denominator);
      if (!top || !bottom || cost(bottom->median) <= 0) {
        row.push_back("");
        last = -1;
        continue;
      }
      last = cost(top->median) / cost(bottom->median);
      row.push_back(format("%.2f", last));
    }
    // A ratio of steps that do not run on this family (the imports) is left out.
    if (std::all_of(row.begin() + 1, row.end(),
                    [](const std::string& cell) { return cell.empty(); })) {
      continue;
    }
    row.push_back(last < 0 ? ""
                           : format("≤ %.1f: ", ratio.target) +
                                 (last <= ratio.target ? "met" : "NOT met"));
    table.add(row);
  }
  out_ << "\n### Ratios of the operations (" << family.name << ")\n\n";
  table.print(out_);
}

// Checks that cost grows in step with the study: a linear operation keeps its cost per membership,
// so the quotient stays near 1. With 0.05 s at 100,000 memberships (500 ns) and 0.6 s at 1,000,000
// (600 ns) it is 1.20 and within the 1.5.
void Suite::printScaling(const std::vector<Family>& families) const {
  Table table({"family", "operation", "ns/membership, smaller", "ns/membership, larger",
               "larger ÷ smaller", "target"});
  for (const Family& family : families) {
    if (family.memberships.size() < 2) continue;
    const std::size_t small = family.memberships[family.memberships.size() - 2];
    const std::size_t large = family.memberships.back();
    for (const Step& step : kSteps) {
      if (step.runner != Runner::Operation) continue;
      const Result* a = find(family.name, small, step.name);
      const Result* b = find(family.name, large, step.name);
      if (!a || !b) continue;
      const double perA = cost(a->median) * 1e9 / static_cast<double>(small);
      const double perB = cost(b->median) * 1e9 / static_cast<double>(large);
      const double growth = perB / perA;
      table.add({family.name + " (" + powerOfTen(small) + " → " + powerOfTen(large) + ")",
                 step.name, format("%.1f", perA), format("%.1f", perB), format("%.2f", growth),
                 step.limit      ? ""
                 : growth <= 1.5 ? "≤ 1.5: met"
                                 : "≤ 1.5: NOT met"});
    }
  }
  if (table.empty()) return;
  out_ << "\n### Scaling of the operations: cost per membership, larger study against the next "
          "smaller\n\n";
  table.print(out_);
}

// Every operation and whole program of this build beside the same of the build compared against,
// measured in turns in this run.
void Suite::printBaseline(const std::vector<Family>& families) const {
  if (!options_.baselined()) return;
  Table table({"family", "memberships", "step", "CPU before (ms)", "CPU after (ms)",
               "after ÷ before", "peak MiB before", "peak MiB after"});
  for (const Family& family : families) {
    for (const std::size_t memberships : family.memberships) {
      for (const Step& step : kSteps) {
        // Limit programs have no baseline result. The steps without memberships do, and appear in
        // the row of the largest size, under which they are stored.
        if (step.runner == Runner::Limit) continue;
        const Result* before = find(family.name, memberships, step.name, true);
        const Result* after = find(family.name, memberships, step.name, false);
        if (!before || !after) continue;
        table.add({family.name, powerOfTen(memberships), step.name,
                   format("%.1f", before->median.cpuSeconds * 1000),
                   format("%.1f", after->median.cpuSeconds * 1000),
                   cost(before->median) > 0
                       ? format("%.2f", cost(after->median) / cost(before->median))
                       : "",
                   mib(before->median.peakKiB), mib(after->median.peakKiB)});
      }
    }
  }
  out_ << "\n### This build against the baseline (" << options_.baselineName << ")\n\n";
  table.print(out_);
}

// Must run after the work folder exists, as it asks for the file system of that folder, and before
// the measuring, so that the load average shows what else the machine was doing and not the
// benchmark itself.
void Suite::printMachine() const {
  utsname system{};
  uname(&system);
  std::string model;
  std::ifstream cpu("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpu, line)) {
    // rfind with position 0 tests only for a prefix. The first processor's entry is enough, and
    // the `+ 2` skips the colon and the space after it. Where there is no such line, the table
    // says "unknown processor".
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  const std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  // The first number in the file is the average over the last minute.
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  out_ << "Machine: " << (model.empty() ? "unknown processor" : model) << ", "
       << sysconf(_SC_NPROCESSORS_ONLN) << " cores, " << system.sysname << ' ' << system.release
       << "; " << date << "; load average " << format("%.2f", load) << " at the start\n";
  // Where the study files live, in words: a folder name of this machine means nothing elsewhere.
  struct statfs place {};
  const bool inMemory = ::statfs(work_.c_str(), &place) == 0 && place.f_type == TMPFS_MAGIC;
  out_ << "Study files: " << (inMemory ? "in memory (tmpfs)" : "on disk") << "\n";
}

int Suite::run() {
  work_ = options_.work;
  if (work_.empty()) {
    // In memory where there is such a folder: the table shows what the code costs, not the disk.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    work_ = base / ("dovel-bench-" + std::to_string(::getpid()));
  }
  fs::create_directories(work_);
  printMachine();
  out_
      << "Runs per step: " << runsFor()
      << "; each in a process of its own, the steps taking turns; medians.\n"
         "An operation is timed inside its measuring process; a whole program from its start to\n"
         "its exit (wait4). Time is wall-clock; MB/s, ns/membership, ratios and scaling come from\n"
         "the processor time (user and system), which on an idle machine is the same and on a\n"
         "shared one leaves out the waits for a core.\n";
  if (options_.baselined()) {
    out_ << "Baseline: " << options_.baselineName
         << ", its steps each run right after the same step of this build.\n";
  }
  out_ << '\n';
  out_.flush();

  const auto started = std::chrono::steady_clock::now();
  const std::vector<Family> all = families();
  for (const Family& family : all) measureFamily(family);
  printResults();
  for (const Family& family : all) printRatios(family);
  for (const Family& family : all) printWholePrograms(family);
  printInfoMemory(all);
  printScaling(all);
  printBaseline(all);
  measureDesktop(all.front());
  if (!measureDelimitation(options_, work_, runsFor(), out_)) failed_ = true;

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  out_ << "\nMeasured in " << format("%.0f", std::floor(seconds / 60)) << " min "
       << format("%.0f", seconds - 60 * std::floor(seconds / 60)) << " s.\n";
  if (options_.keep) {
    std::cerr << "The study files are kept in " << work_.string() << "\n";
  } else {
    fs::remove_all(work_);
  }
  return failed_ ? 1 : 0;
}

}  // namespace

int runSuite(const SuiteOptions& options, std::ostream& out) {
  return Suite(options, out).run();
}

}  // namespace dovel::bench
