#include "dovel_parser/forms/matricial_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/document/placement.h"

namespace dovel {

namespace {

// The text is handed to the file in pieces of about this size.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// "a real", "an integer", … for messages.
std::string aKind(Kind kind) {
  const std::string name = kindName(kind);
  return (name.find_first_of("aeiou") == 0 ? "an " : "a ") + name;
}

void appendInteger(std::string& out, std::int64_t number) {
  std::array<char, 24> digits;
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), result.ptr);
}

// What the writer needs of one dovelition, gathered and checked once.
struct Gathered {
  DovelitionView view;
  // Its subsets with a numeric label, in the order of the subsets map: `numericCount` records
  // of the writer's `numericSubsets_` from `firstNumeric` on.
  std::size_t firstNumeric = 0;
  std::size_t numericCount = 0;
  bool numericScored = false;  // some numeric subset has a score entry
  std::size_t numericMembers = 0;
};

class MatricialWriter {
 public:
  MatricialWriter(const Map& document, TextSink& sink, const std::string& name)
      : document_(document), sink_(sink), name_(name) {}

  void write() {
    out_.reserve(kChunk + kChunk / 4);
    try {
      gatherDovelitions();
      placeRows();
    } catch (const LookupError& error) {
      // A document that departs from the layout, as the views found it.
      throw LookupError(name_ + ": cannot write the Matricial form: " + error.what());
    }

    out_ += "begin dovel;";
    writeValueStatement(keys::projectName);
    writeValueStatement(keys::date);
    writeDovelitionList();
    writeIndividualCounts();
    writeSubsetCounts();
    for (const Rename& scoreType : kScoreTypeRenames)
      writeScoreTypes(scoreType.formName, scoreType.key);
    writeAssignments();
    if (hasScores_) writeScores();
    out_ += "\nend;";

    sink_.write(out_);
  }

 private:
  [[noreturn]] void failValue(const std::string& what) const {
    throw ValueError(name_ + ": cannot write the Matricial form: " + what);
  }

  void flushIfFull() {
    if (out_.size() < kChunk) return;
    sink_.write(out_);
    out_.clear();
  }

  std::string dovelitionName(std::size_t position) const {
    return dovelitions_[position].view.name();
  }

  // ---- Checking the document and placing its individuals ----

  void gatherDovelitions() {
    const Map& dovelitions = DocumentView(document_).dovelitionMap();
    dovelitions_.reserve(dovelitions.size());
    std::string expected;
    for (std::size_t d = 0; d < dovelitions.size(); ++d) {
      try {
        const Entry& entry = dovelitions.entryAt(d);
        expected = std::to_string(d + 1);
        if (!(entry.key == expected)) {
          dovel::failLayout(
              "the dovelitions must be keyed \"1\" to \"" + std::to_string(dovelitions.size()) +
              "\" in order, but entry " + expected + " is keyed " +
              (entry.key.isNull() ? std::string("null") : quoteForMessage(entry.key.view())));
        }
        dovelitions_.push_back(
            Gathered{DovelitionView(entry), numericSubsets_.size(), 0, false, 0});
        gatherSubsets(d, dovelitions_.back());
      } catch (const Error&) {
        // The memberships of the dovelitions before this one are checked first, as the
        // dovelitions are read one after the other.
        checkMemberships(d);
        throw;
      }
    }
  }

  void gatherSubsets(std::size_t d, Gathered& gathered) {
    const DovelitionView& view = gathered.view;
    const Map& subsets = view.subsetMap();
    for (std::size_t s = 0; s < subsets.size(); ++s) {
      const Entry& subset = subsets.entryAt(s);
      if (subset.key.isNull()) {
        failValue("a subset of " + dovelitionName(d) + " has no label (a null key)");
      }
      const SubsetView subsetView(subset, view);
      const std::size_t held = subsetView.memberCount();
      if (isNumericText(subset.key.view())) {
        numericSubsets_.push_back(&subsetView.record());
        ++gathered.numericCount;
        gathered.numericMembers += held;
        if (subsetView.score()) gathered.numericScored = true;
      }
    }
    if (gathered.numericCount == 0) {
      failValue(dovelitionName(d) +
                " has no subset with a numeric label (1, 2, …), and the form counts and scores "
                "only such subsets");
    }
  }

  // Raises the first fault of a membership of the first `dovelitions` dovelitions, in the order
  // of the document: one without an individual id, or one that is not a record.
  void checkMemberships(std::size_t dovelitions) const {
    for (std::size_t d = 0; d < dovelitions; ++d) {
      for (const SubsetView subset : dovelitions_[d].view.subsets()) {
        for (const Entry& membership : subset.memberMap()) {
          if (membership.key.isNull()) {
            failValue(subset.name() + " holds a membership without an individual id");
          }
          MembershipView(membership, subset);
        }
      }
    }
  }

  // The rows: the individuals in the order of the individuals map, then the members that are not
  // among them, in the order the dovelitions first name them, so that the file still holds every
  // membership (the form knows an individual only by its rows). In each dovelition an individual
  // stands in the first subset, in the order of the subsets map, that holds it.
  void placeRows() {
    try {
      placements_ = placeIndividuals(document_);
    } catch (const LookupError&) {
      checkMemberships(dovelitions_.size());
      throw;
    }
    const std::vector<Text>& rows = placements_.individuals;
    if (std::any_of(rows.begin(), rows.end(), [](const Text& id) { return id.isNull(); })) {
      checkMemberships(dovelitions_.size());
      failValue("an individual has no id (a null key)");
    }
    layOutParts();
  }

  // Both blocks write row after row, one part per dovelition. The placements give each
  // dovelition's column; here every part gets, in the order the blocks write them, the label of
  // the individual's subset (a position in `labels_`, where "?" stands first for no subset) and
  // its membership's score entry (null when it has none), so that the blocks read both in order.
  // The columns are taken a band at a time, row after row within the band: the band's columns,
  // their memberships and the parts being filled all stay at hand, however many dovelitions and
  // individuals the study has.
  void layOutParts() {
    const std::vector<DovelitionColumn>& columns = placements_.dovelitions;
    const std::size_t rows = placements_.individuals.size();
    // Dovelitions mostly label their subsets alike ("1", "2", …): one that labels them as the one
    // before it shares its labels.
    std::vector<std::uint32_t> firstLabel(columns.size());
    labels_.push_back("?");
    for (std::size_t d = 0; d < columns.size(); ++d) {
      const std::vector<Text>& labels = columns[d].subsetLabels;
      if (d > 0 && labels == columns[d - 1].subsetLabels) {
        firstLabel[d] = firstLabel[d - 1];
        continue;
      }
      firstLabel[d] = static_cast<std::uint32_t>(labels_.size());
      for (const Text& label : labels) labels_.push_back(label.view());
    }
    labelOf_.resize(rows * columns.size());
    scoreOf_.resize(rows * columns.size());
    constexpr std::size_t kBand = 64;
    for (std::size_t band = 0; band < columns.size(); band += kBand) {
      const std::size_t bandEnd = std::min(columns.size(), band + kBand);
      for (std::size_t row = 0; row < rows; ++row) {
        std::size_t part = row * columns.size() + band;
        for (std::size_t d = band; d < bandEnd; ++d, ++part) {
          const DovelitionColumn& column = columns[d];
          // The memberships lie scattered in memory: two rows ahead the place that holds the
          // record is asked for, and one row ahead the record itself, so that its score entry is
          // at hand when reached.
          if (row + 2 < rows) __builtin_prefetch(column.membershipOf[row + 2]);
          if (row + 1 < rows) {
            if (const Map* ahead = column.membershipOf[row + 1]) ahead->prefetch();
          }
          const std::uint32_t subset = column.subsetOf[row];
          if (subset == kUnplaced) continue;  // "?" and no score, as the parts start
          labelOf_[part] = firstLabel[d] + subset;
          const Value* score = column.membershipOf[row]->find(keys::score);
          scoreOf_[part] = score;
          hasScores_ = hasScores_ || score != nullptr;
        }
      }
    }
    // A membership beyond an individual's first subset is not written, but its score still makes
    // the file carry the scores block.
    for (const DovelitionColumn& column : columns) {
      for (const DovelitionColumn::ExtraPlacement& extra : column.extraPlacements) {
        hasScores_ = hasScores_ || extra.membership->contains(keys::score);
      }
    }
  }

  // ---- Values ----

  // A value in its text form: text unchanged, a real as number text, an integer in decimal.
  // `what` names the value for a message, and is asked only when there is one to give.
  template <typename Describe>
  void appendValue(const Value& value, std::string_view nullText, const Describe& what) {
    switch (value.kind()) {
      case Kind::Null:
        out_ += nullText;
        return;
      case Kind::Text:
        out_ += value.textView();
        return;
      case Kind::Real:
        appendReal(out_, value.asReal());
        return;
      case Kind::Integer:
        appendInteger(out_, value.asInteger());
        return;
      default:
        failValue(what() + " is " + aKind(value.kind()) + ", which the form has no text for");
    }
  }

  // ---- The statements ----

  void writeValueStatement(std::string_view key) {
    const Value* value = document_.find(key);
    if (!value) return;
    out_ += "\n\n";
    out_ += key;
    out_ += " = ";
    // A null project name or date (an empty element in an XML file) is written as empty text.
    appendValue(*value, "", [&] { return "the " + std::string(key); });
    out_ += ';';
  }

  void writeDovelitionList() {
    out_ += "\n\nn_dovelitions = ";
    appendInteger(out_, static_cast<std::int64_t>(dovelitions_.size()));
    out_ += " : ";
    for (std::size_t d = 0; d < dovelitions_.size(); ++d) {
      const DovelitionView& dovelition = dovelitions_[d].view;
      // A dovelition without a label keeps an empty part in its place, so that the labels after
      // it stay with their own dovelitions.
      if (const Value* label = dovelition.label(); label && !label->isNull()) {
        if (!label->isText()) {
          failValue("the label of dovelition " + std::to_string(d + 1) + " is " +
                    aKind(label->kind()) + ", not text");
        }
        out_ += label->textView();
      }
      const Value* score = dovelition.score();
      if (!score) {
        out_ += " / ";
      } else if (score->isNull()) {
        out_ += ", ? / ";
      } else {
        out_ += ", ";
        appendValue(*score, "?", [&] { return "the score of " + dovelitionName(d); });
        out_ += "  / ";
      }
    }
    out_.resize(out_.size() - 3);
    out_ += ';';
  }

  void writeIndividualCounts() {
    out_ += "\n\nn_individuals = ";
    for (std::size_t d = 0; d < dovelitions_.size(); ++d) {
      if (d > 0) out_ += " / ";
      appendInteger(out_, static_cast<std::int64_t>(dovelitions_[d].numericMembers));
    }
    out_ += ';';
  }

  void writeSubsetCounts() {
    out_ += "\n\nn_subsets = ";
    for (std::size_t d = 0; d < dovelitions_.size(); ++d) {
      const Gathered& view = dovelitions_[d];
      if (d > 0) out_ += " / ";
      appendInteger(out_, static_cast<std::int64_t>(view.numericCount));
      if (!view.numericScored) continue;
      // Once one numeric subset has a score, every one gets a place, "?" where it has none, so
      // that each score stays with its own subset.
      out_ += ": ";
      for (std::size_t s = 0; s < view.numericCount; ++s) {
        if (s > 0) out_ += ", ";
        const Value* score = numericSubsets_[view.firstNumeric + s]->find(keys::score);
        if (!score) {
          out_ += '?';
        } else {
          appendValue(*score, "?", [&] { return "a subset score of " + dovelitionName(d); });
        }
      }
    }
    out_ += ';';
  }

  void writeScoreTypes(std::string_view statement, const Key& entry) {
    bool present = false;
    for (const Gathered& gathered : dovelitions_)
      present = present || gathered.view.scoreType(entry) != nullptr;
    if (!present) return;
    out_ += "\n\n";
    out_ += statement;
    out_ += " = ";
    for (std::size_t d = 0; d < dovelitions_.size(); ++d) {
      if (d > 0) out_ += " / ";
      const Value* type = dovelitions_[d].view.scoreType(entry);
      if (type && !type->isNull() && !type->isText()) {
        failValue("the " + entry.str() + " of " + dovelitionName(d) + " is " + aKind(type->kind()) +
                  ", not text");
      }
      if (!type || type->textView().empty()) {
        out_ += '?';
      } else {
        out_ += type->textView();
      }
    }
    out_ += ';';
  }

  // ---- The blocks ----

  // Starts the row of an individual in a block.
  void startRow(std::string_view id) {
    out_ += '\n';
    out_ += id;
    out_ += " : ";
  }

  // A membership score, or "?" when the membership has none or no subset holds the individual.
  void appendScorePart(const Value* score, std::string_view id, std::size_t dovelition) {
    if (!score) {
      out_ += '?';
      return;
    }
    appendValue(*score, "?", [&] {
      return "the score of " + quoteForMessage(id) + " in " + dovelitionName(dovelition);
    });
  }

  void writeAssignments() {
    out_ += "\n\nindividual_assignment = ";
    const std::size_t columns = dovelitions_.size();
    for (std::size_t row = 0; row < placements_.individuals.size(); ++row) {
      startRow(placements_.individuals[row].view());
      const std::uint32_t* part = labelOf_.data() + row * columns;
      for (std::size_t d = 0; d < columns; ++d) {
        if (d > 0) out_ += " / ";
        out_ += labels_[part[d]];
      }
      flushIfFull();
    }
    out_ += " ;";
  }

  void writeScores() {
    out_ += "\n\nindividual_scores = ";
    const std::size_t columns = dovelitions_.size();
    for (std::size_t row = 0; row < placements_.individuals.size(); ++row) {
      const std::string_view id = placements_.individuals[row].view();
      startRow(id);
      const std::size_t first = row * columns;
      for (std::size_t d = 0; d < columns; ++d) {
        if (d > 0) out_ += " / ";
        // The score entries lie scattered in memory; ask for them early.
        if (first + d + kPrefetchAhead < scoreOf_.size()) {
          if (const Value* ahead = scoreOf_[first + d + kPrefetchAhead]) __builtin_prefetch(ahead);
        }
        appendScorePart(scoreOf_[first + d], id, d);
      }
      flushIfFull();
    }
    out_ += " ;";
  }

  const Map& document_;
  TextSink& sink_;
  std::string name_;  // copied, since a caller may pass a temporary
  std::string out_;
  std::vector<Gathered> dovelitions_;
  std::vector<const Map*> numericSubsets_;  // of every dovelition, see Gathered
  Placements placements_;
  // The parts of the two blocks in the order they are written, row after row (see layOutParts).
  std::vector<std::string_view> labels_;
  std::vector<std::uint32_t> labelOf_;
  std::vector<const Value*> scoreOf_;
  bool hasScores_ = false;
};

}  // namespace

bool has_individual_scores(const Map& dovelDict) {
  const Value* dovelitions = dovelDict.find(keys::dovelitions);
  if (!dovelitions || !dovelitions->isMap()) return false;
  for (const Entry& dovelition : dovelitions->asMap()) {
    const Map* record = dovelition.value.mapOrNull();
    const Value* subsets = record ? record->find(keys::subsets) : nullptr;
    if (!subsets || !subsets->isMap()) continue;
    for (const Entry& subset : subsets->asMap()) {
      const Map* subsetRecord = subset.value.mapOrNull();
      const Value* individuals = subsetRecord ? subsetRecord->find(keys::individuals) : nullptr;
      if (!individuals || !individuals->isMap()) continue;
      for (const Entry& membership : individuals->asMap()) {
        const Map* membershipRecord = membership.value.mapOrNull();
        if (membershipRecord && membershipRecord->contains(keys::score)) return true;
      }
    }
  }
  return false;
}

void writeMatricial(const Map& dovelDict, TextSink& sink, const std::string& name) {
  MatricialWriter(dovelDict, sink, name).write();
}

void writeMatricial(const Map& dovelDict, const std::filesystem::path& path) {
  AtomicFileWriter file(path);  // a path that cannot be written fails before any work
  FileSink sink(file);
  writeMatricial(dovelDict, sink, path.string());
  file.commit();
}

}  // namespace dovel
