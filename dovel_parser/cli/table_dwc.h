// `dovel table --to dwc`: the study as a Darwin Core occurrence table. The table unit calls this
// for that form and writes the text where the table would go.
#pragma once

#include <string>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/read_study.h"

namespace dovel::cli {

// The Darwin Core table of the study (CSV). The table's own column options (--scores,
// --attributes) have no Darwin Core term and are refused with a UsageError.
std::string darwinCoreTable(const Arguments& arguments, const ReadStudy& study);

}  // namespace dovel::cli
