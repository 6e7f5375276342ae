// The `dovel` command line: JSON text, conversion, the batch conversion of the examples, a
// summary of a file, and the tools on a study (check, table, compare, plot), over the dataset
// library. Each subcommand is a unit of this folder with its table of options (command_list.h);
// this unit finds the command, parses its arguments by its table and reports how it ended.
#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/bash_completion.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/command_registry.h"
#include "dovel_parser/cli/help_text.h"
#include "dovel_parser/cli/parse_options.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/forms/error_line.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/version.h"

namespace {

using dovel::cli::UsageError;

// A usage error, with the help that tells the right call: the command's own, or the program's.
struct CallError {
  std::string message;
  std::string help;  // "dovel plot --help"
};

int runCommand(const dovel::cli::Command& command, const std::vector<std::string>& words) {
  try {
    const dovel::cli::ParsedCall call = dovel::cli::parseArguments(command, words);
    if (call.help) {
      std::cout << dovel::cli::commandHelp(command);
      return 0;
    }
    return command.run(call.arguments);
  } catch (const UsageError& error) {
    throw CallError{error.what(), std::string("dovel ") + command.name + " --help"};
  }
}

// Modes that no user types, for the build and the tests: the bash completion and the list of
// every option, both made from the commands' tables.
bool runHiddenMode(const std::vector<std::string>& arguments, int& status) {
  const std::string& mode = arguments[0];
  if (mode == "--list-options" && arguments.size() == 1) {
    std::cout << dovel::cli::optionList(dovel::cli::allCommands());
  } else if (mode == "--bash-completion" && arguments.size() <= 2) {
    const std::string script = dovel::cli::bashCompletion(dovel::cli::allCommands());
    if (arguments.size() == 2) {
      dovel::writeFileAtomically(arguments[1], script);
    } else {
      std::cout << script;
    }
  } else if (mode == "--dovelition-labels" && arguments.size() == 2) {
    // For the completion of the options that name a dovelition: each label on its line.
    const dovel::ReadStudy study = dovel::read(dovel::Source::file(arguments[1]));
    const dovel::DocumentView document(study.dovel.dovelDict());
    for (const dovel::DovelitionView dovelition : document.dovelitions()) {
      const dovel::Value* label = dovelition.label();
      if (!label || !label->isText()) continue;
      const std::string_view text = label->textView();
      if (text.empty() || text.find_first_of("\n\r") != std::string_view::npos) continue;
      std::cout << text << '\n';
    }
  } else {
    return false;
  }
  status = 0;
  return true;
}

// The command of that name; for a name that names none, a usage error that suggests the nearest.
const dovel::cli::Command& commandNamed(const std::string& name) {
  if (const dovel::cli::Command* command = dovel::cli::findCommand(name)) return *command;
  std::string message = "unknown command " + dovel::quoteForMessage(name);
  if (const dovel::cli::Command* nearest = dovel::cli::nearestCommand(name)) {
    message += std::string("; did you mean \"") + nearest->name + "\"?";
  }
  throw CallError{message, "dovel --help"};
}

int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw CallError{"no command given", "dovel --help"};
  const std::string& name = arguments[0];
  if (name == "-h" || name == "--help") {
    std::cout << dovel::cli::programHelp(dovel::cli::allCommands());
    return 0;
  }
  if (name == "--version") {
    std::cout << "dovel " << dovel::kVersion << '\n';
    return 0;
  }
  if (int status = 0; runHiddenMode(arguments, status)) return status;
  // "dovel help" is the program's help, "dovel help CMD" the command's.
  if (name == "help" && arguments.size() <= 2) {
    if (arguments.size() == 1) {
      std::cout << dovel::cli::programHelp(dovel::cli::allCommands());
      return 0;
    }
    std::cout << dovel::cli::commandHelp(commandNamed(arguments[1]));
    return 0;
  }
  return runCommand(commandNamed(name),
                    std::vector<std::string>(arguments.begin() + 1, arguments.end()));
}

// What was printed must have reached standard output: a command whose output could not be
// written (a full disk, a closed pipe, /dev/full) has failed, whatever it did before.
int withOutputWritten(int status) {
  // Cleared so that a value left by some earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  std::cout.flush();
  if (std::cout) return status;
  // Saved at once, because writing to std::cerr may change errno. A value of 0 means no cause is
  // known, and the message then goes without one.
  const int reason = errno;
  std::cerr << "dovel: cannot write the output"
            << (reason != 0 ? ": " + std::string(std::strerror(reason)) : std::string()) << '\n';
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    return withOutputWritten(run(std::vector<std::string>(argv + 1, argv + argc)));
  } catch (const CallError& error) {
    std::cerr << "dovel: " << dovel::messageLine(error.message) << " (see " << error.help << ")\n";
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "dovel: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    // One line whatever the message holds, and no control character for the terminal: quoted file
    // content is escaped already, while a file name may still hold anything.
    std::cerr << "dovel: " << dovel::messageLine(dovel::errorLine(error)) << '\n';
    return 1;
  }
}
