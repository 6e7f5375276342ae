#include "dovel_parser/forms/matricial_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/document/dataset.h"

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

// Where every individual stands in every dovelition: the first subset, in the order of the subsets
// map, that holds it, and the score of its membership there. One column per dovelition and one row
// per individual (in the order of the individuals map), filled by walking each dovelition's subsets
// in order, so that the two blocks then write their rows without any search. Both blocks write a
// part for every individual and dovelition, so the columns take space in proportion to the text.
class FirstSubsets {
 public:
  void reset(std::size_t dovelitions, std::size_t individuals) {
    rows_ = individuals;
    columns_ = dovelitions;
    // The blocks write row after row. With more dovelitions than individuals the parts of one
    // row are kept side by side; otherwise each dovelition's column is, which the walk over its
    // subsets fills in order.
    byRow_ = dovelitions > individuals;
    subsets_.assign(dovelitions * individuals, 0);
    scores_.assign(dovelitions * individuals, nullptr);
  }

  std::size_t rows() const noexcept { return rows_; }

  // Records the subset (its position in the subsets map) and the membership's score entry (null
  // when it has none) unless an earlier subset holds the individual already.
  void add(std::size_t dovelition, std::size_t row, std::uint32_t subset, const Value* score) {
    const std::size_t at = place(row, dovelition);
    if (subsets_[at] != 0) return;
    subsets_[at] = subset + 1;
    scores_[at] = score;
  }

  // The subset's position in the subsets map, or nothing when no subset holds the individual.
  std::optional<std::uint32_t> subset(std::size_t row, std::size_t dovelition) const noexcept {
    const std::uint32_t held = subsets_[place(row, dovelition)];
    if (held == 0) return std::nullopt;
    return held - 1;
  }
  // The score entry of the membership, or null when it has none or no subset holds the individual.
  const Value* score(std::size_t row, std::size_t dovelition) const noexcept {
    return scores_[place(row, dovelition)];
  }

 private:
  std::size_t place(std::size_t row, std::size_t dovelition) const noexcept {
    return byRow_ ? row * columns_ + dovelition : dovelition * rows_ + row;
  }

  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
  bool byRow_ = false;
  std::vector<std::uint32_t> subsets_;  // position plus one; zero: in no subset
  std::vector<const Value*> scores_;
};

// What the writer needs of one dovelition, gathered and checked once.
struct Gathered {
  DovelitionView view;
  std::vector<const Map*> numericSubsets;  // in the order of the subsets map
  bool numericScored = false;              // some numeric subset has a score entry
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
      gatherIndividuals();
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

  // ---- Checking the document and indexing it ----

  void gatherDovelitions() {
    const Map& dovelitions = DocumentView(document_).dovelitionMap();
    dovelitions_.reserve(dovelitions.size());
    // The rows are the individuals; a document without an individuals map fails later, where
    // the individuals are gathered.
    const Value* individuals = document_.find(keys::individuals);
    rowsOf_ = individuals ? individuals->mapOrNull() : nullptr;
    firstSubsets_.reset(dovelitions.size(), rowsOf_ ? rowsOf_->size() : 0);
    std::string expected;
    for (std::size_t d = 0; d < dovelitions.size(); ++d) {
      const Entry& entry = dovelitions.entryAt(d);
      expected = std::to_string(d + 1);
      if (!(entry.key == expected)) {
        dovel::failLayout(
            "the dovelitions must be keyed \"1\" to \"" + std::to_string(dovelitions.size()) +
            "\" in order, but entry " + expected + " is keyed " +
            (entry.key.isNull() ? std::string("null") : quoteForMessage(entry.key.view())));
      }
      dovelitions_.push_back(Gathered{DovelitionView(entry), {}, false, 0});
      gatherSubsets(d, dovelitions_.back());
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
        gathered.numericSubsets.push_back(&subsetView.record());
        gathered.numericMembers += held;
        if (subsetView.score()) gathered.numericScored = true;
      }
    }
    if (gathered.numericSubsets.empty()) {
      failValue(dovelitionName(d) +
                " has no subset with a numeric label (1, 2, …), and the form counts and scores "
                "only such subsets");
    }

    for (std::size_t s = 0; s < subsets.size(); ++s) {
      const SubsetView subset = view.subset(s);
      const Map& individuals = subset.memberMap();
      std::size_t nextRow = 0;
      for (std::size_t m = 0; m < individuals.size(); ++m) {
        // The records of a large study lie scattered in memory; ask for them early. The ids are
        // compared by identity, so they need not be read.
        if (m + 4 * kPrefetchAhead < individuals.size()) {
          individuals.entryAt(m + 4 * kPrefetchAhead).value.prefetch();
        }
        const Entry& membership = individuals.entryAt(m);
        if (membership.key.isNull()) {
          failValue(subset.name() + " holds a membership without an individual id");
        }
        const Value* score = MembershipView(membership, subset).score();
        if (score) hasScores_ = true;
        const std::size_t row = rowOf(membership.key, nextRow);
        if (row < firstSubsets_.rows()) {
          nextRow = row + 1;
          firstSubsets_.add(d, row, static_cast<std::uint32_t>(s), score);
        } else {
          addStranger(membership.key, d, static_cast<std::uint32_t>(s), score);
        }
      }
    }
  }

  // The row of a member among the individuals, or rows() when it is none of them. A subset
  // usually lists its members in the order of the individuals, sharing their ids: the few rows
  // after the previous member are tried first, by identity of the shared id, which reads no
  // characters; the table of the individuals serves the rest.
  std::size_t rowOf(const Text& member, std::size_t from) const {
    static constexpr std::size_t kLookAhead = 32;
    if (!rowsOf_) return firstSubsets_.rows();
    const std::size_t end = std::min(rowsOf_->size(), from + kLookAhead);
    for (std::size_t row = from; row < end; ++row) {
      if (rowsOf_->entryAt(row).key.sameAs(member)) return row;
    }
    return std::min(rowsOf_->positionOf(member), firstSubsets_.rows());
  }

  // A member that is not among the individuals gets a row of its own after theirs, in the order
  // the dovelitions first name it, so that the file still holds the membership: the form knows an
  // individual only by its rows. Such members are rare, so each keeps the few places it has.
  void addStranger(const Text& id, std::size_t dovelition, std::uint32_t subset,
                   const Value* score) {
    const auto [found, added] = strangerRows_.try_emplace(id.view(), strangers_.size());
    if (added) strangers_.push_back({id, {}});
    std::vector<Place>& places = strangers_[found->second].places;
    // The subsets of a dovelition are walked in order: the first that holds the member counts.
    if (!places.empty() && places.back().dovelition == dovelition) return;
    places.push_back({dovelition, subset, score});
  }

  void gatherIndividuals() {
    individuals_ = &DocumentView(document_).individuals();
    // The rows were laid out along this very map.
    for (const Entry& individual : *individuals_) {
      if (individual.key.isNull()) failValue("an individual has no id (a null key)");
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
      appendInteger(out_, static_cast<std::int64_t>(view.numericSubsets.size()));
      if (!view.numericScored) continue;
      // Once one numeric subset has a score, every one gets a place, "?" where it has none, so
      // that each score stays with its own subset.
      out_ += ": ";
      for (std::size_t s = 0; s < view.numericSubsets.size(); ++s) {
        if (s > 0) out_ += ", ";
        const Value* score = view.numericSubsets[s]->find(keys::score);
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

  // The label of a subset, or "?" for an individual that no subset of the dovelition holds.
  std::string_view assignmentPart(std::size_t dovelition,
                                  std::optional<std::uint32_t> subset) const {
    if (!subset) return "?";
    return dovelitions_[dovelition].view.subsetMap().entryAt(*subset).key.view();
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

  // The rows of the members that are not among the individuals, in a block: `part(dovelition,
  // place, id)` writes one part, given the member's place in the dovelition or null for none.
  template <typename WritePart>
  void writeStrangerRows(const WritePart& part) {
    for (const Stranger& stranger : strangers_) {
      startRow(stranger.id.view());
      auto place = stranger.places.begin();
      for (std::size_t d = 0; d < dovelitions_.size(); ++d) {
        if (d > 0) out_ += " / ";
        const bool held = place != stranger.places.end() && place->dovelition == d;
        part(d, held ? &*place : nullptr, stranger.id.view());
        if (held) ++place;
      }
      flushIfFull();
    }
  }

  void writeAssignments() {
    out_ += "\n\nindividual_assignment = ";
    for (std::size_t row = 0; row < individuals_->size(); ++row) {
      startRow(individuals_->entryAt(row).key.view());
      for (std::size_t d = 0; d < dovelitions_.size(); ++d) {
        if (d > 0) out_ += " / ";
        out_ += assignmentPart(d, firstSubsets_.subset(row, d));
      }
      flushIfFull();
    }
    writeStrangerRows([&](std::size_t d, const Place* place, std::string_view) {
      out_ += assignmentPart(d, place ? std::optional(place->subset) : std::nullopt);
    });
    out_ += " ;";
  }

  // Asks for the score `ahead` parts after this one, in the order the block writes them: the
  // membership records lie scattered in memory, and the score is then there when it is written.
  // Always inlined: GCC drops a call to a function that only prefetches.
  [[gnu::always_inline]] void prefetchScore(std::size_t row, std::size_t dovelition,
                                            std::size_t ahead) const {
    const std::size_t count = dovelitions_.size();
    std::size_t next = dovelition + ahead;
    row += next / count;
    next %= count;
    if (row >= firstSubsets_.rows()) return;
    if (const Value* score = firstSubsets_.score(row, next)) __builtin_prefetch(score);
  }

  void writeScores() {
    out_ += "\n\nindividual_scores = ";
    for (std::size_t row = 0; row < individuals_->size(); ++row) {
      const std::string_view id = individuals_->entryAt(row).key.view();
      startRow(id);
      for (std::size_t d = 0; d < dovelitions_.size(); ++d) {
        if (d > 0) out_ += " / ";
        prefetchScore(row, d, kPrefetchAhead);
        appendScorePart(firstSubsets_.score(row, d), id, d);
      }
      flushIfFull();
    }
    writeStrangerRows([&](std::size_t d, const Place* place, std::string_view id) {
      appendScorePart(place ? place->score : nullptr, id, d);
    });
    out_ += " ;";
  }

  const Map& document_;
  TextSink& sink_;
  const std::string& name_;
  std::string out_;
  std::vector<Gathered> dovelitions_;
  FirstSubsets firstSubsets_;
  const Map* rowsOf_ = nullptr;  // the individuals map, when the document has one
  const Map* individuals_ = nullptr;
  bool hasScores_ = false;

  // Where a member that is not among the individuals stands: one place per dovelition holding it,
  // in the order of the dovelitions.
  struct Place {
    std::size_t dovelition;
    std::uint32_t subset;
    const Value* score;  // null when the membership has no score entry
  };
  struct Stranger {
    Text id;
    std::vector<Place> places;
  };
  std::vector<Stranger> strangers_;
  std::unordered_map<std::string_view, std::size_t> strangerRows_;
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
