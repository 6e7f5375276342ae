#include "dovel_parser/document/builder.h"

#include <algorithm>
#include <string>
#include <utility>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/document/layout.h"

namespace dovel {

namespace {

// Texts longer than this are rarely repeated (remarks, long labels): they are not shared.
constexpr std::size_t kMaxInternedSize = 64;

// The recorder of a read that keeps no positions. It holds nothing, so one serves every builder.
PlaceRecorder& noPlaces() noexcept {
  static PlaceRecorder nothing;
  return nothing;
}

// The recorder of a read that keeps positions: the places in a SourcePositions, by the positions
// of the records in the document.
class PositionLog final : public PlaceRecorder {
 public:
  void individualsStarted() override {
    log_.individuals.clear();
    log_.types.clear();
  }
  void individualsReserved(std::size_t count) override { log_.individuals.reserve(count); }
  void individualStored(const Map& individuals, const Text& id, const SourcePlace& place) override {
    openIndividual_ = individuals.positionOf(id);
    SourcePositions::put(log_.individuals, openIndividual_, place);
    if (log_.types.size() <= openIndividual_) log_.types.resize(openIndividual_ + 1);
    log_.types[openIndividual_].clear();  // a record replaced starts without types
  }
  void individualAppended(const SourcePlace& place) override { log_.individuals.push_back(place); }
  void typeStored(const Map& types, const Text& status, const SourcePlace& place) override {
    SourcePositions::put(log_.types[openIndividual_], types.positionOf(status), place);
  }

  void dovelitionsStarted() override { log_.dovelitions.clear(); }
  void dovelitionAppended(const SourcePlace& place) override {
    log_.dovelitions.emplace_back().place = place;
  }
  void subsetsStarted() override {
    log_.dovelitions.back().subsets.clear();
    log_.dovelitions.back().members.clear();
  }
  void subsetStored(const Map& subsets, const Text& label, const SourcePlace& place) override {
    SourcePositions::Dovelition& places = log_.dovelitions.back();
    const std::size_t position = subsets.positionOf(label);
    SourcePositions::put(places.subsets, position, place);
    if (places.members.size() <= position) places.members.resize(position + 1);
    places.members[position].clear();  // a subset replaced starts without members
    openMembers_ = position;
  }
  void subsetAppended(const SourcePlace& place) override {
    SourcePositions::Dovelition& places = log_.dovelitions.back();
    places.subsets.push_back(place);
    places.members.emplace_back();
  }
  void memberAppended(const SourcePlace& place) override { openMembers().push_back(place); }
  void memberStored(const Map& members, const Text& key, const SourcePlace& place) override {
    SourcePositions::put(openMembers(), members.positionOf(key), place);
  }
  void membershipAppended(std::size_t dovelition, std::size_t subset,
                          const SourcePlace& place) override {
    log_.dovelitions[dovelition].members[subset].push_back(place);
  }

  void locationsStarted() override { log_.locations.clear(); }
  void locationStored(const Map& locations, const Text& locality,
                      const SourcePlace& place) override {
    SourcePositions::put(log_.locations, locations.positionOf(locality), place);
  }

  std::optional<SourcePositions> takePositions() override { return std::move(log_); }

 private:
  // The members of the subset stored last, which are those of the last dovelition.
  std::vector<SourcePlace>& openMembers() { return log_.dovelitions.back().members[openMembers_]; }

  SourcePositions log_;
  std::size_t openIndividual_ = 0;
  std::size_t openMembers_ = 0;
};

}  // namespace

DocumentBuilder::DocumentBuilder(Map& document, bool recordPlaces)
    : log_(recordPlaces ? std::make_unique<PositionLog>() : nullptr),
      places_(log_ ? log_.get() : &noPlaces()),
      document_(&document) {
  takeTopLevel();
}

std::optional<SourcePositions> DocumentBuilder::takePositions() {
  std::optional<SourcePositions> positions = places_->takePositions();
  places_ = &noPlaces();
  return positions;
}

void DocumentBuilder::takeTopLevel() noexcept {
  const auto mapOf = [&](const Key& key) {
    Value* value = document_->find(key);
    return value ? value->mapOrNull() : nullptr;
  };
  individuals_ = mapOf(keys::individuals);
  dovelitions_ = mapOf(keys::dovelitions);
  locations_ = mapOf(keys::locations);
  locationSynonyms_ = mapOf(keys::locationSynonyms);
}

Text DocumentBuilder::TextInterner::intern(std::string_view text) {
  if (slots_.capacity() == 0) slots_.reset(1024);
  const std::size_t hash = Text::hashOf(text);
  const auto matches = [&](const Text& held) { return held.hash() == hash && held.view() == text; };
  Text* slot = &slots_.probe(hash, matches);
  if (!slot->isNull()) return *slot;
  if (slots_.full(used_)) {
    slots_.rebuild(slots_.capacity() * 2, [](const Text& held) { return held.hash(); });
    slot = &slots_.probe(hash, matches);
  }
  *slot = Text(text);
  ++used_;
  return *slot;
}

Text DocumentBuilder::intern(std::string_view text) {
  return text.size() <= kMaxInternedSize ? texts_.intern(text) : Text(text);
}

// ---- The top level ----

void DocumentBuilder::startDocument() {
  *document_ = Map();
  document_->reserve(5);
  document_->appendNew(keys::individuals, Map());
  document_->appendNew(keys::dovelitions, Map());
  document_->appendNew(keys::locations, Map());
  individualHashes_.clear();
  takeTopLevel();
}

void DocumentBuilder::setProjectName(Text name) {
  document_->set(keys::projectName, Value(std::move(name)));
  takeTopLevel();
}

void DocumentBuilder::setDate(Text date) {
  document_->set(keys::date, Value(std::move(date)));
  takeTopLevel();
}

// ---- Individuals ----

void DocumentBuilder::startIndividuals() {
  individuals_ = &document_->at(keys::individuals).asMap();
  *individuals_ = Map();
  individualIds_.clear();
  individualHashes_.clear();
  places_->individualsStarted();
}

void DocumentBuilder::addIndividual(Text id, Map record, const SourcePlace& place) {
  record.set(keys::types, Map());
  places_->individualStored(*individuals_, id, place);
  // Nothing is added to the individuals while its types are read, so the record stays put.
  Map& stored = individuals_->set(std::move(id), std::move(record)).asMap();
  types_ = &stored.find(keys::types)->asMap();
}

void DocumentBuilder::appendIndividual(Text id, const SourcePlace& place) {
  places_->individualAppended(place);
  Map record;
  record.appendNew(keys::types, Map());
  individuals_->appendNew(id, std::move(record));
  individualIds_.push_back(std::move(id));
}

void DocumentBuilder::reserveIndividuals(std::size_t count) {
  individuals_->reserve(count);
  individualIds_.reserve(count);
  places_->individualsReserved(count);
}

void DocumentBuilder::addType(Text status, Map record, const SourcePlace& place) {
  places_->typeStored(*types_, status, place);
  types_->set(std::move(status), std::move(record));
}

// ---- Dovelitions and subsets ----

void DocumentBuilder::startDovelitions() {
  dovelitions_ = &document_->at(keys::dovelitions).asMap();
  *dovelitions_ = Map();
  subsetMembers_.clear();
  places_->dovelitionsStarted();
}

void DocumentBuilder::addDovelition(Map record, const SourcePlace& place) {
  record.set(keys::subsets, Map());
  places_->dovelitionAppended(place);
  Text number(std::to_string(dovelitions_->size() + 1));
  dovelition_ = &dovelitions_->appendNew(std::move(number), std::move(record)).asMap();
  subsets_ = &dovelition_->find(keys::subsets)->asMap();
  subset_ = nullptr;
}

void DocumentBuilder::setInLast(Record record, const Text& key, Value value) {
  // A record that grows moves its entries: the pointers into it are taken again.
  if (record == Record::Dovelition && dovelition_) {
    dovelition_->set(key, std::move(value));
    // The subsets map's own block stays where it is: only the entry holding it may have moved.
    subsets_ = &dovelition_->find(keys::subsets)->asMap();
    return;
  }
  if (record == Record::Subset && subset_) {
    subset_->set(key, std::move(value));
    members_ = &subset_->find(keys::individuals)->asMap();
    return;
  }
  throw LookupError("the builder has no last record of that kind to store " +
                    quoteKeyForMessage(key) + " in");
}

void DocumentBuilder::startSubsets() {
  Value& subsets = *dovelition_->find(keys::subsets);
  subsets = Map();
  subsets_ = &subsets.asMap();
  subset_ = nullptr;
  places_->subsetsStarted();
}

void DocumentBuilder::addSubset(Text label, Map record, const SourcePlace& place) {
  record.set(keys::individuals, Map());
  places_->subsetStored(*subsets_, label, place);
  Map& stored = subsets_->set(std::move(label), std::move(record)).asMap();
  subset_ = &stored;
  members_ = &stored.find(keys::individuals)->asMap();
  nextMember_ = 0;
  prefetchedMember_ = 0;
  membersInOrder_ = true;
  if (++subsetSerial_ == 0) {
    // Four billion subsets later the marks start again from nothing.
    std::fill(memberOf_.begin(), memberOf_.end(), 0);
    subsetSerial_ = 1;
  }
}

void DocumentBuilder::appendDovelition(DovelitionHeading heading, std::size_t subsetCount,
                                       const SourcePlace& place) {
  Map record;
  record.reserve(7);
  record.appendNew(keys::label, Value(std::move(heading.label)));
  record.appendNew(keys::remarks, Value());
  for (std::size_t t = 0; t < kScoreTypeRenames.size(); ++t) {
    if (heading.scoreTypes[t]) {
      record.appendNew(kScoreTypeRenames[t].key, std::move(*heading.scoreTypes[t]));
    }
  }
  if (heading.score) record.appendNew(keys::dovelitionScore, std::move(*heading.score));
  addDovelition(std::move(record), place);
  subsets_->reserve(subsetCount);
  if (subsetMembers_.size() < dovelitions_->size()) subsetMembers_.resize(dovelitions_->size());
  subsetMembers_.back().reserve(subsetCount);
}

void DocumentBuilder::appendSubset(Text label, std::optional<Value> score,
                                   const SourcePlace& place) {
  if (subsetMembers_.size() < dovelitions_->size()) subsetMembers_.resize(dovelitions_->size());
  places_->subsetAppended(place);
  Map record;
  record.reserve(score ? 2 : 1);
  if (score) record.appendNew(keys::score, std::move(*score));
  Map* members = &record.appendNew(keys::individuals, Map()).asMap();
  subsets_->appendNew(std::move(label), std::move(record));
  subsetMembers_.back().push_back(members);
}

void DocumentBuilder::addMember(Text key, Map membership, const SourcePlace& place) {
  if (memberPosition_ != kNoPosition) {
    // An individual met for the first time in this subset is a new entry of it: no search.
    if (memberPosition_ >= memberOf_.size()) memberOf_.resize(individuals_->size(), 0);
    std::uint32_t& mark = memberOf_[memberPosition_];
    memberPosition_ = kNoPosition;
    if (mark != subsetSerial_) {
      mark = subsetSerial_;
      places_->memberAppended(place);
      members_->appendNew(std::move(key), std::move(membership));
      return;
    }
  }
  places_->memberStored(*members_, key, place);
  members_->set(std::move(key), std::move(membership));
}

// A subset usually lists its members in the order of the individuals, so the next few
// individuals after the last member are tried first; they were asked for in advance, where a
// search of the table of all ids would wait for scattered memory on every member.
//
// The look-ahead compares the hashes of the ids, kept side by side in one array, and touches an id
// itself only where its hash matches: the ids lie scattered in memory, so reading each one's hash
// where it stands would wait for memory at every individual passed over, while the array is read
// in order. That lets the look-ahead reach far enough for a subset that names one individual in
// fifty (50 subsets of a dovelition, each listing its members in their order).
Text DocumentBuilder::memberKey(std::string_view ref) {
  static constexpr std::size_t kLookAhead = 256;
  const Map& individuals = *individuals_;
  memberPosition_ = kNoPosition;
  if (membersInOrder_) {
    const std::size_t hash = Text::hashOf(ref);
    const auto held = static_cast<std::uint32_t>(hash);
    const std::uint32_t* const hashes = individualHashes();
    const std::size_t end = std::min(individuals.size(), nextMember_ + kLookAhead);
    for (std::size_t position = nextMember_; position < end; ++position) {
      if (hashes[position] != held) continue;
      const Text& id = individuals.entryAt(position).key;
      if (id.hash() == hash && id == ref) return memberFoundAt(position);
    }
  }
  const std::size_t position = individuals.positionOf(ref);
  if (position == individuals.size()) return intern(ref);
  // Members far apart or out of order: the table serves the rest of this subset.
  membersInOrder_ = position >= nextMember_ && position < nextMember_ + 4 * kLookAhead;
  return memberFoundAt(position);
}

// The hashes of the individuals' ids by position (their low 32 bits; zero for a null id), brought
// up to date with the individuals appended since the last call. Individuals are only appended or
// replaced in their place between two startIndividuals, so the positions held stay right.
const std::uint32_t* DocumentBuilder::individualHashes() {
  const Map& individuals = *individuals_;
  if (individualHashes_.size() > individuals.size()) individualHashes_.clear();
  for (std::size_t position = individualHashes_.size(); position < individuals.size(); ++position) {
    individuals.prefetchEntry(position + kPrefetchAhead);
    individualHashes_.push_back(
        static_cast<std::uint32_t>(individuals.entryAt(position).key.hash()));
  }
  return individualHashes_.data();
}

Text DocumentBuilder::memberFoundAt(std::size_t position) {
  static constexpr std::size_t kAskAhead = 32;
  const Map& individuals = *individuals_;
  memberPosition_ = position;
  nextMember_ = position + 1;
  const std::size_t end = std::min(individuals.size(), nextMember_ + kAskAhead);
  for (std::size_t ahead = std::max(prefetchedMember_, nextMember_); ahead < end; ++ahead) {
    individuals.entryAt(ahead).key.prefetch();
  }
  prefetchedMember_ = std::max(prefetchedMember_, end);
  return individuals.entryAt(position).key;
}

// ---- Locations ----

void DocumentBuilder::startLocations() {
  locations_ = &document_->at(keys::locations).asMap();
  locationSynonyms_ = &document_->at(keys::locationSynonyms).asMap();
  *locations_ = Map();
  *locationSynonyms_ = Map();
  places_->locationsStarted();
}

void DocumentBuilder::addLocation(Text locality, Map record, std::string_view synonyms,
                                  const SourcePlace& place) {
  std::size_t start = 0;
  while (start <= synonyms.size()) {
    std::size_t end = synonyms.find(';', start);
    if (end == synonyms.npos) end = synonyms.size();
    if (end > start) {
      locationSynonyms_->set(intern(synonyms.substr(start, end - start)), Value(locality));
    }
    start = end + 1;
  }
  places_->locationStored(*locations_, locality, place);
  locations_->set(std::move(locality), std::move(record));
}

}  // namespace dovel
