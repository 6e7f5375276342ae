// `dovel table --to dwc`: the study as a Darwin Core occurrence table. The table unit calls this
// for that form.
#pragma once

#include <ostream>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/read_study.h"

namespace dovel::cli {

// Writes the Darwin Core table of the study (CSV) to `out` and returns the exit status. The
// table's own column options (--scores, --attributes) have no Darwin Core term and are refused
// with a UsageError.
int writeDarwinCoreTable(const Arguments& arguments, const ReadStudy& study, std::ostream& out);

}  // namespace dovel::cli
