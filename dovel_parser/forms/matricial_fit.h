// Whether the Matricial form can hold a study so that the file reads back as the same study. The
// form numbers the subsets of each dovelition 1 to their count and needs a project_name and a date
// statement to read at all; a study outside that (subsets named, numbered from 0 or with a gap,
// no project name or no date) is written as XML instead. Every writer of a study, the command
// line's choice of form, the importers, merge, consensus and both bindings ask here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dovel_parser/base/value.h"

namespace dovel {

// The first thing of a study that a Matricial file would not read back, in document order: the
// project name and date first, then the dovelitions and their subsets.
struct MatricialMisfit {
  enum class Kind {
    NoProjectName,  // the document has no project_name entry
    NoDate,         // no date entry
    NamedSubset,    // a subset whose label is not written in decimal digits ("north", "²")
    SubsetNumber,   // a subset numbered outside 1 to the count ("0", "28" of 27, "01")
  };
  Kind kind = Kind::NamedSubset;
  std::string dovelition;   // its label, or its number when it has no label as text
  std::string subset;       // the subset's label
  std::size_t subsets = 0;  // how many subsets the dovelition has
};

// Nothing when a Matricial file of the study reads back as the same study (up to the order of a
// dovelition's subsets, which the form lists by number). Faults of the document's layout are not
// looked at here: the writer reports them in its own words.
std::optional<MatricialMisfit> matricialMisfit(const Map& dovelDict);

inline bool matricialCanHold(const Map& dovelDict) {
  return !matricialMisfit(dovelDict);
}

// What the form cannot hold, for people: "the Matricial form numbers subsets, and \"mptp\" has a
// subset named \"north\"".
std::string matricialMisfitReason(const MatricialMisfit& misfit);

// The refusal of a Matricial write: "NAME: " and the reason, then "; write the study as XML (an
// output ending in .xml)".
std::string matricialMisfitMessage(const MatricialMisfit& misfit, std::string_view name);

}  // namespace dovel
