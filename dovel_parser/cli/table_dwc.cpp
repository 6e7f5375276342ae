/*
 * Darwin Core options from the command line become settings for renderDarwinCore here, while each
 * of the two functions refuses the options that belong to the other kind of table.
 */
#include "dovel_parser/cli/table_dwc.h"

#include "dovel_parser/document/dovelition_name.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/darwin_core.h"

namespace dovel::cli {

std::string darwinCoreTable(const Arguments& arguments, const ReadStudy& study) {
  for (const char* option : {"scores", "attributes"}) {
    if (arguments.has(option)) {
      throw UsageError(std::string("--") + option +
                       " has no Darwin Core term; the dwc table has its own columns");
    }
  }
  DarwinCoreOptions options;
  if (const auto basis = arguments.value("basis-of-record")) {
    // Without the option the default in DarwinCoreOptions stands; an empty term is an error, not a
    // way to ask for that default.
    if (basis->empty())
      throw UsageError("--basis-of-record needs a term, such as PreservedSpecimen");
    options.basisOfRecord = *basis;
  }
  // The individuals are placed only when a name source is asked for, since the dovelition is
  // resolved against those placements.
  if (const auto nameFrom = arguments.value("name-from")) {
    options.nameFrom =
        resolveDovelition(placeIndividuals(study.dovel.dovelDict()), *nameFrom, study.name);
  }
  return renderDarwinCore(study.dovel.dovelDict(), options);
}

void refuseDarwinCoreOptions(const Arguments& arguments) {
  for (const char* option : {"basis-of-record", "name-from"}) {
    if (arguments.has(option)) {
      throw UsageError(std::string("--") + option +
                       " is a column of the Darwin Core table: give it with --to dwc");
    }
  }
}

}  // namespace dovel::cli
