#include "dovel_parser/cli/table_dwc.h"

#include "dovel_parser/tools/darwin_core.h"

namespace dovel::cli {

std::string darwinCoreTable(const Arguments& arguments, const ReadStudy& study) {
  for (const char* option : {"scores", "attributes"}) {
    if (arguments.has(option)) {
      throw UsageError(std::string("--") + option +
                       " has no Darwin Core term; the dwc table has its own columns");
    }
  }
  return renderDarwinCore(study.dovel.dovelDict());
}

}  // namespace dovel::cli
