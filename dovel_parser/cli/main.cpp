// The `dovel` command line: JSON text, conversion, the batch conversion of the
// examples, and a summary of a file, over the dataset library.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/commands.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/errors.h"
#include "dovel_parser/file_entry.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kVersion = "0.1.0";

constexpr std::string_view kUsage =
    "usage: dovel <command> [arguments]\n"
    "\n"
    "Reads and writes dovelition data in the Matricial (.dovel) and XML (.xml) "
    "forms.\n"
    "\n"
    "commands:\n"
    "  json FILE                         print the dataset of FILE as JSON "
    "text\n"
    "  convert FILE OUT [--to FORM]      write the dataset of FILE to OUT; "
    "FORM is matricial or\n"
    "                                    xml, otherwise OUT's extension "
    "(.dovel, .xml) decides\n"
    "  demo                              convert every file of ./examples into "
    "./demo, both forms\n"
    "  info FILE                         tell the kind of FILE and what its "
    "dataset holds\n"
    "\n"
    "options:\n"
    "  -h, --help                        show this help (after a command: that "
    "command's help)\n"
    "  --version                         show the version\n";

constexpr std::string_view kJsonHelp =
    "usage: dovel json FILE\n"
    "\n"
    "Prints the dataset of FILE (either form; the kind is detected from the "
    "content) as one line\n"
    "of JSON text.\n";

constexpr std::string_view kConvertHelp =
    "usage: dovel convert FILE OUT [--to matricial|xml]\n"
    "\n"
    "Reads FILE (either form) and writes its dataset to OUT. The form is the "
    "one named by --to,\n"
    "otherwise the one of OUT's extension: .dovel for Matricial text, .xml for "
    "XML. OUT is replaced\n"
    "only when the whole text was written.\n";

constexpr std::string_view kDemoHelp =
    "usage: dovel demo\n"
    "\n"
    "Converts every file of the folder examples/ in the current folder into "
    "both forms in the\n"
    "folder demo/, named after the file, one UTC timestamp and the form's "
    "extension. The first\n"
    "failure ends the batch; the files written before it stay.\n";

constexpr std::string_view kInfoHelp =
    "usage: dovel info FILE\n"
    "\n"
    "Tells the detected kind of FILE and what its dataset holds: individuals, "
    "dovelitions with\n"
    "their subset counts, and locations.\n";

// A mistake in the call itself: exit status 2.
struct UsageError {
  std::string message;
};

bool isHelp(std::string_view argument) {
  return argument == "-h" || argument == "--help";
}

enum class Form { Matricial, Xml };

Form formFromName(std::string_view name) {
  if (name == "matricial") return Form::Matricial;
  if (name == "xml") return Form::Xml;
  throw UsageError{"unknown form \"" + std::string(name) + "\" for --to: use matricial or xml"};
}

Form formFromExtension(const fs::path& out) {
  const std::string extension = out.extension().string();
  if (extension == ".dovel") return Form::Matricial;
  if (extension == ".xml") return Form::Xml;
  throw UsageError{"cannot tell the form from \"" + out.string() +
                   "\": name it .dovel or .xml, or give --to matricial|xml"};
}

// Splits the arguments after the command into plain ones and the value of --to.
std::vector<std::string> operands(const std::vector<std::string>& arguments,
                                  std::optional<std::string>* to) {
  std::vector<std::string> plain;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (to && argument == "--to") {
      if (i + 1 == arguments.size()) throw UsageError{"--to needs a form: matricial or xml"};
      *to = arguments[++i];
    } else if (to && argument.rfind("--to=", 0) == 0) {
      *to = argument.substr(5);
    } else if (argument.size() > 1 && argument[0] == '-' && argument != "--") {
      throw UsageError{"unknown option \"" + argument + "\""};
    } else {
      plain.push_back(argument);
    }
  }
  return plain;
}

void expectCount(const std::vector<std::string>& plain, std::size_t count, std::string_view what) {
  if (plain.size() != count) throw UsageError{std::string(what)};
}

int runJson(const std::vector<std::string>& arguments) {
  const auto plain = operands(arguments, nullptr);
  expectCount(plain, 1, "json takes one FILE");
  std::cout << dovel::main({"dovel", plain[0]}) << '\n';
  return 0;
}

int runConvert(const std::vector<std::string>& arguments) {
  std::optional<std::string> to;
  const auto plain = operands(arguments, &to);
  expectCount(plain, 2, "convert takes FILE and OUT");
  const fs::path out = plain[1];
  const Form form = to ? formFromName(*to) : formFromExtension(out);
  const dovel::Dovel dataset = dovel::Dovel::fromPath(plain[0]);
  if (form == Form::Xml) {
    dataset.toXML(out);
  } else {
    dataset.toMatricial(out);
  }
  return 0;
}

int runDemo(const std::vector<std::string>& arguments) {
  expectCount(operands(arguments, nullptr), 0, "demo takes no arguments");
  for (const fs::path& written : dovel::demo()) std::cout << written.string() << '\n';
  return 0;
}

int runInfo(const std::vector<std::string>& arguments) {
  const auto plain = operands(arguments, nullptr);
  expectCount(plain, 1, "info takes one FILE");
  const bool xml = dovel::is_path_xml(plain[0]);
  const dovel::Dovel dataset =
      xml ? dovel::Dovel::fromXML(plain[0]) : dovel::Dovel::fromMatricial(plain[0]);
  const dovel::Map& document = dataset.dovelDict();

  std::cout << plain[0] << ": " << (xml ? "XML" : "Matricial") << '\n';
  if (const dovel::Value* name = document.find(dovel::keys::projectName); name && name->isText()) {
    std::cout << "project: " << name->textView() << '\n';
  }
  if (const dovel::Value* date = document.find(dovel::keys::date); date && date->isText()) {
    std::cout << "date: " << date->textView() << '\n';
  }
  std::cout << "individuals: " << document.at(dovel::keys::individuals).asMap().size() << '\n';
  const dovel::Map& dovelitions = document.at(dovel::keys::dovelitions).asMap();
  std::cout << "dovelitions: " << dovelitions.size() << '\n';
  for (const dovel::Entry& entry : dovelitions) {
    const dovel::Map* record = entry.value.mapOrNull();
    if (!record) continue;
    const dovel::Value* label = record->find(dovel::keys::label);
    const dovel::Value* subsets = record->find(dovel::keys::subsets);
    std::size_t memberships = 0;
    if (subsets && subsets->isMap()) {
      for (const dovel::Entry& subset : subsets->asMap()) {
        const dovel::Map* subsetRecord = subset.value.mapOrNull();
        const dovel::Value* members =
            subsetRecord ? subsetRecord->find(dovel::keys::individuals) : nullptr;
        if (members && members->isMap()) memberships += members->asMap().size();
      }
    }
    std::cout << "  " << entry.key.view() << ": "
              << (label && label->isText() ? std::string(label->textView()) : "(no label)") << ", "
              << (subsets && subsets->isMap() ? subsets->asMap().size() : 0) << " subsets, "
              << memberships << " memberships\n";
  }
  if (const dovel::Value* locations = document.find(dovel::keys::locations);
      locations && locations->isMap()) {
    std::cout << "locations: " << locations->asMap().size() << '\n';
  }
  return 0;
}

int run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw UsageError{"no command given"};
  const std::string& command = arguments[0];
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  const bool help = !rest.empty() && isHelp(rest[0]);

  if (isHelp(command)) {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version") {
    std::cout << "dovel " << kVersion << '\n';
    return 0;
  }
  struct Command {
    std::string_view name;
    std::string_view help;
    int (*run)(const std::vector<std::string>&);
  };
  static constexpr Command kCommands[] = {{"json", kJsonHelp, runJson},
                                          {"convert", kConvertHelp, runConvert},
                                          {"demo", kDemoHelp, runDemo},
                                          {"info", kInfoHelp, runInfo}};
  for (const Command& candidate : kCommands) {
    if (candidate.name != command) continue;
    if (help) {
      std::cout << candidate.help;
      return 0;
    }
    return candidate.run(rest);
  }
  throw UsageError{"unknown command \"" + command + "\""};
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::cerr << "dovel: " << error.message << " (see dovel --help)\n";
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "dovel: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "dovel: " << error.what() << '\n';
    return 1;
  }
}
