/*
 * Walks a study's document and lists what does not hold together: scores, labels, memberships,
 * coordinates, localities, the counts a Matricial file declares and, when a tree is given, subsets
 * that it does not keep together. A Checker does one run: its passes append findings to a common
 * list, which run sorts by place and hands over. Source positions, declarations and the tree are
 * optional pointers; without positions, findings on records carry an empty place. The checkStudy
 * overloads and checkFile fill a CheckInput and end in the same call, and checkText and checkJson
 * write the finished report.
 */
#include "dovel_parser/tools/check.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/tree/clades.h"
#include "dovel_parser/tree/rooting.h"

namespace dovel {
namespace {

// mapOr hands out a reference to this map and Checker keeps such references as members, so it must
// live as long as the program.
const Map kEmpty;

// "1 subset", "2 subsets": every word the check counts takes an "s" in the plural.
std::string plural(std::size_t count, std::string_view one) {
  return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

// "; the last is passed over", "; the last 2 are passed over".
std::string passedOver(std::size_t extra) {
  return extra == 1 ? "; the last is passed over"
                    : "; the last " + std::to_string(extra) + " are passed over";
}

// A missing key and a value that is not a map both read as an empty map, so the loops over
// locations and synonyms simply find nothing.
const Map& mapOr(const Map& record, std::string_view key) {
  const Value* value = record.find(key);
  const Map* map = value ? value->mapOrNull() : nullptr;
  return map ? *map : kEmpty;
}

// A value counts as given when it is there and is neither null nor empty text.
bool given(const Value* value) {
  return value && !value->isNull() && !(value->isText() && value->textView().empty());
}

// The text of a value that names something (a score type, a locality), or nothing.
const Text* nameOf(const Value* value) {
  // The pointer leads into the document and is valid as long as that is. Empty text is still
  // returned, so a caller that minds must test for it.
  return value && value->isText() ? &value->asText() : nullptr;
}

// Walks a study once and collects its findings.
class Checker {
 public:
  // The document pointer is dereferenced here, so it must not be null; checkStudy tests it first.
  // The Checker keeps references into the document, which therefore has to outlive it.
  explicit Checker(const CheckInput& input)
      : document_(*input.document),
        study_(document_),
        individuals_(study_.individuals()),
        dovelitions_(study_.dovelitionMap()),
        locations_(mapOr(document_, keys::locations)),
        synonyms_(mapOr(document_, keys::locationSynonyms)),
        positions_(input.positions),
        tree_(input.tree),
        match_(input.match),
        declarations_(input.declarations) {}

  // The stable sort keeps the order of the passes where places are equal. Without positions and
  // declarations all places are equal, so dovelitions come first, then individuals, locations and
  // the tree. The list is moved out at the end, so run is good for one call.
  std::vector<Finding> run() {
    checkDovelitions();
    checkIndividuals();
    checkLocations();
    if (declarations_) checkDeclarations(*declarations_);
    if (tree_) checkAgainstTree(*tree_);
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      return a.place.line != b.place.line ? a.place.line < b.place.line
                                          : a.place.column < b.place.column;
    });
    return std::move(findings_);
  }

 private:
  // ---- Records and places ----

  SourcePlace individualPlace(std::size_t i) const {
    return positions_ ? positions_->individual(i) : SourcePlace{};
  }
  SourcePlace dovelitionPlace(std::size_t d) const {
    return positions_ ? positions_->dovelition(d) : SourcePlace{};
  }
  SourcePlace subsetPlace(std::size_t d, std::size_t s) const {
    return positions_ ? positions_->subset(d, s) : SourcePlace{};
  }
  SourcePlace membershipPlace(std::size_t d, std::size_t s, std::size_t m) const {
    return positions_ ? positions_->membership(d, s, m) : SourcePlace{};
  }
  SourcePlace locationPlace(std::size_t l) const {
    return positions_ ? positions_->location(l) : SourcePlace{};
  }

  static std::string individualName(const Text& id) {
    return id.isNull() ? "individual without id" : "individual " + quoteTextForMessage(id);
  }
  static std::string locationName(const Text& locality) {
    return locality.isNull() ? "location without locality"
                             : "location " + quoteTextForMessage(locality);
  }

  void report(Severity severity, const SourcePlace& where, std::string code, std::string record,
              std::string message) {
    findings_.push_back({severity, where, std::move(code), std::move(record), std::move(message)});
  }
  // For findings about a Matricial statement, of which only the line is known. Column 0 also sorts
  // them ahead of findings that have a column on that line.
  void reportAt(Severity severity, std::uint64_t line, std::string code, std::string record,
                std::string message) {
    findings_.push_back(
        {severity, SourcePlace{line, 0}, std::move(code), std::move(record), std::move(message)});
  }

  // ---- Scores ----

  // A score that is a number but not a finite one: not a number, or an infinity. The record is
  // named only when there is something to report, since a study has millions of memberships.
  template <typename Named>
  void checkScore(const Value* score, const SourcePlace& where, const Named& record,
                  std::string_view what) {
    // Only a real number can fail this check; a missing score, an integer, a text and null all
    // return here, before record.name() is called.
    if (!score || !score->isReal() || std::isfinite(score->asReal())) return;
    std::string name;
    if constexpr (std::is_same_v<Named, std::string>) {
      name = record;
    } else {
      name = record.name();
    }
    report(Severity::Warning, where, "score-not-finite", std::move(name),
           std::string(what) + " " + formatReal(score->asReal()) + " is not a finite number");
  }

  // The line of the Matricial statement that gives a score type, or 0.
  std::uint64_t typeStatementLine(std::string_view typeKey) const {
    // Any key other than the first two is taken for the individual score type. A result of 0 sends
    // checkScoreType to the dovelition's own place instead.
    const MatricialDeclarations* declared = declarations_;
    if (!declared) return 0;
    if (typeKey == keys::subsetScoreType) return declared->subsetScoreTypes.line;
    if (typeKey == keys::dovelitionScoreType) return declared->dovelitionScoreTypes.line;
    return declared->individualScoreTypes.line;
  }

  // A score type declared without any score of its kind, or scores of a kind without a type.
  void checkScoreType(const DovelitionView& dovelition, const Key& typeKey, bool scored,
                      std::size_t position, std::string_view kind) {
    // Type and scores should come together: a dovelition with both, or with neither, gets no
    // finding. scored is gathered by the caller, so it must be complete before the call.
    const Value* type = dovelition.scoreType(typeKey);
    if (given(type) && !scored) {
      const std::string message = "declares the " + std::string(kind) + " score type " +
                                  quoteForMessage(type->textView()) + " but has no " +
                                  std::string(kind) + " score";
      // A Matricial file gives the type on a statement line of its own.
      if (const std::uint64_t line = typeStatementLine(typeKey)) {
        reportAt(Severity::Note, line, "score-type-without-scores", dovelition.name(), message);
      } else {
        report(Severity::Note, dovelitionPlace(position), "score-type-without-scores",
               dovelition.name(), message);
      }
    } else if (!given(type) && scored) {
      report(Severity::Note, dovelitionPlace(position), "scores-without-type", dovelition.name(),
             "has " + std::string(kind) + " scores but no " + std::string(kind) + " score type");
    }
  }

  // ---- Dovelitions, subsets, memberships ----

  void checkDovelitions() {
    std::unordered_map<std::string_view, std::size_t> firstWithLabel;
    // Per individual, the subset position where the current dovelition first places it.
    std::vector<std::uint32_t> placedIn(individuals_.size());
    std::size_t d = 0;
    for (const DovelitionView dovelition : study_.dovelitions()) {
      const SourcePlace where = dovelitionPlace(d);
      if (const Text* label = nameOf(dovelition.label())) {
        // try_emplace keeps the first entry, so with one label at positions 0, 2 and 5 both 2 and
        // 5 are reported against 0.
        const auto [first, added] = firstWithLabel.try_emplace(label->view(), d);
        if (!added) {
          report(Severity::Warning, where, "shared-label", dovelition.name(),
                 "shares its label with " + study_.dovelition(first->second).name() +
                     ", and queries by label reach only the first");
        }
      } else {
        report(Severity::Error, where, "no-label", dovelition.name(), "has no label");
      }
      checkScore(dovelition.score(), where, dovelition.name(), "dovelition score");
      checkScoreType(dovelition, keys::dovelitionScoreType, given(dovelition.score()), d,
                     "dovelition");

      // A score type can still be declared here, so both kinds are checked as unscored. The early
      // continue also skips the search for unplaced individuals, which would otherwise name every
      // one of them, and it has to advance d itself to stay in step with the positions.
      if (dovelition.subsetMap().empty()) {
        report(Severity::Warning, where, "no-subsets", dovelition.name(), "has no subsets");
        checkScoreType(dovelition, keys::subsetScoreType, false, d, "subset");
        checkScoreType(dovelition, keys::individualScoreType, false, d, "individual");
        ++d;
        continue;
      }
      // Reset for each dovelition, since otherwise a placement from the one before would look like
      // a second placement here.
      std::fill(placedIn.begin(), placedIn.end(), kUnset);
      bool subsetScored = false;
      bool memberScored = false;
      std::size_t s = 0;
      for (const SubsetView subset : dovelition.subsets()) {
        // One score among the subsets is enough; the type is compared only after the loop, when
        // both flags are final.
        subsetScored |= given(subset.score());
        checkScore(subset.score(), subsetPlace(d, s), subset.name(), "subset score");
        if (subset.memberMap().empty()) {
          report(Severity::Warning, subsetPlace(d, s), "empty-subset", subset.name(),
                 "is declared but holds no individual");
        }
        std::size_t m = 0;
        for (const MembershipView member : subset.members()) {
          const Value* score = member.score();
          memberScored |= given(score);
          checkScore(score, membershipPlace(d, s, m), member, keys::score);
          const std::size_t individual = individuals_.positionOf(member.individual());
          // positionOf answers with the size for an id it does not hold. This has to be tested
          // first, because that value would index placedIn one past its end.
          if (individual == individuals_.size()) {
            report(Severity::Error, membershipPlace(d, s, m), "unknown-member", member.name(),
                   quoteTextForMessage(member.individual()) + " is not among the individuals");
          } else if (placedIn[individual] != kUnset) {
            // placedIn keeps the first placement, so a member listed in subsets A, B and C is
            // reported at B and at C, both times naming A.
            report(
                Severity::Error, membershipPlace(d, s, m), "placed-twice", member.name(),
                "the dovelition also places it in subset " +
                    quoteTextForMessage(dovelition.subsetMap().entryAt(placedIn[individual]).key));
          } else {
            placedIn[individual] = static_cast<std::uint32_t>(s);
          }
          ++m;
        }
        ++s;
      }
      checkScoreType(dovelition, keys::subsetScoreType, subsetScored, d, "subset");
      checkScoreType(dovelition, keys::individualScoreType, memberScored, d, "individual");
      for (std::size_t i = 0; i < placedIn.size(); ++i) {
        // An individual counts as unplaced when no membership above named it. The finding points
        // at the individual, once for each dovelition that leaves it out.
        if (placedIn[i] == kUnset) {
          report(Severity::Warning, individualPlace(i), "unplaced",
                 individualName(individuals_.entryAt(i).key),
                 "is in no subset of " + dovelition.name());
        }
      }
      ++d;
    }
  }

  // ---- The tree ----

  // A subset whose members do not form one clade of the tree (of an unrooted tree: are not one
  // side of a split of it): the method, the tree or the specimens' names may be wrong.
  void checkAgainstTree(const PhyloTree& tree) {
    const bool unrooted = isUnrooted(tree);
    // The placements are used in step with the document: position d names the same dovelition in
    // both, and s the same subset.
    const Placements placements = placeIndividuals(document_);
    const TipMatching matching = matchTips(tree, placements.individuals, match_);
    for (std::size_t d = 0; d < placements.dovelitions.size(); ++d) {
      const DovelitionColumn& column = placements.dovelitions[d];
      const std::vector<std::size_t> clades = cladesPerSubset(tree, matching, column);
      std::vector<std::size_t> inTree(clades.size(), 0);
      for (std::size_t i = 0; i < column.subsetOf.size(); ++i) {
        // Only members with a tip are counted, as the others cannot speak for or against a clade;
        // the messages give this number. Testing kUnplaced also keeps it from being used as an
        // index.
        if (column.subsetOf[i] != kUnplaced && matching.tipOfIndividual[i] != PhyloTree::kNone) {
          ++inTree[column.subsetOf[i]];
        }
      }
      const DovelitionView dovelition = study_.dovelition(d);
      if (unrooted) {
        // Where the file happens to begin says nothing of clades: only splits count.
        const std::vector<bool> sides = splitSidePerSubset(tree, matching, column);
        for (std::size_t s = 0; s < sides.size(); ++s) {
          if (sides[s]) continue;
          report(Severity::Warning, subsetPlace(d, s), "tree-split", dovelition.subset(s).name(),
                 "its " + plural(inTree[s], "member") +
                     " in the tree are not one side of any split of it (the tree is unrooted: "
                     "its root has three branches)");
        }
        continue;
      }
      for (std::size_t s = 0; s < clades.size(); ++s) {
        // One clade is what a subset should form, and none leaves nothing to judge, so findings
        // start at two.
        if (clades[s] < 2) continue;
        report(Severity::Warning, subsetPlace(d, s), "tree-clades", dovelition.subset(s).name(),
               "its " + plural(inTree[s], "member") + " in the tree fall into " +
                   std::to_string(clades[s]) + " clades of it, not one");
      }
    }
  }

  // ---- Localities and coordinates ----

  // Checks the pair of coordinates of an individual or a location.
  void checkCoordinates(const Map& record, const SourcePlace& where, const std::string& name) {
    const Value* latitude = record.find(keys::decimalLatitude);
    const Value* longitude = record.find(keys::decimalLongitude);
    const bool hasLatitude = given(latitude);
    const bool hasLongitude = given(longitude);
    if (hasLatitude != hasLongitude) {
      report(Severity::Warning, where, "half-coordinates", name,
             hasLatitude ? "has a latitude but no longitude" : "has a longitude but no latitude");
    }
    if (hasLatitude) checkCoordinate(*latitude, 90, "latitude", where, name);
    if (hasLongitude) checkCoordinate(*longitude, 180, "longitude", where, name);
  }

  void checkCoordinate(const Value& value, double limit, std::string_view what,
                       const SourcePlace& where, const std::string& name) {
    // Reads the number from a real, an integer or a text and keeps the written form for the
    // messages, so a text is quoted as it stands rather than as the value parsed from it.
    double number = 0;
    std::string written;
    if (value.isReal()) {
      number = value.asReal();
      written = formatReal(number);
    } else if (value.isInteger()) {
      number = static_cast<double>(value.asInteger());
      written = std::to_string(value.asInteger());
    } else if (value.isText()) {
      written = quoteForMessage(value.textView());
      try {
        number = parseReal(value.textView());
      } catch (const ValueError&) {
        report(Severity::Error, where, "coordinate-not-number", name,
               std::string(what) + " " + written + " is not a number");
        return;
      }
    } else {
      return;
    }
    // Written as a negation so that NaN, which fails both comparisons, is reported too. The limits
    // belong to the range: a latitude of 90 passes, 90.5 does not.
    if (!(number >= -limit && number <= limit)) {
      const std::string bound = limit == 90 ? "90" : "180";
      report(Severity::Error, where, "coordinate-out-of-range", name,
             std::string(what) + " " + written + " is outside -" + bound + " to " + bound);
    }
  }

  void checkIndividuals() {
    for (std::size_t i = 0; i < individuals_.size(); ++i) {
      const Entry& individual = individuals_.entryAt(i);
      const Map* record = individual.value.mapOrNull();
      if (!record) continue;
      const std::string name = individualName(individual.key);
      const Text* locality = nameOf(record->find(keys::locality));
      // Empty text counts as no locality. A locality is known when it is the key of a location or
      // of the table of synonyms.
      if (locality && !locality->view().empty() && !locations_.contains(*locality) &&
          !synonyms_.contains(*locality)) {
        report(Severity::Error, individualPlace(i), "unknown-locality", name,
               "locality " + quoteTextForMessage(*locality) +
                   " is neither a location nor a synonym of one");
      }
      checkCoordinates(*record, individualPlace(i), name);
    }
  }

  // Synonyms are found in two places: the text of each location, split at semicolons, and the
  // document's table of synonyms. The first loop records in namedBy what the texts name, and the
  // second passes over those, so a synonym is not reported twice for the same clash.
  void checkLocations() {
    // The first location whose synonyms name each synonym.
    std::unordered_map<std::string_view, std::size_t> namedBy;
    for (std::size_t l = 0; l < locations_.size(); ++l) {
      const Entry& location = locations_.entryAt(l);
      const Map* record = location.value.mapOrNull();
      if (!record) continue;
      const std::string name = locationName(location.key);
      checkCoordinates(*record, locationPlace(l), name);
      const Text* synonyms = nameOf(record->find(keys::synonyms));
      if (!synonyms) continue;
      std::string_view rest = synonyms->view();
      while (!rest.empty()) {
        // find gives npos when no semicolon is left, and the minimum turns that into the rest of
        // the text. "a;;b" yields "a", an empty piece that is skipped, and "b".
        const std::size_t cut = std::min(rest.find(';'), rest.size());
        const std::string_view synonym = rest.substr(0, cut);
        rest.remove_prefix(std::min(cut + 1, rest.size()));
        if (synonym.empty()) continue;
        const auto [first, added] = namedBy.try_emplace(synonym, l);
        // A location that repeats its own synonym is no clash. For others the first location to
        // name it stays recorded, so later ones are reported against that one.
        if (!added && first->second != l) {
          report(Severity::Error, locationPlace(l), "synonym-of-two-locations", name,
                 "synonym " + quoteForMessage(synonym) + " also names " +
                     locationName(locations_.entryAt(first->second).key));
        }
        if (locations_.contains(synonym)) {
          report(Severity::Error, locationPlace(l), "synonym-is-locality", name,
                 "synonym " + quoteForMessage(synonym) + " is itself a location");
        }
      }
    }
    // Synonyms stored without a `synonyms` text (by the building operations) are checked from the
    // table of synonyms alone.
    for (const Entry& synonym : synonyms_) {
      if (namedBy.count(synonym.key.view()) || !locations_.contains(synonym.key)) continue;
      const Text* target = nameOf(&synonym.value);
      // Without a text target, or with one that is no location, l is the size of the map and the
      // finding gets an empty place.
      const std::size_t l = target ? locations_.positionOf(*target) : locations_.size();
      const SourcePlace where = l < locations_.size() ? locationPlace(l) : SourcePlace{};
      report(Severity::Error, where, "synonym-is-locality",
             target ? locationName(*target) : "location synonyms",
             "synonym " + quoteTextForMessage(synonym.key) + " is itself a location");
    }
  }

  // ---- What a Matricial file declares ----

  void extraEntries(const MatricialDeclarations::Statement& statement, std::string_view key,
                    std::string_view what) {
    const std::size_t count = declarations_->dovelitionCount;
    if (statement.line == 0 || statement.entries <= count) return;
    reportAt(Severity::Warning, statement.line, "extra-entries", std::string(key),
             "gives " + plural(statement.entries, what) + " for " + plural(count, "dovelition") +
                 passedOver(statement.entries - count));
  }

  void checkDeclarations(const MatricialDeclarations& declared) {
    extraEntries(declared.labels, formNames::nDovelitions, keys::label);
    extraEntries(declared.subsetCounts, formNames::nSubsets, "subset count");
    extraEntries(declared.subsetScoreTypes, formNames::subsetScoreType, "score type");
    extraEntries(declared.dovelitionScoreTypes, formNames::dovelitionScoreType, "score type");
    extraEntries(declared.individualScoreTypes, formNames::individualScoreType, "score type");
    // Stops at the shorter of the two lists, so that a declaration for a dovelition the document
    // lacks is not looked up.
    for (std::size_t d = 0; d < declared.subsetScores.size() && d < dovelitions_.size(); ++d) {
      const std::size_t subsets = study_.dovelition(d).subsetMap().size();
      if (declared.subsetScores[d] > subsets) {
        reportAt(Severity::Warning, declared.subsetCounts.line, "extra-subset-scores",
                 study_.dovelition(d).name(),
                 "n_subsets gives " + plural(declared.subsetScores[d], "subset score") + " for " +
                     plural(subsets, "subset") + passedOver(declared.subsetScores[d] - subsets));
      }
    }
    const auto& counts = declared.individualCountTexts;
    if (declared.individualCounts.line == 0) return;
    // Too few and too many counts are both reported, unlike the entries above, and the loop then
    // still compares those that pair up.
    if (counts.size() != dovelitions_.size()) {
      reportAt(Severity::Warning, declared.individualCounts.line, "individual-counts",
               std::string(formNames::nIndividuals),
               "gives " + plural(counts.size(), "count") + " for " +
                   plural(dovelitions_.size(), "dovelition"));
    }
    for (std::size_t d = 0; d < counts.size() && d < dovelitions_.size(); ++d) {
      std::int64_t count = -1;
      try {
        // The declared counts are kept as text, so one that is no integer surfaces here and gets
        // its own finding; the loop goes on with the next dovelition.
        count = parseInteger(counts[d]);
      } catch (const ValueError&) {
        reportAt(Severity::Warning, declared.individualCounts.line, "individual-count",
                 study_.dovelition(d).name(),
                 "n_individuals gives " + quoteForMessage(counts[d]) + ", which is not a count");
        continue;
      }
      // The count is of memberships, as the writer counts them: an individual that a dovelition
      // leaves unplaced (a consensus, a partial import) is a row but no membership.
      const std::size_t memberships = membershipCount(study_.dovelition(d));
      // Compared as signed numbers: a declared -1 cast to unsigned would turn into a huge count,
      // while here it simply differs.
      if (count != static_cast<std::int64_t>(memberships)) {
        reportAt(Severity::Warning, declared.individualCounts.line, "individual-count",
                 study_.dovelition(d).name(),
                 "n_individuals gives " + std::to_string(count) + " but its subsets hold " +
                     plural(memberships, "membership"));
      }
    }
  }

  // Adds up the entries of the subsets, so an individual placed in two subsets counts twice.
  // Missing maps count as nothing and are tested before they are read.
  static std::size_t membershipCount(const DovelitionView& dovelition) {
    std::size_t count = 0;
    if (!dovelition.hasSubsetMap()) return 0;
    for (const SubsetView subset : dovelition.subsets()) {
      if (subset.hasMemberMap()) count += subset.memberCount();
    }
    return count;
  }

  // Marks an individual not yet placed in placedIn. It is the largest 32-bit value, far beyond the
  // position of a subset.
  static constexpr std::uint32_t kUnset = 0xffffffffu;

  // Members are initialised in the order of these declarations, whatever the constructor's list
  // says: study_ needs document_, and individuals_ and dovelitions_ need study_, so these lines
  // must not be rearranged.
  const Map& document_;
  const DocumentView study_;
  const Map& individuals_;
  const Map& dovelitions_;
  const Map& locations_;
  const Map& synonyms_;
  const SourcePositions* positions_;
  const PhyloTree* tree_;
  TipMatch match_;
  const MatricialDeclarations* declarations_;
  std::vector<Finding> findings_;
};

// Writes ":12:5", or ":12" where the column is 0, and nothing for an unknown place.
void appendPlace(std::string& out, const SourcePlace& place) {
  if (!place.known()) return;
  out += ':';
  out += std::to_string(place.line);
  if (place.column) {
    out += ':';
    out += std::to_string(place.column);
  }
}

}  // namespace

const char* severityName(Severity severity) noexcept {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "error";
}

std::size_t CheckReport::count(Severity severity) const noexcept {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(),
                    [severity](const Finding& finding) { return finding.severity == severity; }));
}

CheckReport checkStudy(const CheckInput& input) {
  CheckReport report;
  report.file = input.file;
  if (input.document) report.findings = Checker(input).run();
  return report;
}

CheckReport checkStudy(const ReadStudy& study) {
  CheckInput input;
  // CheckInput holds plain pointers into study, which stay valid because the check ends before
  // this function returns. Missing positions or declarations become null, which Checker tests
  // before use.
  input.document = &study.dovel.dovelDict();
  input.file = study.name;
  input.positions = study.positions ? &*study.positions : nullptr;
  input.declarations = study.declarations ? &*study.declarations : nullptr;
  return checkStudy(input);
}

CheckReport checkStudy(const ReadStudy& study, const PhyloTree& tree, TipMatch match) {
  CheckInput input;
  input.document = &study.dovel.dovelDict();
  input.file = study.name;
  input.positions = study.positions ? &*study.positions : nullptr;
  input.declarations = study.declarations ? &*study.declarations : nullptr;
  input.tree = &tree;
  input.match = match;
  return checkStudy(input);
}

CheckReport checkFile(const std::filesystem::path& path) {
  ReadOptions options;
  // Has to be set before reading, since the places of findings come from the positions recorded
  // then. The study is a temporary that lives until checkStudy returns.
  options.positions = true;
  return checkStudy(read(Source::file(path), options));
}

std::string checkText(const CheckReport& report) {
  // The findings quote the file's content escaped; the file's name is shown the same way.
  const std::string file = messageLine(report.file);
  std::string out;
  for (const Finding& finding : report.findings) {
    out += file;
    appendPlace(out, finding.place);
    out += ": ";
    out += severityName(finding.severity);
    out += ": ";
    out += finding.record;
    out += ": ";
    out += finding.message;
    out += '\n';
  }
  // The closing line is written with or without findings, for example "study.xml: 1 error, 0
  // warnings, 2 notes".
  out += file;
  out += ": " + plural(report.count(Severity::Error), "error") + ", " +
         plural(report.count(Severity::Warning), "warning") + ", " +
         plural(report.count(Severity::Note), "note") + "\n";
  return out;
}

std::string checkJson(const CheckReport& report) {
  const auto count = [&](Severity severity) {
    return Value(static_cast<long long>(report.count(severity)));
  };
  // A line or column of 0 is not known.
  const auto place = [](auto number) {
    return number != 0 ? Value(static_cast<long long>(number)) : Value();
  };
  std::string out;
  JsonWriter json(out);
  json.beginObject()
      .member("file", Value(report.file))
      .member("errors", count(Severity::Error))
      .member("warnings", count(Severity::Warning))
      .member("notes", count(Severity::Note))
      .key("findings")
      .beginArray();
  for (const Finding& finding : report.findings) {
    json.beginObject()
        .member("severity", Value(severityName(finding.severity)))
        .member("line", place(finding.place.line))
        .member("column", place(finding.place.column))
        .member("code", Value(finding.code))
        .member("record", Value(finding.record))
        .member("message", Value(finding.message))
        .endObject();
  }
  json.endArray().endObject();
  return out;
}

}  // namespace dovel
