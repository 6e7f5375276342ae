#include "dovel_parser/cli/help_text.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "dovel_parser/cli/command_registry.h"

namespace dovel::cli {

namespace {

// Help is written for a terminal of this many columns.
constexpr std::size_t kWidth = 92;
// Where an option's help begins in a command's --help.
constexpr std::size_t kOptionHelpColumn = 22;

// The line, broken at blanks into lines of at most `width` columns (a word longer than that stands
// alone); each line after the first begins with `indent` blanks.
std::string wrapped(std::string_view line, std::size_t firstColumn, std::size_t indent) {
  std::string text;
  std::size_t column = firstColumn;
  bool lineStarted = false;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view word = line.substr(start, end - start);
    if (lineStarted && column + 1 + word.size() > kWidth) {
      text += '\n';
      text.append(indent, ' ');
      column = indent;
      lineStarted = false;
    }
    if (lineStarted) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    lineStarted = true;
    start = end + 1;
  }
  return text;
}

// A multi-line text set in a column: its first line goes on after what stands at `firstColumn`,
// every further line (at '\n', or where a line is too long) begins at `column`.
std::string inColumn(std::string_view text, std::size_t firstColumn, std::size_t column) {
  std::string set;
  std::size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!first) {
      set += '\n';
      set.append(column, ' ');
    }
    set += wrapped(text.substr(start, end - start), first ? firstColumn : column, column);
    first = false;
    start = end + 1;
  }
  return set;
}

// "  NAME<blanks>TEXT\n" with TEXT at `column`, or on the next line when NAME reaches it.
std::string row(const std::string& name, std::string_view text, std::size_t column) {
  std::string line = "  " + name;
  if (line.size() + 2 > column) {
    line += '\n';
    line.append(column, ' ');
  } else {
    line.append(column - line.size(), ' ');
  }
  return line + inColumn(text, column, column) + '\n';
}

std::string usageSpelling(const Option& option) {
  std::string spelled =
      option.shortName != 0 ? std::string("-") + option.shortName : std::string("--") + option.name;
  if (option.argument) spelled += std::string(" ") + option.argument;
  return spelled;
}

std::string usageOperands(const Command& command) {
  std::string line = std::string("dovel ") + command.name;
  if (*command.operands) line += std::string(" ") + command.operands;
  return line;
}

}  // namespace

std::string optionSpelling(const Option& option) {
  std::string spelled;
  if (option.shortName != 0) spelled = std::string("-") + option.shortName + ", ";
  spelled += std::string("--") + option.name;
  if (option.argument) spelled += std::string(" ") + option.argument;
  return spelled;
}

std::string usageLine(const Command& command) {
  std::string line = "usage: " + usageOperands(command);
  const std::size_t indent = line.size() + 1;
  std::size_t column = line.size();
  for (const Option& option : command.options) {
    const std::string item = "[" + usageSpelling(option) + "]";
    if (column + 1 + item.size() > kWidth) {
      line += '\n';
      line.append(indent - 1, ' ');
      column = indent - 1;
    }
    line += ' ' + item;
    column += 1 + item.size();
  }
  return line + '\n';
}

std::string commandHelp(const Command& command) {
  std::string help = usageLine(command);
  if (command.description && *command.description) {
    help += std::string("\n") + command.description + '\n';
  }
  if (!command.options.empty()) {
    help += "\noptions:\n";
    for (const Option& option : command.options) {
      help += row(optionSpelling(option), option.help, kOptionHelpColumn);
    }
  }
  if (command.epilogue && *command.epilogue) help += std::string("\n") + command.epilogue + '\n';
  return help;
}

std::string programHelp(const std::vector<const Command*>& commands) {
  // The summaries stand in one column, after the longest call.
  std::size_t column = 0;
  for (const Command* command : commands) {
    std::string call = usageOperands(*command).substr(6);
    column = std::max(column, 2 + call.size() + 2);
  }
  for (const Option& option : programOptions()) {
    column = std::max(column, 2 + optionSpelling(option).size() + 2);
  }
  std::string help =
      "usage: dovel <command> [arguments]\n"
      "\n"
      "Reads and writes dovelition data in the Matricial (.dovel) and XML (.xml) forms.\n"
      "\n"
      "commands:\n";
  for (const Command* command : commands) {
    help += row(usageOperands(*command).substr(6), command->summary, column);
  }
  help += "\noptions:\n";
  for (const Option& option : programOptions()) {
    help += row(optionSpelling(option), option.help, column);
  }
  help += "\n\"dovel COMMAND --help\" or \"dovel help COMMAND\" tells the options of a command.\n";
  return help;
}

std::string optionList(const std::vector<const Command*>& commands) {
  std::string list;
  const auto add = [&](const char* owner, const Option& option) {
    const std::string argument = option.argument ? std::string(" ") + option.argument : "";
    list += std::string(owner) + " --" + option.name + argument + '\n';
    if (option.shortName != 0)
      list += std::string(owner) + " -" + option.shortName + argument + '\n';
  };
  for (const Command* command : commands) {
    for (const Option& option : command->options) add(command->name, option);
  }
  for (const Option& option : programOptions()) add("dovel", option);
  return list;
}

}  // namespace dovel::cli
