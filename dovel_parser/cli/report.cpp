// `dovel report STUDY -o OUT.html`: the whole study as one page to share.
#include "dovel_parser/tools/report.h"

#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/sequence_options.h"
#include "dovel_parser/cli/tip_match_option.h"

namespace dovel::cli {

namespace {

// A word as a shell reads it back: left bare when it holds only safe characters, else quoted.
std::string shellWord(const std::string& word) {
  // An empty word must be quoted, since left bare it would vanish from the line: an empty title
  // has to show as `--title ''`.
  const bool bare = !word.empty() && word.find_first_not_of(
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789_-+=.,/:@%") == std::string::npos;
  if (bare) return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes in a shell, so the quoting is closed, an
      // escaped quote is added and the quoting opens again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The call as the footer shows it, rebuilt from what was parsed.
std::string commandLine(const Arguments& arguments) {
  // The text is put together again, not copied from the call: operands come first, then the
  // options under their long names, so `-o page.html STUDY` shows as `dovel report STUDY --output
  // page.html`.
  std::string line = "dovel report";
  for (const std::string& operand : arguments.operands()) line += " " + shellWord(operand);
  for (const auto& [name, value] : arguments.given()) {
    line += " --" + name;
    // A flag such as --complete-deletion carries no value and adds its name alone.
    if (value) line += " " + shellWord(*value);
  }
  return line;
}

// Refuses combinations that make no sense, gathers the rest into one request and leaves the
// reading and writing to writeReport. Nothing is written before every check here has passed.
int runReport(const Arguments& arguments) {
  const std::optional<std::string> out = arguments.value("output");
  // The option table has no way to mark an option as required, so it is checked here; unlike the
  // table command, this one does not fall back to standard output.
  if (!out) throw UsageError("the page needs a file to go to: give it with -o OUT.html");
  if (arguments.has("match") && !arguments.has("tree")) {
    throw UsageError(
        "--match tells how the tree's tips name individuals: give it with --tree TREE");
  }
  ReportRequest request;
  request.study = arguments.operands()[0];
  if (const auto tree = arguments.value("tree")) request.tree = *tree;
  if (const auto alignment = arguments.value("alignment")) request.alignment = *alignment;
  // Has to follow the line that stores the alignment, since it tests the request. With no
  // sequences to read, these three options would have no effect, so giving one is refused instead
  // of being passed over.
  if (!request.alignment) {
    for (const char* option : {"model", "complete-deletion", "id-match"}) {
      if (arguments.has(option)) {
        throw UsageError(std::string("--") + option +
                         " tells how to read the sequences: give it with --alignment ALN");
      }
    }
  }
  // Also runs without an alignment; --model is then known to be absent, so the settings are the
  // plain defaults, the raw distance with pairwise deletion. An unknown model name raises
  // UsageError here.
  request.gap.distance = distanceSettingsOf(arguments);
  if (const auto match = arguments.value("id-match")) {
    // Empty for a word that names no way of matching. Without --id-match the request keeps its
    // default.
    const std::optional<IdMatch> parsed = idMatchFromName(*match);
    if (!parsed) {
      throw UsageError("--id-match takes exact or loose, not " + escapeForMessage(*match));
    }
    request.gap.match = *parsed;
  }
  // Passed on as an optional and not looked up here, because the study has not been read yet; an
  // empty one means that no reference was asked for.
  request.reference = arguments.value("reference");
  // A missing title and an empty one both arrive as empty text, so the two are the same to
  // writeReport.
  request.title = arguments.value("title").value_or("");
  request.match = tipMatchOf(arguments);
  // Built from the arguments and not from the request, so it shows what the caller gave and leaves
  // out defaults such as the raw model.
  request.command = commandLine(arguments);
  writeReport(request, *out);
  return 0;
}

}  // namespace

// Gives the constant external linkage, which a namespace-scope const lacks by default, so other
// files can refer to it.
extern const Command reportCommand;
// The two 1s demand exactly one operand, the STUDY that runReport takes by index. The model and
// deletion help texts are shared constants, so their wording stays the same wherever they are
// used.
const Command reportCommand{
    "report",
    "write the whole study of STUDY as one HTML page to share",
    "STUDY",
    1,
    1,
    {
        {"output", 'o', "OUT", "the page to write (HTML); replaced only when complete"},
        {"tree", 0, "TREE",
         "draw the tree of TREE (Newick or NEXUS) beside the partitions and\n"
         "hold the subsets against its clades"},
        {"alignment", 0, "ALN",
         "add the barcode gap of the aligned sequences of ALN (FASTA or PHYLIP):\n"
         "the share of subsets with a gap in every dovelition, and the gap table and\n"
         "plot of the reference (else of the first dovelition)"},
        {"model", 0, "raw|JC69|K80|TN93", kModelHelp},
        {"complete-deletion", 0, nullptr, kDeletionHelp},
        {"id-match", 0, "exact|loose",
         "match sequence ids to individuals as written (exact, the default), or also\n"
         "across letter case and the separators _, space and | (loose)"},
        {"reference", 0, "D",
         "the dovelition (number or label) the others are held against; without\n"
         "--tree, its subsets also order the figure's rows"},
        {"title", 0, "T", "the page's title; without it, the project's name"},
        tipMatchOption(),
    },
    "Writes one self-contained HTML page about the study of STUDY (either form): the study\n"
    "with the findings of the check, a summary of each dovelition (subsets, singletons, the\n"
    "largest subset, individuals placed and unplaced, its score), the figure of dovel plot\n"
    "(with the tree of --tree), the agreement of every pair of dovelitions by each index of\n"
    "dovel compare (and, with --reference, the subsets each other dovelition keeps, splits\n"
    "or lumps), the majority consensus with its support and the unstable individuals, with\n"
    "--alignment the barcode gap of dovel gap, and the files it was made from with their\n"
    "sizes and SHA-256 digests.\n"
    "\n"
    "The page needs nothing outside itself and asks for nothing: its style, its script and\n"
    "the figure are inline. It reads without its script; with it, the tables sort and\n"
    "filter, the agreement index can be chosen, and hovering a block of the figure marks the\n"
    "same members in every column. It prints with each section on its own pages.",
    runReport,
    nullptr,
    "dovel|xml",
};

}  // namespace dovel::cli
