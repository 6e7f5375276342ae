// The bash completion of `dovel`, written from the commands' tables by `dovel --bash-completion`
// at build time and installed as the package's completion.
#pragma once

#include <string>
#include <vector>

#include "dovel_parser/cli/command.h"

namespace dovel::cli {

// The script: it completes the commands, each command's options, the values of an option that
// takes one of a list, and file names where an operand or an option's value is a file (folders
// and files of the study forms where a study is read, any name where a file is written).
std::string bashCompletion(const std::vector<const Command*>& commands);

// What the completion offers for each operand of the command, in turn (see
// Command::operandFiles); the last stands for every later one.
std::vector<std::string> operandFileKinds(const Command& command);

}  // namespace dovel::cli
