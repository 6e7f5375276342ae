// The check with a tree: a warning per subset whose members fall into several clades, at the
// subset's place; without a tree the report is what it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/tools/check.h"
#include "dovel_parser/tree/newick.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

TEST(TreeCheck, WarnsOfSubsetsThatFallIntoSeveralClades) {
  const fs::path frogs = fs::path(DOVEL_EXAMPLES) / "frogs.dovel";
  ReadOptions options;
  options.positions = true;
  const ReadStudy study = read(Source::file(frogs), options);
  const PhyloTree tree =
      readFirstTree(fs::path(DOVEL_EXAMPLES).parent_path() / "example-trees" / "frogs.nwk");
  const std::string plain = checkText(checkStudy(study));
  const std::string withTree = checkText(checkStudy(study, tree, TipMatch::Exact));
  const std::string name = study.name;
  // mtDNA COI's subsets are the tree's four clades; morphology's and the SNPs' cut across them.
  const std::string expected =
      name +
      ":11: warning: subset \"1\" of dovelition 1 (\"morphology\"): its 12 "
      "members in the tree fall into 2 clades of it, not one\n";
  EXPECT_NE(withTree.find(expected), std::string::npos) << withTree;
  EXPECT_EQ(withTree.find("mtDNA COI\"): its"), std::string::npos) << withTree;
  EXPECT_GT(withTree.size(), plain.size());
  // Every line of the plain report is still there, in its order.
  std::size_t at = 0;
  for (std::size_t end = plain.find('\n'); end != std::string::npos && end + 1 < plain.size();
       at = end + 1, end = plain.find('\n', at)) {
    EXPECT_NE(withTree.find(plain.substr(at, end + 1 - at)), std::string::npos);
  }
}

}  // namespace
}  // namespace dovel
