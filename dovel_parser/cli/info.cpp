// `dovel info FILE`: the kind of a file and what its study holds, for people.
#include <cstddef>
#include <iostream>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/study_input.h"
#include "dovel_parser/document/layout.h"

namespace dovel::cli {

namespace {

// Taking operand 0 without a test relies on the table below: it sets both operand limits to 1, and
// parseArguments enforces them before the handler runs.
int runInfo(const Arguments& arguments) {
  const std::string& path = arguments.operands()[0];
  const ReadStudy& study = readStudy(path);
  const DocumentView document(study.dovel.dovelDict());

  // Text from the file is shown escaped, so that each item stays on its line and the terminal
  // receives no control character.
  std::cout << messageLine(path) << ": " << formName(study.form) << '\n';
  // A project name or date that is absent or not text gets no line at all, rather than an empty
  // one.
  if (const Value* name = document.projectName(); name && name->isText()) {
    std::cout << "project: " << escapeForMessage(name->textView()) << '\n';
  }
  if (const Value* date = document.date(); date && date->isText()) {
    std::cout << "date: " << escapeForMessage(date->textView()) << '\n';
  }
  std::cout << "individuals: " << document.individuals().size() << '\n';
  const Map& dovelitions = document.dovelitionMap();
  std::cout << "dovelitions: " << dovelitions.size() << '\n';
  for (const Entry& entry : dovelitions) {
    // Such an entry is left out of the list but was counted in the total above, so the total can
    // exceed the number of lines that follow.
    if (!entry.value.isMap()) continue;
    const DovelitionView dovelition(entry);
    const Value* label = dovelition.label();
    std::size_t subsets = 0;
    std::size_t memberships = 0;
    // The subset count takes every entry of the map, while memberships adds up only subsets that
    // are maps and have a member map. Subsets of 3 and 2 members give 5 memberships, even if one
    // individual is in both. Without a subset map both stay 0.
    if (dovelition.hasSubsetMap()) {
      subsets = dovelition.subsetMap().size();
      for (const Entry& subsetEntry : dovelition.subsetMap()) {
        if (!subsetEntry.value.isMap()) continue;
        const SubsetView subset(subsetEntry, dovelition);
        if (subset.hasMemberMap()) memberships += subset.memberCount();
      }
    }
    std::cout << "  " << dovelition.number().view() << ": "
              << (label && label->isText() ? escapeForMessage(label->textView()) : "(no label)")
              << ", " << subsets << " subsets, " << memberships << " memberships\n";
  }
  // The line appears only if the document holds a map of locations; an empty map still prints 0.
  if (const Value* locations = document.document().find(keys::locations);
      locations && locations->isMap()) {
    std::cout << "locations: " << locations->asMap().size() << '\n';
  }
  return 0;
}

}  // namespace

// The extern declaration gives the const object external linkage, so that other units can refer to
// it. Its empty option table makes parseArguments refuse every option except -h and --help.
extern const Command infoCommand;
const Command infoCommand{
    "info",
    "tell the kind of FILE and what its dataset holds",
    "FILE",
    1,
    1,
    {},
    "Tells the detected kind of FILE and what its dataset holds: individuals, dovelitions with\n"
    "their subset counts, and locations.",
    runInfo,
};

}  // namespace dovel::cli
