#include "dovel_parser/cli/command_registry.h"

namespace dovel::cli {

#define DOVEL_COMMAND(name) extern const Command name##Command;
#include "dovel_parser/cli/command_list.h"
#undef DOVEL_COMMAND

const std::vector<const Command*>& allCommands() {
  static const std::vector<const Command*> commands = {
#define DOVEL_COMMAND(name) &name##Command,
#include "dovel_parser/cli/command_list.h"
#undef DOVEL_COMMAND
  };
  return commands;
}

const Command* findCommand(std::string_view name) {
  for (const Command* command : allCommands()) {
    if (name == command->name) return command;
  }
  return nullptr;
}

const std::vector<Option>& programOptions() {
  static const std::vector<Option> options = {
      {"help", 'h', nullptr, "show this help (after a command: that command's help)"},
      {"version", 0, nullptr, "show the version"},
  };
  return options;
}

}  // namespace dovel::cli
