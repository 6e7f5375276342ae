/*
 * Turns the text a user typed into a position in `placements.dovelitions`. One pass compares it
 * with each dovelition's number and label, the branches after it decide between the matches, and
 * headings are tried only when both came up empty. An ambiguous name raises an error instead of
 * being settled by order, and the message tells which numbers to use instead.
 */
#include "dovel_parser/document/dovelition_name.h"

#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"

namespace dovel {

namespace {

std::string dovelitionName(const DovelitionColumn& column) {
  std::string name = "dovelition " + column.number.str();
  if (!column.label.isNull()) name += " (" + quoteForMessage(column.label.view()) + ")";
  return name;
}

[[noreturn]] void fail(std::string_view file, const std::string& what) {
  throw LookupError(file.empty() ? what : escapeForMessage(file) + ": " + what);
}

}  // namespace

std::size_t resolveDovelition(const Placements& placements, std::string_view name,
                              std::string_view file) {
  const std::vector<DovelitionColumn>& columns = placements.dovelitions;
  // The column count stands for "no number matched", as no valid position equals it.
  std::size_t numbered = columns.size();
  std::vector<std::size_t> labelled;
  for (std::size_t d = 0; d < columns.size(); ++d) {
    if (columns[d].number.view() == name) numbered = d;
    if (!columns[d].label.isNull() && columns[d].label.view() == name) labelled.push_back(d);
  }

  if (numbered != columns.size()) {
    for (const std::size_t d : labelled) {
      // A dovelition labelled with its own number is no conflict: "2" resolves when dovelition 2
      // is labelled "2", but fails when dovelition 3 carries that label.
      if (d == numbered) continue;
      fail(file,
           quoteForMessage(name) + " names two dovelitions: " + dovelitionName(columns[numbered]) +
               " by its number and dovelition " + columns[d].number.str() +
               " by its label; name dovelition " + columns[d].number.str() + " by its number");
    }
    return numbered;
  }
  if (labelled.size() == 1) return labelled[0];
  if (labelled.size() > 1) {
    std::string numbers;
    for (const std::size_t d : labelled) {
      if (!numbers.empty()) numbers += ", ";
      numbers += columns[d].number.str();
    }
    fail(file, "several dovelitions are labelled " + quoteForMessage(name) + " (" + numbers +
                   "): name one by its number");
  }
  // Reached only when no number and no label matched, so a heading never overrides either.
  for (std::size_t d = 0; d < columns.size(); ++d) {
    if (columns[d].heading == name) return d;
  }
  std::string known;
  for (const DovelitionColumn& column : columns) {
    known += (known.empty() ? "" : ", ") + quoteForMessage(column.heading);
  }
  fail(file, "no dovelition is labelled " + quoteForMessage(name) +
                 (known.empty() ? std::string(": the study has none")
                                : "; the dovelitions are " + known));
}

}  // namespace dovel
