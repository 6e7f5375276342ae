/*
 * Turns a study's placements into one colour-strip text per dovelition. Colours are settled first,
 * one list per dovelition indexed by subset: from the tree figure when a tree is given, otherwise
 * from the plain picture. A second pass writes the header and a line for each placed individual,
 * whose id is the label of its matched tip or, without a tree, its own id.
 */
#include "dovel_parser/tools/annotations.h"

#include <algorithm>

#include "dovel_parser/tools/picture.h"

namespace dovel {

namespace {

std::string oneField(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return field;
}

// ASCII letters, digits, '-' and '.' are kept; each run of other characters becomes one '_',
// except at the start, and trailing '_' and '.' are dropped. "Blue (adult) form." gives
// "Blue_adult_form".
std::string safeName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.';
    if (plain) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
    if (name.size() >= 60) break;
  }
  while (!name.empty() && (name.back() == '_' || name.back() == '.')) name.pop_back();
  return name;
}

}  // namespace

std::vector<ColourStripDataset> colourStripDatasets(const Placements& placements,
                                                    const PhyloTree* tree, TipMatch match) {
  const std::size_t count = placements.dovelitions.size();
  std::vector<std::vector<std::size_t>> colourOf(count);
  std::optional<TipMatching> matching;
  if (tree) {
    TreePictureOptions options;
    options.match = match;
    const TreePicture picture = drawTreePicture(placements, *tree, options);
    for (const TreePicture::Column& column : picture.columns) {
      auto& colours = colourOf[column.dovelition];
      // A subset that gets no block in the figure keeps colour 0, so the lookup below stays in
      // range.
      colours.assign(placements.dovelitions[column.dovelition].subsetLabels.size(), 0);
      for (const TreePicture::Block& block : column.blocks) colours[block.subset] = block.colour;
    }
    matching = matchTips(*tree, placements.individuals, match);
  } else {
    const Picture picture = drawPicture(placements);
    for (std::size_t d = 0; d < count; ++d) colourOf[d] = picture.columns[d].colourOfSubset;
  }

  const auto& palette = pictureColours();
  // Numbers of one width, so that the files sort in the study's order.
  const std::size_t digits = std::max<std::size_t>(2, std::to_string(count).size());
  std::vector<ColourStripDataset> datasets;
  for (std::size_t d = 0; d < count; ++d) {
    const DovelitionColumn& column = placements.dovelitions[d];
    ColourStripDataset dataset;
    const std::string name = safeName(column.heading);
    std::string number(column.number.view());
    // With 12 dovelitions the width is 2 and "3" becomes "03".
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    dataset.fileName = "colorstrip_" + number + (name.empty() ? "" : "_" + name) + ".txt";
    std::string& out = dataset.text;
    out += "DATASET_COLORSTRIP\nSEPARATOR TAB\nDATASET_LABEL\t" + oneField(column.heading) +
           "\nCOLOR\t" + palette.front() + "\nDATA\n";
    for (std::size_t i = 0; i < column.subsetOf.size(); ++i) {
      const std::uint32_t subset = column.subsetOf[i];
      // kUnplaced is a marker and no position, so it must be caught before subset is used as an
      // index.
      if (subset == kUnplaced) continue;
      std::string id;
      if (matching) {
        const std::uint32_t tip = matching->tipOfIndividual[i];
        // The individual has no tip in the tree, so there is no id to write.
        if (tip == PhyloTree::kNone) continue;
        id = oneField(tree->nodes[tip].label);
      } else {
        id = oneField(placements.individuals[i].view());
      }
      out += id + "\t" + palette[colourOf[d][subset]] + "\t" +
             oneField(column.subsetLabels[subset].view()) + "\n";
    }
    datasets.push_back(std::move(dataset));
  }
  return datasets;
}

}  // namespace dovel
