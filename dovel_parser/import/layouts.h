// The layouts of other programs' results that `dovel import` reads, as one table: the command
// line's --format, its help and completion, the manual-page test, both bindings and the reading of
// a file loop over it. A new layout is one row here and one reader unit (with its place in the
// detection, import/detection.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/import/formats.h"
#include "dovel_parser/import/partition.h"

namespace dovel {

struct ImportLayout {
  ImportFormat format;
  std::string_view name;         // as --format names it: "table"; a literal, ended by a NUL
  std::string_view description;  // for people: "ASAP's partitions (its CSV or text output)"
  ImportedFile (*read)(std::string_view text, const std::string& fileName,
                       const ImportReadOptions& options);
};

// Every layout, in the order the help lists them.
const std::vector<ImportLayout>& importLayouts();

// The layout's row; the first row for a format the table lacks.
const ImportLayout& importLayout(ImportFormat format) noexcept;

// The names joined by `separator`: "table|wide|asap|…" for an option's choices, "table, wide, …"
// for messages.
std::string importLayoutNames(std::string_view separator);

}  // namespace dovel
