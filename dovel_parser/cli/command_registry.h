// The subcommands of `dovel`, as command_list.h lists them, and the options of the program itself.
#pragma once

#include <string_view>
#include <vector>

#include "dovel_parser/cli/command.h"

namespace dovel::cli {

// Every subcommand, in the order of command_list.h (the order `dovel --help` lists them).
const std::vector<const Command*>& allCommands();

// The subcommand of that name, or null.
const Command* findCommand(std::string_view name);

// The command whose name is nearest to a name that names none (a typo: "chekc", "imprt"), when
// one is near enough to suggest: at most two letters changed, added, left out or swapped, and
// fewer than half of the name. Nullptr otherwise.
const Command* nearestCommand(std::string_view name);

// The options of `dovel` itself, before any command: --help and --version.
const std::vector<Option>& programOptions();

}  // namespace dovel::cli
