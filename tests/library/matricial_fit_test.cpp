// What the Matricial form can hold so that the file reads back as the same study, and the write
// that refuses the rest before anything is written.
#include "dovel_parser/forms/matricial_fit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/write_study.h"
#include "tests/library/error_message.h"
#include "tests/library/temp_folder.h"

namespace dovel {
namespace {

namespace fs = std::filesystem;

// A study of four individuals with one dovelition "mptp" whose subsets carry the given labels, the
// individuals dealt out among them in turn.
Dovel studyWithSubsets(const std::vector<std::string>& labels) {
  Dovel study;
  study.set_project_name("skinks");
  study.dovelDict().set("date", Text("2024-05-01"));
  const std::vector<std::string> ids = {"a", "b", "c", "d"};
  for (const std::string& id : ids) study.addIndividual(id);
  study.addDovelition("morphology");
  study.addSubset("morphology", "1");
  for (const std::string& id : ids) study.addSubsetIndividual("morphology", "1", id);
  study.addDovelition("mptp");
  for (const std::string& label : labels) study.addSubset("mptp", label);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    study.addSubsetIndividual("mptp", labels[i % labels.size()], ids[i]);
  }
  return study;
}

// The individuals, and the members of every subset of "mptp", as in `study`.
void expectSameSubsets(const Dovel& back, const Dovel& study) {
  EXPECT_EQ(back.getIndividuals(), study.getIndividuals());
  for (const Text& label : study.getDovelitionSubsets("mptp")) {
    EXPECT_EQ(back.getSubsetIndividuals("mptp", label), study.getSubsetIndividuals("mptp", label))
        << label.view();
  }
}

struct FitCase {
  const char* name;
  std::function<Dovel()> study;
  // Nothing: the study reads back from its Matricial text; else the refusal after "NAME: ".
  std::optional<std::string> refusal;
};

const char* const kToXml = "; write the study as XML (an output ending in .xml)";

std::vector<FitCase> fitCases() {
  return {
      {"subsets 1 to the count",
       [] {
         return studyWithSubsets({"1", "2", "3"});
       },
       std::nullopt},
      {"subsets 1 to the count out of order",
       [] {
         return studyWithSubsets({"2", "3", "1"});
       },
       std::nullopt},
      {"an empty project name and date",
       [] {
         Dovel study = studyWithSubsets({"1", "2"});
         study.set_project_name("");
         study.dovelDict().set("date", Text(""));
         return study;
       },
       std::nullopt},
      {"numbers with a gap",
       [] {
         return studyWithSubsets({"2", "3", "28"});
       },
       std::string("the Matricial form numbers the subsets of a dovelition from 1 to their count, "
                   "and \"mptp\" has 3 subsets, one numbered \"28\"")},
      {"numbers from 0",
       [] {
         return studyWithSubsets({"0", "1", "2"});
       },
       std::string("the Matricial form numbers the subsets of a dovelition from 1 to their count, "
                   "and \"mptp\" has 3 subsets, one numbered \"0\"")},
      {"a number with a leading zero",
       [] {
         return studyWithSubsets({"01", "2"});
       },
       std::string("the Matricial form numbers the subsets of a dovelition from 1 to their count, "
                   "and \"mptp\" has 2 subsets, one numbered \"01\"")},
      {"names",
       [] {
         return studyWithSubsets({"north", "south B"});
       },
       std::string("the Matricial form numbers subsets, and \"mptp\" has a subset named "
                   "\"north\"")},
      {"names and numbers mixed",
       [] {
         return studyWithSubsets({"1", "north", "south B"});
       },
       std::string("the Matricial form numbers subsets, and \"mptp\" has a subset named "
                   "\"north\"")},
      {"digits of another script",
       [] {
         return studyWithSubsets({"1", "\u0662"});
       },
       std::string("the Matricial form numbers subsets, and \"mptp\" has a subset named "
                   "\"\u0662\"")},
      {"no project name",
       [] {
         Dovel study = studyWithSubsets({"1", "2"});
         study.dovelDict().erase("project_name");
         return study;
       },
       std::string("a Matricial file without a project_name statement does not read, and the "
                   "study has no project name")},
      {"no date",
       [] {
         Dovel study = studyWithSubsets({"1", "2"});
         study.dovelDict().erase("date");
         return study;
       },
       std::string("a Matricial file without a date statement does not read, and the study has "
                   "no date")},
  };
}

// Every study the form can hold reads back from the text written through writeStudy, and the
// copy written from it is the same text; every other one is refused, naming the dovelition and
// the subset, and the file that stood there is left as it was.
TEST(MatricialFit, HoldsWhatReadsBackAndRefusesTheRest) {
  TempFolder folder;
  const fs::path target = folder / "out.dovel";
  for (const FitCase& c : fitCases()) {
    SCOPED_TRACE(c.name);
    const Dovel study = c.study();
    writeFileAtomically(target, "the earlier file");
    EXPECT_EQ(matricialCanHold(study.dovelDict()), !c.refusal);
    if (c.refusal) {
      EXPECT_EQ(formToHold(study, Form::Matricial), Form::XML);
      EXPECT_THROW_MSG(writeStudy(study, target), ValueError,
                       target.string() + ": " + *c.refusal + kToXml);
      EXPECT_EQ(readWholeFile(target), "the earlier file");
      std::string text;
      StringSink sink(text);
      EXPECT_THROW(writeStudy(study, Form::Matricial, sink, "memory"), ValueError);
      EXPECT_EQ(text, "");
      // XML holds it.
      writeStudy(study, folder / "out.xml");
      expectSameSubsets(Dovel::fromPath(folder / "out.xml"), study);
      continue;
    }
    EXPECT_EQ(formToHold(study, Form::Matricial), Form::Matricial);
    writeStudy(study, target);
    const Dovel back = Dovel::fromPath(target);
    expectSameSubsets(back, study);
    writeStudy(back, folder / "again.dovel");
    writeStudy(Dovel::fromPath(folder / "again.dovel"), folder / "third.dovel");
    EXPECT_EQ(readWholeFile(folder / "third.dovel"), readWholeFile(folder / "again.dovel"));
  }
}

TEST(MatricialFit, FormOfPathFollowsTheExtension) {
  EXPECT_EQ(formOfPath("a/frogs.dovel"), Form::Matricial);
  EXPECT_EQ(formOfPath("frogs.xml"), Form::XML);
  EXPECT_EQ(formOfPath("frogs.txt"), std::nullopt);
  EXPECT_EQ(formOfPath("frogs"), std::nullopt);
  const Dovel study = studyWithSubsets({"1"});
  EXPECT_THROW_MSG(writeStudy(study, "frogs.txt"), ValueError,
                   "frogs.txt: the extension picks the form of a study: .dovel for Matricial "
                   "text, .xml for XML");
}

}  // namespace
}  // namespace dovel
