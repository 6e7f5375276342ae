/*
 * Turns the words after a command's name into options and operands, guided by that command's
 * option table, and answers the handler's questions about them. parseArguments walks the words
 * once, looks each option up in the table, checks values against the choices written there and
 * records everything in an Arguments in the order given. That order matters afterwards, since a
 * repeated option is settled by its last occurrence. Wrong calls by the user throw UsageError,
 * while a handler that asks for an option its table lacks gets std::logic_error.
 */
#include "dovel_parser/cli/parse_options.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace dovel::cli {

// Without this check, a misspelled name in a handler would look like an option the user did not
// give. Arguments that have no table skip it.
void Arguments::requireInTable(std::string_view option) const {
  if (!table_) return;
  for (const Option& offered : *table_) {
    if (offered.name == option) return;
  }
  throw std::logic_error("the handler asks for --" + std::string(option) +
                         ", which its command's option table lacks");
}

bool Arguments::has(std::string_view option) const {
  requireInTable(option);
  return std::any_of(options_.begin(), options_.end(),
                     [&](const auto& given) { return given.first == option; });
}

// Searches from the end so that the last occurrence wins: "--to csv --to json" gives json. A flag
// is stored without a value, so it yields nullopt just like an option not given; ask has() about
// flags.
std::optional<std::string> Arguments::value(std::string_view option) const {
  requireInTable(option);
  for (auto given = options_.rbegin(); given != options_.rend(); ++given) {
    if (given->first == option) return given->second;
  }
  return std::nullopt;
}

// Returns every value of a repeated option in the order given, where value() keeps only the last.
std::vector<std::string> Arguments::values(std::string_view option) const {
  requireInTable(option);
  std::vector<std::string> found;
  for (const auto& [name, value] : options_) {
    if (name == option && value) found.push_back(*value);
  }
  return found;
}

void Arguments::addOption(std::string name, std::optional<std::string> value) {
  options_.emplace_back(std::move(name), std::move(value));
}

void Arguments::addOperand(std::string operand) {
  operands_.push_back(std::move(operand));
}

// An argument with "|" is a closed list: "exact|loose" gives two choices. One without it, such as
// "OUT", gives an empty result, which callers take as no restriction. The views point into the
// option's own text, so they must not outlive it.
std::vector<std::string_view> choicesOf(const Option& option) {
  std::vector<std::string_view> choices;
  if (!option.argument) return choices;
  const std::string_view argument = option.argument;
  if (argument.find('|') == std::string_view::npos) return choices;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = argument.find('|', start);
    // For "yes|no" the first pass takes 3 characters from 0, and the second starts at 4 with bar
    // at npos. The length is then far too large, and substr cuts it to the end of the text.
    choices.push_back(argument.substr(start, bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return choices;
}

// --json is short for "--to json", and the later of the two wins: "--json --to csv" gives csv,
// "--to csv --json" gives json. This needs the order across both options, which value() cannot
// show, hence the walk over all given options.
std::string chosenForm(const Arguments& arguments, std::string_view fallback) {
  std::string form(fallback);
  for (const auto& [name, value] : arguments.given()) {
    if (name == "to" && value) form = *value;
    if (name == "json") form = "json";
  }
  return form;
}

namespace {

// "text, json": the choices as a message lists them.
std::string listed(const std::vector<std::string_view>& choices) {
  std::string text;
  for (const std::string_view choice : choices) {
    if (!text.empty()) text += ", ";
    text += choice;
  }
  return text;
}

// The values of --to are forms throughout dovel, and its messages call them so.
std::string valueWord(const Option& option) {
  return std::string_view(option.name) == "to" ? "form" : "value";
}

// Matches whole names only, with no abbreviations. The result points into the command's table, or
// is null if no option has the name.
const Option* longOption(const Command& command, std::string_view name) {
  for (const Option& option : command.options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const Option* shortOption(const Command& command, char name) {
  for (const Option& option : command.options) {
    // A short name of 0 marks an option that has only its long form, so it must never match.
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

// Records the option's value, refusing one outside its choices.
void addValue(Arguments& arguments, const Option& option, std::string value) {
  // With a closed list an empty value is refused too, as in "--to=". An option with a free
  // argument accepts any text, the empty one included.
  const std::vector<std::string_view> choices = choicesOf(option);
  if (!choices.empty() && std::find(choices.begin(), choices.end(), value) == choices.end()) {
    throw UsageError("unknown " + valueWord(option) + " \"" + value + "\" for --" + option.name +
                     ": use " + listed(choices));
  }
  arguments.addOption(option.name, std::move(value));
}

// Takes the spelling the user typed, so the message reads "--match needs a value: use exact,
// loose" or "-o needs a value".
std::string missingValue(const Option& option, std::string_view spelled) {
  const std::vector<std::string_view> choices = choicesOf(option);
  return std::string(spelled) + " needs a " + valueWord(option) +
         (choices.empty() ? "" : ": use " + listed(choices));
}

bool isHelp(std::string_view word) {
  return word == "-h" || word == "--help";
}

// "json takes one FILE", "plot takes FILE and OUT", "demo takes no arguments".
std::string operandCountMessage(const Command& command) {
  const std::string name = command.name;
  if (command.maxOperands == 0) return name + " takes no arguments";
  std::vector<std::string> words;
  const std::string_view operands = command.operands;
  std::size_t start = 0;
  while (start < operands.size()) {
    std::size_t end = operands.find(' ', start);
    if (end == std::string_view::npos) end = operands.size();
    if (end > start) words.emplace_back(operands.substr(start, end - start));
    start = end + 1;
  }
  // Words are listed one by one only if they stand for exactly the required operands. Equal
  // limits, a matching word count and no "[", "." or ellipsis show that; otherwise the operand
  // text is quoted whole, as in "import takes FILE...".
  const bool exact = command.minOperands == command.maxOperands &&
                     words.size() == command.minOperands &&
                     std::none_of(words.begin(), words.end(), [](const std::string& word) {
                       return word.find_first_of("[.") != std::string::npos ||
                              word.find("\u2026") != std::string::npos;
                     });
  if (!exact) return name + " takes " + std::string(operands);
  if (words.size() == 1) return name + " takes one " + words[0];
  std::string text = name + " takes ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

}  // namespace

// Reads the words from left to right, so the first error ends the call. Options may stand before,
// between or after operands.
ParsedCall parseArguments(const Command& command, const std::vector<std::string>& words) {
  ParsedCall call;
  Arguments& arguments = call.arguments;
  // The arguments keep a pointer to this table, so the command must outlive the returned call.
  arguments.setTable(&command.options);
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The size test sends an empty word and a lone "-" to the operands and guarantees that word[1]
    // exists below.
    if (optionsEnded || word == "-" || word.size() < 2 || word[0] != '-') {
      arguments.addOperand(word);
      continue;
    }
    // The first "--" is dropped and makes all later words operands, so a file named "-x" can be
    // given as "-- -x". A second "--" is an operand itself.
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns before the operand count is checked, so help works without operands. Only a whole
    // word counts: an h inside a group such as "-ah" is looked up as a short option.
    if (isHelp(word)) {
      call.help = true;
      return call;
    }
    if (word[1] == '-') {
      // --name, --name VALUE or --name=VALUE
      const std::size_t equals = word.find('=');
      // In "--to=csv" equals is 4, so the name is the 2 characters "to". Without "=" the length
      // stays huge and substr stops at the end of the word. Both leading characters are "-", so
      // equals is at least 2 and the subtraction cannot wrap.
      const std::string_view name = std::string_view(word).substr(2, equals - 2);
      const Option* option = longOption(command, name);
      if (!option) throw UsageError("unknown option \"" + word + "\"");
      if (!option->argument) {
        if (equals != std::string::npos)
          throw UsageError("--" + std::string(name) + " takes no value");
        arguments.addOption(option->name, std::nullopt);
      } else if (equals != std::string::npos) {
        addValue(arguments, *option, word.substr(equals + 1));
      } else {
        if (i + 1 == words.size()) throw UsageError(missingValue(*option, word));
        // The next word is taken as the value whatever it starts with, so "--output -" works and
        // "--label --help" sets the label to "--help". Advancing i keeps that word from being read
        // again.
        addValue(arguments, *option, words[++i]);
      }
      continue;
    }
    // -o VALUE, -oVALUE, or flags given together (-ab)
    for (std::size_t at = 1; at < word.size(); ++at) {
      const Option* option = shortOption(command, word[at]);
      if (!option) {
        throw UsageError(at == 1 ? "unknown option \"" + word + "\""
                                 : "unknown option \"-" + std::string(1, word[at]) + "\" in \"" +
                                       word + "\"");
      }
      if (!option->argument) {
        arguments.addOption(option->name, std::nullopt);
        continue;
      }
      // The first option that takes an argument claims the rest of the word, so "-oOUT" gives
      // "OUT" and "-o=OUT" gives "=OUT". At the end of the word it takes the next one. Either way
      // the break below ends the group, as its remaining letters belong to the value.
      if (at + 1 < word.size()) {
        addValue(arguments, *option, word.substr(at + 1));
      } else {
        if (i + 1 == words.size()) {
          throw UsageError(missingValue(*option, "-" + std::string(1, word[at])));
        }
        addValue(arguments, *option, words[++i]);
      }
      break;
    }
  }
  // The count is known only after the last word, since operands and options may be mixed.
  const std::size_t count = arguments.operands().size();
  if (count < command.minOperands || count > command.maxOperands) {
    throw UsageError(operandCountMessage(command));
  }
  return call;
}

}  // namespace dovel::cli
