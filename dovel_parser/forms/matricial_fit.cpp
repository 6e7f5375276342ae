/*
 * Looks for the first thing in a study that would not survive a Matricial file, and words it for
 * people. The check walks the document once, read-only, and stops at the first misfit, whose
 * strings are copies and so do not depend on the document afterwards. The two message functions
 * work from that result alone, the refusal wrapping the reason.
 */
#include "dovel_parser/forms/matricial_fit.h"

#include <charconv>

#include "dovel_parser/base/message_text.h"
#include "dovel_parser/document/layout.h"

namespace dovel {

namespace {

// The subset number a label gives when the Matricial reader reads it as a part: decimal digits
// without a leading zero; nothing for a label of other characters.
std::optional<std::size_t> decimalNumber(std::string_view label) {
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), number);
  // The end test turns away "3a", where from_chars stops early. A number too large for size_t is
  // an error here too, though its label is still all digits.
  if (label.empty() || error != std::errc() || end != label.data() + label.size()) {
    return std::nullopt;
  }
  return number;
}

// Tells the two subset misfits apart without computing a number, so digits of any length count as
// a number.
bool onlyDigits(std::string_view label) {
  if (label.empty()) return false;
  for (const char c : label) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string dovelitionLabel(const Entry& dovelition) {
  const Map* record = dovelition.value.mapOrNull();
  const Value* label = record ? record->find(keys::label) : nullptr;
  if (label && label->isText()) return std::string(label->textView());
  return dovelition.key.isNull() ? std::string() : dovelition.key.str();
}

}  // namespace

std::optional<MatricialMisfit> matricialMisfit(const Map& dovelDict) {
  using Kind = MatricialMisfit::Kind;
  if (!dovelDict.contains(keys::projectName))
    return MatricialMisfit{Kind::NoProjectName, {}, {}, 0};
  if (!dovelDict.contains(keys::date)) return MatricialMisfit{Kind::NoDate, {}, {}, 0};
  const Value* dovelitions = dovelDict.find(keys::dovelitions);
  // Without a map of dovelitions there are no subsets to misfit, so the study passes.
  if (!dovelitions || !dovelitions->isMap()) return std::nullopt;
  for (const Entry& dovelition : dovelitions->asMap()) {
    const Map* record = dovelition.value.mapOrNull();
    const Value* subsets = record ? record->find(keys::subsets) : nullptr;
    if (!subsets || !subsets->isMap()) continue;
    const Map& map = subsets->asMap();
    for (const Entry& subset : map) {
      if (subset.key.isNull()) continue;
      const std::string_view label = subset.key.view();
      // Labels are the keys of one map, so labels 1 to the count, each once, are all of them.
      const std::optional<std::size_t> number = decimalNumber(label);
      // from_chars reads "01" as 1, so the first character is checked as well. With labels "1",
      // "2" and "4" the count is 3, and "4" is the misfit that reveals the gap. An empty label
      // gives no number, so label[0] is not reached.
      if (number && *number >= 1 && *number <= map.size() && label[0] != '0') continue;
      // "0", "01" and "4" of 3 become SubsetNumber; "north" and an empty label become NamedSubset.
      return MatricialMisfit{onlyDigits(label) ? Kind::SubsetNumber : Kind::NamedSubset,
                             dovelitionLabel(dovelition), std::string(label), map.size()};
    }
  }
  return std::nullopt;
}

std::string matricialMisfitReason(const MatricialMisfit& misfit) {
  using Kind = MatricialMisfit::Kind;
  std::string what;
  switch (misfit.kind) {
    case Kind::NoProjectName:
      what =
          "a Matricial file without a project_name statement does not read, and the study has "
          "no project name";
      break;
    case Kind::NoDate:
      what = "a Matricial file without a date statement does not read, and the study has no date";
      break;
    case Kind::NamedSubset:
      what = "the Matricial form numbers subsets, and " + quoteForMessage(misfit.dovelition) +
             " has a subset named " + quoteForMessage(misfit.subset);
      break;
    case Kind::SubsetNumber:
      what = "the Matricial form numbers the subsets of a dovelition from 1 to their count, and " +
             quoteForMessage(misfit.dovelition) + " has " + std::to_string(misfit.subsets) +
             (misfit.subsets == 1 ? " subset" : " subsets") + ", one numbered " +
             quoteForMessage(misfit.subset);
      break;
  }
  return what;
}

std::string matricialMisfitMessage(const MatricialMisfit& misfit, std::string_view name) {
  return escapeForMessage(name) + ": " + matricialMisfitReason(misfit) +
         "; write the study as XML (an output ending in .xml)";
}

}  // namespace dovel
