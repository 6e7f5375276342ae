// `dovel json FILE`: the JSON text of a study.
#include "dovel_parser/forms/json.h"

#include <iostream>
#include <string_view>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/study_input.h"

namespace dovel::cli {

namespace {

int runJson(const Arguments& arguments) {
  // The text of the command function `main`, from a study kept until the end, handed to standard
  // output a piece at a time so that the text of a large study is never held whole.
  const ReadStudy& study = readStudy(arguments.operands()[0]);
  StandardOutputSink out;
  writeJson(study.dovel.dovelDict(), out);
  out.write("\n");
  return 0;
}

}  // namespace

extern const Command jsonCommand;
const Command jsonCommand{
    "json",
    "print the dataset of FILE as JSON text",
    "FILE",
    1,
    1,
    {},
    "Prints the dataset of FILE (either form; the kind is detected from the content) as one line\n"
    "of JSON text.",
    runJson,
};

}  // namespace dovel::cli
