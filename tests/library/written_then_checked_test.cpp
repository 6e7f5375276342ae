// What DovelParser writes, `dovel check` finds nothing to say about: every example, every import
// of the import examples and every consensus, in each form the study can be written in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "tests/library/run_program.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension = "") {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (extension.empty() || entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The findings of a check, each without its file and place: "note: RECORD: MESSAGE".
std::set<std::string> findingsOf(const fs::path& folder, const std::string& file) {
  const ProcessOutcome check = runDovel({"check", file}, folder);
  EXPECT_EQ(check.status, 0) << file << '\n' << check.out << check.err;
  std::set<std::string> findings;
  std::istringstream lines(check.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t severity = line.find(": ");
    if (severity == std::string::npos || line.find(": 0 errors") == severity) continue;
    if (line.find(" errors, ") != std::string::npos && line.find(" notes") != std::string::npos) {
      continue;
    }
    findings.insert(line.substr(severity + 2));
  }
  return findings;
}

// A written study has no finding of its own: only those its source already had, and, where
// `unplacedToo`, individuals that the tool left out on purpose (and said so in its report).
void expectNoFindingOfItsOwn(const fs::path& folder, const std::string& written,
                             const std::set<std::string>& source, bool unplacedToo,
                             const std::string& from) {
  for (const std::string& finding : findingsOf(folder, written)) {
    if (source.contains(finding)) continue;
    if (unplacedToo && finding.starts_with("warning: individual ") &&
        finding.find(": is in no subset of ") != std::string::npos) {
      continue;
    }
    ADD_FAILURE() << from << " → " << written << ": " << finding;
  }
}

// The studies every suite here starts from: the examples and the tree examples' study.
std::vector<fs::path> exampleStudies() {
  std::vector<fs::path> studies = filesIn(DOVEL_EXAMPLES);
  studies.push_back(fs::path(DOVEL_EXAMPLES).parent_path() / "example-trees" / "skinks.dovel");
  return studies;
}

TEST(WrittenThenChecked, EveryExampleInBothForms) {
  TempFolder folder;
  for (const fs::path& example : exampleStudies()) {
    const std::set<std::string> source = findingsOf(folder.path(), example.string());
    for (const char* out : {"copy.dovel", "copy.xml"}) {
      const ProcessOutcome convert = runDovel({"convert", example.string(), out}, folder.path());
      ASSERT_EQ(convert.status, 0) << example << convert.err;
      expectNoFindingOfItsOwn(folder.path(), out, source, false, example.string());
    }
  }
}

TEST(WrittenThenChecked, EveryImportResult) {
  TempFolder folder;
  for (const fs::path& input : filesIn(DOVEL_IMPORT_EXAMPLES)) {
    const ProcessOutcome xml = runDovel({"import", input.string(), "-o", "i.xml"}, folder.path());
    ASSERT_EQ(xml.status, 0) << input << xml.err;
    expectNoFindingOfItsOwn(folder.path(), "i.xml", {}, true, input.string());
    // The Matricial form, where it can hold the result (it numbers its subsets).
    const ProcessOutcome matricial =
        runDovel({"import", input.string(), "-o", "i.dovel"}, folder.path());
    if (matricial.status == 0) {
      expectNoFindingOfItsOwn(folder.path(), "i.dovel", {}, true, input.string());
    }
    fs::remove(folder / "i.dovel");
  }
}

// A consensus leaves individuals unplaced: the Matricial count of memberships is then below the
// rows, which the check must read as the writer wrote it. Every study gets a consensus at some
// threshold; newts' two dovelitions share no subset.
TEST(WrittenThenChecked, EveryConsensus) {
  TempFolder folder;
  // Two of three dovelitions group a with b and leave d alone; c goes with a different partner
  // each time, so the consensus leaves it unplaced.
  writeFileAtomically(folder / "split.dovel",
                      "begin dovel;\nproject_name = Split;\ndate = 2024-05-01;\n"
                      "n_dovelitions = 3 : one / two / three;\nn_individuals = 4 / 4 / 4;\n"
                      "n_subsets = 3 / 2 / 3;\nindividual_assignment = \n"
                      "a : 1 / 1 / 1\nb : 1 / 1 / 2\nc : 2 / 2 / 2\nd : 3 / 2 / 3 ;\nend;");
  std::vector<fs::path> studies = exampleStudies();
  studies.push_back(folder / "split.dovel");
  bool anyWritten = false;
  for (const fs::path& study : studies) {
    const std::set<std::string> source = findingsOf(folder.path(), study.string());
    for (const std::vector<std::string>& votes :
         std::vector<std::vector<std::string>>{{}, {"--min", "1"}, {"--min-share", "1"}}) {
      for (const char* out : {"c.dovel", "c.xml"}) {
        std::vector<std::string> call = {"consensus", study.string(), "-o",
                                         out,         "--label",      "written"};
        call.insert(call.end(), votes.begin(), votes.end());
        const ProcessOutcome consensus = runDovel(call, folder.path());
        // A study with no subset that enough dovelitions share has no consensus to write.
        if (consensus.status != 0) continue;
        anyWritten = true;
        expectNoFindingOfItsOwn(folder.path(), out, source, true, study.string() + " consensus");
      }
    }
  }
  EXPECT_TRUE(anyWritten) << "not one consensus was written";
}

}  // namespace
}  // namespace dovel
