// `dovel consensus FILE`: the subsets that enough of the chosen dovelitions hold identically,
// appended to the study as a new dovelition, and the study written out; or the consensus as a
// report.
#include "dovel_parser/tools/consensus.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/pending_writes.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/study_input.h"
#include "dovel_parser/cli/study_output.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/forms/write_study.h"
#include "dovel_parser/tools/compare.h"

namespace dovel::cli {
namespace {

// Accepts digits only, over the whole text: from_chars takes neither a leading blank nor a plus
// sign, and no minus for an unsigned type. "3" gives 3, while "+3", "3x", "0", an empty text and a
// number too large for size_t raise UsageError.
std::size_t leastNumber(const std::string& text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The test on end catches what follows a valid number: for "3x" from_chars succeeds but stops at
  // the x.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    throw UsageError("--min takes a whole number of dovelitions from 1, not " +
                     quoteForMessage(text));
  }
  return value;
}

// Reads the F of --min-share as a fraction, not a percentage: 0.5 and 1 pass, 0 and 50 do not.
double leastShare(const std::string& text) {
  double share = 0;
  try {
    share = parseReal(text);
  } catch (const std::exception&) {
    // Whatever parseReal raises becomes a usage error, so that a mistyped share ends with status 2
    // like other wrong arguments.
    throw UsageError("--min-share takes a share above 0 and at most 1, not " +
                     quoteForMessage(text));
  }
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(share > 0 && share <= 1)) {
    throw UsageError("--min-share takes a share above 0 and at most 1, not " +
                     quoteForMessage(text));
  }
  return share;
}

// The dovelitions of --of, by number or label, separated by commas.
std::vector<std::string> namesOf(const std::string& list) {
  // Pieces are kept as they stand, empty ones included: "1,,3" gives "1", "" and "3". A label that
  // itself contains a comma is cut in two, so it cannot be named here by its label.
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    names.push_back(list.substr(start, comma - start));
    if (comma == list.size()) break;
    start = comma + 1;
  }
  return names;
}

// Builds the report without printing it, so that the caller decides when it goes out. A form other
// than json and tsv gives the text.
std::string report(const Placements& placements, const Consensus& consensus,
                   const std::string& form) {
  if (form == "json") return consensusJson(placements, consensus) + '\n';
  if (form == "tsv") return consensusTsv(placements, consensus);
  return consensusText(placements, consensus);
}

// Has three outcomes: with -o, the study goes to OUT and the report to standard output; with --to
// alone, only the report is printed; with neither, the changed study goes to standard output.
int runConsensus(const Arguments& arguments) {
  const std::string& path = arguments.operands().at(0);
  if (arguments.has("min") && arguments.has("min-share")) {
    throw UsageError("--min and --min-share both set the votes a subset needs: give one");
  }
  ConsensusRequest request;
  // Each field is set only when its option is given; otherwise the request keeps its own default,
  // from which the rule for the votes follows.
  if (const auto minimum = arguments.value("min")) request.minimum = leastNumber(*minimum);
  if (const auto share = arguments.value("min-share")) request.minimumShare = leastShare(*share);
  if (const auto of = arguments.value("of")) request.of = namesOf(*of);
  const std::optional<std::string> to = arguments.value("to");
  const std::optional<std::string> out = arguments.value("output");
  request.label = Text(arguments.value("label").value_or("consensus"));

  // Taken by non-const reference, because the consensus is appended to this very study further
  // down.
  ReadStudy& study = readStudyToChange(path);
  // Taken before the consensus is appended, so the new dovelition is not among the voters and the
  // reports below describe the study as it was read.
  const Placements placements = placeIndividuals(study.dovel.dovelDict());
  const Consensus consensus = consensusOfStudy(placements, request, study.name);

  // Only a report: the study is not written.
  if (!out && to) {
    std::cout << report(placements, consensus, *to);
    return 0;
  }
  // Comes after the return for a report alone and before both ways of writing, so the file and
  // standard output receive the same extended study.
  appendConsensusToStudy(study.dovel, placements, consensus, request, study.name);
  if (out) {
    // An OUT of another extension is written in the study's own form, or as XML where the
    // Matricial form cannot hold it.
    const std::optional<Form> named = formOfPath(*out);
    // A known extension of OUT decides the form, even when it differs from that of FILE.
    const Form form = named ? *named : formNotedToHold(study.dovel, study.form, *out);
    std::string text;
    StringSink sink(text);
    // Written to memory first: if the study cannot be written in that form, the error comes before
    // OUT is touched.
    writeStudy(study.dovel, form, sink, *out);
    // The study replaces OUT only once the report has reached standard output.
    PendingWrites outputs;
    outputs.add(*out, text);
    writeStandardOutput(report(placements, consensus, to.value_or("text")), "report");
    // Has to stay after writeStandardOutput: if that raises an error, the commit is not reached
    // and OUT keeps its former content.
    outputs.commitAll();
    return 0;
  }
  // Reached with neither -o nor --to. Standard output has no extension to go by, so the study's
  // own form is the starting point.
  const Form form = formNotedToHold(study.dovel, study.form, "standard output");
  StandardOutputSink sink;
  writeStudy(study.dovel, form, sink, "standard output");
  // Flushed before the status is returned, so that success is not reported ahead of the last
  // bytes.
  sink.flush();
  return 0;
}

}  // namespace

// Declared here too, so that the constant has external linkage wherever the list is built.
extern const Command consensusCommand;
// One operand at least and at most, which is what at(0) in runConsensus relies on. This table has
// no --json shorthand, so the handler reads --to directly.
const Command consensusCommand = {
    "consensus",
    "the subsets that most partitions of a study share, as a new dovelition",
    "FILE",
    1,
    1,
    {
        {"min", 0, "N", "a subset must occur identically in at least N of the dovelitions"},
        {"min-share", 0, "F", "... in at least the share F (above 0, at most 1) of them"},
        {"of", 0, "D,...",
         "the dovelitions that vote, by number or label, separated by commas (all by default)"},
        {"label", 0, "L", "the new dovelition's label (consensus by default)"},
        {"output", 'o', "OUT",
         "write the study with the consensus to OUT, in the form of its extension (.dovel, .xml) "
         "or the study's own, and print the consensus"},
        {"to", 0, "text|tsv|json",
         "print the consensus in this form; without -o, print only the consensus"},
    },
    "The subsets (as member sets) that occur identically in at least N of the chosen\n"
    "dovelitions (by default in more than half of them) become the subsets of a new\n"
    "dovelition, appended to the study. Each is scored by its support, the share of the\n"
    "dovelitions that hold it (subset_score_type = support). Individuals in no such subset\n"
    "stay unplaced and are listed.\n"
    "\n"
    "With N at most half, subsets that qualify may overlap: they are taken by falling\n"
    "vote, a subset that overlaps one already taken is left out, and overlapping subsets\n"
    "with equal votes are all left out (their individuals stay unplaced).\n"
    "\n"
    "Without -o or --to, the study with the consensus goes to standard output in its own\n"
    "form. A label that a dovelition of the study already carries is refused.\n",
    runConsensus,
};

}  // namespace dovel::cli
