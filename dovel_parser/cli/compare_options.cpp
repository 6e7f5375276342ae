/*
 * Holds the option rows and help text for the analyses of compare, and a handler that carries them
 * out. The handler settles the output form and refuses options that conflict before it reads the
 * study. It then takes one of two paths: through the placements of the individuals for --reference
 * and --individuals, or through the comparison of every pair. Each path ends in one string,
 * printed in a single step.
 */
#include "dovel_parser/cli/compare_options.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/tools/compare.h"

namespace dovel::cli {

// The extern declaration in the header gives this const external linkage, so the header has to
// stay included here; the same holds for the description below.
const std::vector<Option> kCompareAnalysisOptions = {
    {"index", 0, "LIST",
     "the indices the text shows, one matrix each, separated by commas: ari, mr, rand, ctax, nmi, "
     "vi, or all (the default)"},
    {"reference", 0, "D",
     "how every other dovelition keeps, splits or lumps the subsets of dovelition D (its number "
     "or its label)"},
    {"individuals", 0, nullptr,
     "for each individual, the share of pairs of dovelitions that place it with the same "
     "companions, lowest first"},
};

const char* const kCompareAnalysisDescription =
    "For every pair of dovelitions, over the individuals that both place (one that a\n"
    "dovelition places in several subsets counts in the first): the adjusted Rand index\n"
    "(ari), the match ratio (mr), the Rand index (rand), the taxonomic congruence index\n"
    "Ctax (ctax), the normalized mutual information (nmi) and the variation of\n"
    "information in bits (vi); the identical subsets and the individuals compared. For\n"
    "each dovelition, the means of the adjusted Rand index, the match ratio and Ctax over\n"
    "the others, and Rtax over the individuals that all place. An index that no\n"
    "individual can give is shown \"-\" (null in JSON, empty in TSV).\n"
    "\n"
    "With --reference D, for each other dovelition: which subsets of D it matches\n"
    "exactly, which it splits (into which subsets) and which it lumps (with which others\n"
    "of D). With --individuals: the individuals whose companions depend on the method.\n";

namespace {

// A study read by a command lives until the process ends: freeing its records one by one just
// before the exit would cost time and gain nothing.
const ReadStudy& readUntilExit(const std::string& path) {
  // release() gives up ownership, so the study is never destroyed and the reference stays valid
  // until the process ends. Each call leaves one more study in memory, which suits a command that
  // reads one file per run.
  return *std::make_unique<ReadStudy>(read(Source::file(path))).release();
}

// Turns the LIST of --index into indices without repeats, in the order named: "vi,ari,vi" gives
// vi, then ari. UsageError stops it at the first unknown name.
std::vector<AgreementIndex> indicesFrom(const std::string& list) {
  std::vector<AgreementIndex> indices;
  std::size_t start = 0;
  while (true) {
    // Without a further comma the piece runs to the end of the list, and the equality with
    // list.size() is then what ends the loop.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    if (name == "all") {
      // Adds every index even if some were named before; the pass after the loop removes the
      // repeats.
      for (const AgreementIndex index : allAgreementIndices()) indices.push_back(index);
    } else if (const std::optional<AgreementIndex> index = agreementIndexNamed(name)) {
      indices.push_back(*index);
    } else {
      throw UsageError("--index: no index " + quoteForMessage(name) + "; the indices are " +
                       agreementIndexNames() + ", or all");
    }
    if (comma == list.size()) break;
    // Steps over the comma. After a trailing comma start equals the size, which substr still
    // accepts, and yields an empty name.
    start = comma + 1;
  }
  // Each index once, where it was first named.
  std::vector<AgreementIndex> once;
  for (const AgreementIndex index : indices) {
    if (std::find(once.begin(), once.end(), index) == once.end()) once.push_back(index);
  }
  return once;
}

// Settles the form from --to and --json together, whatever their order: --json beside --to json is
// accepted, beside --to tsv it is an error, and with neither the form is text.
std::string outputForm(const Arguments& arguments) {
  // With --to given twice, the last value counts.
  std::string form = arguments.value("to").value_or("text");
  if (arguments.has("json")) {
    if (arguments.has("to") && form != "json") {
      throw UsageError("--json and --to " + quoteForMessage(form) + " ask for two forms");
    }
    form = "json";
  }
  // Checked here so that runCompare can treat a form other than json and tsv as text.
  if (form != "text" && form != "tsv" && form != "json") {
    throw UsageError("--to takes text, tsv or json, not " + quoteForMessage(form));
  }
  return form;
}

}  // namespace

// Checks the arguments in full, then reads the study and prints one report. The status is 0
// whatever the partitions look like; failures leave as exceptions.
int runCompare(const Arguments& arguments) {
  // Guards the access to operands()[0] below, whatever limits the table of the calling command
  // sets.
  if (arguments.operands().size() != 1) throw UsageError("compare takes one FILE");
  const std::string form = outputForm(arguments);
  const bool reference = arguments.has("reference");
  const bool individuals = arguments.has("individuals");
  // The branches below would otherwise silently prefer --reference.
  if (reference && individuals) {
    throw UsageError("--reference and --individuals are two reports: ask for one at a time");
  }
  // Without --index the text shows every index.
  std::vector<AgreementIndex> shown = allAgreementIndices();
  if (arguments.has("index")) {
    if (reference || individuals) {
      throw UsageError(
          "--index chooses the matrices of the agreement, which --reference and "
          "--individuals do not show");
    }
    // Only the text can be narrowed: the other two forms are built without the list of chosen
    // indices.
    if (form != "text") {
      throw UsageError("--index chooses what the text shows; TSV and JSON carry every index");
    }
    shown = indicesFrom(*arguments.value("index"));
  }

  // The last step that depends on a file; the usage errors above are raised without opening it.
  const ReadStudy& study = readUntilExit(arguments.operands()[0]);
  std::string out;
  if (reference || individuals) {
    const Placements placements = placeIndividuals(study.dovel.dovelDict());
    if (reference) {
      // D is looked up in the same placements that the comparison uses, so the result refers to a
      // dovelition of that set.
      const ReferenceComparison comparison = compareWithReference(
          placements, findDovelition(placements, *arguments.value("reference")));
      out = form == "json"  ? referenceJson(placements, comparison) + '\n'
            : form == "tsv" ? referenceTsv(placements, comparison)
                            : referenceText(placements, comparison);
    } else {
      const std::vector<IndividualStability> stability = individualStability(placements);
      out = form == "json"  ? stabilityJson(placements, stability) + '\n'
            : form == "tsv" ? stabilityTsv(placements, stability)
                            : stabilityText(placements, stability);
    }
  } else {
    // Starts from the dovelitions directly; the placements are built only for the other two
    // reports.
    const Comparison comparison = comparePartitions(study.dovel.dovelDict());
    out = form == "json"  ? agreementJson(comparison) + '\n'
          : form == "tsv" ? agreementTsv(comparison)
                          : agreementText(comparison, shown);
  }
  // Nothing has been printed before this point, so a failure in a comparison leaves standard
  // output empty.
  std::cout << out;
  return 0;
}

}  // namespace dovel::cli
