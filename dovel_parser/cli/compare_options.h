// What `dovel compare` offers beyond the agreement of every pair: the choice of the indices that
// the text shows (--index), the subsets of a reference that every other dovelition keeps, splits
// or lumps (--reference), and the individuals that the methods place with changing companions
// (--individuals). The compare unit adds these options to its table and hands its arguments to
// runCompare, which also reads the unit's --to and --json.
#pragma once

#include <vector>

#include "dovel_parser/cli/command.h"

namespace dovel::cli {

// --index LIST, --reference D, --individuals.
extern const std::vector<Option> kCompareAnalysisOptions;

// The paragraphs of compare's --help that describe the indices and these options.
extern const char* const kCompareAnalysisDescription;

// Runs `dovel compare FILE` with the options of its table: --to text|tsv|json (text when not
// given), --json (the same as --to json) and the options above. Raises UsageError for a
// combination that makes no sense (--reference with --individuals, --index with either of them or
// with TSV or JSON, an index name that is not one) and what the library raises for a file that
// does not read or a dovelition that --reference does not name.
int runCompare(const Arguments& arguments);

}  // namespace dovel::cli
