// A subcommand of `dovel`: its name, a one-line summary, its operands, its table of options and its
// handler. The usage lines, `dovel NAME --help`, the parsing of the arguments, the bash completion
// and the list in `dovel --help` all come from these tables, so that an option cannot be described
// in one place and parsed in another. A subcommand is one unit of this folder that defines one
// `Command`, plus one line in command_list.h.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovel::cli {

struct Option {
  const char* name;      // the long name without its dashes: "to" for --to
  char shortName;        // 'o' for -o, or 0
  const char* argument;  // what the option takes, as help shows it ("OUT", "tsv|csv|json"), or
                         // nullptr for a flag; a list with '|' is the set of values accepted and
                         // offered by the completion
  const char* help;      // what it does: one line, or several separated by '\n' (help writes each
                         // under the first, and wraps a line too long for the terminal)
};

// The arguments of one call, parsed by the command's table: every option given (by its long
// name) and the operands in order. An option given twice keeps both values, in order.
class Arguments {
 public:
  bool has(std::string_view option) const;
  // The last value given to the option, or nothing when it was not given.
  std::optional<std::string> value(std::string_view option) const;
  // Every value given to the option, in order.
  std::vector<std::string> values(std::string_view option) const;
  const std::vector<std::string>& operands() const noexcept { return operands_; }
  // Every option given, in the order given: (long name, value or nothing for a flag). For options
  // whose meaning depends on which came last, such as `--to FORM` and its shorthand `--json`.
  const std::vector<std::pair<std::string, std::optional<std::string>>>& given() const noexcept {
    return options_;
  }

  // Used by the parser.
  void addOption(std::string name, std::optional<std::string> value);
  void addOperand(std::string operand);
  // The command's table: from then on has, value and values raise std::logic_error for a name the
  // table lacks, so that a handler cannot ask for an option it does not offer (every run of the
  // command-line suite checks each name a handler asks for).
  void setTable(const std::vector<Option>* table) noexcept { table_ = table; }

 private:
  void requireInTable(std::string_view option) const;

  const std::vector<Option>* table_ = nullptr;
  std::vector<std::pair<std::string, std::optional<std::string>>> options_;
  std::vector<std::string> operands_;
};

// A call that is wrong in itself: `dovel` prints "dovel: " and the message, then
// "(see dovel NAME --help)", and ends with status 2. Thrown by the parser and by a handler alike.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Command {
  const char* name;      // "check"
  const char* summary;   // one line for `dovel --help`
  const char* operands;  // the operands as the usage line shows them: "FILE", "FILE OUT", "FILE…"
  std::size_t minOperands;
  std::size_t maxOperands;  // kAnyNumber for no limit
  std::vector<Option> options;
  const char* description;  // the paragraphs of --help after the usage line and before the options
                            // (may be empty)
  // Runs the command on parsed arguments and returns the exit status (0, or 1 for findings such as
  // check's errors). Failures of the library (dovel::Error) end with status 1 and one line on
  // standard error; a UsageError with status 2. Output goes to std::cout, reports to std::cerr.
  int (*run)(const Arguments& arguments);
  // What --help prints after the options (may be empty): the exit statuses where they differ from
  // the rule of every command, for example.
  const char* epilogue = nullptr;
  // What the bash completion offers for each operand in turn, separated by blanks: "*" for any
  // file, extensions separated by '|' for folders and files with one of them ("dovel|xml"), "-"
  // for nothing; the last one stands for every later operand. None: told from the operand's name
  // in `operands`: FILE (a study to read) gets "dovel|xml", OUT (a file to write) gets "*", any
  // other name nothing.
  const char* operandFiles = nullptr;
};

// A command's own options followed by those that a feature brings to several commands (the tree of
// plot and check, for instance).
inline std::vector<Option> withOptions(std::vector<Option> own, const std::vector<Option>& more) {
  own.insert(own.end(), more.begin(), more.end());
  return own;
}

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

}  // namespace dovel::cli
