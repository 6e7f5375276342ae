/*
 * Assembles a bash completion script as one string from the command and option tables. Three fixed
 * pieces of shell text alternate with arms generated from the tables, and neither stands alone: a
 * piece may open a function or a case that a later one closes, so their order is fixed. They meet
 * in shell variables: the head sets command, first and cur, the generated parts set options,
 * valued, operand_files, kind and choices, and the later pieces read them. What to complete
 * travels as a short kind: extensions joined by "|", "*" for any name, "@dovelitions" for labels,
 * "-" for nothing.
 */
#include "dovel_parser/cli/bash_completion.h"

#include <cstddef>
#include <sstream>
#include <string_view>

#include "dovel_parser/cli/command_registry.h"
#include "dovel_parser/cli/parse_options.h"

namespace dovel::cli {

namespace {

// Splits at whitespace; runs of blanks give no empty words, and a blank text gives an empty list.
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The extensions of tree files (Newick, NEXUS, and the names the tree programs give their output).
constexpr const char* kTreeFiles = "nwk|newick|tre|tree|treefile|nex|nexus|nxs";

// What an operand or an option's argument named so is completed with: a study to read, a tree, a
// file to write, or nothing.
std::string filesForName(std::string name) {
  // Usage marks are erased wherever they stand until none is left, so "[FILE...]" is compared as
  // "FILE". The size of the mark counts bytes, which removes the whole multi-byte ellipsis.
  for (const std::string_view mark : {"[", "]", "...", "\u2026"}) {
    for (std::size_t at; (at = name.find(mark)) != std::string::npos;) name.erase(at, mark.size());
  }
  if (name == "FILE" || name == "STUDY") return "dovel|xml";
  if (name == "TREE") return kTreeFiles;
  if (name == "OUT") return "*";
  // A visible "-" rather than an empty string: the kinds are joined with blanks and split again by
  // the script's read, where an empty one would vanish and shift the operands after it.
  return "-";
}

// The options that name a dovelition of the study on the line: the completion offers its labels,
// read from the study with the hidden mode --dovelition-labels ("@dovelitions"), and after a
// comma the next of a list ("@dovelitions,").
std::string dovelitionKind(const Option& option) {
  for (const std::string_view name : {"reference", "of", "order-by", "name-from"}) {
    if (name == option.name) {
      // Reads option.argument without a test, so the caller must have skipped options that take
      // none. The comma at the end of the kind is what the script tests to complete the last item
      // of a list.
      return std::string_view(option.argument).find(',') != std::string_view::npos ? "@dovelitions,"
                                                                                   : "@dovelitions";
    }
  }
  // Empty tells the caller to go on to the option's choices or file kind.
  return {};
}

// The spellings of an option, as the completion offers them.
std::vector<std::string> spellings(const Option& option) {
  std::vector<std::string> spelled{std::string("--") + option.name};
  if (option.shortName != 0) spelled.push_back(std::string("-") + option.shortName);
  return spelled;
}

std::string joined(const std::vector<std::string>& words, std::string_view between) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += between;
    text += word;
  }
  return text;
}

// A bash word that stands for itself inside double quotes: the tables hold no quote, dollar or
// backslash, but a word is quoted all the same.
std::string quoted(std::string_view word) {
  std::string text = "'";
  for (const char c : word) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
      // quote added and the word reopened: it's becomes 'it'\''s'.
      text += "'\\''";
    } else {
      text += c;
    }
  }
  return text + "'";
}

// Leaves _dovel open for the pieces that follow. The search for the command stops before the
// cursor, so a command still being typed leaves command empty and the names are offered. In
// _dovel_files, sort -u drops the double of a folder whose name ends in a listed extension, which
// both compgen calls report. In _dovel_dovelitions the items before the last comma are put back in
// front of each label, since bash replaces the whole word: "a,b" is split into "a," and "b".
constexpr std::string_view kHead =
    R"(# bash completion for dovel, written by `dovel --bash-completion` from the option tables of its
# commands: the commands, each command's options, the values of an option that takes one of a
# list, the labels of the study's dovelitions where an option names one, and file names. Where a
# study is read, only folders and files of its forms are offered, where a tree is read tree files,
# where other programs' results are imported or a file is written, any name.

# Sets COMPREPLY to the folders and files that begin with $1 and end in one of the extensions
# listed in $2 ("dovel|xml"), or to any file or folder that begins with $1 when $2 is "*".
_dovel_files() {
  local IFS=$'\n' extension
  if [[ $2 == '*' ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
    return 0
  fi
  mapfile -t COMPREPLY < <({
    compgen -d -- "$1"
    for extension in ${2//|/$'\n'}; do
      compgen -f -X "!*.$extension" -- "$1"
    done
  } | sort -u)
}

# Sets COMPREPLY to the labels of the dovelitions of the study $1 that begin with $2, as the
# program $3 reads them; with $4 set, $2 is a list separated by commas and its last item is
# completed. A label is quoted for the line where it holds a blank.
_dovel_dovelitions() {
  local study=$1 cur=$2 before= label shown
  COMPREPLY=()
  [[ -n $study && -f $study ]] || return 0
  if [[ -n $4 && $cur == *,* ]]; then
    before=${cur%,*},
    cur=${cur##*,}
  fi
  while IFS= read -r label; do
    [[ $label == "$cur"* ]] || continue
    printf -v shown '%q' "$label"
    COMPREPLY+=("$before$shown")
  done < <("$3" --dovelition-labels "$study" 2>/dev/null)
}

_dovel() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local before_prev=
  ((COMP_CWORD > 1)) && before_prev=${COMP_WORDS[COMP_CWORD - 2]}
  COMPREPLY=()

  # The command is the first word after dovel that is not an option.
  local command= first=0 i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} != -* ]]; then
      command=${COMP_WORDS[i]}
      first=$((i + 1))
      break
    fi
  done

)";

// Ends inside an open case, whose arms are generated next. With "--to=FORM" split by bash the
// words are "--to", "=" and "FORM", so the option stands two words back; unsplit, "--to=" is kept
// in prefix and put back before the candidates. The blanks around $valued and $option make the
// match one of whole words, so "--to" is not found inside a longer option.
constexpr std::string_view kValue = R"(
  # The value of an option, written "--to FORM" or "--to=FORM" (bash splits the latter at "=",
  # unless "=" was taken out of COMP_WORDBREAKS).
  local option= prefix=
  if [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    prefix=$option=
    cur=${cur#*=}
  elif [[ $cur == = && $prev == --* ]]; then
    # The cursor right after "--to=": the word is "=", and what follows it is completed.
    option=$prev
    cur=
  elif [[ $prev == = ]]; then
    option=$before_prev
  elif [[ $prev == -* ]]; then
    option=$prev
  fi
  if [[ -n $option && " $valued " == *" $option "* ]]; then
    local kind=- choices=
    case "$command $option" in
)";

// Closes the case and acts on kind or choices. It returns even when nothing was found, so operands
// are not offered where a value is due. When counting operands, the value after a valued option is
// skipped: one word for "--to FORM", two for "--to = FORM". The count then indexes operand_files,
// with the last kind standing in beyond its end.
constexpr std::string_view kOperands = R"(    esac
    if [[ $kind == @dovelitions* ]]; then
      # The study is the command's first operand.
      local study= j list=
      for ((j = first; j < COMP_CWORD; j++)); do
        word=${COMP_WORDS[j]}
        if [[ $word == -- ]]; then
          study=${COMP_WORDS[j + 1]}
          break
        elif [[ $word != -* ]]; then
          study=$word
          break
        elif [[ " $valued " == *" $word "* ]]; then
          if [[ ${COMP_WORDS[j + 1]} == = ]]; then ((j += 2)); else ((j++)); fi
        fi
      done
      [[ $kind == *, ]] && list=1
      _dovel_dovelitions "$study" "$cur" "${COMP_WORDS[0]}" "$list"
      [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    elif [[ -n $choices ]]; then
      mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$choices" -- "$cur")
    elif [[ $kind != - ]]; then
      compopt -o filenames 2>/dev/null
      _dovel_files "$cur" "$kind"
      [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    fi
    return 0
  fi

  # How many operands stand before the word being completed (options and their values aside; after
  # "--" every word is an operand).
  local operands=0 word ended=
  for ((i = first; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $ended || $word == - || $word != -* ]]; then
      ((operands++))
    elif [[ $word == -- ]]; then
      ended=1
    elif [[ " $valued " == *" $word "* ]]; then
      if [[ ${COMP_WORDS[i + 1]} == = ]]; then ((i += 2)); else ((i++)); fi
    fi
  done

  if [[ -z $ended && $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi

  local -a kinds
  read -r -a kinds <<<"$operand_files"
  local kind=${kinds[operands]:-${kinds[${#kinds[@]} - 1]}}
  if [[ -n $kind && $kind != - ]]; then
    compopt -o filenames 2>/dev/null
    _dovel_files "$cur" "$kind"
  fi
  return 0
}

complete -F _dovel dovel
)";

}  // namespace

std::vector<std::string> operandFileKinds(const Command& command) {
  std::vector<std::string> kinds;
  if (command.operandFiles) {
    // A command's own list wins over its operand names and is taken as written, so its words must
    // already be kinds.
    kinds = wordsOf(command.operandFiles);
  } else {
    for (const std::string& name : wordsOf(command.operands)) kinds.push_back(filesForName(name));
  }
  // Past the last operand a command takes there is nothing to offer.
  if (command.maxOperands != kAnyNumber && kinds.size() <= command.maxOperands) {
    // The last kind is repeated up to the maximum, then closed with "-". One FILE with a maximum
    // of 3 gives "dovel|xml" three times and "-"; a maximum of 0 without operands gives just "-".
    kinds.resize(command.maxOperands, kinds.empty() ? "-" : kinds.back());
    kinds.push_back("-");
  }
  // The script falls back to the last element of this list, so it must have one.
  if (kinds.empty()) kinds.push_back("-");
  return kinds;
}

std::string bashCompletion(const std::vector<const Command*>& commands) {
  std::string script(kHead);

  std::vector<std::string> names;
  for (const Command* command : commands) names.push_back(command->name);
  std::vector<std::string> global;
  for (const Option& option : programOptions()) global.push_back(std::string("--") + option.name);
  // This block returns while no command is known, so all that follows can rely on $command.
  script +=
      "  if [[ -z $command ]]; then\n    if [[ $cur == -* ]]; then\n"
      "      mapfile -t COMPREPLY < <(compgen -W " +
      quoted(joined(global, " ")) +
      " -- \"$cur\")\n    else\n      mapfile -t COMPREPLY < <(compgen -W " +
      quoted(joined(names, " ")) + " -- \"$cur\")\n    fi\n    return 0\n  fi\n\n";

  // The defaults serve a word that matches no command: --help is offered, and nothing for
  // operands.
  script +=
      "  # Each command's options, those of them that take a value, and what each operand is.\n"
      "  local options=--help valued= operand_files=-\n  case $command in\n";
  for (const Command* command : commands) {
    std::vector<std::string> options{"--help"};
    std::vector<std::string> valued;
    for (const Option& option : command->options) {
      for (const std::string& spelled : spellings(option)) {
        options.push_back(spelled);
        // Both spellings are listed, since the script looks up the word as typed to tell whether a
        // value follows it.
        if (option.argument) valued.push_back(spelled);
      }
    }
    // The quotes keep "|" and "*" in the kinds from being read as shell syntax. The lists are
    // joined with blanks, so no item may contain one.
    script += "    " + quoted(command->name) + ") options=" + quoted(joined(options, " ")) +
              " valued=" + quoted(joined(valued, " ")) +
              " operand_files=" + quoted(joined(operandFileKinds(*command), " ")) + " ;;\n";
  }
  script += "  esac\n";

  script += kValue;
  for (const Command* command : commands) {
    for (const Option& option : command->options) {
      // Besides leaving out arms that would have no value to complete, this guarantees the
      // non-null argument that the calls below need.
      if (!option.argument) continue;
      std::vector<std::string> patterns;
      for (const std::string& spelled : spellings(option)) {
        // Command and option form one quoted pattern, so the same option can complete differently
        // under two commands.
        patterns.push_back(quoted(std::string(command->name) + " " + spelled));
      }
      const std::vector<std::string_view> choices = choicesOf(option);
      script += "      " + joined(patterns, " | ") + ") ";
      // The order decides: labels of the study come before a fixed list of choices, and the
      // argument's name is consulted last.
      if (const std::string dovelitions = dovelitionKind(option); !dovelitions.empty()) {
        script += "kind=" + quoted(dovelitions);
      } else if (!choices.empty()) {
        script += "choices=" + quoted(joined({choices.begin(), choices.end()}, " "));
      } else {
        // An argument named OUT gives "*", while one such as N gives "-" and offers nothing.
        script += "kind=" + quoted(filesForName(option.argument));
      }
      script += " ;;\n";
    }
  }
  script += kOperands;
  return script;
}

}  // namespace dovel::cli
