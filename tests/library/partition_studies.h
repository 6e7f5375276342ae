// Studies made of partitions written as lists of member ids, for the tests of the tools on
// partitions (agreement, consensus): the individuals "1" to "n" and one dovelition per labelled
// partition, and the worked example of three methods on ten individuals.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "dovel_parser/dovel.h"

namespace dovel::partition_studies {

using Partition = std::vector<std::vector<std::string>>;

// How the subsets are labelled: "1", "2", … in order, or after their dovelition ("A1", "A2", …).
enum class SubsetLabels { Numbered, AfterDovelition };

inline Dovel studyOf(std::size_t individuals,
                     const std::vector<std::pair<std::string, Partition>>& all,
                     SubsetLabels labels) {
  Dovel study;
  for (std::size_t i = 1; i <= individuals; ++i) study.addIndividual(Text(std::to_string(i)));
  for (const auto& [label, partition] : all) {
    study.addDovelition(Text(label));
    for (std::size_t s = 0; s < partition.size(); ++s) {
      const std::string number = std::to_string(s + 1);
      const Text subset(labels == SubsetLabels::Numbered ? number : label + number);
      study.addSubset(Text(label), subset);
      for (const std::string& member : partition[s]) {
        study.addSubsetIndividual(Text(label), subset, Text(member));
      }
    }
  }
  return study;
}

// The worked example: A = {1,2,3}{4,5}{6,7,8}{9,10}, B = {1,2,3}{4,5}{6,7}{8}{9,10},
// C = {1,2}{3,4,5}{6,7,8,9,10}.
inline const Partition kA = {{"1", "2", "3"}, {"4", "5"}, {"6", "7", "8"}, {"9", "10"}};
inline const Partition kB = {{"1", "2", "3"}, {"4", "5"}, {"6", "7"}, {"8"}, {"9", "10"}};
inline const Partition kC = {{"1", "2"}, {"3", "4", "5"}, {"6", "7", "8", "9", "10"}};

inline Dovel workedExample(SubsetLabels labels) {
  return studyOf(10, {{"A", kA}, {"B", kB}, {"C", kC}}, labels);
}

}  // namespace dovel::partition_studies
