// The `dovel` command line: JSON text, conversion, the batch conversion of the
// examples, a summary of a file, and the tools on a study (check, table, compare, plot), over the
// dataset library.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <forward_list>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/png_render.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/commands.h"
#include "dovel_parser/forms/file_entry.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tools/table.h"
#include "dovel_parser/version.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: dovel <command> [arguments]\n"
    "\n"
    "Reads and writes dovelition data in the Matricial (.dovel) and XML (.xml) "
    "forms.\n"
    "\n"
    "commands:\n"
    "  json FILE                         print the dataset of FILE as JSON "
    "text\n"
    "  convert FILE OUT [--to FORM]      write the dataset of FILE to OUT; "
    "FORM is matricial or\n"
    "                                    xml, otherwise OUT's extension "
    "(.dovel, .xml) decides\n"
    "  demo                              convert every file of ./examples into "
    "./demo, both forms\n"
    "  info FILE                         tell the kind of FILE and what its "
    "dataset holds\n"
    "  check FILE [--json]               report what is inconsistent in the "
    "study of FILE\n"
    "  table FILE [--to tsv|csv|json]    print the study as one table, a row "
    "per individual and\n"
    "        [--scores] [--attributes]   a column per dovelition\n"
    "        [-o OUT]\n"
    "  compare FILE [--to text|tsv|json] tell how far the partitions of FILE "
    "agree\n"
    "  plot FILE OUT [--order-by LABEL]  draw the partitions of FILE as a picture, "
    "SVG or PNG by\n"
    "        [--width N]                 OUT's extension\n"
    "\n"
    "options:\n"
    "  -h, --help                        show this help (after a command: that "
    "command's help)\n"
    "  --version                         show the version\n";

constexpr std::string_view kJsonHelp =
    "usage: dovel json FILE\n"
    "\n"
    "Prints the dataset of FILE (either form; the kind is detected from the "
    "content) as one line\n"
    "of JSON text.\n";

constexpr std::string_view kConvertHelp =
    "usage: dovel convert FILE OUT [--to matricial|xml]\n"
    "\n"
    "Reads FILE (either form) and writes its dataset to OUT. The form is the "
    "one named by --to,\n"
    "otherwise the one of OUT's extension: .dovel for Matricial text, .xml for "
    "XML. OUT is replaced\n"
    "only when the whole text was written.\n";

constexpr std::string_view kDemoHelp =
    "usage: dovel demo\n"
    "\n"
    "Converts every file of the folder examples/ in the current folder into "
    "both forms in the\n"
    "folder demo/, named after the file, one UTC timestamp and the form's "
    "extension. The first\n"
    "failure ends the batch; the files written before it stay.\n";

constexpr std::string_view kInfoHelp =
    "usage: dovel info FILE\n"
    "\n"
    "Tells the detected kind of FILE and what its dataset holds: individuals, "
    "dovelitions with\n"
    "their subset counts, and locations.\n";

constexpr std::string_view kCheckHelp =
    "usage: dovel check FILE [--to text|json] [--json]\n"
    "\n"
    "Reports what is inconsistent in the study of FILE (either form), one finding a line:\n"
    "\n"
    "  FILE:LINE[:COLUMN]: SEVERITY: RECORD: what is wrong\n"
    "\n"
    "where LINE is the line of the record in FILE (and COLUMN, for XML, the column of its\n"
    "element), then one summary line with the count of each severity. An error is a\n"
    "contradiction in the data (a member that is not among the individuals, an individual in\n"
    "two subsets of one dovelition, a locality that names no location, coordinates out of\n"
    "range); a warning is a likely mistake (an individual that a dovelition leaves out, an\n"
    "empty subset, two dovelitions with one label, a count that disagrees with the rows); a\n"
    "note is a remark (a score type without scores). A clean study prints the summary line\n"
    "alone.\n"
    "\n"
    "options:\n"
    "  --to text|json      the form of the report: the lines above (the default), or JSON\n"
    "  --json              the same as --to json\n"
    "\n"
    "Exits 0 when there is no error finding, 1 when there is one or FILE cannot be read.\n";

constexpr std::string_view kTableHelp =
    "usage: dovel table FILE [--to tsv|csv|json] [--scores] [--attributes] [-o OUT]\n"
    "\n"
    "Prints the study of FILE (either form) as one table for spreadsheets, R and pandas: one\n"
    "row per individual in document order, the first column its id, then one column per\n"
    "dovelition, headed by its label (followed by its number in parentheses where labels\n"
    "repeat), holding the label of the individual's subset. A cell is empty where the\n"
    "dovelition does not place the individual, and lists every subset, separated by \";\",\n"
    "where it places it in more than one. Members that the individuals leave out get rows\n"
    "after them. Text is written as UTF-8.\n"
    "\n"
    "options:\n"
    "  --to tsv|csv|json   the form: TSV, the default (a tab, line break or backslash in a\n"
    "                      cell is written \\t, \\n, \\r or \\\\); CSV quoted as RFC 4180\n"
    "                      says (CRLF line ends); or JSON (columns, then rows of values)\n"
    "  --json              the same as --to json\n"
    "  --scores            beside each dovelition, a column with the membership's score\n"
    "  --attributes        the individuals' own attributes (locality, voucher, ...) as\n"
    "                      further columns, in the order they are first met\n"
    "  -o OUT              write to OUT instead of standard output; OUT is replaced only\n"
    "                      when the whole table was written\n";

constexpr std::string_view kCompareHelp =
    "usage: dovel compare FILE [--to text|tsv|json] [--json]\n"
    "\n"
    "Tells how far the partitions of FILE (either form) agree. For every pair of\n"
    "dovelitions, over the individuals that both place (one that a dovelition places in\n"
    "several subsets counts in the first):\n"
    "  - the adjusted Rand index (Hubert and Arabie): 1 for identical partitions, about 0\n"
    "    for agreement by chance, below 0 for less;\n"
    "  - the match ratio: twice the identical subsets over the sum of both subset counts;\n"
    "  - the number of identical subsets (holding exactly the same individuals);\n"
    "  - the number of individuals compared.\n"
    "Then, for each dovelition, the mean of the index and of the ratio over the others:\n"
    "the lowest marks the method that stands apart.\n"
    "\n"
    "options:\n"
    "  --to text|tsv|json  aligned matrices with the labels, for people (the default); one\n"
    "                      TSV row per pair of dovelitions; or JSON\n"
    "  --json              the same as --to json\n";

constexpr std::string_view kPlotHelp =
    "usage: dovel plot FILE OUT [--order-by LABEL] [--width N]\n"
    "\n"
    "Draws the partitions of the study of FILE (either form) as one picture: the individuals\n"
    "down the side, one column per dovelition in document order headed by its label, each\n"
    "subset as a coloured bar with its label on it where there is room. The individuals are\n"
    "ordered by their subsets in the reference dovelition (the first, or the one of\n"
    "--order-by), then in the next dovelition, and so on, so that subsets stay together\n"
    "wherever the partitions allow. A subset that holds exactly the individuals of a subset\n"
    "of the reference (or of a column before it) takes its colour, so agreement shows as\n"
    "colour running unbroken across a row; the colours stay apart for colour-blind readers.\n"
    "An individual that a dovelition leaves out shows as an empty cell, and one it places in\n"
    "several subsets shows in the first. Under each column stands its adjusted Rand index\n"
    "with the reference. The ids of the individuals are written while the rows are tall\n"
    "enough to read; past 4,000 individuals each row of pixels shows the subset most of the\n"
    "individuals it stands for share, so the picture stays at most 4,000 pixels high.\n"
    "\n"
    "OUT ending in .svg gets SVG text; OUT ending in .png gets a PNG image drawn from it, when\n"
    "dovel was built with the desktop parts. OUT is replaced only when the whole picture was\n"
    "written.\n"
    "\n"
    "options:\n"
    "  --order-by LABEL    the reference dovelition, by its label (or its number)\n"
    "  --width N           the width of the picture in pixels, 100 to 100000; the columns\n"
    "                      share what the ids leave (at least 4 pixels each). Without it the\n"
    "                      columns are as wide as their labels need\n";

// A mistake in the call itself: exit status 2.
struct UsageError {
  std::string message;
};

bool isHelp(std::string_view argument) {
  return argument == "-h" || argument == "--help";
}

enum class Form { Matricial, Xml };

Form formFromName(std::string_view name) {
  if (name == "matricial") return Form::Matricial;
  if (name == "xml") return Form::Xml;
  throw UsageError{"unknown form \"" + std::string(name) + "\" for --to: use matricial or xml"};
}

Form formFromExtension(const fs::path& out) {
  const std::string extension = out.extension().string();
  if (extension == ".dovel") return Form::Matricial;
  if (extension == ".xml") return Form::Xml;
  throw UsageError{"cannot tell the form from \"" + out.string() +
                   "\": name it .dovel or .xml, or give --to matricial|xml"};
}

// Splits the arguments after the command into plain ones and the value of --to.
std::vector<std::string> operands(const std::vector<std::string>& arguments,
                                  std::optional<std::string>* to) {
  std::vector<std::string> plain;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (to && argument == "--to") {
      if (i + 1 == arguments.size()) throw UsageError{"--to needs a form: matricial or xml"};
      *to = arguments[++i];
    } else if (to && argument.rfind("--to=", 0) == 0) {
      *to = argument.substr(5);
    } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
      throw UsageError{"unknown option \"" + argument + "\""};
    } else {
      plain.push_back(argument);
    }
  }
  return plain;
}

void expectCount(const std::vector<std::string>& plain, std::size_t count, std::string_view what) {
  if (plain.size() != count) throw UsageError{std::string(what)};
}

// ---- What a command read ----

// What a command read stays until the process ends. The system takes back a process's memory at
// exit all at once, so destroying a study of millions of records first, one by one, would only
// make the program end later. The holder is never destroyed, and what it holds stays reachable
// from static storage: a leak checker sees live memory, not a leak. Output and written files are
// finished before the command returns, exactly as when the study was dropped.
template <typename T>
T& keepUntilExit(T&& value) {
  union Holder {
    Holder() : kept() {}
    ~Holder() {}  // deliberately leaves `kept` alone
    std::forward_list<T> kept;
  };
  static Holder holder;
  return holder.kept.emplace_front(std::move(value));
}

const dovel::Dovel& readStudy(const std::string& path) {
  return keepUntilExit(dovel::Dovel::fromPath(path));
}

// Standard output as a sink for the library's writers, through the same stream as every other
// command's output.
class StandardOutputSink final : public dovel::TextSink {
 public:
  void write(std::string_view text) override {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
};

int runJson(const std::vector<std::string>& arguments) {
  const auto plain = operands(arguments, nullptr);
  expectCount(plain, 1, "json takes one FILE");
  // The text of the command function `main`, from a study kept until the end, handed to standard
  // output a piece at a time so that the text of a large study is never held whole.
  const dovel::Dovel& dataset = readStudy(plain[0]);
  StandardOutputSink out;
  dovel::writeJson(dataset.dovelDict(), out);
  out.write("\n");
  return 0;
}

int runConvert(const std::vector<std::string>& arguments) {
  std::optional<std::string> to;
  const auto plain = operands(arguments, &to);
  expectCount(plain, 2, "convert takes FILE and OUT");
  const fs::path out = plain[1];
  const Form form = to ? formFromName(*to) : formFromExtension(out);
  const dovel::Dovel& dataset = readStudy(plain[0]);
  if (form == Form::Xml) {
    dataset.toXML(out);
  } else {
    dataset.toMatricial(out);
  }
  return 0;
}

int runDemo(const std::vector<std::string>& arguments) {
  expectCount(operands(arguments, nullptr), 0, "demo takes no arguments");
  for (const fs::path& written : dovel::demo()) {
    std::cout << dovel::messageLine(written.string()) << '\n';
  }
  return 0;
}

int runInfo(const std::vector<std::string>& arguments) {
  const auto plain = operands(arguments, nullptr);
  expectCount(plain, 1, "info takes one FILE");
  const dovel::DetectedRead& read = keepUntilExit(dovel::readDetected(plain[0]));
  const bool xml = read.xml;
  const dovel::Dovel& dataset = read.dataset;
  const dovel::DocumentView document(dataset.dovelDict());

  // Text from the file is shown escaped, so that each item stays on its line and the terminal
  // receives no control character.
  std::cout << dovel::messageLine(plain[0]) << ": " << (xml ? "XML" : "Matricial") << '\n';
  if (const dovel::Value* name = document.projectName(); name && name->isText()) {
    std::cout << "project: " << dovel::escapeForMessage(name->textView()) << '\n';
  }
  if (const dovel::Value* date = document.date(); date && date->isText()) {
    std::cout << "date: " << dovel::escapeForMessage(date->textView()) << '\n';
  }
  std::cout << "individuals: " << document.individuals().size() << '\n';
  const dovel::Map& dovelitions = document.dovelitionMap();
  std::cout << "dovelitions: " << dovelitions.size() << '\n';
  for (const dovel::Entry& entry : dovelitions) {
    if (!entry.value.isMap()) continue;
    const dovel::DovelitionView dovelition(entry);
    const dovel::Value* label = dovelition.label();
    std::size_t subsets = 0;
    std::size_t memberships = 0;
    if (dovelition.hasSubsetMap()) {
      subsets = dovelition.subsetMap().size();
      for (const dovel::Entry& subsetEntry : dovelition.subsetMap()) {
        if (!subsetEntry.value.isMap()) continue;
        const dovel::SubsetView subset(subsetEntry, dovelition);
        if (subset.hasMemberMap()) memberships += subset.memberCount();
      }
    }
    std::cout << "  " << dovelition.number().view() << ": "
              << (label && label->isText() ? dovel::escapeForMessage(label->textView())
                                           : "(no label)")
              << ", " << subsets << " subsets, " << memberships << " memberships\n";
  }
  if (const dovel::Value* locations = document.document().find(dovel::keys::locations);
      locations && locations->isMap()) {
    std::cout << "locations: " << locations->asMap().size() << '\n';
  }
  return 0;
}

// The arguments of a tool on a dataset: plain ones, switches and options with a value.
struct ToolArguments {
  std::vector<std::string> plain;
  std::vector<std::string> switches;
  std::optional<std::string> to;
  std::optional<std::string> out;

  bool has(std::string_view name) const {
    for (const std::string& given : switches) {
      if (given == name) return true;
    }
    return false;
  }
};

ToolArguments toolArguments(const std::vector<std::string>& arguments,
                            std::initializer_list<std::string_view> switches, bool takesOut) {
  ToolArguments parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto valueOf = [&](std::string_view option) {
      if (i + 1 == arguments.size()) throw UsageError{std::string(option) + " needs a value"};
      return arguments[++i];
    };
    if (argument == "--to") {
      parsed.to = valueOf("--to");
    } else if (argument.rfind("--to=", 0) == 0) {
      parsed.to = argument.substr(5);
    } else if (argument == "--json") {
      parsed.to = "json";
    } else if (takesOut && (argument == "-o" || argument == "--output")) {
      parsed.out = valueOf(argument);
    } else if (takesOut && argument.rfind("--output=", 0) == 0) {
      parsed.out = argument.substr(9);
    } else if (std::find(switches.begin(), switches.end(), argument) != switches.end()) {
      parsed.switches.push_back(argument);
    } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
      throw UsageError{"unknown option \"" + argument + "\""};
    } else {
      parsed.plain.push_back(argument);
    }
  }
  return parsed;
}

// The value of --to among the allowed forms, or the first of them when none was given.
std::string formChoice(const ToolArguments& arguments,
                       std::initializer_list<std::string_view> forms) {
  if (!arguments.to) return std::string(*forms.begin());
  for (const std::string_view form : forms) {
    if (*arguments.to == form) return *arguments.to;
  }
  std::string choices;
  for (const std::string_view form : forms) {
    choices += (choices.empty() ? "" : ", ") + std::string(form);
  }
  throw UsageError{"unknown form \"" + *arguments.to + "\" for --to: use " + choices};
}

int runCheck(const std::vector<std::string>& arguments) {
  const ToolArguments parsed = toolArguments(arguments, {}, false);
  expectCount(parsed.plain, 1, "check takes one FILE");
  const std::string form = formChoice(parsed, {"text", "json"});
  // What checkFile does, with the study kept until the end.
  dovel::SourcePositions& positions = keepUntilExit(dovel::SourcePositions());
  const dovel::Dovel& dataset = keepUntilExit(dovel::Dovel::fromPath(parsed.plain[0], &positions));
  dovel::CheckInput input;
  input.document = &dataset.dovelDict();
  input.file = parsed.plain[0];
  input.positions = &positions;
  const dovel::CheckReport report = dovel::checkStudy(input);
  if (form == "json") {
    std::cout << dovel::checkJson(report) << '\n';
  } else {
    std::cout << dovel::checkText(report);
  }
  return report.errors() > 0 ? 1 : 0;
}

int runTable(const std::vector<std::string>& arguments) {
  const ToolArguments parsed = toolArguments(arguments, {"--scores", "--attributes"}, true);
  expectCount(parsed.plain, 1, "table takes one FILE");
  const std::string formName = formChoice(parsed, {"tsv", "csv", "json"});
  const dovel::TableForm form = formName == "csv"    ? dovel::TableForm::Csv
                                : formName == "json" ? dovel::TableForm::Json
                                                     : dovel::TableForm::Tsv;
  dovel::TableOptions options;
  options.scores = parsed.has("--scores");
  options.attributes = parsed.has("--attributes");
  const dovel::Dovel& dataset = readStudy(parsed.plain[0]);
  std::string table = dovel::renderTable(dataset.dovelDict(), options, form);
  if (form == dovel::TableForm::Json) table += '\n';
  if (parsed.out) {
    dovel::writeFileAtomically(*parsed.out, table);
  } else {
    std::cout << table;
  }
  return 0;
}

int runCompare(const std::vector<std::string>& arguments) {
  const ToolArguments parsed = toolArguments(arguments, {}, false);
  expectCount(parsed.plain, 1, "compare takes one FILE");
  const std::string form = formChoice(parsed, {"text", "tsv", "json"});
  const dovel::Dovel& dataset = readStudy(parsed.plain[0]);
  const dovel::Comparison comparison = dovel::comparePartitions(dataset.dovelDict());
  if (form == "json") {
    std::cout << dovel::compareJson(comparison) << '\n';
  } else if (form == "tsv") {
    std::cout << dovel::compareTsv(comparison);
  } else {
    std::cout << dovel::compareText(comparison);
  }
  return 0;
}

double widthFrom(const std::string& text) {
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
      value < 100 || value > 100000) {
    throw UsageError{"--width takes a whole number of pixels from 100 to 100000, not \"" + text +
                     "\""};
  }
  return static_cast<double>(value);
}

int runPlot(const std::vector<std::string>& arguments) {
  std::vector<std::string> plain;
  std::optional<std::string> orderBy;
  std::optional<double> width;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto valueOf = [&](std::string_view option) {
      if (i + 1 == arguments.size()) throw UsageError{std::string(option) + " needs a value"};
      return arguments[++i];
    };
    if (argument == "--order-by") {
      orderBy = valueOf(argument);
    } else if (argument.rfind("--order-by=", 0) == 0) {
      orderBy = argument.substr(11);
    } else if (argument == "--width") {
      width = widthFrom(valueOf(argument));
    } else if (argument.rfind("--width=", 0) == 0) {
      width = widthFrom(argument.substr(8));
    } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
      throw UsageError{"unknown option \"" + argument + "\""};
    } else {
      plain.push_back(argument);
    }
  }
  expectCount(plain, 2, "plot takes FILE and OUT");
  const fs::path out = plain[1];
  std::string extension = out.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".svg" && extension != ".png") {
    throw UsageError{"cannot tell the picture's form from \"" + out.string() +
                     "\": name it .svg or .png"};
  }
  if (extension == ".png" && !cli::pngRenderingAvailable()) {
    throw UsageError{
        "this dovel was built without the desktop parts and cannot write PNG; name "
        "OUT .svg"};
  }
  const dovel::Dovel& dataset = readStudy(plain[0]);
  const dovel::Map& document = dataset.dovelDict();
  const dovel::Placements placements = dovel::placeIndividuals(document);
  dovel::PictureOptions options;
  options.width = width;
  if (orderBy) options.reference = dovel::dovelitionByLabel(placements, *orderBy);
  std::string title;
  if (const dovel::Value* name = document.find(dovel::keys::projectName); name && name->isText()) {
    title = name->textView();
  }
  const std::string svg =
      dovel::pictureSvg(dovel::drawPicture(placements, options, title), placements);
  dovel::writeFileAtomically(out, extension == ".svg" ? svg : cli::renderPng(svg));
  return 0;
}

int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw UsageError{"no command given"};
  const std::string& command = arguments[0];
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  const bool help = !rest.empty() && isHelp(rest[0]);

  if (isHelp(command)) {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "dovel " << dovel::kVersion << '\n';
    return 0;
  }
  struct Command {
    std::string_view name;
    std::string_view help;
    int (*run)(const std::vector<std::string>&);
  };
  static constexpr Command kCommands[] = {
      {"json", kJsonHelp, runJson},          {"convert", kConvertHelp, runConvert},
      {"demo", kDemoHelp, runDemo},          {"info", kInfoHelp, runInfo},
      {"check", kCheckHelp, runCheck},       {"table", kTableHelp, runTable},
      {"compare", kCompareHelp, runCompare}, {"plot", kPlotHelp, runPlot}};
  for (const Command& candidate : kCommands) {
    if (candidate.name != command) continue;
    if (help) {
      std::cout << candidate.help;
      return 0;
    }
    return candidate.run(rest);
  }
  throw UsageError{"unknown command \"" + command + "\""};
}

// The error's message for the one line on standard error. A damaged XML file was read as
// Matricial text, and both verdicts belong on the line, the XML parser's first and the file named
// once: "f.xml: not well-formed XML at line 3, column 1: mismatched tag; read as Matricial: line 1:
// no begin statement".
std::string oneLine(const std::exception& error) {
  return dovel::errorLine(error);
}

}  // namespace

// What was printed must have reached standard output: a command whose output could not be
// written (a full disk, a closed pipe, /dev/full) has failed, whatever it did before.
int withOutputWritten(int status) {
  errno = 0;
  std::cout.flush();
  if (std::cout) return status;
  const int reason = errno;
  std::cerr << "dovel: cannot write the output"
            << (reason != 0 ? ": " + std::string(std::strerror(reason)) : std::string()) << '\n';
  return 1;
}

int main(int argc, char* argv[]) {
  try {
    return withOutputWritten(run(std::vector<std::string>(argv + 1, argv + argc)));
  } catch (const UsageError& error) {
    std::cerr << "dovel: " << dovel::messageLine(error.message) << " (see dovel --help)\n";
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "dovel: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    // One line whatever the message holds, and no control character for the terminal: quoted file
    // content is escaped already, while a file name may still hold anything.
    std::cerr << "dovel: " << dovel::messageLine(oneLine(error)) << '\n';
    return 1;
  }
}
