// Parsing a command's arguments by its option table: long options (`--to csv`, `--to=csv`), short
// ones (`-o OUT`, `-oOUT`), flags, `--` ending the options, `-` as an operand (standard input or
// output, where a command reads it so), a value outside an option's list of choices refused, and
// the count of operands held to the command's limits. Every mistake is a UsageError whose message
// names what was wrong.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/cli/command.h"

namespace dovel::cli {

// What a call asks of a command: its help (`-h` or `--help` among the options), or a run.
struct ParsedCall {
  bool help = false;
  Arguments arguments;
};

// Parses the words after the command's name.
ParsedCall parseArguments(const Command& command, const std::vector<std::string>& words);

// The values an option accepts when its argument is a list ("tsv|csv|json"); empty otherwise.
std::vector<std::string_view> choicesOf(const Option& option);

// The form a tool writes: the last of `--to FORM` and its shorthand `--json` given, else
// `fallback`. The parser has checked FORM against the choices of --to.
std::string chosenForm(const Arguments& arguments, std::string_view fallback);

}  // namespace dovel::cli
