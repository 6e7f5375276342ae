// The document's layout in one place: every key of a dataset document, the names the two forms give
// them, and read-only views over the nesting dovelitions → subsets → memberships.
//
// A document is a map of six top-level entries:
//
//   project_name, date                       text
//   individuals        id → record           the record holds the types (status → record) and the
//                                            individual's attributes (locality, coordinates, …)
//   dovelitions        "1" … "n" → record    subsets, label, remarks, the scores and score
//                                            types, any other attribute
//       subsets        label → record        score, individuals (id → membership), attributes
//           individuals  id → membership     score, any other attribute
//   locations          locality → record     coordinates and other attributes
//   location_synonyms  synonym → locality
//
// Where a new key goes: one row in kKeyRows below (with a `Key`, spelled once in layout.cpp, when
// it is new, a rename row when a form names it otherwise, and an accessor on its record's view),
// then one change in each reader and each writer. The views' attributes and the XML reader's
// names follow the rows. Readers build a document through the builder (builder.h); writers and
// the tools on a dataset read it through the views below. No other unit spells a key of the
// document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/value.h"

namespace dovel {

// A key of the document: a permanent text (copying it touches no count), which also reads as its
// characters wherever a string view is wanted.
class Key : public Text {
 public:
  explicit Key(std::string_view text) : Text(Text::permanent(text)) {}
  operator std::string_view() const noexcept { return view(); }
};

// The keys of the document. Each is made before any other static object of the program, so that
// tables built at start-up may hold them.
namespace keys {
// The top level, in the order a new dataset creates its entries.
extern const Key projectName;
extern const Key date;
extern const Key individuals;  // also a subset's members
extern const Key dovelitions;
extern const Key locations;
extern const Key locationSynonyms;

// An individual's record.
extern const Key types;  // status → type record

// A dovelition's record.
extern const Key subsets;
extern const Key label;
extern const Key remarks;
extern const Key concordances;
extern const Key dovelitionScore;
extern const Key dovelitionScoreType;
extern const Key subsetScoreType;
extern const Key individualScoreType;
extern const Key subsetScoreSource;
extern const Key individualScoreSource;

// A subset's record and a membership.
extern const Key score;

// The place of an individual or a location.
extern const Key locality;
extern const Key decimalLatitude;
extern const Key decimalLongitude;
extern const Key elevation;
extern const Key measurementAccuracy;
extern const Key elevationAccuracy;
extern const Key synonyms;  // a location's other names, ";"-separated

// A type record.
extern const Key nameBearingStatus;
extern const Key namePublishedInYear;
extern const Key scientificNameAuthorship;
extern const Key originalNameUsage;
extern const Key verbatimTypeLocality;
}  // namespace keys

// The names of the XML form: its elements, and the attributes that carry the key a record is
// stored under. An element named after a document key shares the key's text.
namespace xmlNames {
extern const Key root;
extern const Key individual;  // an individual, or a membership in a subset
extern const Key type;
extern const Key dovelition;
extern const Key subset;
extern const Key coordinates;  // a location
extern const Key id;           // an individual's id
extern const Key status;       // a type's status
extern const Key ref;          // a membership's individual
inline const Key& projectName = keys::projectName;
inline const Key& date = keys::date;
inline const Key& individuals = keys::individuals;
inline const Key& dovelitions = keys::dovelitions;
inline const Key& remarks = keys::remarks;
inline const Key& subsets = keys::subsets;
inline const Key& locations = keys::locations;
inline const Key& label = keys::label;        // a dovelition's or a subset's label
inline const Key& locality = keys::locality;  // a location's locality
// Other names the form accepts for a few attributes (see kXmlAttributeRenames).
extern const Key latitude;
extern const Key lat;
extern const Key longitude;
extern const Key lon;
extern const Key altitude;
extern const Key alt;
extern const Key synonym;
}  // namespace xmlNames

// ---- Renames ----
//
// A dovelition's scores are stored under camelCase keys, while the Matricial form's statements and
// the extras that addDovelition takes name them in snake_case; the XML writer accepts either.

// The snake_case names, and the other words of the Matricial form's statements. A statement named
// after a document key shares the key's text.
namespace formNames {
extern const Key subsetScoreType;
extern const Key dovelitionScoreType;
extern const Key individualScoreType;
extern const Key dovelitionScore;
extern const Key nDovelitions;          // the count and the labels (with their scores)
extern const Key nSubsets;              // each dovelition's subset count (and subset scores)
extern const Key nIndividuals;          // each dovelition's membership count
extern const Key individualAssignment;  // the block of each individual's subsets
extern const Key individualScores;      // the block of each individual's scores
inline const Key& projectName = keys::projectName;
inline const Key& date = keys::date;
}  // namespace formNames

struct Rename {
  const Key& formName;
  const Key& key;
};

// The three score types, in the order of the Matricial form's statements (and of the entries a
// Matricial file gives a dovelition).
inline constexpr std::array<Rename, 3> kScoreTypeRenames = {{
    {formNames::subsetScoreType, keys::subsetScoreType},
    {formNames::dovelitionScoreType, keys::dovelitionScoreType},
    {formNames::individualScoreType, keys::individualScoreType},
}};

// The other names the XML form accepts for an attribute, in the order a reader of the form lists
// them for each key.
inline constexpr std::array<Rename, 7> kXmlAttributeRenames = {{
    {xmlNames::latitude, keys::decimalLatitude},
    {xmlNames::lat, keys::decimalLatitude},
    {xmlNames::longitude, keys::decimalLongitude},
    {xmlNames::lon, keys::decimalLongitude},
    {xmlNames::altitude, keys::elevation},
    {xmlNames::alt, keys::elevation},
    {xmlNames::synonym, keys::synonyms},
}};

// ---- Record shapes ----
//
// The records of a document and the entries each gives a place, one row per entry. The views
// below take from these rows which entries of a record are its attributes (written as such by
// both forms) and which have a place of their own, and the XML reader takes the names it reads and
// the kind each value is read as; so an entry added here is known to all of them at once.

// The kinds of record a document holds.
enum class Record : std::uint8_t {
  Document,
  Individual,
  Type,
  Dovelition,
  Subset,
  Membership,
  Location,
};

// What a form reads an entry's text as.
enum class Reading : std::uint8_t { Text, Real, Integer };

// Where the forms put an entry of a record.
enum class Place : std::uint8_t {
  Attribute,  // among the record's attributes (in the XML form, an attribute of its element)
  Label,      // the attribute that names the record, stored in it (a dovelition's label)
  Text,       // a text of its own (in the XML form, the text of a child element: remarks)
  Nested,     // a map of nested records (subsets, types, members) or other data kept apart
};

// How the XML form matches the name of an attribute.
enum class Case : std::uint8_t {
  Any,    // in any letter case ("Locality" reads as locality)
  Exact,  // only as written (a score)
};

struct KeyRow {
  Record record;
  const Key& key;
  Reading reading;
  Place place;
  Case xmlCase = Case::Any;
};

// Every entry a record gives a place, record by record, in the order the XML form lists its
// names. A record may hold other entries beyond these: they are its attributes, read as text.
inline constexpr KeyRow kKeyRows[] = {
    {Record::Document, keys::projectName, Reading::Text, Place::Text},
    {Record::Document, keys::date, Reading::Text, Place::Text},
    {Record::Document, keys::individuals, Reading::Text, Place::Nested},
    {Record::Document, keys::dovelitions, Reading::Text, Place::Nested},
    {Record::Document, keys::locations, Reading::Text, Place::Nested},
    {Record::Document, keys::locationSynonyms, Reading::Text, Place::Nested},

    {Record::Individual, keys::locality, Reading::Text, Place::Attribute},
    {Record::Individual, keys::decimalLatitude, Reading::Real, Place::Attribute},
    {Record::Individual, keys::decimalLongitude, Reading::Real, Place::Attribute},
    {Record::Individual, keys::elevation, Reading::Real, Place::Attribute},
    {Record::Individual, keys::measurementAccuracy, Reading::Integer, Place::Attribute},
    {Record::Individual, keys::elevationAccuracy, Reading::Integer, Place::Attribute},
    {Record::Individual, keys::types, Reading::Text, Place::Nested},

    {Record::Type, keys::nameBearingStatus, Reading::Text, Place::Attribute},
    {Record::Type, keys::namePublishedInYear, Reading::Text, Place::Attribute},
    {Record::Type, keys::scientificNameAuthorship, Reading::Text, Place::Attribute},
    {Record::Type, keys::originalNameUsage, Reading::Text, Place::Attribute},
    {Record::Type, keys::verbatimTypeLocality, Reading::Text, Place::Attribute},

    {Record::Dovelition, keys::label, Reading::Text, Place::Label},
    {Record::Dovelition, keys::dovelitionScore, Reading::Real, Place::Attribute},
    {Record::Dovelition, keys::dovelitionScoreType, Reading::Text, Place::Attribute},
    {Record::Dovelition, keys::subsetScoreType, Reading::Text, Place::Attribute},
    {Record::Dovelition, keys::subsetScoreSource, Reading::Text, Place::Attribute},
    {Record::Dovelition, keys::individualScoreType, Reading::Text, Place::Attribute},
    {Record::Dovelition, keys::individualScoreSource, Reading::Text, Place::Attribute},
    {Record::Dovelition, keys::remarks, Reading::Text, Place::Text},
    {Record::Dovelition, keys::subsets, Reading::Text, Place::Nested},
    {Record::Dovelition, keys::concordances, Reading::Text, Place::Nested},

    {Record::Subset, keys::score, Reading::Real, Place::Attribute, Case::Exact},
    {Record::Subset, keys::individuals, Reading::Text, Place::Nested},

    {Record::Membership, keys::score, Reading::Real, Place::Attribute, Case::Exact},

    {Record::Location, keys::decimalLatitude, Reading::Real, Place::Attribute},
    {Record::Location, keys::decimalLongitude, Reading::Real, Place::Attribute},
    {Record::Location, keys::elevation, Reading::Real, Place::Attribute},
    {Record::Location, keys::measurementAccuracy, Reading::Integer, Place::Attribute},
    {Record::Location, keys::elevationAccuracy, Reading::Integer, Place::Attribute},
    {Record::Location, keys::synonyms, Reading::Text, Place::Attribute},
};

// Where each kind of record stands and what the XML form calls it.
struct RecordShape {
  Record record;
  // The map that holds such records, in the document or in the enclosing record.
  const Key* collection;
  // True when the XML form wraps the records in an element named after that map (<subsets>);
  // false when they stand right inside the enclosing element (an individual's <type>s).
  bool wrapped;
  const Key* element;   // the element of one record; none for the document
  const Key* identity;  // the attribute that carries the key the record is stored under
};

// The records from the top down, in the order the XML form lists their names. A dovelition is
// stored under its number, so no attribute carries its key: its label names it.
inline constexpr RecordShape kRecordShapes[] = {
    {Record::Document, nullptr, false, nullptr, nullptr},
    {Record::Individual, &keys::individuals, true, &xmlNames::individual, &xmlNames::id},
    {Record::Type, &keys::types, false, &xmlNames::type, &xmlNames::status},
    {Record::Dovelition, &keys::dovelitions, true, &xmlNames::dovelition, nullptr},
    {Record::Subset, &keys::subsets, true, &xmlNames::subset, &xmlNames::label},
    {Record::Membership, &keys::individuals, false, &xmlNames::individual, &xmlNames::ref},
    {Record::Location, &keys::locations, true, &xmlNames::coordinates, &xmlNames::locality},
};

// How many entries of a record have a place of their own (are not among its attributes).
constexpr std::size_t ownPlaceCount(Record record) noexcept {
  std::size_t count = 0;
  for (const KeyRow& row : kKeyRows) count += row.record == record && row.place != Place::Attribute;
  return count;
}

// The entries of a record that have a place of their own, in the order of the rows.
template <Record R>
constexpr std::array<const Key*, ownPlaceCount(R)> ownPlaces() noexcept {
  std::array<const Key*, ownPlaceCount(R)> places{};
  std::size_t next = 0;
  for (const KeyRow& row : kKeyRows) {
    if (row.record == R && row.place != Place::Attribute) places[next++] = &row.key;
  }
  return places;
}

// The key a form's entry name stands for: the camelCase key for one of the four snake_case names
// (the score types and dovelition_score), otherwise the name itself.
const Text& documentName(const Text& name) noexcept;

// ---- Views ----
//
// Read-only views over a document. A view refers into the document and copies nothing: walking
// one walks the maps in place. It stays valid while the document is unchanged (and, for a
// membership, while the subset view it came from is in scope).
//
// A view checks the shape of the record it stands for once, when it is made (the record is a
// map; where it nests others, the nested map is looked up then and checked when asked for), and a
// document that departs from the layout raises LookupError, naming the record the way every
// message of the library does: "subset \"1\" of dovelition 2 (\"morph\") has no individuals map".

// Raises the LookupError of a document that departs from the layout.
[[noreturn]] void failLayout(const std::string& what);

// The entries of a record other than those the layout gives a place of their own (a dovelition's
// subsets, label, remarks and concordances; a subset's members): the entries a form writes as
// the record's attributes, in their order. Walked in place.
class Attributes {
 public:
  class iterator {
   public:
    using value_type = Entry;
    using reference = const Entry&;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Entry* at, const Entry* end, const Attributes* owner) noexcept
        : at_(at), end_(end), owner_(owner) {
      skip();
    }
    const Entry& operator*() const noexcept { return *at_; }
    const Entry* operator->() const noexcept { return at_; }
    iterator& operator++() noexcept {
      ++at_;
      skip();
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.at_ == b.at_; }

   private:
    void skip() noexcept {
      while (at_ != end_ && owner_->excluded(at_->key)) ++at_;
    }
    const Entry* at_ = nullptr;
    const Entry* end_ = nullptr;
    const Attributes* owner_ = nullptr;
  };

  Attributes(const Map& record, const Key* const* excluded, std::size_t count) noexcept
      : record_(&record), excluded_(excluded), count_(count) {}
  const Map& record() const noexcept { return *record_; }
  iterator begin() const noexcept { return {record_->begin(), record_->end(), this}; }
  iterator end() const noexcept { return {record_->end(), record_->end(), this}; }
  // True when the key is one of those the layout places elsewhere.
  bool excluded(const Text& key) const noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
      if (key == *excluded_[i]) return true;
    }
    return false;
  }

 private:
  const Map* record_;
  const Key* const* excluded_;
  std::size_t count_;
};

// The views over a map's entries, in order: `View(entry, owner)` for each.
template <typename View, typename Owner>
class EntryViews {
 public:
  class iterator {
   public:
    using value_type = View;
    using difference_type = std::ptrdiff_t;
    iterator(const Entry* at, const Owner* owner) noexcept : at_(at), owner_(owner) {}
    View operator*() const { return View(*at_, *owner_); }
    iterator& operator++() noexcept {
      ++at_;
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.at_ == b.at_; }

   private:
    const Entry* at_;
    const Owner* owner_;
  };

  EntryViews(const Map& map, const Owner& owner) noexcept : map_(&map), owner_(owner) {}
  iterator begin() const noexcept { return {map_->begin(), &owner_}; }
  iterator end() const noexcept { return {map_->end(), &owner_}; }
  std::size_t size() const noexcept { return map_->size(); }

 private:
  const Map* map_;
  Owner owner_;  // a copy: the walk outlives no view it was made from
};

class DocumentView;
class SubsetView;
class MembershipView;
class TypeView;

// A dovelition: the entry of the dovelitions map (keyed by its number, "1" to n) holding a record
// with a label, remarks, a score, score types and its subsets in order.
class DovelitionView {
 public:
  // Checks that the entry holds a record.
  DovelitionView(const Entry& entry, const DocumentView& document);
  explicit DovelitionView(const Entry& entry);
  // The record stored under `number`.
  DovelitionView(const Text& number, const Map& record) noexcept;

  const Text& number() const noexcept { return *number_; }
  const Map& record() const noexcept { return *record_; }
  // The stored entries; nullptr where there is none.
  const Value* label() const noexcept { return record_->find(keys::label); }
  const Value* remarks() const noexcept { return record_->find(keys::remarks); }
  const Value* score() const noexcept { return record_->find(keys::dovelitionScore); }
  // One of the score types, by its key (an entry of kScoreTypeRenames).
  const Value* scoreType(const Key& type) const noexcept { return record_->find(type); }
  Attributes attributes() const noexcept;

  // The subsets map; fails when the record has none.
  const Map& subsetMap() const;
  bool hasSubsetMap() const noexcept { return subsets_ != nullptr; }
  EntryViews<SubsetView, DovelitionView> subsets() const;
  SubsetView subset(std::size_t position) const;

  // "dovelition 2 (\"morph\")"; the label only when it is text.
  std::string name() const;

 private:
  const Text* number_;
  const Map* record_;
  const Map* subsets_;
};

// A subset of a dovelition: the entry of its subsets map (keyed by the subset's label) holding a
// record with a score and the members in order.
class SubsetView {
 public:
  // Checks that the entry holds a record.
  SubsetView(const Entry& entry, const DovelitionView& dovelition);
  // The record stored under `label`.
  SubsetView(const Text& label, const Map& record, const DovelitionView& dovelition) noexcept;

  const Text& label() const noexcept { return *label_; }
  const Map& record() const noexcept { return *record_; }
  const Value* score() const noexcept { return record_->find(keys::score); }
  Attributes attributes() const noexcept;
  const DovelitionView& dovelition() const noexcept { return dovelition_; }

  // The members map (individual id → membership); fails when the record has none.
  const Map& memberMap() const;
  bool hasMemberMap() const noexcept { return members_ != nullptr; }
  std::size_t memberCount() const { return memberMap().size(); }
  EntryViews<MembershipView, SubsetView> members() const;
  MembershipView member(std::size_t position) const;

  // "subset \"1\" of dovelition 2 (\"morph\")".
  std::string name() const;

 private:
  const Text* label_;
  const Map* record_;
  const Map* members_;
  DovelitionView dovelition_;
};

// An individual's membership in a subset: the entry of the members map (keyed by the individual's
// id) holding a record with a score and any other entries.
class MembershipView {
 public:
  // Checks that the entry holds a record.
  MembershipView(const Entry& entry, const SubsetView& subset);

  const Text& individual() const noexcept { return entry_->key; }
  const Map& record() const noexcept { return *record_; }
  const Value* score() const noexcept { return record_->find(keys::score); }
  // Every entry of the record, the score among them: a membership nests nothing.
  const Map& attributes() const noexcept { return *record_; }
  const SubsetView& subset() const noexcept { return *subset_; }

  // "member \"a\" of subset \"1\" of dovelition 2 (\"morph\")".
  std::string name() const;

 private:
  const Entry* entry_;
  const Map* record_;
  const SubsetView* subset_;
};

// An individual: the entry of the individuals map (keyed by its id) holding a record with its type
// records (status → record) and its attributes (locality, coordinates, …).
class IndividualView {
 public:
  // Checks that the entry holds a record.
  IndividualView(const Entry& entry, const DocumentView& document);
  // The record stored under `id`.
  IndividualView(const Text& id, const Map& record) noexcept : id_(&id), record_(&record) {}

  const Text& id() const noexcept { return *id_; }
  const Map& record() const noexcept { return *record_; }
  const Value* locality() const noexcept { return record_->find(keys::locality); }
  const Value* latitude() const noexcept { return record_->find(keys::decimalLatitude); }
  const Value* longitude() const noexcept { return record_->find(keys::decimalLongitude); }
  // Every entry of the record but its type records.
  Attributes attributes() const noexcept;

  // The map of type records; fails when the record has none.
  const Map& typeMap() const;
  EntryViews<TypeView, IndividualView> types() const;

  // "individual \"a\"".
  std::string name() const;

 private:
  const Text* id_;
  const Map* record_;
};

// A type record of an individual: the entry of its types map (keyed by the type's status).
class TypeView {
 public:
  // Checks that the entry holds a record.
  TypeView(const Entry& entry, const IndividualView& individual);

  const Text& status() const noexcept { return entry_->key; }
  const Map& record() const noexcept { return *record_; }
  // Every entry of the record: a type record nests nothing.
  const Map& attributes() const noexcept { return *record_; }

  // "type \"holotype\" of individual \"a\"".
  std::string name() const;

 private:
  const Entry* entry_;
  const Map* record_;
  const IndividualView* individual_;
};

// A location: the entry of the locations map (keyed by its locality) holding a record with its
// coordinates, its synonyms (";"-separated) and other attributes.
class LocationView {
 public:
  // Checks that the entry holds a record.
  LocationView(const Entry& entry, const DocumentView& document);
  // The record stored under `locality`.
  LocationView(const Text& locality, const Map& record) noexcept
      : locality_(&locality), record_(&record) {}

  const Text& locality() const noexcept { return *locality_; }
  const Map& record() const noexcept { return *record_; }
  const Value* latitude() const noexcept { return record_->find(keys::decimalLatitude); }
  const Value* longitude() const noexcept { return record_->find(keys::decimalLongitude); }
  const Value* synonyms() const noexcept { return record_->find(keys::synonyms); }
  // Every entry of the record, the synonyms among them: both forms write them as attributes.
  const Map& attributes() const noexcept { return *record_; }

  // "location \"L1\"".
  std::string name() const;

 private:
  const Text* locality_;
  const Map* record_;
};

// The top level of a document.
class DocumentView {
 public:
  explicit DocumentView(const Map& document) noexcept : document_(&document) {}

  const Map& document() const noexcept { return *document_; }
  const Value* projectName() const noexcept { return document_->find(keys::projectName); }
  const Value* date() const noexcept { return document_->find(keys::date); }
  // The top-level maps; each fails when the document has no such map.
  const Map& individuals() const { return topLevel(keys::individuals); }
  const Map& dovelitionMap() const { return topLevel(keys::dovelitions); }
  const Map& locations() const { return topLevel(keys::locations); }
  const Map& locationSynonyms() const { return topLevel(keys::locationSynonyms); }

  // The top-level map under the key; fails when the document has no such map.
  const Map& topLevel(const Key& key) const;

  EntryViews<DovelitionView, DocumentView> dovelitions() const { return {dovelitionMap(), *this}; }
  DovelitionView dovelition(std::size_t position) const {
    return DovelitionView(dovelitionMap().entryAt(position), *this);
  }
  EntryViews<IndividualView, DocumentView> individualViews() const {
    return {individuals(), *this};
  }
  EntryViews<LocationView, DocumentView> locationViews() const { return {locations(), *this}; }

 private:
  const Map* document_;
};

// ---- Inline parts of the views: walked once per membership of a study ----

inline DovelitionView::DovelitionView(const Entry& entry, const DocumentView&)
    : DovelitionView(entry) {}

inline SubsetView::SubsetView(const Entry& entry, const DovelitionView& dovelition)
    : label_(&entry.key),
      record_(entry.value.mapOrNull()),
      members_(nullptr),
      dovelition_(dovelition) {
  if (!record_) failLayout(name() + " is not a record");
  const Value* members = record_->find(keys::individuals);
  members_ = members ? members->mapOrNull() : nullptr;
}

inline SubsetView::SubsetView(const Text& label, const Map& record,
                              const DovelitionView& dovelition) noexcept
    : label_(&label), record_(&record), members_(nullptr), dovelition_(dovelition) {
  const Value* members = record_->find(keys::individuals);
  members_ = members ? members->mapOrNull() : nullptr;
}

inline const Map& SubsetView::memberMap() const {
  if (!members_) failLayout(name() + " has no " + std::string(keys::individuals) + " map");
  return *members_;
}

inline MembershipView::MembershipView(const Entry& entry, const SubsetView& subset)
    : entry_(&entry), record_(entry.value.mapOrNull()), subset_(&subset) {
  if (!record_) failLayout(name() + " is not a record");
}

inline IndividualView::IndividualView(const Entry& entry, const DocumentView&)
    : id_(&entry.key), record_(entry.value.mapOrNull()) {
  if (!record_) failLayout(name() + " is not a record");
}

inline TypeView::TypeView(const Entry& entry, const IndividualView& individual)
    : entry_(&entry), record_(entry.value.mapOrNull()), individual_(&individual) {
  if (!record_) failLayout(name() + " is not a record");
}

inline LocationView::LocationView(const Entry& entry, const DocumentView&)
    : locality_(&entry.key), record_(entry.value.mapOrNull()) {
  if (!record_) failLayout(name() + " is not a record");
}

inline EntryViews<TypeView, IndividualView> IndividualView::types() const {
  return {typeMap(), *this};
}

inline EntryViews<SubsetView, DovelitionView> DovelitionView::subsets() const {
  return {subsetMap(), *this};
}
inline SubsetView DovelitionView::subset(std::size_t position) const {
  return SubsetView(subsetMap().entryAt(position), *this);
}
inline EntryViews<MembershipView, SubsetView> SubsetView::members() const {
  return {memberMap(), *this};
}
inline MembershipView SubsetView::member(std::size_t position) const {
  return MembershipView(memberMap().entryAt(position), *this);
}

}  // namespace dovel
