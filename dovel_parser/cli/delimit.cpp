// dovel delimit: a delimitation method run here on a tree, its result a dovelition of a study.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/study_input.h"
#include "dovel_parser/cli/study_output.h"
#include "dovel_parser/delimit/delimitation_study.h"
#include "dovel_parser/delimit/method.h"
#include "dovel_parser/delimit/replicates.h"
#include "dovel_parser/delimit/report.h"
#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/tree/newick.h"

namespace dovel::cli {

namespace {

// The table is built on the first call and handed out by reference. delimitOptions copies it as
// the start of the full table, and settingsFor searches it to tell shared options from a method's
// own. An option added here is therefore accepted with every method and is never passed on to the
// method's settings.
const std::vector<Option>& commonOptions() {
  static const std::vector<Option> options = {
      {"into", 0, "STUDY", "append the delimitation to this study instead of making a new one"},
      {"output", 'o', "OUT",
       "the study: OUT.dovel or OUT.xml, or - for Matricial text on standard output (the "
       "default)"},
      {"label", 0, "LABEL",
       "the dovelition's label (default: the method's name, numbered on "
       "repeats)"},
      {"match", 0, "exact|loose",
       "with --into: match tips to ids as written (exact), or also across letter case and the "
       "separators _, space and | (loose)"},
      {"add-individuals", 0, nullptr, "with --into: add tips that the study does not hold"},
      {"replicates", 0, "FILE",
       "replicate trees (Newick, one per line, or a NEXUS trees block): each species' support "
       "is the share of them whose delimitation holds exactly its members"},
      {"burnin", 0, "N", "leave out the first N replicate trees"},
      {"jobs", 'j', "N", "delimit the replicates on N threads (default: every core)"},
      {"report", 0, "FILE", "write the report to FILE instead of standard error"},
      {"to", 0, "text|tsv|json", "the report's form (default: text)"},
  };
  return options;
}

// The common options, then every method's options once each, in the order of the methods'
// table: the option table of `dovel delimit` grows with the methods and needs no row of its own.
std::vector<Option> delimitOptions() {
  // A copy, so that the methods' options appended below do not reach the shared table, which
  // settingsFor needs to hold the common options alone.
  std::vector<Option> options = commonOptions();
  for (const delimit::Method* method : delimit::methods()) {
    for (const delimit::MethodOption& option : method->options) {
      // Names are compared as text. When two methods share an option, the row of the earlier one
      // stays, with its argument and help; a method's option named like a common one gets no row
      // either, and settingsFor then treats it as common.
      const bool known = std::any_of(options.begin(), options.end(), [&](const Option& other) {
        return std::string_view(other.name) == option.name;
      });
      if (!known) options.push_back({option.name, 0, option.argument, option.help});
    }
  }
  return options;
}

// Joins the names in the order of the methods' table, for the message about an unknown method.
std::string methodNames() {
  std::string names;
  for (const delimit::Method* method : delimit::methods()) {
    if (!names.empty()) names += ", ";
    names += method->name;
  }
  return names;
}

// An option that was not given yields 0 whatever the least value is. With a least of 1, as for
// --jobs, a result of 0 can therefore only mean that the option is absent, since a typed 0 is
// refused.
std::size_t countOption(const Arguments& arguments, const char* name, std::size_t least) {
  const std::optional<std::string> text = arguments.value(name);
  if (!text) return 0;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars accepts no leading blank, plus or minus sign here and reports an empty text or a
  // number too large for the type as an error. It stops without error at the first character that
  // is no digit, so the test of the end is what refuses "4x".
  if (error != std::errc() || end != text->data() + text->size() || value < least) {
    // With a least of 1 the message reads "--jobs takes a whole number of 1 or more, not ...";
    // with a least of 0 the middle clause is left out.
    throw UsageError(std::string("--") + name + " takes a whole number" +
                     (least > 0 ? " of " + std::to_string(least) + " or more" : "") + ", not " +
                     escapeForMessage(*text));
  }
  return value;
}

// The method's settings from the options given; an option of another method is refused.
delimit::Settings settingsFor(const delimit::Method& method, const Arguments& arguments) {
  delimit::Settings settings;
  const std::vector<Option>& common = commonOptions();
  for (const auto& given : arguments.given()) {
    // Named, not bound: clang 14 does not capture structured bindings in lambdas.
    const std::string& name = given.first;
    const bool isCommon = std::any_of(common.begin(), common.end(),
                                      [&](const Option& option) { return option.name == name; });
    // Common options are read by name elsewhere in this file; the method never sees them.
    if (isCommon) continue;
    const bool ours =
        std::any_of(method.options.begin(), method.options.end(),
                    [&](const delimit::MethodOption& option) { return option.name == name; });
    // The command's option table is the union over all methods, so an option of another method
    // gets through the parsing of the command line and has to be stopped here.
    if (!ours) throw UsageError("--" + name + " is not an option of " + method.name);
    // An option that takes no argument has no value; it is still set, with empty text, so that the
    // settings show it was given.
    settings.set(name, given.second.value_or(""));
  }
  return settings;
}

ImportSettings importSettingsFrom(const Arguments& arguments) {
  ImportSettings settings;
  if (const auto match = arguments.value("match")) {
    const std::optional<IdMatch> parsed = idMatchFromName(*match);
    if (!parsed) throw UsageError("--match takes exact or loose, not " + escapeForMessage(*match));
    settings.match = *parsed;
  }
  settings.label = arguments.value("label");
  settings.addIndividuals = arguments.has("add-individuals");
  // Without --into the study is made new from the input's own tips or sequences, so there is no
  // study they could be missing from.
  if (settings.addIndividuals && !arguments.has("into")) {
    throw UsageError("--add-individuals adds to the study of --into");
  }
  return settings;
}

// Writes the study and the report file only once both texts are complete, and replaces each
// file only once both are on disk.
void writeOutputs(const std::string& out, const std::string& studyText,
                  const std::optional<std::string>& reportPath, const std::string& reportText) {
  // Both writers live in the function's scope rather than in the blocks below, because neither may
  // be committed before the other has finished writing. A report that cannot be written thus fails
  // while the study's file is still uncommitted.
  std::optional<AtomicFileWriter> studyFile, reportFile;
  if (out != "-") {
    studyFile.emplace(out);
    studyFile->write(studyText);
    studyFile->finishWriting();
  }
  if (reportPath) {
    reportFile.emplace(*reportPath);
    reportFile->write(reportText);
    reportFile->finishWriting();
  }
  if (studyFile) studyFile->commit();
  if (reportFile) reportFile->commit();
  // Text sent to standard output cannot be taken back, so it goes out only after the report's file
  // is in place. The flush comes before the test because a buffered stream may show a failed write
  // only then.
  if (out == "-") {
    std::cout.write(studyText.data(), static_cast<std::streamsize>(studyText.size()));
    std::cout.flush();
    if (!std::cout) throw FileError("standard output: cannot write the study");
  }
  // The report comes last, so it is not printed when any step above throws.
  if (!reportPath) std::cerr << reportText;
}

// Works in the order options, input, delimitation, study, output. writeOutputs is the only step
// here that opens the output files, and it comes at the end, so an error in the method or in
// building the study is thrown before either is opened.
int runDelimit(const Arguments& arguments) {
  const std::string& name = arguments.operands()[0];
  const delimit::Method* method = delimit::methodNamed(name);
  if (!method) {
    throw UsageError("no delimitation method " + escapeForMessage(name) +
                     " (methods: " + methodNames() + ")");
  }
  const delimit::Settings settings = settingsFor(*method, arguments);
  const ImportSettings importSettings = importSettingsFrom(arguments);
  const std::string out = arguments.value("output").value_or("-");
  // Done before any input is read, so that an output refused here does not cost a whole run.
  checkStudyOutput(out);
  const std::string form = arguments.value("to").value_or("text");
  const std::size_t burnin = countOption(arguments, "burnin", 0);
  const std::size_t jobs = countOption(arguments, "jobs", 1);
  // Asks whether the option was given, not whether the number is above 0, so "--burnin 0" without
  // replicates is refused too.
  if (arguments.has("burnin") && !arguments.has("replicates")) {
    throw UsageError("--burnin drops trees of --replicates");
  }
  const std::string& input = arguments.operands()[1];

  // The inputs hold pointers to the tree, the alignment and the replicates, which are declared at
  // this level so that they outlive the call of delimit. Only one of tree and alignment is read,
  // as the method's input kind says; the pointer to the other is not set.
  delimit::MethodInputs inputs;
  inputs.name = input;
  PhyloTree tree;
  Alignment alignment;
  if (method->input == delimit::MethodInput::Tree) {
    tree = readFirstTree(input);
    inputs.tree = &tree;
  } else {
    alignment = readAlignmentFile(input);
    inputs.alignment = &alignment;
  }
  std::vector<PhyloTree> replicates;
  if (const auto path = arguments.value("replicates")) {
    if (method->input != delimit::MethodInput::Tree) {
      throw UsageError("--replicates are trees, for a method on a tree");
    }
    replicates = delimit::readReplicateTrees(*path, burnin, jobs);
    inputs.replicates = &replicates;
    inputs.replicatesName = *path;
  }
  // This is 0 when --jobs was not given, the case for which the option's help promises every core.
  inputs.threads = jobs;

  delimit::Delimitation delimitation = delimit::delimit(*method, inputs, settings);
  // A reference into the delimitation's result: the entries set below join those already there and
  // are printed by delimitReport at the end.
  Map& report = delimitation.result.report;
  if (const auto path = arguments.value("replicates")) {
    if (burnin > 0) report.set("burn-in", static_cast<std::int64_t>(burnin));
  }

  std::optional<ReadStudy> into;
  if (const auto path = arguments.value("into")) into = read(Source::file(*path));
  // Points into the optional above, which must stay alive and unchanged until the study is built.
  // It is null without --into.
  const Dovel* intoStudy = into ? &into->dovel : nullptr;
  const std::string intoName = into ? into->name : std::string();
  const ImportResult study =
      method->input == delimit::MethodInput::Tree
          ? delimit::delimitationStudy(delimitation.result.partition, tree, input, importSettings,
                                       intoStudy, intoName)
          : delimit::delimitationStudy(delimitation.result.partition, alignment, importSettings,
                                       intoStudy, intoName);
  // The label is taken from the finished study and not from the settings, because without --label
  // it is chosen while the study is built, with a number when the name repeats. The study has one
  // input with one partition, hence the two zeros.
  const std::string label = study.report.inputs.at(0).partitions.at(0).label;
  report.set("dovelition", label);
  if (!study.report.added.empty()) {
    report.set("individuals added", static_cast<std::int64_t>(study.report.added.size()));
  }

  const std::string studyText = studyOutputText(study.dovel, out);
  // The report's text is made as an argument, so it is complete, or has thrown, before
  // writeOutputs opens a file.
  writeOutputs(out, studyText, arguments.value("report"), delimit::delimitReport(report, form));
  return 0;
}

}  // namespace

// A const object at namespace scope is visible only in its own file unless it is first declared
// extern; the declaration lets other files refer to this command.
extern const Command delimitCommand;
// The option table is computed while this object is initialised, before main in practice, so
// methods() has to be usable by then. commonOptions() is, whatever the order of the files, because
// its table is a static inside the function.
const Command delimitCommand = {
    "delimit",
    "delimit species here (PTP and mPTP on a tree, threshold clusters on an alignment) into a "
    "study",
    "METHOD INPUT",
    2,
    2,
    delimitOptions(),
    "Runs METHOD on INPUT (for a method on a tree, the first tree of a Newick or NEXUS file; for\n"
    "one on sequences, a FASTA or PHYLIP alignment) and writes a study with the delimitation as\n"
    "one dovelition: a new study whose individuals are the tips in tree order (the sequences in\n"
    "their order), or STUDY with the dovelition appended. The dovelition keeps the method's best\n"
    "score and its type; with --replicates each subset's score is its support. The report of what "
    "was done\n"
    "goes to standard error, or to --report FILE. Nothing is written when anything fails.\n"
    "Each method takes only its own options.",
    runDelimit,
    nullptr,
    "- *",
};

}  // namespace dovel::cli
