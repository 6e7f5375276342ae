// The document builder: what both readers call to put what they read into a dataset document.
//
// A reader translates its form into calls here (an individual, a type record, a dovelition, a
// subset, a membership, a location); the builder puts each in its place with the document's keys
// and in the entry order every reader produces, and keeps the speed of a large read in one place:
// short texts are shared (one block per distinct id, label or locality), a membership's key is the
// very text of its individual's id (found by a look-ahead over the individuals, since a subset
// usually lists its members in their order), and a member met for the first time in a subset is
// appended without a search (the subset marks).
//
// The builder hands the place of each record to one recorder, chosen when the builder is made: a
// log that fills a SourcePositions (source_positions.h) when the read keeps positions, else one
// that does nothing, so that the calls below never ask whether places are wanted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "dovel_parser/base/flat_index.h"
#include "dovel_parser/base/value.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/document/source_positions.h"

namespace dovel {

// What the builder tells of the places of the records it stores, one call per record, in the order
// the reader hands them. This base records nothing: it is the recorder of a read that keeps no
// positions. A record stored under a key (`…Stored`) is told before it is stored, with the map it
// goes to, so that its position (a replaced record keeps its own) is looked up only by a recorder
// that wants it.
class PlaceRecorder {
 public:
  virtual ~PlaceRecorder() = default;

  virtual void individualsStarted() {}
  virtual void individualsReserved(std::size_t /*count*/) {}
  virtual void individualStored(const Map& /*individuals*/, const Text& /*id*/,
                                const SourcePlace& /*place*/) {}
  virtual void individualAppended(const SourcePlace& /*place*/) {}
  // A type record of the individual stored last.
  virtual void typeStored(const Map& /*types*/, const Text& /*status*/,
                          const SourcePlace& /*place*/) {}
  virtual void dovelitionsStarted() {}
  virtual void dovelitionAppended(const SourcePlace& /*place*/) {}
  // The subsets and members of the dovelition appended last.
  virtual void subsetsStarted() {}
  virtual void subsetStored(const Map& /*subsets*/, const Text& /*label*/,
                            const SourcePlace& /*place*/) {}
  virtual void subsetAppended(const SourcePlace& /*place*/) {}
  // A member of the subset stored last: appended as new, or stored under its key.
  virtual void memberAppended(const SourcePlace& /*place*/) {}
  virtual void memberStored(const Map& /*members*/, const Text& /*key*/,
                            const SourcePlace& /*place*/) {}
  // A membership appended by position (dovelition and subset counted from 0, as appended).
  virtual void membershipAppended(std::size_t /*dovelition*/, std::size_t /*subset*/,
                                  const SourcePlace& /*place*/) {}
  virtual void locationsStarted() {}
  virtual void locationStored(const Map& /*locations*/, const Text& /*locality*/,
                              const SourcePlace& /*place*/) {}

  // The places recorded, handed over once; nothing from a recorder that records nothing.
  virtual std::optional<SourcePositions> takePositions() { return std::nullopt; }
};

class DocumentBuilder {
 public:
  // Builds into `document`, which holds the top-level entries each start… call below fills
  // (individuals, dovelitions, locations); with `recordPlaces`, records the place of every record
  // into a SourcePositions that takePositions hands over.
  explicit DocumentBuilder(Map& document, bool recordPlaces = false);
  DocumentBuilder(const DocumentBuilder&) = delete;
  DocumentBuilder& operator=(const DocumentBuilder&) = delete;

  // True when places are recorded; a reader works out a place only then.
  bool logging() const noexcept { return log_ != nullptr; }
  // The places recorded so far, handed over (nothing when places are not recorded); the builder
  // records nothing more after it.
  std::optional<SourcePositions> takePositions();

  // One shared text per distinct short string; a long one is made on its own.
  Text intern(std::string_view text);

  // ---- The top level ----

  // Makes the document the top level of a form that gives neither locations nor their synonyms:
  // the individuals, the dovelitions and the locations, each an empty map, in this order, with
  // room for the project name and the date after them.
  void startDocument();
  // Store the project name and the date, in their place when present, appended otherwise.
  void setProjectName(Text name);
  void setDate(Text date);

  // ---- Individuals ----

  // Empties the individuals (a form may list them again; the later list counts).
  void startIndividuals();
  // Stores an individual's record under its id with an empty map of type records after its
  // entries, replacing a record of the same id in its place. Type records go to it until the next
  // one.
  void addIndividual(Text id, Map record, const SourcePlace& place = {});
  // Appends an individual whose id is known to be new, with a record holding only its (empty) map
  // of type records.
  void appendIndividual(Text id, const SourcePlace& place = {});
  // Makes room for `count` individuals, when a form knows their number before appending them.
  void reserveIndividuals(std::size_t count);
  // Stores a type record under its status in the last individual's types.
  void addType(Text status, Map record, const SourcePlace& place = {});

  // ---- Dovelitions and subsets ----

  void startDovelitions();
  // Appends a dovelition under the next number (1, 2, … as decimal text) with an empty subsets
  // map after the record's own entries; subsets go to it until the next one.
  void addDovelition(Map record, const SourcePlace& place = {});
  // Stores a value in the record of the last dovelition or the last subset (`record` says which),
  // for an entry that a form gives after the record's own entries: a dovelition's remarks, read
  // after the record. Any other kind of record raises LookupError.
  void setInLast(Record record, const Text& key, Value value);
  // Empties the last dovelition's subsets.
  void startSubsets();
  // Stores a subset's record under its label with an empty members map set after its entries,
  // replacing a subset of the same label in its place; members go to it until the next.
  void addSubset(Text label, Map record, const SourcePlace& place = {});
  // The key of a membership naming `ref`: the text of that individual's id when there is one.
  Text memberKey(std::string_view ref);
  // The same for the individual at `position` among the individuals, for a reader that found it
  // already (an importer resolves each id of a file once).
  // Nothing is asked for ahead: such members need not come in the order of the individuals.
  Text memberKeyAt(std::size_t position) {
    memberPosition_ = position;
    return individuals_->entryAt(position).key;
  }
  // Stores a membership of the last subset under the key memberKey gave; a member met for the
  // first time in the subset is appended without a search.
  void addMember(Text key, Map membership, const SourcePlace& place = {});

  // ---- Dovelitions read whole, then filled by individual (the Matricial form) ----

  // What such a form gives of a dovelition before its subsets. A score type or a score the form
  // does not give is left out of the record; one given as unknown is null.
  struct DovelitionHeading {
    Text label;
    // In the order of kScoreTypeRenames.
    std::array<std::optional<Value>, 3> scoreTypes;
    std::optional<Value> score;
  };
  // Appends a dovelition under the next number with its label, null remarks, the score types and
  // the score given, then an empty subsets map with room for `subsetCount` subsets.
  void appendDovelition(DovelitionHeading heading, std::size_t subsetCount,
                        const SourcePlace& place = {});
  // Appends a subset whose label is known to be new to the last dovelition: its score when one is
  // given, then an empty members map; its members are then added by position.
  void appendSubset(Text label, std::optional<Value> score, const SourcePlace& place = {});
  // The number of subsets appended to dovelition `d` (counted from 0).
  std::size_t subsetCount(std::size_t dovelition) const noexcept {
    return dovelition < subsetMembers_.size() ? subsetMembers_[dovelition].size() : 0;
  }
  // Appends to subset `subset` of dovelition `dovelition` (both counted from 0, as appended) the
  // membership of the individual appended `individual`-th, keyed by the text of its id: an empty
  // record, or one holding only the score.
  // Makes room in subset `subset` of dovelition `dovelition` for `count` memberships, when a form
  // can count them before adding them.
  void reserveMembers(std::size_t dovelition, std::size_t subset, std::size_t count) {
    Map& members = *subsetMembers_[dovelition][subset];
    members.reserve(members.size() + count);
  }
  void addMembership(std::size_t dovelition, std::size_t subset, std::size_t individual,
                     const SourcePlace& place = {}) {
    appendMembership(dovelition, subset, individual, Map(), place);
  }
  void addScoredMembership(std::size_t dovelition, std::size_t subset, std::size_t individual,
                           Value score, const SourcePlace& place = {}) {
    Map membership;
    membership.appendNew(keys::score, std::move(score));
    appendMembership(dovelition, subset, individual, std::move(membership), place);
  }

  // ---- Locations ----

  void startLocations();
  // Stores a location's record under its locality, replacing one of the same locality in its
  // place, and each of its synonyms (";"-separated in `synonyms`) as a name of that locality.
  void addLocation(Text locality, Map record, std::string_view synonyms,
                   const SourcePlace& place = {});

 private:
  // Takes the document's top-level maps again, after the document itself changed.
  void takeTopLevel() noexcept;
  Text memberFoundAt(std::size_t position);
  const std::uint32_t* individualHashes();
  void appendMembership(std::size_t dovelition, std::size_t subset, std::size_t individual,
                        Map membership, const SourcePlace& place) {
    places_->membershipAppended(dovelition, subset, place);
    subsetMembers_[dovelition][subset]->appendNew(individualIds_[individual],
                                                  std::move(membership));
  }

  // One Text per distinct string: ids named by thousands of memberships, subset labels repeated
  // in every dovelition, the same locality on many individuals, all share one block.
  class TextInterner {
   public:
    Text intern(std::string_view text);

   private:
    FlatIndex<Text> slots_;
    std::size_t used_ = 0;
  };

  // The recorder of this read: log_ when places are recorded, else one that records nothing.
  std::unique_ptr<PlaceRecorder> log_;
  PlaceRecorder* places_;
  Map* document_;
  TextInterner texts_;

  // The document's entries, taken when the builder is made and again by the start… calls (a
  // reader may have added entries to the document in between): the document does not grow while
  // they are filled, so they stay where they are.
  Map* individuals_ = nullptr;
  Map* dovelitions_ = nullptr;
  Map* locations_ = nullptr;
  Map* locationSynonyms_ = nullptr;

  // The records being filled. Only the innermost adds entries, and only to maps inside its own
  // record, so the records around it never move.
  Map* types_ = nullptr;
  Map* dovelition_ = nullptr;
  Map* subsets_ = nullptr;
  Map* subset_ = nullptr;  // the last subset stored by addSubset
  Map* members_ = nullptr;

  // Where the search for the next member of the subset starts among the individuals, how far
  // their ids were asked for, and whether the members so far came in their order.
  std::size_t nextMember_ = 0;
  std::size_t prefetchedMember_ = 0;
  bool membersInOrder_ = true;
  // The individual the last memberKey found, by position; and, for every individual, the serial
  // number of the last subset that named it.
  static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
  std::size_t memberPosition_ = kNoPosition;
  std::vector<std::uint32_t> memberOf_;
  std::uint32_t subsetSerial_ = 0;

  // For memberships by position: the id text of each individual appended, and per dovelition the
  // members map of each subset.
  std::vector<Text> individualIds_;
  // For the members' look-ahead: the hash of each individual's id, by position (memberKey).
  std::vector<std::uint32_t> individualHashes_;
  std::vector<std::vector<Map*>> subsetMembers_;
};

}  // namespace dovel
