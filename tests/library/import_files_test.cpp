// The import that every front end makes of result files: the study's name and form, and the
// layouts told.
#include "dovel_parser/import/import_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

TEST(ImportFiles, NameAndFormOfTheStudy) {
  TempFolder folder;
  writeFileAtomically(folder / "a.csv", "x,1\ny,2\n");
  writeFileAtomically(folder / "gap.csv", "x,2\ny,3\n");
  const std::string a = (folder / "a.csv").string();
  const std::string gap = (folder / "gap.csv").string();

  std::vector<std::string> told;
  const ImportedStudy one = importFiles({{a, std::nullopt}}, ImportSettings{}, nullptr,
                                        [&](const std::string& name, ImportFormat format) {
                                          told.push_back(name + " " + importFormatName(format));
                                        });
  EXPECT_EQ(one.study.name, a);
  EXPECT_EQ(one.study.form, Form::Matricial);
  EXPECT_EQ(told, std::vector<std::string>{a + " table"});
  ASSERT_EQ(one.report.inputs.size(), 1u);
  EXPECT_TRUE(one.report.inputs[0].detected);

  // Subsets numbered 2 and 3 are held by XML alone.
  const ImportedStudy two =
      importFiles({{a, std::nullopt}, {gap, ImportFormat::Table}}, ImportSettings{});
  EXPECT_EQ(two.study.name, "import of 2 files");
  EXPECT_EQ(two.study.form, Form::XML);
  EXPECT_TRUE(two.report.inputs[0].detected);
  EXPECT_FALSE(two.report.inputs[1].detected);

  // Into a study: its name and form.
  ReadStudy into;
  into.dovel = one.study.dovel;
  into.name = "base.xml";
  into.form = Form::XML;
  const ImportedStudy added = importFiles({{a, std::nullopt}}, ImportSettings{}, &into);
  EXPECT_EQ(added.study.name, "base.xml");
  EXPECT_EQ(added.study.form, Form::XML);
  EXPECT_EQ(added.study.dovel.getDovelitions().size(), 2u);

  // A file that cannot be read fails before anything is built.
  EXPECT_THROW(
      importFiles({{a, std::nullopt}, {folder / "missing.csv", std::nullopt}}, ImportSettings{}),
      FileError);
}

}  // namespace
}  // namespace dovel
