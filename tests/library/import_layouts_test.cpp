// The table of import layouts that --format, the help, both bindings and readImport loop over.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/import/detection.h"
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

// Detection loops over the table: every example file is taken as the layout whose own recogniser
// accepts it and whose reader reads it, and every row is taken for one example at least, so a row
// without a working recogniser (or without an example) fails here.
TEST(ImportLayouts, EveryRowRecognisesItsExamples) {
  std::set<ImportFormat> detected;
  for (const auto& entry : std::filesystem::directory_iterator(DOVEL_IMPORT_EXAMPLES)) {
    const std::string file = entry.path().filename().string();
    SCOPED_TRACE(file);
    const std::string text = readWholeFile(entry.path().string());
    const ImportFormat format = detectImportFormat(text, file);
    const ImportLayout& layout = importLayout(format);
    ASSERT_EQ(layout.format, format);
    ASSERT_TRUE(layout.markedAt || layout.fits);
    const DetectionSample sample = detectionSample(text);
    const bool marked = layout.markedAt && layout.markedAt(sample).has_value();
    const bool fits = layout.fits && layout.fits(sample, {});
    EXPECT_TRUE(marked || fits) << layout.name;
    EXPECT_FALSE(layout.read(text, file, {}).partitions.empty()) << layout.name;
    detected.insert(format);
  }
  for (const ImportLayout& layout : importLayouts()) {
    EXPECT_TRUE(detected.count(layout.format)) << "no example is detected as " << layout.name;
  }
}

TEST(ImportLayouts, TheCommandLineOffersEveryLayout) {
  TempFolder folder;
  const ProcessOutcome help = runDovel({"import", "--help"}, folder.path());
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("--format " + importLayoutNames("|")), std::string::npos) << help.out;
}

}  // namespace
}  // namespace dovel
