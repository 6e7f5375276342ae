// `dovel demo`: the batch conversion of ./examples into ./demo.
#include <filesystem>
#include <iostream>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/commands.h"

namespace dovel::cli {

namespace {

int runDemo(const Arguments&) {
  for (const std::filesystem::path& written : demo()) {
    std::cout << messageLine(written.string()) << '\n';
  }
  return 0;
}

}  // namespace

extern const Command demoCommand;
const Command demoCommand{
    "demo",
    "convert every file of ./examples into ./demo, both forms",
    "",
    0,
    0,
    {},
    "Converts every file of the folder examples/ in the current folder into both forms in the\n"
    "folder demo/, named after the file, one UTC timestamp and the form's extension. The first\n"
    "failure ends the batch; the files written before it stay.",
    runDemo,
};

}  // namespace dovel::cli
