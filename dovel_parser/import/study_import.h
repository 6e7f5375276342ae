// Other programs' partitions into one study: each partition read from the inputs becomes one
// dovelition, its groups the subsets and a group's support the subset's score; the study's
// individuals are the union of the ids over the inputs, in the order first met. The import report
// says what was read from each input, which ids some partitions leave out, which ids were matched
// loosely and which partitions are one group or every individual alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/document/dataset.h"
#include "dovel_parser/import/formats.h"
#include "dovel_parser/import/identity.h"
#include "dovel_parser/import/partition.h"

namespace dovel {

struct ImportInput {
  std::string name;       // as messages name it (the path as given)
  std::string_view text;  // the file's whole content, which must outlive the import
  // The layout; none: told from the first lines.
  std::optional<ImportFormat> format;
};

struct ImportSettings {
  ImportReadOptions read;
  // The label of every partition of a single input (made unique by a number where it repeats).
  std::optional<std::string> label;
  IdMatch match = IdMatch::Exact;
  // With an existing study: ids that are not among its individuals are added to it instead of
  // refused.
  bool addIndividuals = false;
};

struct ImportReport {
  struct Partition {
    std::string label;  // the dovelition's label in the study
    std::size_t subsets = 0;
    std::size_t placed = 0;
    bool oneGroup = false;              // every individual placed in one subset
    bool everyoneAlone = false;         // every individual placed in a subset of its own
    std::vector<std::string> unplaced;  // the study's individuals the partition leaves out
  };
  struct Input {
    std::string name;
    ImportFormat format = ImportFormat::Table;
    bool detected = false;
    std::vector<Partition> partitions;
  };
  std::vector<Input> inputs;
  std::vector<LooseMatch> looseMatches;
  std::string into;                // the study imported into, or empty
  std::vector<std::string> added;  // individuals an import into a study added to it
  // The individuals placed by some of the imported partitions and not by others, in study order.
  std::vector<std::string> partlyPlaced;
};

struct ImportResult {
  Dovel dovel;
  ImportReport report;
};

// Reads every input, then builds the study; nothing is built when one input fails. With `into`,
// the study starts as a copy of that one (named `intoName` in messages), whose individuals, their
// attributes, its locations and dovelitions stay as they are. Raises FormatError for an input
// that does not read, for an id that is not among the individuals of `into` (unless
// `addIndividuals`), and for two ids of one input that become the same loose id.
ImportResult importStudy(const std::vector<ImportInput>& inputs, const ImportSettings& settings,
                         const Dovel* into = nullptr, const std::string& intoName = {});

// The study-building half of importStudy, for partitions that were not read from a file of
// another program (a delimitation made here): each partition of each file becomes a dovelition,
// exactly as if the file had been read. Messages name each `ImportedFile` by its name.
ImportResult importPartitions(const std::vector<ImportedFile>& files,
                              const ImportSettings& settings, const Dovel* into = nullptr,
                              const std::string& intoName = {});

// The report for people, one line per fact; `verbose` also lists the ids that some partitions
// leave out.
std::string importReportText(const ImportReport& report, bool verbose);
// The report as JSON.
std::string importReportJson(const ImportReport& report);

// The label of a dovelition made from a file without a name for it: the file's name without its
// folder and last extension.
std::string fileStem(std::string_view fileName);

}  // namespace dovel
