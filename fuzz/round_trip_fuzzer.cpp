// Load any bytes, write the dataset in both forms, read each written text back and write it again;
// every text stays in memory.
//
// Nothing may crash. A dataset that the Matricial form cannot hold so that it reads back (subsets
// named, numbered from 0 or with a gap, no project name or date) must be refused by the write,
// with nothing written and the message that names what does not fit; each input also gives such
// datasets of its own (its first dovelition's subsets renumbered from 2 and from 0, its project
// name left out). For each form whose writer succeeds, the text must be a fixed point after one
// cycle: the dataset read back from the written text is written as the same text again, provided
// the dataset holds only what that form can carry. An empty project name or date reads back as a
// single blank, so there the fixed point is reached one cycle later. The Matricial form is
// positional and unquoted, so a label with a separator in it or a name with a key of the form in
// it cannot survive; the XML form renames four entry names on the way out. Those datasets only
// have to be written and read without a crash.
#include <array>
#include <optional>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/dovel.h"
#include "dovel_parser/forms/matricial_fit.h"
#include "dovel_parser/forms/matricial_reader.h"
#include "dovel_parser/forms/write_study.h"
#include "dovel_parser/forms/xml_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace dovel;

// The forms of the round trip are those of the library's reads (dovel::Form).

const char* nameOf(Form form) {
  return form == Form::Matricial ? "Matricial" : "XML";
}

// ---- What the Matricial form can carry ----

// The keys of the form: a text holding one of them, in any letter case, would be found as a
// statement or a block when the file is read back.
const std::array<const Key*, 10> kMatricialKeys = {
    &formNames::projectName,          &formNames::date,
    &formNames::nDovelitions,         &formNames::nSubsets,
    &formNames::nIndividuals,         &formNames::subsetScoreType,
    &formNames::dovelitionScoreType,  &formNames::individualScoreType,
    &formNames::individualAssignment, &formNames::individualScores};

// Keys are sought in the letter case of the line that gave them, and only lines with '=' give
// keys; the writer's own statements give them in lower case.
std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A text that stands in a statement or a block line and reads back as itself: no line break, no
// '=', no key of the form (in any letter case, to be safe), no
// white space at either end (the reader trims), and none of the given separators.
bool plainMatricialText(std::string_view text, std::string_view separators) {
  if (text.find_first_of("\n\r=") != std::string_view::npos) return false;
  if (text.find_first_of(separators) != std::string_view::npos) return false;
  if (unicode::trimWhiteSpace(text) != text) return false;
  const std::string lower = asciiLower(text);
  for (const Key* key : kMatricialKeys) {
    if (lower.find(key->view()) != std::string::npos) return false;
  }
  return true;
}

bool isScore(const Value* value) {
  return value == nullptr || value->isNull() || value->isReal();
}

// Past what matricialMisfit looks at (forms/matricial_fit.h): the texts that the unquoted form
// would cut or take for a key, and the cases its writer leaves to positions.
bool matricialCanCarry(const Map& document) {
  // project_name and date: present (matricialMisfit), text up to the ';' or null.
  for (const std::string_view key : {keys::projectName, keys::date}) {
    const Value* value = document.find(key);
    if (value->isNull()) continue;
    if (!value->isText()) return false;
    const std::string_view text = value->textView();
    if (!plainMatricialText(unicode::trimWhiteSpace(text), ";")) return false;
    if (text.find_first_of("\n\r;") != std::string_view::npos) return false;
  }

  const Value* individualsValue = document.find(keys::individuals);
  const Value* dovelitionsValue = document.find(keys::dovelitions);
  if (!individualsValue || !individualsValue->isMap() || !dovelitionsValue ||
      !dovelitionsValue->isMap()) {
    return false;
  }
  const Map& individuals = individualsValue->asMap();
  for (const Entry& individual : individuals) {
    if (individual.key.isNull() || individual.key.view().empty()) return false;
    if (!plainMatricialText(individual.key.view(), ":;")) return false;
  }

  std::size_t number = 0;
  for (const Entry& dovelition : dovelitionsValue->asMap()) {
    if (dovelition.key != std::to_string(++number)) return false;
    const Map* record = dovelition.value.mapOrNull();
    if (!record) return false;
    const Value* label = record->find(keys::label);
    if (!label || !label->isText() || !plainMatricialText(label->textView(), "/,:;")) return false;
    const Value* score = record->find(keys::dovelitionScore);
    // "?" with no score reads as a null score.
    if (!isScore(score) || (!score && label->textView() == "?")) return false;
    for (const Rename& type : kScoreTypeRenames) {
      const Value* value = record->find(type.key);
      if (value && !value->isNull() && !value->isText()) return false;
      if (value && value->isText() && !plainMatricialText(value->textView(), "/;")) return false;
    }

    // Subsets numbered 1 to c (matricialMisfit), either all scored or none, each member once in
    // this dovelition.
    const Value* subsetsValue = record->find(keys::subsets);
    if (!subsetsValue || !subsetsValue->isMap()) return false;
    const Map& subsets = subsetsValue->asMap();
    if (subsets.empty() || subsets.size() > kMaxSubsetsPerDovelition) return false;
    std::size_t scored = 0;
    Map seen;
    for (const Entry& subset : subsets) {
      const Map* subsetRecord = subset.value.mapOrNull();
      if (!subsetRecord) return false;
      const Value* subsetScore = subsetRecord->find(keys::score);
      if (!isScore(subsetScore)) return false;
      scored += subsetScore != nullptr;
      const Value* members = subsetRecord->find(keys::individuals);
      if (!members || !members->isMap()) return false;
      for (const Entry& member : members->asMap()) {
        if (member.key.isNull()) return false;
        // A member outside the individuals gets a row of its own, so its id must read back too.
        if (!individuals.contains(member.key) &&
            (member.key.view().empty() || !plainMatricialText(member.key.view(), ":;"))) {
          return false;
        }
        if (seen.contains(member.key)) return false;
        seen.appendNew(member.key, Value());
        const Map* membership = member.value.mapOrNull();
        if (!membership || !isScore(membership->find(keys::score))) return false;
      }
    }
    if (scored != 0 && scored != subsets.size()) return false;
  }
  return true;
}

// ---- What the XML form can carry ----

// Entry names the XML writer renames: such an entry comes back under the other name, and typed.
const std::array<const Key*, 4> kRenamedOnWrite = {
    &formNames::dovelitionScore, &formNames::dovelitionScoreType, &formNames::individualScoreType,
    &formNames::subsetScoreType};

bool recordNamesSurvive(const Map& record) {
  for (const Entry& entry : record) {
    for (const Key* renamed : kRenamedOnWrite) {
      if (entry.key == *renamed) return false;
    }
    if (const Map* nested = entry.value.mapOrNull()) {
      if (!recordNamesSurvive(*nested)) return false;
    }
  }
  return true;
}

bool xmlCanCarry(const Map& document) {
  for (const std::string_view key : {keys::individuals, keys::dovelitions, keys::locations}) {
    const Value* value = document.find(key);
    if (value && value->isMap() && !recordNamesSurvive(value->asMap())) return false;
  }
  return true;
}

// ---- Writing and reading ----

// The name of the text of each generation, as messages give it.
std::string nameOf(Form form, int generation) {
  return std::string("generation") + std::to_string(generation) +
         (form == Form::Matricial ? ".dovel" : ".xml");
}

// The text the study's write makes of the dataset in the form, or nothing when it refuses it.
std::optional<std::string> write(const Dovel& dovel, Form form, int generation) {
  std::string text;
  StringSink sink(text);
  try {
    writeStudy(dovel, form, sink, nameOf(form, generation));
  } catch (const dovel::Error&) {
    return std::nullopt;
  }
  return text;
}

// A dataset the Matricial form cannot hold is refused before anything is written, with the
// message that says what does not fit.
void checkRefused(const Dovel& dataset, const MatricialMisfit& misfit) {
  const std::string name = nameOf(Form::Matricial, 1);
  std::string text;
  StringSink sink(text);
  try {
    writeStudy(dataset, Form::Matricial, sink, name);
  } catch (const ValueError& error) {
    if (!text.empty()) fuzz::finding("a refused Matricial write wrote: " + text);
    if (error.what() != matricialMisfitMessage(misfit, name)) {
      fuzz::finding(std::string("the refusal does not say what does not fit: ") + error.what());
    }
    return;
  }
  fuzz::finding("the Matricial write took a dataset it cannot hold: " +
                matricialMisfitMessage(misfit, name));
}

bool blankProjectOrDate(const Map& document) {
  for (const std::string_view key : {keys::projectName, keys::date}) {
    const Value* value = document.find(key);
    if (value && (value->isNull() || (value->isText() && value->textView().empty()))) return true;
  }
  return false;
}

std::optional<Dovel> read(const std::string& text, Form form, int generation, bool mustRead) {
  const std::string name = nameOf(form, generation);
  try {
    return form == Form::Matricial ? Dovel::fromMatricialText(text, name)
                                   : Dovel::fromXMLText(text, name);
  } catch (const dovel::Error& error) {
    fuzz::checkReadFailure(error, name);
    if (mustRead) {
      fuzz::finding(std::string("the ") + nameOf(form) +
                    " text the writer made does not read back: " + error.what());
    }
    return std::nullopt;
  }
}

void roundTrip(const Dovel& dataset, Form form) {
  if (form == Form::Matricial) {
    if (const std::optional<MatricialMisfit> misfit = matricialMisfit(dataset.dovelDict())) {
      checkRefused(dataset, *misfit);
      return;
    }
  }
  const bool carried = form == Form::Matricial ? matricialCanCarry(dataset.dovelDict())
                                               : xmlCanCarry(dataset.dovelDict());
  const std::optional<std::string> first = write(dataset, form, 1);
  if (!first) return;
  const std::optional<Dovel> reread = read(*first, form, 1, carried);
  if (!reread) return;
  if (form == Form::Matricial && carried && blankProjectOrDate(dataset.dovelDict())) {
    // The blank read back is the dataset whose text must stay as it is.
    roundTrip(*reread, form);
    return;
  }
  const std::optional<std::string> second = write(*reread, form, 2);
  if (!carried) return;
  if (!second) {
    fuzz::finding(std::string("the ") + nameOf(form) +
                  " writer refuses the dataset read back from its own text");
  }
  if (*second != *first) {
    fuzz::finding(std::string("the ") + nameOf(form) +
                  " text changes after one cycle:\n--- first\n" + *first + "\n--- second\n" +
                  *second);
  }
}

// The input's dataset with its first dovelition's subsets numbered from `first` (their order
// kept), and without its project name: datasets the Matricial form cannot hold, whenever the
// input has a dovelition with subsets.
void checkDatasetsThatDoNotFit(const Dovel& dataset) {
  for (const std::size_t first : {std::size_t{0}, std::size_t{2}}) {
    Dovel renumbered = dataset;
    Value* dovelitions = renumbered.dovelDict().find(keys::dovelitions);
    if (!dovelitions || !dovelitions->isMap() || dovelitions->asMap().empty()) return;
    Map* record = dovelitions->asMap().entryAt(0).value.mapOrNull();
    Value* subsets = record ? record->find(keys::subsets) : nullptr;
    if (!subsets || !subsets->isMap() || subsets->asMap().empty()) return;
    Map numbered;
    std::size_t number = first;
    for (const Entry& subset : subsets->asMap()) {
      numbered.appendNew(Text(std::to_string(number++)), subset.value);
    }
    *subsets = Value(std::move(numbered));
    const std::optional<MatricialMisfit> misfit = matricialMisfit(renumbered.dovelDict());
    if (!misfit) fuzz::finding("subsets numbered from " + std::to_string(first) + " fit");
    checkRefused(renumbered, *misfit);
  }
  Dovel nameless = dataset;
  nameless.dovelDict().erase(keys::projectName);
  const std::optional<MatricialMisfit> misfit = matricialMisfit(nameless.dovelDict());
  if (!misfit) fuzz::finding("a dataset without a project name fits");
  checkRefused(nameless, *misfit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = "input";
  std::optional<Dovel> dataset;
  try {
    dataset = Dovel::fromText(fuzz::textOf(data, size), name);
  } catch (const dovel::Error& error) {
    fuzz::checkReadFailure(error, name);
    return 0;
  }
  roundTrip(*dataset, Form::Matricial);
  roundTrip(*dataset, Form::XML);
  checkDatasetsThatDoNotFit(*dataset);
  return 0;
}
