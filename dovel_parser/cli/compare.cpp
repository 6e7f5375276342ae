// `dovel compare FILE`: how far the partitions of a study agree, pair by pair and index by index;
// how the other dovelitions keep, split or lump the subsets of a reference (--reference); and
// which individuals the methods place with changing companions (--individuals).
#include "dovel_parser/tools/compare.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/parse_options.h"
#include "dovel_parser/cli/study_input.h"
#include "dovel_parser/document/dovelition_name.h"
#include "dovel_parser/document/placement.h"

namespace dovel::cli {

namespace {

// Reads the LIST of --index piece by piece and raises UsageError at the first name that is no
// index. Blanks are not trimmed, and an empty piece, such as the one after the comma in "ari,", is
// looked up like any other name.
std::vector<AgreementIndex> indicesFrom(const std::string& list) {
  std::vector<AgreementIndex> indices;
  std::size_t start = 0;
  while (true) {
    // find gives npos when no comma is left; min turns that into the end of the list. For
    // "ari,nmi" the comma is at 3, then start is 4 and the second piece ends at 7, the size.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string name = list.substr(start, comma - start);
    if (name == "all") {
      // "all" may stand beside other names: "nmi,all" puts nmi first and the rest after it in
      // their usual order, once the repeats are dropped below.
      for (const AgreementIndex index : allAgreementIndices()) indices.push_back(index);
    } else if (const std::optional<AgreementIndex> index = agreementIndexNamed(name)) {
      indices.push_back(*index);
    } else {
      throw UsageError("--index: no index " + quoteForMessage(name) + "; the indices are " +
                       agreementIndexNames() + ", or all");
    }
    // Tested after the piece has been used, so that the last one, which no comma follows, counts
    // too.
    if (comma == list.size()) break;
    start = comma + 1;
  }
  // Each index once, where it was first named.
  std::vector<AgreementIndex> once;
  // A linear search instead of a sort keeps the order in which the user named the indices, which
  // is the order handed to the text report.
  for (const AgreementIndex index : indices) {
    if (std::find(once.begin(), once.end(), index) == once.end()) once.push_back(index);
  }
  return once;
}

// Checks the combination of options, reads the study, then builds one of three reports: the
// reference, the individuals or the agreement of every pair. It sits in the unnamed namespace,
// apart from the function of the same name that compare_options.h declares; with that header
// included here, the name in the table below would be ambiguous.
int runCompare(const Arguments& arguments) {
  const std::string form = chosenForm(arguments, "text");
  const bool reference = arguments.has("reference");
  const bool individuals = arguments.has("individuals");
  if (reference && individuals) {
    throw UsageError("--reference and --individuals are two reports: ask for one at a time");
  }
  std::vector<AgreementIndex> shown = allAgreementIndices();
  if (arguments.has("index")) {
    if (reference || individuals) {
      throw UsageError(
          "--index chooses the matrices of the agreement, which --reference and "
          "--individuals do not show");
    }
    // Refused rather than ignored, because only agreementText takes the chosen indices.
    if (form != "text") {
      throw UsageError("--index chooses what the text shows; TSV and JSON carry every index");
    }
    // The has() test above is what makes the dereference valid. When --index is given twice,
    // value() returns the last list, so the lists are not joined.
    shown = indicesFrom(*arguments.value("index"));
  }

  // Read only after the options have been checked, so that a wrong combination is reported without
  // waiting for the file.
  const ReadStudy& study = readStudy(arguments.operands()[0]);
  std::string out;
  if (reference || individuals) {
    // Both of these reports work from the placements, whereas the agreement below starts from the
    // dovelitions themselves.
    const Placements placements = placeIndividuals(study.dovel.dovelDict());
    if (reference) {
      const ReferenceComparison comparison = compareWithReference(
          placements, resolveDovelition(placements, *arguments.value("reference"), study.name));
      // JSON gets its newline here; the TSV and the text are taken as returned. A form that is
      // neither json nor tsv falls through to the text.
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
    // The comparison does not depend on --index: the choice only reaches the text.
    const Comparison comparison = comparePartitions(study.dovel.dovelDict());
    out = form == "json"  ? agreementJson(comparison) + '\n'
          : form == "tsv" ? agreementTsv(comparison)
                          : agreementText(comparison, shown);
  }
  // Printed once the whole report is built, so an error raised while comparing leaves standard
  // output without half a report.
  std::cout << out;
  return 0;
}

}  // namespace

// Gives the constant external linkage, which the table in command_registry.cpp needs to refer to
// it.
extern const Command compareCommand;
// The names in this table must cover those that runCompare asks for (to, json, index, reference,
// individuals), since Arguments raises std::logic_error for a name that its table lacks.
const Command compareCommand{
    "compare",
    "tell how far the partitions of FILE agree",
    "FILE",
    1,
    1,
    {
        {"to", 0, "text|tsv|json",
         "aligned matrices with the labels, for people (the default); one\n"
         "TSV row per pair of dovelitions; or JSON"},
        {"json", 0, nullptr, "the same as --to json"},
        {"index", 0, "LIST",
         "the indices the text shows, one matrix each, separated by commas: ari, mr, rand, ctax, "
         "nmi, "
         "vi, or all (the default)"},
        {"reference", 0, "D",
         "how every other dovelition keeps, splits or lumps the subsets of dovelition D (its "
         "number "
         "or its label)"},
        {"individuals", 0, nullptr,
         "for each individual, the share of pairs of dovelitions that place it with the same "
         "companions, lowest first"},
    },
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
    "of D). With --individuals: the individuals whose companions depend on the method.\n",
    runCompare,
};

}  // namespace dovel::cli
