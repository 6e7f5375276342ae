// dovel merge: the dovelitions of several studies in one.
#include "dovel_parser/import/merge.h"

#include <iostream>
#include <string>
#include <vector>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/study_output.h"
#include "dovel_parser/forms/read_study.h"

namespace dovel::cli {

namespace {

// Checks the options and the output name before reading a study, merges, writes the result, and
// only then reports the loose matches.
int runMerge(const Arguments& arguments) {
  IdMatch match = IdMatch::Exact;
  if (const auto name = arguments.value("match")) {
    const std::optional<IdMatch> parsed = idMatchFromName(*name);
    if (!parsed) throw UsageError("--match takes exact or loose, not " + escapeForMessage(*name));
    match = *parsed;
  }
  // None is the state without --prefer: two studies that give a value differently then end the
  // merge with an error instead of one of them winning silently.
  MergePreference preference = MergePreference::None;
  if (const auto prefer = arguments.value("prefer")) {
    if (*prefer == "first") {
      preference = MergePreference::First;
    } else if (*prefer == "last") {
      preference = MergePreference::Last;
    } else {
      throw UsageError("--prefer takes first or last, not " + escapeForMessage(*prefer));
    }
  }
  // Unlike import, merge has no default output. The option table cannot mark an option as
  // required, so the handler has to refuse the call itself.
  const std::optional<std::string> out = arguments.value("output");
  if (!out) throw UsageError("merge needs -o OUT (OUT.dovel, OUT.xml, or - for standard output)");
  checkStudyOutput(*out);

  std::vector<ReadStudy> studies;
  studies.reserve(arguments.operands().size());
  for (const std::string& path : arguments.operands()) studies.push_back(read(Source::file(path)));
  // The inputs hold pointers into studies, so this loop must stay after the one that fills the
  // vector. A later push_back could move the elements and leave the pointers dangling.
  std::vector<MergeInput> inputs;
  for (const ReadStudy& study : studies) inputs.push_back({study.name, &study.dovel});

  const MergeResult result = mergeStudies(inputs, match, preference);
  writeStudyOutput(result.dovel, *out);
  // Loose matches join ids that are spelled differently, so each is named for the user to check.
  // The lines go to standard error, apart from a study written to standard output.
  for (const LooseMatch& loose : result.looseMatches) {
    std::cerr << messageLine(loose.file) << ": " << quoteForMessage(loose.id)
              << " matched loosely to " << quoteForMessage(loose.matched) << '\n';
  }
  return 0;
}

}  // namespace

// Declared extern first because a namespace-scope const is otherwise local to its unit. The
// minimum of 2 operands makes parseArguments refuse a single study with "merge takes STUDY
// STUDY...".
extern const Command mergeCommand;
const Command mergeCommand = {
    "merge",
    "the dovelitions of several studies in one",
    "STUDY STUDY...",
    2,
    kAnyNumber,
    {
        {"match", 0, "exact|loose",
         "match individuals by id as written (exact), or also across letter case and the "
         "separators _, space and | (loose)"},
        {"prefer", 0, "first|last",
         "where two studies give an individual's attribute or a location differently, keep the "
         "value of the first or of the last"},
        {"output", 'o', "OUT",
         "the merged study: OUT.dovel or OUT.xml, or - for Matricial text (XML where that form "
         "cannot "
         "hold it) on "
         "standard output"},
    },
    "The individuals are those of every STUDY, matched by id, in the order first met; the "
    "dovelitions follow one another, study after study, labels that repeat numbered. The project "
    "name and date are the first study's that gives them (the last's with --prefer last). Without "
    "--prefer, a value that two studies give differently ends the merge with an error naming both.",
    runMerge,
};

}  // namespace dovel::cli
