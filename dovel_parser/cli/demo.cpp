// `dovel demo`: the batch conversion of ./examples into ./demo.
#include <filesystem>
#include <iostream>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/batch_run.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/commands.h"

namespace dovel::cli {

namespace {

int runDemo(const Arguments& arguments) {
  DemoOptions options;
  options.threads = jobsOf(arguments);
  // One failed file fails the whole batch, so the loop that prints names is reached only with a
  // complete list.
  options.allOrNothing = true;
  // Declared outside the block so that the names outlive the progress line.
  std::vector<std::filesystem::path> written;
  {
    ProgressLine progress(arguments);
    // The callback refers to the progress line, which ends with this block, while the options live
    // on; they must not be used for another batch after it.
    options.progress = [&](const BatchProgress& where) { progress.show(where); };
    // A failure leaves the scope, and the progress line is cleared before main reports it.
    written = demo(std::filesystem::current_path(), options);
  }
  // Printed once the progress line is gone, so that the two do not mix on a terminal.
  for (const std::filesystem::path& file : written) {
    std::cout << messageLine(file.string()) << '\n';
  }
  return 0;
}

}  // namespace

// Gives the const object external linkage, so that other files can refer to it.
extern const Command demoCommand;
const Command demoCommand{
    "demo",
    "convert every file of ./examples into ./demo, both forms",
    "",
    0,
    0,
    {jobsOption(), quietOption()},
    "Converts every file of the folder examples/ in the current folder into both forms in the\n"
    "folder demo/, named after the file, one UTC timestamp and the form's extension, and prints\n"
    "the names of the files written. The files are converted several at a time (-j), and written\n"
    "as converting them one after another in the order of the folder's listing would, and all\n"
    "of them or none: the first failure ends the batch and leaves demo/ as it was, since the\n"
    "files are renamed into it only once every one is complete. On a terminal a line on standard "
    "error shows how far the batch is.",
    runDemo,
};

}  // namespace dovel::cli
