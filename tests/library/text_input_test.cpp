// Reading a text held in memory: every fixture and sample reads from memory exactly as from its
// file, to the same document or to the same failure with the same message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/file_entry.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// The document read, or the kind and message of the failure.
struct Outcome {
  std::optional<Map> document;
  std::string failure;
};

template <typename Read>
Outcome outcomeOf(const Read& read) {
  Outcome outcome;
  try {
    outcome.document = read().dovelDict();
  } catch (const Error& error) {
    outcome.failure = std::string(error.kind()) + ": " + error.what();
  }
  return outcome;
}

std::vector<fs::path> fixtures() {
  std::vector<fs::path> files;
  for (const fs::path& folder :
       {fs::path(DOVEL_TEST_DATA) / "hostile", fs::path(DOVEL_TEST_DATA) / "matricial",
        fs::path(DOVEL_TEST_DATA) / "xml", fs::path(DOVEL_EXAMPLES)}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void expectSame(const Outcome& fromFile, const Outcome& fromText, const fs::path& file) {
  SCOPED_TRACE(file.string());
  EXPECT_EQ(fromText.failure, fromFile.failure);
  ASSERT_EQ(fromText.document.has_value(), fromFile.document.has_value());
  if (fromFile.document) {
    EXPECT_TRUE(*fromText.document == *fromFile.document);
  }
}

TEST(TextInput, EveryFixtureReadsFromMemoryAsFromItsFile) {
  const std::vector<fs::path> files = fixtures();
  ASSERT_GT(files.size(), 50u);
  std::size_t read = 0;
  for (const fs::path& file : files) {
    const std::string text = readWholeFile(file);
    const std::string name = file.string();
    const Outcome detected = outcomeOf([&] { return Dovel::fromPath(file); });
    expectSame(detected, outcomeOf([&] { return Dovel::fromText(text, name); }), file);
    expectSame(outcomeOf([&] { return Dovel::fromMatricial(file); }),
               outcomeOf([&] { return Dovel::fromMatricialText(text, name); }), file);
    expectSame(outcomeOf([&] { return Dovel::fromXML(file); }),
               outcomeOf([&] { return Dovel::fromXMLText(text, name); }), file);
    EXPECT_EQ(is_text_xml(text), is_path_xml(file)) << file;
    read += detected.document.has_value();
  }
  // The table holds both documents that read and files that fail.
  EXPECT_GT(read, 10u);
  EXPECT_LT(read, files.size());
}

TEST(TextInput, MessagesNameTheTextByItsDisplayName) {
  const std::string matricial = "project_name = P;\ndate = ;\nn_subsets = 1;\n";
  const Outcome m = outcomeOf([&] { return Dovel::fromMatricialText(matricial, "in memory"); });
  EXPECT_EQ(m.failure, "format error: in memory: no individual_assignment statement");

  const Outcome x = outcomeOf([&] { return Dovel::fromXMLText("<root>\n  <a></b>", "pasted"); });
  EXPECT_EQ(x.failure, "format error: pasted:2:8: mismatched tag");
}

TEST(TextInput, ATextLargerThanOneChunkReadsWhole) {
  // Larger than the parser's chunk, so that the text is fed in several pieces.
  std::string xml = "<root><individuals>";
  for (int i = 0; i < 20000; ++i) {
    xml += "<individual id=\"specimen " + std::to_string(i) + "\" locality=\"somewhere\"/>";
  }
  xml += "</individuals></root>";
  ASSERT_GT(xml.size(), std::size_t{1} << 20);
  const Dovel dovel = Dovel::fromXMLText(xml, "big");
  EXPECT_EQ(dovel.getIndividuals().size(), 20000u);
  EXPECT_EQ(dovel.getIndividuals().back(), "specimen 19999");
}

}  // namespace
}  // namespace dovel
