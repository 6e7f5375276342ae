/*
 * Defines the key texts that the header declares and the view methods that are not inline. A
 * dovelition view looks up its subsets map once, when it is made, while `typeMap` and `topLevel`
 * search at each call; all of them report a missing map through `failLayout`. The `name()` methods
 * call one another up the nesting, so a message about a member also names its subset and
 * dovelition.
 */
#include "dovel_parser/document/layout.h"

#include "dovel_parser/base/message_text.h"

namespace dovel {

// The keys are made before the static objects of every other unit (a lower priority runs first),
// so that a table made at start-up elsewhere never finds one still empty.
#define DOVEL_KEY(name, text)                          \
  __attribute__((init_priority(200))) const Key name { \
    text                                               \
  }

namespace keys {
// A `const` object at namespace scope is private to its unit unless it was declared `extern`
// first, so a key defined here also needs its declaration in layout.h.
DOVEL_KEY(projectName, "project_name");
DOVEL_KEY(date, "date");
DOVEL_KEY(individuals, "individuals");
DOVEL_KEY(dovelitions, "dovelitions");
DOVEL_KEY(locations, "locations");
DOVEL_KEY(locationSynonyms, "location_synonyms");

DOVEL_KEY(types, "types");

DOVEL_KEY(subsets, "subsets");
DOVEL_KEY(label, "label");
DOVEL_KEY(remarks, "remarks");
DOVEL_KEY(concordances, "concordances");
DOVEL_KEY(dovelitionScore, "dovelitionScore");
DOVEL_KEY(dovelitionScoreType, "dovelitionScoreType");
DOVEL_KEY(subsetScoreType, "subsetScoreType");
DOVEL_KEY(individualScoreType, "individualScoreType");
DOVEL_KEY(subsetScoreSource, "subsetScoreSource");
DOVEL_KEY(individualScoreSource, "individualScoreSource");

DOVEL_KEY(score, "score");

DOVEL_KEY(locality, "locality");
DOVEL_KEY(decimalLatitude, "decimalLatitude");
DOVEL_KEY(decimalLongitude, "decimalLongitude");
DOVEL_KEY(elevation, "elevation");
DOVEL_KEY(measurementAccuracy, "measurementAccuracy");
DOVEL_KEY(elevationAccuracy, "elevationAccuracy");
DOVEL_KEY(synonyms, "synonyms");

DOVEL_KEY(nameBearingStatus, "nameBearingStatus");
DOVEL_KEY(namePublishedInYear, "namePublishedInYear");
DOVEL_KEY(scientificNameAuthorship, "scientificNameAuthorship");
DOVEL_KEY(originalNameUsage, "originalNameUsage");
DOVEL_KEY(verbatimTypeLocality, "verbatimTypeLocality");
}  // namespace keys

namespace xmlNames {
// Names that equal a document key, such as `label` and `locality`, are references to that key in
// the header and get no definition here.
DOVEL_KEY(root, "root");
DOVEL_KEY(individual, "individual");
DOVEL_KEY(type, "type");
DOVEL_KEY(dovelition, "dovelition");
DOVEL_KEY(subset, "subset");
DOVEL_KEY(coordinates, "coordinates");
DOVEL_KEY(id, "id");
DOVEL_KEY(status, "status");
DOVEL_KEY(ref, "ref");
DOVEL_KEY(latitude, "latitude");
DOVEL_KEY(lat, "lat");
DOVEL_KEY(longitude, "longitude");
DOVEL_KEY(lon, "lon");
DOVEL_KEY(altitude, "altitude");
DOVEL_KEY(alt, "alt");
DOVEL_KEY(synonym, "synonym");
}  // namespace xmlNames

namespace formNames {
// The first four share their C++ names with entries of `keys` but hold snake_case text, which
// `documentName` maps to the camelCase key.
DOVEL_KEY(subsetScoreType, "subset_score_type");
DOVEL_KEY(dovelitionScoreType, "dovelition_score_type");
DOVEL_KEY(individualScoreType, "individual_score_type");
DOVEL_KEY(dovelitionScore, "dovelition_score");
DOVEL_KEY(nDovelitions, "n_dovelitions");
DOVEL_KEY(nSubsets, "n_subsets");
DOVEL_KEY(nIndividuals, "n_individuals");
DOVEL_KEY(individualAssignment, "individual_assignment");
DOVEL_KEY(individualScores, "individual_scores");
}  // namespace formNames

#undef DOVEL_KEY

// Returns a reference to a permanent key or to the argument itself, so a caller that passes a
// temporary must not keep the result. For example, "subset_score_type" gives
// `keys::subsetScoreType`, while "locality" comes back as it was passed.
const Text& documentName(const Text& name) noexcept {
  for (const Rename& rename : kScoreTypeRenames) {
    if (name == rename.formName) return rename.key;
  }
  // Tested apart because `kScoreTypeRenames` lists score types only, and this is the score itself.
  if (name == formNames::dovelitionScore) return keys::dovelitionScore;
  return name;
}

// ---- Views ----

namespace {

// The entries that have a place of their own in an individual's, a dovelition's and a subset's
// record, as the rows give them.
constexpr auto kIndividualPlaces = ownPlaces<Record::Individual>();
// Holds label, remarks, subsets and concordances. The array stores the keys' addresses, not their
// texts, so it can be computed at compile time although the keys are built at start-up.
constexpr auto kDovelitionPlaces = ownPlaces<Record::Dovelition>();
constexpr auto kSubsetPlaces = ownPlaces<Record::Subset>();

}  // namespace

void failLayout(const std::string& what) {
  throw LookupError(what);
}

// A missing subsets map is let through here and raises only in `subsetMap()`, so a record without
// one can still be read for its label or scores.
DovelitionView::DovelitionView(const Entry& entry)
    : number_(&entry.key), record_(entry.value.mapOrNull()), subsets_(nullptr) {
  if (!record_) failLayout(name() + " is not a record");
  const Value* subsets = record_->find(keys::subsets);
  subsets_ = subsets ? subsets->mapOrNull() : nullptr;
}

// Nothing can fail here, as the caller already holds a map. The view keeps the addresses of both
// arguments, so they must outlive it.
DovelitionView::DovelitionView(const Text& number, const Map& record) noexcept
    : number_(&number), record_(&record), subsets_(nullptr) {
  const Value* subsets = record_->find(keys::subsets);
  subsets_ = subsets ? subsets->mapOrNull() : nullptr;
}

// An absent entry and one that is not a map both left `subsets_` null, so they give the same
// message.
const Map& DovelitionView::subsetMap() const {
  if (!subsets_) failLayout(name() + " has no " + std::string(keys::subsets) + " map");
  return *subsets_;
}

// `Attributes` keeps the pointer to the list of places, which therefore has to be a static array
// and not a local one.
Attributes DovelitionView::attributes() const noexcept {
  return Attributes(*record_, kDovelitionPlaces.data(), kDovelitionPlaces.size());
}

// Also called by the constructor to report an entry that is no record, when `record_` is still
// null; hence the test before the label lookup.
std::string DovelitionView::name() const {
  std::string name = "dovelition " + number().str();
  const Value* label = record_ ? record_->find(keys::label) : nullptr;
  if (label && label->isText()) name += " (" + quoteForMessage(label->textView()) + ")";
  return name;
}

Attributes SubsetView::attributes() const noexcept {
  return Attributes(*record_, kSubsetPlaces.data(), kSubsetPlaces.size());
}

std::string SubsetView::name() const {
  return "subset " + quoteKeyForMessage(label()) + " of " + dovelition_.name();
}

// Reads through a pointer to the subset view, unlike `SubsetView`, which holds its own copy of the
// dovelition view. In a walk, that pointer leads to the copy inside the `EntryViews` range.
std::string MembershipView::name() const {
  return "member " + quoteKeyForMessage(individual()) + " of " + subset_->name();
}

Attributes IndividualView::attributes() const noexcept {
  return Attributes(*record_, kIndividualPlaces.data(), kIndividualPlaces.size());
}

// Fails alike when the entry is absent and when it is not a map; an empty map is valid and is
// returned.
const Map& IndividualView::typeMap() const {
  const Value* types = record_->find(keys::types);
  const Map* map = types ? types->mapOrNull() : nullptr;
  if (!map) failLayout(name() + " has no " + std::string(keys::types) + " map");
  return *map;
}

std::string IndividualView::name() const {
  return "individual " + quoteKeyForMessage(id());
}

// Needs the individual view it was made from to be alive still, as only its address is stored.
std::string TypeView::name() const {
  return "type " + quoteKeyForMessage(status()) + " of " + individual_->name();
}

std::string LocationView::name() const {
  return "location " + quoteKeyForMessage(locality());
}

// The message carries the key's own text, as in "the dataset has no locations map".
const Map& DocumentView::topLevel(const Key& key) const {
  const Value* value = document_->find(key);
  const Map* map = value ? value->mapOrNull() : nullptr;
  if (!map) failLayout("the dataset has no " + std::string(key) + " map");
  return *map;
}

}  // namespace dovel
