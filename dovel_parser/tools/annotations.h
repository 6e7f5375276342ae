// Annotations for tree viewers: one colour-strip dataset per dovelition, in the plain-text layout
// that online tree viewers read beside a tree: a DATASET_COLORSTRIP header (separator, the
// dataset's label and colour), then after DATA one line per placed individual with its tip id,
// its subset's colour and the subset's label. The colours are those of the picture, so the strips
// in a viewer look like the columns of `dovel plot`.
#pragma once

#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/tree/newick.h"
#include "dovel_parser/tree/tip_match.h"

namespace dovel {

struct ColourStripDataset {
  std::string fileName;  // "colorstrip_01_morphology.txt": the number (of one width for all, at
                         // least two digits, so that names sort) and the heading in safe letters
  std::string text;
};

// Without a tree: the ids as tip ids, the colours of the picture without a tree. With one: the
// colours of the tree figure, and for each individual the label of the tip it matched (what the
// viewer knows it by), individuals the tree leaves out omitted. Tabs and line breaks in a label
// are written as spaces, since they would break the layout.
std::vector<ColourStripDataset> colourStripDatasets(const Placements& placements,
                                                    const PhyloTree* tree = nullptr,
                                                    TipMatch match = TipMatch::Exact);

}  // namespace dovel
