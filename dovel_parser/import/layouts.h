// The layouts of other programs' results that `dovel import` reads, as one table: the command
// line's --format, its help and completion, the manual-page test, both bindings and the reading of
// a file loop over it, and so does the detection of a file's layout. A new layout is one row here,
// one reader unit and its recogniser in import/detection.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/formats.h"
#include "dovel_parser/import/partition.h"

namespace dovel {

struct ImportLayout {
  ImportFormat format;
  std::string_view name;         // as --format names it: "table"; a literal, ended by a NUL
  std::string_view description;  // for people: "ASAP's partitions (its CSV or text output)"
  ImportedFile (*read)(std::string_view text, const std::string& fileName,
                       const ImportReadOptions& options);
  // Where the layout's program leaves its own mark in the first lines (detection.h tells the
  // places); none for a layout without one.
  std::optional<std::size_t> (*markedAt)(const DetectionSample& sample);
  // Whether the first lines fit the layout, for a layout that may fit together with others; none
  // for a layout told only by its mark.
  bool (*fits)(const DetectionSample& sample, const ImportReadOptions& options);
  // The order of detection, lowest first, which differs from the help's: where several layouts fit
  // and read the first lines alike, or two marks share a place, the lower is taken, and a file that
  // two fitting layouts read differently is refused naming them in this order. ASAP's CSV comes
  // before the plain tables, being the more particular.
  int detectionRank;
};

// Every layout, in the order the help lists them.
const std::vector<ImportLayout>& importLayouts();

// The layout's row; the first row for a format the table lacks.
const ImportLayout& importLayout(ImportFormat format) noexcept;

// The names joined by `separator`: "table|wide|asap|…" for an option's choices, "table, wide, …"
// for messages.
std::string importLayoutNames(std::string_view separator);

}  // namespace dovel
