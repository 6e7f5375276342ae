/*
 * Writes one colour-strip file per dovelition into a folder, optionally matched to a rooted tree.
 * All option checks come first, then the tree is read and the datasets are built in memory, so a
 * usage error or a bad tree leaves the disk untouched. Only then is the folder checked for foreign
 * files, made if missing, and filled through atomic writers that are committed together at the
 * end.
 */
#include "dovel_parser/cli/table_itol.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/tip_match_option.h"
#include "dovel_parser/cli/tree_root_option.h"
#include "dovel_parser/tools/annotations.h"
#include "dovel_parser/tree/newick.h"

namespace dovel::cli {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The rows of --outgroup and --midpoint follow these two.
const std::vector<Option>& tableItolOptions() {
  static const std::vector<Option> options = withTreeRootOptions({
      {"tree", 0, "TREE", "with --to itol: the tips' labels of TREE and the figure's colours"},
      tipMatchOption(),
  });
  return options;
}

namespace {

// A folder that holds files other than the strips about to be written (strips of another study,
// of this one before a dovelition was renamed, anything else) is refused rather than mixed or
// emptied: a tree viewer given the folder would show them all.
void refuseOtherFiles(const std::filesystem::path& folder,
                      const std::vector<ColourStripDataset>& datasets) {
  // A path that is missing or is no folder passes here; writeItolDatasets then makes it or reports
  // it.
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return;
  std::set<std::string> ours;
  for (const ColourStripDataset& dataset : datasets) ours.insert(dataset.fileName);
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // Names about to be written are let through, so the same command can be run again over its own
    // output.
    if (!ours.count(name)) others.push_back(name);
  }
  if (others.empty()) return;
  // Directory order is unspecified; sorting keeps the message the same from run to run.
  std::sort(others.begin(), others.end());
  std::string listed = quoteForMessage(others.front());
  // Two strangers are both named; with five, the message gives the first "and 4 more".
  if (others.size() > 1) {
    listed += others.size() == 2 ? " and " + quoteForMessage(others[1])
                                 : " and " + std::to_string(others.size() - 1) + " more";
  }
  throw FileError(folder.string() + ": the folder holds files that are not this study's colour " +
                  "strips (" + listed + "); name an empty folder, or remove them first");
}

}  // namespace

bool wantsItol(const Arguments& arguments) {
  return arguments.value("to") == "itol";
}

std::vector<std::filesystem::path> writeItolDatasets(const Arguments& arguments,
                                                     const Placements& placements) {
  const std::optional<std::string> folder = arguments.value("output");
  if (!folder)
    throw UsageError{"--to itol writes one file per dovelition: name a folder with -o DIR"};
  for (const char* option : {"scores", "attributes"}) {
    if (arguments.has(option)) {
      throw UsageError{"--" + std::string(option) + " has no place in a colour strip (--to itol)"};
    }
  }
  if (arguments.has("match") && !arguments.has("tree")) {
    throw UsageError{"--match needs --tree TREE"};
  }
  const TipMatch match = tipMatchOf(arguments);
  // Called even without --tree, because it is what refuses a stray --outgroup or --midpoint.
  const RootChoice choice = rootChoiceOf(arguments);
  std::optional<PhyloTree> tree;
  if (arguments.has("tree")) tree = readRootedTree(arguments, choice).tree;

  const std::vector<ColourStripDataset> datasets =
      colourStripDatasets(placements, tree ? &*tree : nullptr, match);
  const std::filesystem::path target = *folder;
  refuseOtherFiles(target, datasets);

  std::error_code error;
  // Noted before the folder is created, so that a failure later removes only a folder this call
  // made.
  const bool made = !std::filesystem::exists(target, error);
  std::filesystem::create_directories(target, error);
  if (error || !std::filesystem::is_directory(target)) {
    throw FileError(target.string() + ": cannot make the folder" +
                    (error ? ": " + error.message() : std::string()));
  }
  // Every file is written whole before any replaces what was there: all of them or none.
  std::vector<std::filesystem::path> written;
  try {
    // Declared inside the try so that unwinding destroys the writers before the handler runs and
    // tries to remove the folder.
    std::vector<std::unique_ptr<AtomicFileWriter>> files;
    for (const ColourStripDataset& dataset : datasets) {
      written.push_back(target / dataset.fileName);
      files.push_back(std::make_unique<AtomicFileWriter>(written.back()));
      files.back()->write(dataset.text);
      files.back()->finishWriting();
    }
    for (const auto& file : files) file->commit();
  } catch (...) {
    // The folder made for them goes too, being empty again.
    if (made) std::filesystem::remove(target, error);
    // The removal above reports into `error` instead of throwing, so the first failure is the one
    // that reaches the caller.
    throw;
  }
  return written;
}

}  // namespace dovel::cli
