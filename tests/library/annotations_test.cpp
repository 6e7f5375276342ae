// Colour-strip datasets for tree viewers, compared as whole texts.
#include "dovel_parser/tools/annotations.h"

#include <gtest/gtest.h>

#include "dovel_parser/dovel.h"
#include "dovel_parser/tools/picture.h"

namespace dovel {
namespace {

Dovel study() {
  Dovel study;
  for (const char* id : {"RT_1", "RT_2", "RT_3"}) study.addIndividual(id);
  study.addDovelition("mtDNA COI");
  study.addSubset("mtDNA COI", "north");
  study.addSubsetIndividual("mtDNA COI", "north", "RT_1");
  study.addSubsetIndividual("mtDNA COI", "north", "RT_2");
  study.addSubset("mtDNA COI", "so\tuth");
  study.addSubsetIndividual("mtDNA COI", "so\tuth", "RT_3");
  study.addDovelition("morphology / size");
  study.addSubset("morphology / size", "big");
  study.addSubsetIndividual("morphology / size", "big", "RT_3");
  study.addSubsetIndividual("morphology / size", "big", "RT_2");
  return study;
}

TEST(Annotations, OneColourStripPerDovelitionWithThePicturesColours) {
  const Dovel dataset = study();
  const Placements placements = placeIndividuals(dataset.dovelDict());
  const std::vector<ColourStripDataset> files = colourStripDatasets(placements);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].fileName, "colorstrip_01_mtDNA_COI.txt");
  EXPECT_EQ(files[0].text,
            "DATASET_COLORSTRIP\nSEPARATOR TAB\nDATASET_LABEL\tmtDNA COI\nCOLOR\t#cc6677\nDATA\n"
            "RT_1\t#cc6677\tnorth\nRT_2\t#cc6677\tnorth\nRT_3\t#332288\tso uth\n");
  EXPECT_EQ(files[1].fileName, "colorstrip_02_morphology_size.txt");
  // RT_1 is in no subset of the second: no line. "big" holds all of "so uth" and takes its colour.
  EXPECT_EQ(files[1].text,
            "DATASET_COLORSTRIP\nSEPARATOR TAB\nDATASET_LABEL\tmorphology / size\nCOLOR\t#cc6677\n"
            "DATA\nRT_2\t#332288\tbig\nRT_3\t#332288\tbig\n");

  // With a tree, the tips' own labels and the same colours, since one rule colours both figures;
  // RT_1 is not in the tree.
  // Newick reads RT_2 as "RT 2", which loose matching takes for the id RT_2.
  const PhyloTree tree = readNewick("('RT_3',RT_2);", "t.nwk").at(0);
  const std::vector<ColourStripDataset> onTree =
      colourStripDatasets(placements, &tree, TipMatch::Loose);
  EXPECT_EQ(onTree[0].text,
            "DATASET_COLORSTRIP\nSEPARATOR TAB\nDATASET_LABEL\tmtDNA COI\nCOLOR\t#cc6677\nDATA\n"
            "RT 2\t#cc6677\tnorth\nRT_3\t#332288\tso uth\n");
  EXPECT_EQ(onTree[1].text,
            "DATASET_COLORSTRIP\nSEPARATOR TAB\nDATASET_LABEL\tmorphology / size\nCOLOR\t#cc6677\n"
            "DATA\nRT 2\t#332288\tbig\nRT_3\t#332288\tbig\n");
}

}  // namespace
}  // namespace dovel
