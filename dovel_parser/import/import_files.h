// Other programs' result files into a study, as every front end imports them (`dovel import`, the
// Python module, the R package): each file read whole before anything is built, its layout given
// or told from its first lines, and the study named and given its form by one rule.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/study_import.h"

namespace dovel {

struct ImportFile {
  std::filesystem::path path;  // messages name it as given
  // The layout; none: told from the first lines.
  std::optional<ImportFormat> format;
};

struct ImportedStudy {
  // Named after `into`, else after the one file (its path as given), else "import of N files";
  // in the form of `into`, else Matricial; XML where the Matricial form cannot hold it
  // (forms/matricial_fit.h).
  ReadStudy study;
  ImportReport report;
};

// Reads every file, then imports them as importStudy does, into a copy of `into` when given. With
// `told`, the layout of each file without one is told first, file after file, and `told` hears
// each file's name and layout. Raises FileError for a file that cannot be read and what importStudy
// and the detection raise; nothing is built then.
ImportedStudy importFiles(
    const std::vector<ImportFile>& files, const ImportSettings& settings,
    const ReadStudy* into = nullptr,
    const std::function<void(const std::string& name, ImportFormat format)>& told = {});

}  // namespace dovel
