#include "dovel_parser/cli/table_itol.h"

#include <optional>
#include <string>
#include <system_error>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/cli/tip_match_option.h"
#include "dovel_parser/tools/annotations.h"
#include "dovel_parser/tree/newick.h"

namespace dovel::cli {

const std::vector<Option>& tableItolOptions() {
  static const std::vector<Option> options = {
      {"tree", 0, "TREE", "with --to itol: the tips' labels of TREE and the figure's colours"},
      tipMatchOption(),
  };
  return options;
}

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
  std::optional<PhyloTree> tree;
  if (const auto path = arguments.value("tree")) tree = readFirstTree(*path);

  const std::filesystem::path target = *folder;
  std::error_code error;
  std::filesystem::create_directories(target, error);
  if (error || !std::filesystem::is_directory(target)) {
    throw FileError(target.string() + ": cannot make the folder" +
                    (error ? ": " + error.message() : std::string()));
  }
  std::vector<std::filesystem::path> written;
  for (const ColourStripDataset& dataset :
       colourStripDatasets(placements, tree ? &*tree : nullptr, match)) {
    written.push_back(target / dataset.fileName);
    writeFileAtomically(written.back(), dataset.text);
  }
  return written;
}

}  // namespace dovel::cli
