// The table of import layouts that --format, the help, both bindings and readImport loop over.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dovel_parser/import/layouts.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

TEST(ImportLayouts, EveryFormatHasOneRowWithItsReader) {
  std::set<std::string_view> names;
  for (const ImportFormat format : kImportFormats) {
    const ImportLayout& layout = importLayout(format);
    SCOPED_TRACE(std::string(layout.name));
    EXPECT_EQ(layout.format, format);
    EXPECT_TRUE(names.insert(layout.name).second);
    EXPECT_FALSE(layout.description.empty());
    ASSERT_NE(layout.read, nullptr);
    EXPECT_STREQ(importFormatName(format), std::string(layout.name).c_str());
    EXPECT_EQ(importFormatFromName(layout.name), format);
  }
  EXPECT_EQ(importLayouts().size(), std::size(kImportFormats));
  EXPECT_EQ(importFormatFromName("nosuch"), std::nullopt);
  // readImport reads by the row: a table read as a table, refused as an mPTP result.
  EXPECT_EQ(readImport(ImportFormat::Table, "a,1\nb,2\n", "p.csv").partitions.size(), 1u);
  EXPECT_ANY_THROW(readImport(ImportFormat::Mptp, "a,1\nb,2\n", "p.csv"));
}

TEST(ImportLayouts, TheCommandLineOffersEveryLayout) {
  TempFolder folder;
  const ProcessOutcome help = runDovel({"import", "--help"}, folder.path());
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("--format " + importLayoutNames("|")), std::string::npos) << help.out;
}

}  // namespace
}  // namespace dovel
