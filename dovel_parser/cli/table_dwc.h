// `dovel table --to dwc`: the study as a Darwin Core occurrence table. The table unit calls this
// for that form and writes the text where the table would go.
#pragma once

#include <string>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/read_study.h"

namespace dovel::cli {

// The Darwin Core table of the study (CSV). The table's own column options (--scores,
// --attributes) have no Darwin Core term and are refused with a UsageError.
// --basis-of-record gives every row's basisOfRecord, --name-from D the dovelition whose subset
// labels are the scientificName.
std::string darwinCoreTable(const Arguments& arguments, const ReadStudy& study);

// Raises UsageError for the Darwin Core table's own options given for another form.
void refuseDarwinCoreOptions(const Arguments& arguments);

}  // namespace dovel::cli
