/*
 * Turns the list of subcommands into a table of pointers and looks names up in it. The list is
 * included twice under two meanings of DOVEL_COMMAND, once to declare each command and once to
 * take its address, so a new line there reaches both. An exact lookup and a search for the nearest
 * name by edit distance walk the same table in list order.
 */
#include "dovel_parser/cli/command_registry.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace dovel::cli {

#define DOVEL_COMMAND(name) extern const Command name##Command;
#include "dovel_parser/cli/command_list.h"
#undef DOVEL_COMMAND

const std::vector<const Command*>& allCommands() {
  // Holds addresses only, which are valid even before the commands they point to have been
  // initialised.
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

namespace {

// The optimal string alignment distance: edits of one letter, and two neighbours swapped.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; row 0 and
  // column 0 stand for an empty side, reached by adding or dropping letters alone.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two swapped neighbours cost one edit: "chekc" is at 1 from "check", where changing both
      // letters would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

const Command* nearestCommand(std::string_view name) {
  const Command* nearest = nullptr;
  // One more than the largest distance accepted, as the test below is strict.
  std::size_t best = 3;
  for (const Command* command : allCommands()) {
    const std::size_t distance = editDistance(name, command->name);
    // Short names allow fewer edits: "gap" accepts 1 (2 < 3) but not 2 (4 < 3 fails), while
    // "check" accepts 2 (4 < 5). On equal distances the command listed first stays.
    if (distance < best && distance * 2 < std::string_view(command->name).size()) {
      best = distance;
      nearest = command;
    }
  }
  return nearest;
}

const std::vector<Option>& programOptions() {
  static const std::vector<Option> options = {
      {"help", 'h', nullptr, "show this help (after a command: that command's help)"},
      {"version", 0, nullptr, "show the version"},
  };
  return options;
}

}  // namespace dovel::cli
