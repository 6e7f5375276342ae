// Studies into one: the dovelitions of every study, one after the other, over the union of their
// individuals, matched by id (exactly, or loosely as imports match them). An individual's
// attribute, a type record or a location that two studies give differently is an error naming both
// values, unless one side is preferred.
#pragma once

#include <string>
#include <vector>

#include "dovel_parser/document/dataset.h"
#include "dovel_parser/import/identity.h"

namespace dovel {

enum class MergePreference {
  None,   // a difference is an error
  First,  // the value of the study given first stands
  Last,   // the value of the study given last stands
};

struct MergeInput {
  std::string name;  // as messages name the study
  const Dovel* study = nullptr;
};

struct MergeResult {
  Dovel dovel;
  std::vector<LooseMatch> looseMatches;
};

// The merged study: the first study's project name and date (the first given that is not empty;
// the last's with MergePreference::Last), its individuals
// and locations, then those the others add, in the order met; the dovelitions of each study in
// turn, each label made unique by a number where it repeats. Raises FormatError for values given
// differently (naming the individual or location, what differs, both values and both studies)
// and for two ids of one study that become the same loose id.
MergeResult mergeStudies(const std::vector<MergeInput>& inputs, IdMatch match,
                         MergePreference preference);

}  // namespace dovel
