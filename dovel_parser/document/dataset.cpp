/*
 * Keeps a whole dataset in one nested map, dovelDict_, and offers methods to fill it and to query
 * it. Filling goes from the outside in: an individual must be stored before its types, a
 * dovelition before its subsets, and a subset before its members. Dovelitions are keyed by running
 * number, so a label is found by walking through them, and several may share one label; some
 * queries stop at the first match while others combine every match. Queries also differ on missing
 * data: some raise LookupError, others return an empty or null result.
 */
#include "dovel_parser/document/dataset.h"

#include <cmath>
#include <exception>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/unicode.h"

namespace dovel {

namespace {

// Queries that return a reference hand this out when nothing is found, so it must live as long as
// the program; a local map would leave the caller with a dangling reference.
const Map kEmptyMap;

// The label of a dovelition record: absent, or the stored value.
const Value* labelOf(const Map& dovelition) {
  return dovelition.find(keys::label);
}

// A null label matches only a stored null, and a text label only equal stored text. A label stored
// as a number therefore matches nothing: asking for the text "1" does not find the integer 1.
bool labelMatches(const Value& stored, const Text& label) {
  if (label.isNull()) return stored.isNull();
  return stored.isText() && stored.asText() == label;
}

// The label of a dovelition that a query must read; a dovelition without one fails the query.
const Value& requiredLabel(const Entry& dovelition, const char* operation) {
  const Map* record = dovelition.value.mapOrNull();
  const Value* label = record ? labelOf(*record) : nullptr;
  if (!label) {
    throw LookupError(std::string(operation) + ": dovelition " +
                      quoteKeyForMessage(dovelition.key) + " has no label");
  }
  return *label;
}

// Uses set rather than appendNew, so a name given twice ends as one entry holding the later value.
Map recordFrom(const Extras& extras) {
  Map record;
  record.reserve(extras.size());
  for (const auto& [name, value] : extras) record.set(name, value);
  return record;
}

// Runs after the fixed entries are in the record, so an extra bearing the name of one of them
// replaces its value instead of adding a second entry.
void storeExtras(Map& record, const Extras& extras) {
  for (const auto& [name, value] : extras) record.set(name, value);
}

// A coordinate counts as set unless it is null, the number zero or empty text.
bool coordinateSet(const Value* value) {
  if (!value) return false;
  switch (value->kind()) {
    case Kind::Null:
      return false;
    case Kind::Integer:
      return value->asInteger() != 0;
    case Kind::Real:
      return value->asReal() != 0.0;
    case Kind::Text:
      return !value->textView().empty();
    default:
      return true;
  }
}

// Gives a copy of the stored value, or null when the key is absent, so the caller cannot tell an
// absent entry from one stored as null.
Value valueOr(const Map& record, const Text& key) {
  const Value* value = record.find(key);
  return value ? *value : Value();
}

Value valueOr(const Value* value) {
  return value ? *value : Value();
}

}  // namespace

// Creates the six top-level entries up front, because the methods below reach the individuals,
// dovelitions and locations through topLevel and fill maps that already exist. appendNew fits here
// since the map starts empty and the six keys differ.
Dovel::Dovel() {
  dovelDict_.reserve(6);
  dovelDict_.appendNew(Text(keys::projectName), Value(Text("")));
  dovelDict_.appendNew(Text(keys::date), Value(Text("")));
  dovelDict_.appendNew(Text(keys::individuals), Map());
  dovelDict_.appendNew(Text(keys::dovelitions), Map());
  dovelDict_.appendNew(Text(keys::locations), Map());
  dovelDict_.appendNew(Text(keys::locationSynonyms), Map());
}

const Map& Dovel::topLevel(const Key& key) const {
  return DocumentView(dovelDict_).topLevel(key);
}

// Shares the const lookup and then drops the const, which is allowed because this overload runs
// only on a dataset that is not const itself.
Map& Dovel::topLevel(const Key& key) {
  return const_cast<Map&>(std::as_const(*this).topLevel(key));
}

// The operation name serves only the error text, so that the message names the public method the
// caller used.
const Map& Dovel::individualRecord(const Text& id, const char* operation) const {
  const Value* record = topLevel(keys::individuals).find(id);
  if (!record)
    throw LookupError(std::string(operation) + ": unknown individual " + quoteKeyForMessage(id));
  return record->asMap();
}

// Returns the first dovelition with this label in stored order; later ones with the same label are
// not reached. Entries that are not maps, or have no label, are passed over rather than failing
// the search, unlike in requiredLabel.
const Entry* Dovel::dovelitionEntry(const Text& label) const {
  for (const Entry& entry : topLevel(keys::dovelitions)) {
    const Map* record = entry.value.mapOrNull();
    const Value* stored = record ? labelOf(*record) : nullptr;
    if (stored && labelMatches(*stored, label)) return &entry;
  }
  return nullptr;
}

DovelitionView Dovel::dovelitionFor(const Text& label, const char* operation) const {
  const Entry* dovelition = dovelitionEntry(label);
  if (!dovelition) {
    throw LookupError(std::string(operation) + ": no dovelition labelled " +
                      quoteKeyForMessage(label));
  }
  return DovelitionView(*dovelition);
}

// The label is used only for the message; the search itself relies on the view. The position is
// returned as a SubsetView into the same dovelition.
SubsetView Dovel::subsetOf(const DovelitionView& dovelition, const Text& label, const Text& subset,
                           const char* operation) const {
  const Map& subsets = dovelition.subsetMap();
  const std::size_t position = subsets.positionOf(subset);
  // positionOf answers with the map's size when the key is absent, so this comparison is the "not
  // found" test, here and in the member lookups below.
  if (position == subsets.size()) {
    throw LookupError(std::string(operation) + ": dovelition " + quoteKeyForMessage(label) +
                      " has no subset " + quoteKeyForMessage(subset));
  }
  return dovelition.subset(position);
}

// ---- Building ----

void Dovel::addIndividual(const Text& id, const Extras& extras) {
  // The types map goes in first and empty, since addIndividualType expects to find it. Storing an
  // id again puts a fresh record in place of the old one, and the types collected so far go with
  // it.
  Map record;
  record.reserve(1 + extras.size());
  record.appendNew(Text(keys::types), Map());
  storeExtras(record, extras);
  topLevel(keys::individuals).set(id, std::move(record));
}

void Dovel::addIndividualType(const Text& individual, const Text& status, const Extras& extras) {
  const Map& record = individualRecord(individual, "addIndividualType");
  // The const lookup is reused for its error on an unknown individual; the cast back is allowed
  // because this method is not const.
  Map& types = const_cast<Map&>(record).at(keys::types).asMap();
  types.set(status, recordFrom(extras));
}

void Dovel::addDovelition(const Text& label, const Text& remarks, const Extras& extras) {
  Map& dovelitions = topLevel(keys::dovelitions);
  // Once one dovelition has a score entry, even a null one, each dovelition added afterwards gets
  // one too, so a score that is not given shows as null instead of being absent. Dovelitions
  // stored before the first scored one are left as they are.
  bool earlierScored = false;
  for (const Entry& earlier : dovelitions) {
    const Map* record = earlier.value.mapOrNull();
    if (record && record->contains(keys::dovelitionScore)) {
      earlierScored = true;
      break;
    }
  }

  Map record;
  // Room for subsets, label, remarks and the possible score, plus the extras.
  record.reserve(4 + extras.size());
  record.appendNew(Text(keys::subsets), Map());
  record.appendNew(Text(keys::label), Value(label));
  record.appendNew(Text(keys::remarks), Value(remarks));
  if (earlierScored) record.appendNew(Text(keys::dovelitionScore), Value());
  // Names are translated by documentName before storing, which the other add methods do not do. A
  // translated name may equal an entry appended above, such as the null score; set then fills that
  // entry, where appendNew would assume a new key.
  for (const auto& [name, value] : extras) record.set(documentName(name), value);

  // Keys count from 1 as decimal text: with two dovelitions stored, the next goes under "3".
  dovelitions.set(Text(std::to_string(dovelitions.size() + 1)), std::move(record));
}

// Adds the subset to every dovelition that carries the label, not just the first, and does nothing
// when none qualifies. Each gets its own record, built inside the loop because it is moved into
// place.
void Dovel::addSubset(const Text& dovelition, const Text& subsetLabel, const Extras& extras) {
  for (Entry& entry : topLevel(keys::dovelitions)) {
    Map* record = entry.value.mapOrNull();
    if (!record) continue;
    Value* subsetsValue = record->find(keys::subsets);
    if (!subsetsValue || !subsetsValue->isMap()) continue;
    const Value* label = labelOf(*record);
    // Only a label that is present and different rules a dovelition out; a record with no label
    // entry at all also receives the subset.
    if (label && !labelMatches(*label, dovelition)) continue;

    Map& subsets = subsetsValue->asMap();
    bool otherScored = false;
    for (const Entry& other : subsets) {
      const Map* otherRecord = other.value.mapOrNull();
      // The subset being replaced is left out of the check, so its own old score does not force a
      // null score on the new record. For example, re-adding "1" when only "1" was scored gives no
      // score entry unless the extras bring one.
      if (!(other.key == subsetLabel) && otherRecord && otherRecord->contains(keys::score)) {
        otherScored = true;
        break;
      }
    }
    Map subset;
    subset.reserve(2 + extras.size());
    // The null score goes in before the extras, so a score among them takes over this entry and
    // keeps its position ahead of the members.
    if (otherScored) subset.appendNew(Text(keys::score), Value());
    subset.appendNew(Text(keys::individuals), Map());
    storeExtras(subset, extras);
    subsets.set(subsetLabel, std::move(subset));
  }
}

void Dovel::addSubsetIndividual(const Text& dovelitionLabel, const Text& subsetLabel,
                                const Text& individual, const Extras& extras) {
  const DovelitionView dovelition = dovelitionFor(dovelitionLabel, "addSubsetIndividual");
  const SubsetView subset =
      subsetOf(dovelition, dovelitionLabel, subsetLabel, "addSubsetIndividual");
  // Works on the first dovelition with the label, whereas addSubset fills every match. Adding the
  // same individual again replaces its membership record. The cast reaches the stored map through
  // the read-only view.
  const_cast<Map&>(subset.memberMap()).set(individual, recordFrom(extras));
}

void Dovel::addLocation(const Text& locality, const std::vector<Text>& synonyms,
                        const Extras& extras) {
  topLevel(keys::locations).set(locality, recordFrom(extras));
  // Returns before asking for the synonyms map, which is needed only when there is something to
  // put in it.
  if (synonyms.empty()) return;
  Map& locationSynonyms = topLevel(keys::locationSynonyms);
  // Each synonym points straight to the locality: "B" and "C" given for "A" store B to A and C to
  // A. A synonym already in use moves to the locality added last.
  for (const Text& synonym : synonyms) locationSynonyms.set(synonym, Value(locality));
}

// ---- Queries ----

namespace {

std::vector<Text> keysOf(const Map& map) {
  std::vector<Text> result;
  result.reserve(map.size());
  for (const Entry& entry : map) result.push_back(entry.key);
  return result;
}

}  // namespace

std::vector<Text> Dovel::getIndividuals() const {
  return keysOf(topLevel(keys::individuals));
}

Map Dovel::getIndividualData(const Text& id) const {
  const Value* record = topLevel(keys::individuals).find(id);
  // An unknown id gives an empty map here, while getIndividualTypes and getIndividualLatLon raise
  // LookupError for it.
  if (!record) return Map();
  const IndividualView individual(id, record->asMap());
  Map data;
  data.reserve(individual.record().size());
  for (const Entry& entry : individual.attributes()) data.appendNew(entry.key, entry.value);
  return data;
}

std::optional<LatLon> Dovel::getIndividualLatLon(const Text& id) const {
  const Map& individual = individualRecord(id, "getIndividualLatLon");
  const Value* latitude = individual.find(keys::decimalLatitude);
  const Value* longitude = individual.find(keys::decimalLongitude);
  // The individual's own coordinates count only as a pair; if either is unset, both are taken from
  // the locality instead.
  if (coordinateSet(latitude) && coordinateSet(longitude)) return LatLon(*latitude, *longitude);

  const Value* locality = individual.find(keys::locality);
  // Reuses the coordinate test for the locality, so null or empty text means there is no place to
  // look up and the result is empty, not an error.
  if (!coordinateSet(locality)) return std::nullopt;

  Text place = locality->isText() ? locality->asText() : Text();
  // Synonyms are tried before the locations, so a name present in both leads to the synonym's
  // target. Only one step is followed: the target is not looked up as a synonym again.
  if (const Value* synonym = topLevel(keys::locationSynonyms).find(place);
      synonym && locality->isText()) {
    place = synonym->isText() ? synonym->asText() : Text();
  }
  const Value* location = locality->isText() ? topLevel(keys::locations).find(place) : nullptr;
  if (!location || !location->isMap()) {
    // The message quotes the name after synonym resolution, which may differ from the locality
    // written in the individual's record.
    throw LookupError("getIndividualLatLon: the locality " + quoteKeyForMessage(place) +
                      " of individual " + quoteKeyForMessage(id) + " is not among the locations");
  }
  const Map& record = location->asMap();
  // A location without coordinates still gives a result, with null in place of each missing value.
  return LatLon(valueOr(record, keys::decimalLatitude), valueOr(record, keys::decimalLongitude));
}

std::vector<Text> Dovel::getIndividualTypes(const Text& id) const {
  return keysOf(individualRecord(id, "getIndividualTypes").at(keys::types).asMap());
}

const Map& Dovel::getIndividualTypeData(const Text& id, const Text& type) const {
  const Value* individual = topLevel(keys::individuals).find(id);
  if (!individual) return kEmptyMap;
  const Value* types = individual->asMap().find(keys::types);
  const Value* record = types ? types->asMap().find(type) : nullptr;
  return record ? record->asMap() : kEmptyMap;
}

std::vector<Text> Dovel::getLocations() const {
  return keysOf(topLevel(keys::locations));
}

const Map& Dovel::getLocationData(const Text& id) const {
  const Value* record = topLevel(keys::locations).find(id);
  return record ? record->asMap() : kEmptyMap;
}

std::vector<Text> Dovel::getDovelitions() const {
  std::vector<Text> labels;
  const Map& dovelitions = topLevel(keys::dovelitions);
  labels.reserve(dovelitions.size());
  for (const Entry& entry : dovelitions) {
    const Map* record = entry.value.mapOrNull();
    const Value* label = record ? labelOf(*record) : nullptr;
    // Dovelitions without a label are left out, so the list can be shorter than the number of
    // dovelitions and its positions need not agree with their number keys.
    if (!label) continue;
    labels.push_back(label->isText() ? label->asText() : Text());
  }
  return labels;
}

Map Dovel::getDovelitionData(const Text& label) const {
  Map merged;
  for (const Entry& entry : topLevel(keys::dovelitions)) {
    // Every dovelition's label is read, so one without a label raises LookupError even if another
    // matches. When several match, their attributes are merged and the later dovelition wins on a
    // shared name.
    if (!labelMatches(requiredLabel(entry, "getDovelitionData"), label)) continue;
    for (const Entry& item : DovelitionView(entry).attributes()) merged.set(item.key, item.value);
  }
  return merged;
}

Value Dovel::getDovelitionRemarks(const Text& label) const {
  for (const Entry& entry : topLevel(keys::dovelitions)) {
    // Stops at the first match, so a dovelition without a label fails the query only when it comes
    // before that match. An unmatched label gives null.
    if (labelMatches(requiredLabel(entry, "getDovelitionRemarks"), label)) {
      return valueOr(DovelitionView(entry).remarks());
    }
  }
  return Value();
}

std::vector<Text> Dovel::getDovelitionSubsets(const Text& label) const {
  std::vector<Text> labels;
  for (const Entry& entry : topLevel(keys::dovelitions)) {
    const Map* record = entry.value.mapOrNull();
    const Value* stored = record ? labelOf(*record) : nullptr;
    if (!stored || !labelMatches(*stored, label)) continue;
    // Subsets of all matching dovelitions are listed one after another, so a subset label found in
    // two of them appears twice.
    for (const Entry& subset : DovelitionView(entry).subsetMap()) labels.push_back(subset.key);
  }
  return labels;
}

std::vector<Text> Dovel::getSubsetIndividuals(const Text& dovelitionLabel,
                                              const Text& subsetNum) const {
  std::vector<Text> members;
  for (const Entry& entry : topLevel(keys::dovelitions)) {
    const Map* record = entry.value.mapOrNull();
    const Value* stored = record ? labelOf(*record) : nullptr;
    if (!stored || !labelMatches(*stored, dovelitionLabel)) continue;
    // Each matching dovelition must have the subset, or the query raises LookupError; with no
    // matching dovelition the loop never gets here and the result is empty.
    const SubsetView subset =
        subsetOf(DovelitionView(entry), dovelitionLabel, subsetNum, "getSubsetIndividuals");
    for (const Entry& member : subset.memberMap()) members.push_back(member.key);
  }
  return members;
}

Map Dovel::getSubsetData(const Text& dovelition, const Text& subset) const {
  Map merged;
  for (const Entry& entry : topLevel(keys::dovelitions)) {
    if (!labelMatches(requiredLabel(entry, "getSubsetData"), dovelition)) continue;
    const DovelitionView view(entry);
    const std::size_t position = view.subsetMap().positionOf(subset);
    // A matching dovelition without this subset is skipped, in contrast to getSubsetIndividuals,
    // and an unknown subset gives an empty map.
    if (position == view.subsetMap().size()) continue;
    for (const Entry& item : view.subset(position).attributes()) merged.set(item.key, item.value);
  }
  return merged;
}

const Map& Dovel::getSubsetIndividualData(const Text& dovelition, const Text& subset,
                                          const Text& individual) const {
  for (const Entry& entry : topLevel(keys::dovelitions)) {
    if (!labelMatches(requiredLabel(entry, "getSubsetIndividualData"), dovelition)) continue;
    const SubsetView subsetView =
        subsetOf(DovelitionView(entry), dovelition, subset, "getSubsetIndividualData");
    const std::size_t position = subsetView.memberMap().positionOf(individual);
    if (position == subsetView.memberCount()) {
      throw LookupError("getSubsetIndividualData: subset " + quoteKeyForMessage(subset) +
                        " of dovelition " + quoteKeyForMessage(dovelition) + " has no member " +
                        quoteKeyForMessage(individual));
    }
    // The first matching dovelition decides, whether by this return or by an error above. The
    // reference leads into the document, so it must not be used after the membership is replaced
    // or removed.
    return subsetView.member(position).record();
  }
  throw LookupError("No data present");
}

Value Dovel::getDovelitionScore(const Text& dovelitionLabel) const {
  // An unknown dovelition is an error, but one without a score gives null; the other score and
  // score type queries below follow the same split.
  return valueOr(dovelitionFor(dovelitionLabel, "getDovelitionScore").score());
}

Value Dovel::getSubsetScore(const Text& dovelition, const Text& subset) const {
  const DovelitionView view = dovelitionFor(dovelition, "getSubsetScore");
  return valueOr(subsetOf(view, dovelition, subset, "getSubsetScore").score());
}

Value Dovel::getSubsetIndividualScore(const Text& dovelition, const Text& subset,
                                      const Text& individual) const {
  const DovelitionView view = dovelitionFor(dovelition, "getSubsetIndividualScore");
  const SubsetView subsetView = subsetOf(view, dovelition, subset, "getSubsetIndividualScore");
  const std::size_t position = subsetView.memberMap().positionOf(individual);
  if (position == subsetView.memberCount()) {
    throw LookupError("getSubsetIndividualScore: subset " + quoteKeyForMessage(subset) +
                      " of dovelition " + quoteKeyForMessage(dovelition) + " has no member " +
                      quoteKeyForMessage(individual));
  }
  return valueOr(subsetView.member(position).score());
}

Value Dovel::getDovelitionScoreType(const Text& dovelitionLabel) const {
  return valueOr(dovelitionFor(dovelitionLabel, "getDovelitionScoreType")
                     .scoreType(keys::dovelitionScoreType));
}

Value Dovel::getSubsetScoreType(const Text& dovelition) const {
  return valueOr(dovelitionFor(dovelition, "getSubsetScoreType").scoreType(keys::subsetScoreType));
}

Value Dovel::getSubsetIndividualScoreType(const Text& dovelition) const {
  return valueOr(dovelitionFor(dovelition, "getSubsetIndividualScoreType")
                     .scoreType(keys::individualScoreType));
}

const Map* Dovel::getDovelitionFromLabel(const Text& dovelitionLabel) const {
  const Entry* entry = dovelitionEntry(dovelitionLabel);
  return entry ? entry->value.mapOrNull() : nullptr;
}

Map* Dovel::getDovelitionFromLabel(const Text& dovelitionLabel) {
  // Delegates to the const overload so that both use one search; changes made through the pointer
  // go directly into the document.
  return const_cast<Map*>(std::as_const(*this).getDovelitionFromLabel(dovelitionLabel));
}

// ---- Properties ----

Value Dovel::project_name() const {
  const Value* name = dovelDict_.find(keys::projectName);
  if (!name)
    throw LookupError("the dataset has no \"" + std::string(keys::projectName) + "\" entry");
  return *name;
}

void Dovel::set_project_name(const Text& name) {
  dovelDict_.set(Text(keys::projectName), Value(name));
}

std::optional<DateTime> Dovel::date() const {
  const Value* stored = dovelDict_.find(keys::date);
  if (!stored) throw LookupError("the dataset has no \"" + std::string(keys::date) + "\" entry");
  // A missing entry is an error, but a null date is a valid way to say that no date is known.
  if (stored->isNull()) return std::nullopt;
  if (!stored->isText()) {
    throw ValueError(std::string("the dataset's date is a ") + kindName(stored->kind()) +
                     ", not date text");
  }
  // A Matricial file written with an empty date reads back as a single blank.
  if (unicode::trimWhiteSpace(stored->textView()).empty()) return std::nullopt;
  // Only ValueError is reworded to mention the dataset; any other exception passes through
  // unchanged.
  try {
    return parseDateText(stored->textView());
  } catch (const ValueError& error) {
    // The date text's own refusal names the text; the dataset's date is the record it came from.
    throwWithCause(ValueError("the dataset's date " + std::string(error.what()) + "; " +
                              std::string(kDateTextForms)));
  }
}

void Dovel::set_date(const DateTime& value) {
  // The date is kept as text, not as a DateTime, because date() accepts only text and parses it on
  // each call.
  dovelDict_.set(Text(keys::date), Value(Text(formatDateText(value))));
}

// ---- Module functions ----

bool checkKey(const Map& map, const Text& key) {
  return map.contains(key);
}

Map without_keys(const Map& map, std::initializer_list<std::string_view> keys) {
  Map result;
  result.reserve(map.size());
  for (const Entry& entry : map) {
    bool excluded = false;
    for (std::string_view key : keys) {
      // The null test comes first so that a null key is never compared: no name in the list can
      // exclude it, and its entry is kept.
      if (!entry.key.isNull() && entry.key.view() == key) {
        excluded = true;
        break;
      }
    }
    // Keys are already unique in the source map, so entries can be appended without a search,
    // which also keeps their order.
    if (!excluded) result.appendNew(entry.key, entry.value);
  }
  return result;
}

}  // namespace dovel
