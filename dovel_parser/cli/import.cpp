// dovel import: other programs' partitions into one study.
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "dovel_parser/base/date_text.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/study_output.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/import_files.h"
#include "dovel_parser/import/layouts.h"
#include "dovel_parser/import/study_import.h"

namespace dovel::cli {

namespace {

// Turns the options that shape the import into an ImportSettings, throwing UsageError for values
// and combinations that the option table alone cannot refuse. runImport calls it first, so a wrong
// call ends before an input is opened.
ImportSettings settingsFrom(const Arguments& arguments) {
  ImportSettings settings;
  if (const auto match = arguments.value("match")) {
    // parseArguments has already held the value to the table's exact|loose, so after it this throw
    // is reached only if the table and idMatchFromName come to disagree.
    const std::optional<IdMatch> parsed = idMatchFromName(*match);
    if (!parsed) throw UsageError("--match takes exact or loose, not " + escapeForMessage(*match));
    settings.match = *parsed;
  }
  if (const auto header = arguments.value("header")) {
    if (*header != "yes" && *header != "no") {
      throw UsageError("--header takes yes or no, not " + escapeForMessage(*header));
    }
    settings.read.header = *header == "yes";
  }
  // --column and --group fill the same field. --column has to be stored first, because the check
  // below compares against it: "--column A --group A" passes, "--column A --group B" is refused.
  if (const auto column = arguments.value("column")) settings.read.column = *column;
  if (const auto group = arguments.value("group")) {
    if (settings.read.column && *settings.read.column != *group) {
      throw UsageError("--group and --column name the same column; give one of them");
    }
    settings.read.column = *group;
  }
  if (const auto id = arguments.value("id")) settings.read.idColumn = *id;
  settings.read.allowSingletons = arguments.has("allow-singletons");
  settings.label = arguments.value("label");
  settings.addIndividuals = arguments.has("add-individuals");
  // One label cannot name the partitions of several files, so the number of operands decides:
  // "--label X a.csv" is accepted, "--label X a.csv b.csv" is a usage error.
  if (settings.label && arguments.operands().size() > 1) {
    throw UsageError(
        "--label names the partitions of one input; with several, each is named by "
        "its file");
  }
  if (settings.addIndividuals && !arguments.has("into")) {
    throw UsageError("--add-individuals adds to the study of --into");
  }
  return settings;
}

// Settles each option first, then reads the inputs, builds the study and writes it together with
// the report. Keep that order: a usage error then costs no reading, and a failed read leaves no
// output behind.
int runImport(const Arguments& arguments) {
  const ImportSettings settings = settingsFrom(arguments);
  // Stays empty without --format. The same value goes into every ImportFile below, so a given
  // format holds for all operands.
  std::optional<ImportFormat> format;
  if (const auto name = arguments.value("format")) {
    format = importFormatFromName(*name);
    if (!format) throw UsageError("--format: no import format " + escapeForMessage(*name));
  }
  const std::optional<std::string> project = arguments.value("project");
  // The date as the user wrote it, once it reads as a date.
  const std::optional<std::string> date = arguments.value("date");
  if (date) {
    try {
      // Called only for its exception; the parsed result is dropped and the user's own text is
      // stored later. Rethrowing as UsageError makes the program end with status 2 and a pointer
      // to the command's help, where a ValueError would end it with status 1.
      parseDateText(*date);
    } catch (const ValueError& failure) {
      throw UsageError("--date " + escapeForMessage(*date) + ": " + failure.what());
    }
  }
  const std::string out = arguments.value("output").value_or("-");
  // Runs before any input is read, so an output name it refuses does not cost the user a whole
  // import first.
  checkStudyOutput(out);
  const bool verbose = arguments.has("verbose");

  std::vector<ImportFile> files;
  for (const std::string& path : arguments.operands()) files.push_back({path, format});
  std::optional<ReadStudy> into;
  if (const auto path = arguments.value("into")) into = read(Source::file(*path));
  // Every input is read before anything is built, and nothing is written unless all of them read.
  std::function<void(const std::string&, ImportFormat)> told;
  if (verbose) {
    told = [](const std::string& name, ImportFormat layout) {
      std::cerr << messageLine(name) << ": read as " << importFormatName(layout) << '\n';
    };
  }
  // The study of --into is passed as a pointer to the local optional, null without the option; the
  // local outlives the call. Without --verbose, told is an empty std::function, which must be
  // tested before it is called, since calling an empty one throws.
  ImportedStudy result = importFiles(files, settings, into ? &*into : nullptr, told);
  // Set on the finished study, after importFiles, so that the values of the options are the last
  // ones it is given.
  if (project) result.study.dovel.set_project_name(Text(*project));
  if (date) result.study.dovel.dovelDict().set(Text(keys::date), Value(Text(*date)));

  // The study and the report are written together: a report that cannot be written leaves the
  // study's file as it was, and the other way round.
  PendingWrites outputs;
  if (const auto report = arguments.value("report")) {
    outputs.add(*report, importReportJson(result.report));
  }
  writeStudyOutput(result.study.dovel, out, outputs);
  outputs.commitAll();
  // Comes after commitAll, so the report is printed only once the files are in place. It goes to
  // standard error because the study itself may be on standard output.
  std::cerr << importReportText(result.report, verbose);
  return 0;
}

// The --format choices, from the table of layouts.
const char* formatChoices() {
  // The option table keeps only the char pointer, so the string must live as long as
  // importCommand. A static local does; a plain local would leave the pointer dangling. The names
  // are joined with "|" because choicesOf splits at that character, which makes parseArguments
  // refuse a format outside the list.
  static const std::string choices = importLayoutNames("|");
  return choices.c_str();
}

}  // namespace

// A const at namespace scope has internal linkage unless it was declared extern before. Without
// this declaration other units could not link to the command.
extern const Command importCommand;
// This table drives parsing and help alike. An option that the handler asks for must have a row
// here, or Arguments throws std::logic_error. A null argument makes a flag, and an argument
// containing "|" is a closed list of values.
const Command importCommand = {
    "import",
    "other programs' partitions (tables, ASAP, ABGD, PTP, mPTP, GMYC, BPP) into one study",
    "FILE...",
    1,
    kAnyNumber,
    {
        {"format", 0, formatChoices(),
         "read every FILE in this layout instead of telling it from the first lines"},
        {"label", 0, "LABEL", "the label of the partitions of the one FILE"},
        {"into", 0, "STUDY", "start from this study and append the partitions to it"},
        {"add-individuals", 0, nullptr, "with --into: add ids that the study does not hold"},
        {"match", 0, "exact|loose",
         "match ids as written (exact), or also across letter case and the separators _, space "
         "and | (loose)"},
        {"header", 0, "yes|no", "whether a two-column table's first row is a header"},
        {"column", 0, "NAME", "the heading of a table's group column"},
        {"group", 0, "HEADING", "the same as --column: the heading of a table's group column"},
        {"id", 0, "HEADING", "the heading of a table's id column (by default the first)"},
        {"allow-singletons", 0, nullptr,
         "take a wide table's column in which every value differs as a partition of everyone "
         "alone"},
        {"project", 0, "NAME", "the study's project name"},
        {"date", 0, "DATE", "the study's date (YYYY-MM-DD, or with a time)"},
        {"report", 0, "FILE",
         "write the import report as JSON to FILE, together with the study or not at all"},
        {"verbose", 0, nullptr,
         "say which layout each FILE was read as, and list the ids some partitions leave out"},
        {"output", 'o', "OUT",
         "the study: OUT.dovel or OUT.xml, or - for Matricial text (XML where that form cannot "
         "hold it) on "
         "standard output (the default)"},
    },
    "Each partition found in the FILEs becomes one dovelition, its groups the subsets and a\n"
    "group's support the subset's score. A partition is labelled by --label, else by its own\n"
    "name in the file (a column heading, a rank), else by the file's name without extension;\n"
    "labels that repeat are numbered. The study's individuals are the ids of all FILEs in the\n"
    "order first met. The import report goes to standard error. STUDY itself is changed only\n"
    "when -o names it, and then only once the new study is complete.",
    runImport,
    nullptr,
    // Other programs' results have any name.
    "*",
};

}  // namespace dovel::cli
