// `dovel check FILE`: the validation report on a study.
#include "dovel_parser/tools/check.h"

#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "dovel_parser/cli/check_tree.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/parse_options.h"
#include "dovel_parser/cli/study_input.h"

namespace dovel::cli {

namespace {

// Runs one read of FILE through either the tree check or the plain one, prints the report in the
// chosen form, and lets the number of errors decide the exit status.
int runCheck(const Arguments& arguments) {
  const std::string form = chosenForm(arguments, "text");
  // One read, with the places of the records, and the report on what it read (held against the
  // tree of --tree, when one is given).
  const ReadStudy& study = readStudy(arguments.operands()[0], true);
  // Called even without --tree, since it also refuses a --match given alone; an empty result then
  // means that the plain check runs instead.
  std::optional<CheckReport> withTree = checkWithTree(arguments, study);
  const CheckReport report = withTree ? std::move(*withTree) : checkStudy(study);
  if (form == "json") {
    std::cout << checkJson(report) << '\n';
  } else {
    // The text is printed as returned, while the JSON gets its closing newline here.
    std::cout << checkText(report);
  }
  // Warnings and notes leave the status at 0: five warnings without an error end with 0, a single
  // error with 1.
  return report.errors() > 0 ? 1 : 0;
}

}  // namespace

// A const at namespace scope has internal linkage by default; without this declaration the
// reference in command_registry.cpp would not link.
extern const Command checkCommand;
// checkTreeOptions() runs while this table is being initialised, so it has to hand back a finished
// list whatever the order in which the units are initialised.
const Command checkCommand{
    "check",
    "report what is inconsistent in the study of FILE",
    "FILE",
    1,
    1,
    withOptions(
        {
            {"to", 0, "text|json",
             "the form of the report: the lines above (the default), or JSON"},
            {"json", 0, nullptr, "the same as --to json"},
        },
        checkTreeOptions()),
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
    "alone. With --tree, each subset whose members fall into several clades of the tree of\n"
    "TREE (Newick or NEXUS, rooted as given) is also a warning.",
    runCheck,
    "Exits 0 when there is no error finding, 1 when there is one or FILE cannot be read.",
};

}  // namespace dovel::cli
