// `dovel compare FILE`: how far the partitions of a study agree.
#include "dovel_parser/tools/compare.h"

#include <iostream>
#include <string>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/parse_options.h"
#include "dovel_parser/cli/study_input.h"

namespace dovel::cli {

namespace {

int runCompare(const Arguments& arguments) {
  const std::string form = chosenForm(arguments, "text");
  const ReadStudy& study = readStudy(arguments.operands()[0]);
  const Comparison comparison = comparePartitions(study.dovel.dovelDict());
  if (form == "json") {
    std::cout << compareJson(comparison) << '\n';
  } else if (form == "tsv") {
    std::cout << compareTsv(comparison);
  } else {
    std::cout << compareText(comparison);
  }
  return 0;
}

}  // namespace

extern const Command compareCommand;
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
    },
    "Tells how far the partitions of FILE (either form) agree. For every pair of\n"
    "dovelitions, over the individuals that both place (one that a dovelition places in\n"
    "several subsets counts in the first):\n"
    "  - the adjusted Rand index (Hubert and Arabie): 1 for identical partitions, about 0\n"
    "    for agreement by chance, below 0 for less;\n"
    "  - the match ratio: twice the identical subsets over the sum of both subset counts;\n"
    "  - the number of identical subsets (holding exactly the same individuals);\n"
    "  - the number of individuals compared.\n"
    "Then, for each dovelition, the mean of the index and of the ratio over the others:\n"
    "the lowest marks the method that stands apart.",
    runCompare,
};

}  // namespace dovel::cli
