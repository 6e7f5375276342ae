// The command line with trees: `dovel plot --tree`, `dovel check --tree` and `dovel table --to
// itol`, as a user runs them. These options come with the subcommand units (cli/plot_tree,
// cli/check_tree, cli/table_itol); this file joins tests/library/ once the units call them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/tools/annotations.h"
#include "dovel_parser/tools/picture.h"
#include "dovel_parser/tree/newick.h"
#include "tests/library/files_and_texts.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = DOVEL_EXAMPLES;
const std::string kFrogs = (kExamples / "frogs.dovel").string();
const std::string kFrogsTree = (kExamples.parent_path() / "example-trees" / "frogs.nwk").string();

TEST(CliTree, PlotWithATreeWritesTheLibrarysFigure) {
  TempFolder folder;
  const ProcessOutcome outcome = runDovel(
      {"plot", kFrogs, "frogs.svg", "--tree", kFrogsTree, "--ladderize", "--support", "0.7"},
      folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  const Dovel study = Dovel::fromPath(kFrogs);
  const Placements placements = placeIndividuals(study.dovelDict());
  const PhyloTree tree = readFirstTree(kFrogsTree);
  TreePictureOptions options;
  options.ladderize = true;
  options.support = 0.7;
  const std::string expected = treePictureSvg(
      drawTreePicture(placements, tree, options, "Common frogs of the Aare and Emme valleys"),
      placements, tree, options);
  EXPECT_EQ(readWholeFile(folder / "frogs.svg"), expected);
}

TEST(CliTree, WrongCallsExitTwoAndBadTreesOne) {
  TempFolder folder;
  for (const std::vector<std::string>& call :
       {std::vector<std::string>{"plot", kFrogs, "out.svg", "--ladderize"},
        {"plot", kFrogs, "out.svg", "--tree"},
        {"plot", kFrogs, "out.svg", "--tree", kFrogsTree, "--support", "high"},
        {"plot", kFrogs, "out.svg", "--tree", kFrogsTree, "--match", "fuzzy"},
        {"check", kFrogs, "--match", "loose"},
        {"table", kFrogs, "--to", "itol"},
        {"table", kFrogs, "--to", "itol", "-o", "strips", "--scores"}}) {
    const ProcessOutcome outcome = runDovel(call, folder.path());
    EXPECT_EQ(outcome.status, 2) << call.back();
    EXPECT_EQ(occurrences(outcome.err, "\n"), 1u) << outcome.err;
  }
  put(folder / "bad.nwk", "((A,B);\n");
  const ProcessOutcome bad =
      runDovel({"plot", kFrogs, "out.svg", "--tree", "bad.nwk"}, folder.path());
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "dovel: bad.nwk:1:1: the '(' here is not closed by ')'\n");
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

TEST(CliTree, CheckWithATreeAddsItsWarningsAndKeepsTheRest) {
  TempFolder folder;
  const ProcessOutcome plain = runDovel({"check", kFrogs}, folder.path());
  const ProcessOutcome withTree = runDovel({"check", kFrogs, "--tree", kFrogsTree}, folder.path());
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(withTree.status, 0) << withTree.err;
  EXPECT_NE(withTree.out.find(":11: warning: subset \"1\" of dovelition 1 (\"morphology\"): its 12 "
                              "members in the tree fall into 2 clades of it, not one\n"),
            std::string::npos)
      << withTree.out;
  EXPECT_NE(withTree.out.find(": 0 errors, 3 warnings, 0 notes\n"), std::string::npos);
}

TEST(CliTree, TableToItolWritesOneStripPerDovelition) {
  TempFolder folder;
  const ProcessOutcome outcome =
      runDovel({"table", kFrogs, "--to", "itol", "-o", "strips"}, folder.path());
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Dovel study = Dovel::fromPath(kFrogs);
  std::map<std::string, std::string> expected;
  for (const ColourStripDataset& dataset :
       colourStripDatasets(placeIndividuals(study.dovelDict()))) {
    expected[dataset.fileName] = dataset.text;
  }
  EXPECT_EQ(folderContent(folder / "strips"), expected);
  EXPECT_EQ(expected.size(), 3u);
}

// The strips are numbered so that they sort; they are written all or none; a folder holding
// anything else is refused, and one holding this study's strips has them replaced.
TEST(CliTree, TableToItolWritesAllStripsOrNoneIntoAFolderOfItsOwn) {
  TempFolder folder;
  const std::vector<std::string> call{"table", kFrogs, "--to", "itol", "-o", "strips"};
  ASSERT_EQ(runDovel(call, folder.path()).status, 0);
  std::vector<std::string> names;
  for (const auto& [name, text] : folderContent(folder / "strips")) names.push_back(name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"colorstrip_01_morphology.txt", "colorstrip_02_mtDNA_COI.txt",
                                      "colorstrip_03_nuclear_SNPs.txt"}));
  // Again: the same files, replaced.
  put(folder / "strips" / names[0], "an older strip");
  ASSERT_EQ(runDovel(call, folder.path()).status, 0);
  EXPECT_NE(readWholeFile(folder / "strips" / names[0]), "an older strip");

  // Strips of another numbering, or any other file: refused, nothing written.
  fs::create_directories(folder / "old");
  put(folder / "old" / "colorstrip_1_morphology.txt", "DATASET_COLORSTRIP\n");
  put(folder / "old" / "notes.txt", "mine");
  const ProcessOutcome refused =
      runDovel({"table", kFrogs, "--to", "itol", "-o", "old"}, folder.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "dovel: old: the folder holds files that are not this study's colour strips "
            "(\"colorstrip_1_morphology.txt\" and \"notes.txt\"); name an empty folder, or remove "
            "them first\n");
  EXPECT_EQ(folderContent(folder / "old").size(), 2u);

  // The second strip cannot be written (a folder stands in its place): the first is not left
  // behind.
  fs::create_directories(folder / "half" / names[1]);
  const ProcessOutcome half =
      runDovel({"table", kFrogs, "--to", "itol", "-o", "half"}, folder.path());
  EXPECT_EQ(half.status, 1);
  EXPECT_FALSE(fs::exists(folder / "half" / names[0]));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "half"), fs::directory_iterator()), 1);
  // A tree that cannot be read: no folder is made.
  const ProcessOutcome deep =
      runDovel({"table", kFrogs, "--to", "itol", "-o", "made/strips", "--tree", "missing.nwk"},
               folder.path());
  EXPECT_EQ(deep.status, 1);
  EXPECT_FALSE(fs::exists(folder / "made"));
}

}  // namespace
}  // namespace dovel
