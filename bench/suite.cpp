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
#include "bench/measure.h"

namespace dovel::bench {

namespace fs = std::filesystem;

namespace {

// ---- What is measured ----

// A family of studies that differ only in the number of individuals, so that the memberships grow
// tenfold from one size to the next.
struct Family {
  std::string name;
  std::size_t dovelitions;
  std::size_t subsets;
  bool sharedLabel;
  std::vector<std::size_t> memberships;  // ascending

  StudyShape shape(std::size_t membershipCount) const {
    StudyShape shape;
    shape.individuals = membershipCount / dovelitions;
    shape.dovelitions = dovelitions;
    shape.subsets = subsets;
    shape.sharedLabel = sharedLabel;
    return shape;
  }
};

enum class Form { Matricial, Xml };

struct Step {
  std::string name;
  std::string operation;  // measured in-process; empty for the command line
  Form input;
  bool writes;  // takes an output file
  bool limit;   // one of the limits the library is compared with
};

const std::vector<Step> kSteps = {
    {"read Matricial", "read-matricial", Form::Matricial, false, false},
    {"read XML", "read-xml", Form::Xml, false, false},
    {"well-formedness trial", "trial", Form::Xml, false, false},
    {"write Matricial", "write-matricial", Form::Matricial, true, false},
    {"write XML", "write-xml", Form::Xml, true, false},
    {"JSON text", "json", Form::Xml, false, false},
    {"dovel convert XML → Matricial", "", Form::Xml, true, false},
    {"dovel convert Matricial → XML", "", Form::Matricial, true, false},
    {"limit: bare expat parse", "expat", Form::Xml, false, true},
    {"limit: line scan", "lines", Form::Matricial, false, true},
};

struct Result {
  std::string family;
  std::size_t memberships = 0;
  std::string step;
  Measurement median;
  bool failed = false;
};

// ---- Small helpers ----

// What an operation costs: its processor time. On an idle machine it is the wall-clock time of
// these single-threaded operations; on a shared one it leaves out the time spent waiting for a
// core.
double cost(const Measurement& measurement) {
  return measurement.cpuSeconds;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string grouped(std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) text += ',';
    text += digits[at];
  }
  return text;
}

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

std::string mib(std::size_t kib) {
  return format("%.1f", static_cast<double>(kib) / 1024.0);
}

// A table in Markdown, with columns padded to line up in a terminal too.
class Table {
 public:
  explicit Table(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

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
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return count;
  }
  static void printRow(std::ostream& out, const std::vector<std::string>& row,
                       const std::vector<std::size_t>& widths) {
    out << '|';
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string cell = c < row.size() ? row[c] : std::string();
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
  Suite(const SuiteOptions& options, std::ostream& out) : options_(options), out_(out) {}

  int run();

 private:
  std::vector<Family> families() const;
  int runsFor() const;
  StudyFiles generate(const StudyShape& shape);
  Measurement measureStep(const Step& step, const StudyFiles& files);
  void measureFamily(const Family& family);
  void measureInfoMemory(const Family& family);
  void measureDesktop(const Family& family);

  void printResults() const;
  void printRatios(const Family& family) const;
  void printScaling(const std::vector<Family>& families) const;
  void printMachine() const;

  const Result* find(const std::string& family, std::size_t memberships,
                     const std::string& step) const;
  void failure(const std::string& what, const std::exception& error);

  const SuiteOptions& options_;
  std::ostream& out_;
  fs::path work_;
  std::vector<Result> results_;
  std::vector<std::string> notes_;
  bool failed_ = false;
};

std::vector<Family> Suite::families() const {
  if (options_.quick) {
    return {{"20 dovelitions × 8 subsets", 20, 8, false, {1'000, 10'000}},
            {"200 dovelitions × 5 subsets", 200, 5, false, {1'000, 10'000}},
            {"100 dovelitions, one label, × 5 subsets", 100, 5, true, {1'000, 10'000}}};
  }
  return {{"20 dovelitions × 8 subsets", 20, 8, false, {10'000, 100'000, 1'000'000}},
          {"10,000 dovelitions × 5 subsets", 10'000, 5, false, {100'000, 1'000'000}},
          {"1,000 dovelitions, one label, × 5 subsets", 1'000, 5, true, {100'000, 1'000'000}}};
}

int Suite::runsFor() const {
  if (options_.runs > 0) return options_.runs;
  return options_.quick ? 1 : 5;
}

void Suite::failure(const std::string& what, const std::exception& error) {
  failed_ = true;
  out_ << "FAILED: " << what << ": " << error.what() << '\n';
  out_.flush();
}

StudyFiles Suite::generate(const StudyShape& shape) {
  // In a process of its own, so that this one stays small: a measured program starts from it.
  const StudyFiles files = studyFiles(work_, shape);
  measureProgram({options_.self, "generate", "--individuals", std::to_string(shape.individuals),
                  "--dovelitions", std::to_string(shape.dovelitions), "--subsets",
                  std::to_string(shape.subsets), "--seed", std::to_string(shape.seed),
                  shape.sharedLabel ? "--shared-label" : "--distinct-labels", work_.string()},
                 work_ / "generate.log");
  return files;
}

Measurement Suite::measureStep(const Step& step, const StudyFiles& files) {
  const std::string input = (step.input == Form::Xml ? files.xml : files.matricial).string();
  const std::string output =
      (work_ / (step.input == Form::Xml ? "written.dovel" : "written.xml")).string();
  const std::string sameForm =
      (work_ / (step.input == Form::Xml ? "written.xml" : "written.dovel")).string();
  const fs::path log = work_ / "step.log";

  Measurement result;
  if (step.operation.empty()) {
    result = measureProgram({options_.cli, "convert", input, output}, log);
    result.bytes = fs::file_size(input);
  } else {
    std::vector<std::string> command = {options_.self, "measure", step.operation, input};
    if (step.writes) command.push_back(sameForm);
    measureProgram(command, log);
    std::ifstream in(log);
    std::string line;
    std::optional<Measurement> parsed;
    while (std::getline(in, line)) {
      if (auto reading = Measurement::parse(line)) parsed = reading;
    }
    if (!parsed) throw std::runtime_error("no measurement in the output of " + step.name);
    result = *parsed;
  }
  fs::remove(output);
  fs::remove(sameForm);
  return result;
}

void Suite::measureFamily(const Family& family) {
  for (const std::size_t memberships : family.memberships) {
    const StudyShape shape = family.shape(memberships);
    StudyFiles files;
    try {
      files = generate(shape);
    } catch (const std::exception& error) {
      failure("generating " + shape.name(), error);
      continue;
    }
    out_ << "  " << family.name << ", " << grouped(memberships) << " memberships ("
         << shape.individuals << " individuals): Matricial "
         << mib(fs::file_size(files.matricial) / 1024) << " MiB, XML "
         << mib(fs::file_size(files.xml) / 1024) << " MiB\n";
    out_.flush();

    // The runs take turns, one of every operation after the other, so that a slow spell of the
    // machine falls on all of them alike and the ratios between them hold.
    std::vector<const Step*> steps;
    for (const Step& step : kSteps) {
      if (!step.operation.empty() || !options_.cli.empty()) steps.push_back(&step);
    }
    std::vector<std::vector<Measurement>> runs(steps.size());
    std::vector<bool> failed(steps.size(), false);
    for (int run = 0; run < runsFor(); ++run) {
      for (std::size_t s = 0; s < steps.size(); ++s) {
        if (failed[s]) continue;
        try {
          runs[s].push_back(measureStep(*steps[s], files));
        } catch (const std::exception& error) {
          failure(steps[s]->name + " on " + shape.name(), error);
          failed[s] = true;
        }
      }
    }
    for (std::size_t s = 0; s < steps.size(); ++s) {
      Result result{family.name, memberships, steps[s]->name, {}, failed[s]};
      if (!failed[s]) {
        std::vector<double> seconds, processor, peaks;
        for (const Measurement& m : runs[s]) {
          seconds.push_back(m.seconds);
          processor.push_back(m.cpuSeconds);
          peaks.push_back(static_cast<double>(m.peakKiB));
        }
        result.median = runs[s].back();
        result.median.seconds = median(seconds);
        result.median.cpuSeconds = median(processor);
        result.median.peakKiB = static_cast<std::size_t>(median(peaks));
      }
      results_.push_back(result);
    }
  }
}

// The memory a study's memberships take once read: `dovel info` on the largest study, less
// `dovel info` on the same individuals and localities without any dovelition.
void Suite::measureInfoMemory(const Family& family) {
  if (options_.cli.empty()) return;
  const std::size_t memberships = family.memberships.back();
  StudyShape full = family.shape(memberships);
  StudyShape bare = full;
  bare.dovelitions = 0;
  try {
    const StudyFiles fullFiles = generate(full);
    const StudyFiles bareFiles = generate(bare);
    Table table({"form", "dovel info, " + powerOfTen(memberships) + " memberships (MiB)",
                 "without memberships (MiB)", "bytes per membership", "target"});
    for (const Form form : {Form::Xml, Form::Matricial}) {
      std::vector<double> with, without;
      for (int run = 0; run < 3; ++run) {
        const auto pick = [&](const StudyFiles& files) {
          return (form == Form::Xml ? files.xml : files.matricial).string();
        };
        with.push_back(static_cast<double>(
            measureProgram({options_.cli, "info", pick(fullFiles)}, work_ / "info.log").peakKiB));
        without.push_back(static_cast<double>(
            measureProgram({options_.cli, "info", pick(bareFiles)}, work_ / "info.log").peakKiB));
      }
      const double perMembership =
          (median(with) - median(without)) * 1024.0 / static_cast<double>(memberships);
      table.add({form == Form::Xml ? "XML" : "Matricial",
                 mib(static_cast<std::size_t>(median(with))),
                 mib(static_cast<std::size_t>(median(without))), format("%.0f", perMembership),
                 perMembership <= 150 ? "≤ 150: met" : "≤ 150: NOT met"});
    }
    out_ << "\n### Peak memory of `dovel info` (" << family.name << ")\n\n";
    table.print(out_);
  } catch (const std::exception& error) {
    failure("the memory of dovel info", error);
  }
}

// The desktop program: from `open` to the three panes filled, beside the library's conversion of
// the same file.
void Suite::measureDesktop(const Family& family) {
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
        const Measurement whole =
            measureProgram({options_.desktop, input}, log, {"QT_QPA_PLATFORM=offscreen"});
        std::ifstream in(log);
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

const Result* Suite::find(const std::string& family, std::size_t memberships,
                          const std::string& step) const {
  for (const Result& result : results_) {
    if (result.family == family && result.memberships == memberships && result.step == step &&
        !result.failed) {
      return &result;
    }
  }
  return nullptr;
}

void Suite::printResults() const {
  std::string family;
  std::optional<Table> table;
  const auto flush = [&] {
    if (!table) return;
    out_ << "\n### " << family << "\n\n";
    table->print(out_);
  };
  for (const Result& result : results_) {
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
    table->add({powerOfTen(result.memberships), result.step, format("%.1f", m.seconds * 1000),
                format("%.1f", m.cpuSeconds * 1000),
                m.bytes ? format("%.0f", static_cast<double>(m.bytes) / cost(m) / 1e6) : "",
                format("%.0f", cost(m) * 1e9 / static_cast<double>(result.memberships)),
                mib(m.peakKiB)});
  }
  flush();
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
    row.push_back(last < 0 ? ""
                           : format("≤ %.1f: ", ratio.target) +
                                 (last <= ratio.target ? "met" : "NOT met"));
    table.add(row);
  }
  out_ << "\n### Ratios (" << family.name << ")\n\n";
  table.print(out_);
}

void Suite::printScaling(const std::vector<Family>& families) const {
  Table table({"family", "operation", "ns/membership, smaller", "ns/membership, larger",
               "larger ÷ smaller", "target"});
  for (const Family& family : families) {
    if (family.memberships.size() < 2) continue;
    const std::size_t small = family.memberships[family.memberships.size() - 2];
    const std::size_t large = family.memberships.back();
    for (const Step& step : kSteps) {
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
  out_ << "\n### Scaling: cost per membership, larger study against the next smaller\n\n";
  table.print(out_);
}

void Suite::printMachine() const {
  utsname system{};
  uname(&system);
  std::string model;
  std::ifstream cpu("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpu, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  const std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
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
  out_ << "Runs per operation: "
       << (options_.runs > 0 ? std::to_string(options_.runs)
           : options_.quick  ? std::string("1")
                             : std::string("5"))
       << "; each in a process of its own, the operations taking turns; medians.\n"
          "Time is wall-clock; MB/s, ns/membership, ratios and scaling come from the processor\n"
          "time, which on an idle machine is the same and on a shared one leaves out the waits\n"
          "for a core.\n\n";
  out_.flush();

  const auto started = std::chrono::steady_clock::now();
  const std::vector<Family> all = families();
  for (const Family& family : all) measureFamily(family);
  measureInfoMemory(all.front());
  printResults();
  for (const Family& family : all) printRatios(family);
  printScaling(all);
  measureDesktop(all.front());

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
