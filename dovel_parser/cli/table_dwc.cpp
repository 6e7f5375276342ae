#include "dovel_parser/cli/table_dwc.h"

#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/tools/darwin_core.h"

namespace dovel::cli {

int writeDarwinCoreTable(const Arguments& arguments, const ReadStudy& study, std::ostream& out) {
  for (const char* option : {"scores", "attributes"}) {
    if (arguments.has(option)) {
      throw UsageError(std::string("--") + option +
                       " has no Darwin Core term; the dwc table has its own columns");
    }
  }
  const std::string table = renderDarwinCore(study.dovel.dovelDict());
  out.write(table.data(), static_cast<std::streamsize>(table.size()));
  out.flush();
  if (!out) throw FileError("standard output: cannot write the table");
  return 0;
}

}  // namespace dovel::cli
