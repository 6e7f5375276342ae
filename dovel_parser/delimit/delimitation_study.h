// A delimitation made here as a dovelition of a study, for every front end alike: a new study
// whose individuals are the tree's tips in tree order (the alignment's sequences in their order),
// or a given study with the dovelition appended. The dovelition is labelled by the settings' label,
// else by the method ("mptp"), numbered where the label is taken; it keeps the delimitation's score
// and score type, and each subset its support.
#pragma once

#include <string>

#include "dovel_parser/import/partition.h"
#include "dovel_parser/import/study_import.h"
#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/tree/newick.h"

namespace dovel::delimit {

// Raises FormatError naming a tip that is no individual of `into` (unless
// settings.addIndividuals), as an import does.
ImportResult delimitationStudy(const ImportedPartition& partition, const PhyloTree& tree,
                               const std::string& treeName, const ImportSettings& settings,
                               const Dovel* into = nullptr, const std::string& intoName = {});
// The same for a method on an alignment: a new study's individuals are its sequences' ids.
ImportResult delimitationStudy(const ImportedPartition& partition, const Alignment& alignment,
                               const ImportSettings& settings, const Dovel* into = nullptr,
                               const std::string& intoName = {});

}  // namespace dovel::delimit
