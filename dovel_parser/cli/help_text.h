// The texts that `dovel` writes about itself, all made from the commands' tables: a command's
// usage line and --help, the overview of `dovel --help`, and the list of every option that the
// test of the manual page compares with it.
#pragma once

#include <string>
#include <vector>

#include "dovel_parser/cli/command.h"

namespace dovel::cli {

// "usage: dovel table FILE [--to tsv|csv|json] [--json] ... [-o OUT]" and a line feed; a line too
// long for the terminal goes on under the operands.
std::string usageLine(const Command& command);

// `dovel NAME --help`: the usage line, the description, the options with their help, the epilogue.
std::string commandHelp(const Command& command);

// `dovel --help`: what dovel is, each command with its operands and summary, the program's options.
std::string programHelp(const std::vector<const Command*>& commands);

// `dovel --list-options`: one line per spelling of an option, "COMMAND OPTION" and the option's
// argument where it takes one ("table --to tsv|csv|json", "table -o OUT"); the program's own
// options under the name "dovel".
std::string optionList(const std::vector<const Command*>& commands);

// How help writes an option: "--to tsv|csv|json", "-o, --output OUT", "--json".
std::string optionSpelling(const Option& option);

}  // namespace dovel::cli
