#include "dovel_parser/base/value.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "dovel_parser/base/arena.h"
#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/flat_index.h"
#include "dovel_parser/base/message_text.h"

namespace dovel {

// ---- Text ----

Text::Text(std::string_view text) {
  const std::size_t bytes = sizeof(Rep) + text.size();
  Arena* const arena = Arena::current();
  void* block = arena ? arena->allocate(bytes) : nullptr;
  const bool inArena = block != nullptr;
  if (!inArena) block = ::operator new(bytes);
  rep_ = new (block) Rep{{1}, inArena, text.size(), hashOf(text)};
  if (!text.empty()) std::memcpy(reinterpret_cast<char*>(rep_ + 1), text.data(), text.size());
}

Text& Text::operator=(const Text& other) noexcept {
  other.retain();
  release();
  rep_ = other.rep_;
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    release();
    rep_ = std::exchange(other.rep_, nullptr);
  }
  return *this;
}

Text Text::permanent(std::string_view text) {
  // Every permanent text stays listed here, so that it is plainly still in use at the end of the
  // program for anyone who checks (a leak checker): the list itself is never freed either.
  static std::mutex listed;
  static auto* const all = new std::vector<Rep*>();
  // Never from a read's arena: it would keep the arena's chunk for the rest of the program.
  const ArenaScope outsideArenas(ArenaScope::none);
  Text made(text);
  made.rep_->refs.store(kPermanent, std::memory_order_relaxed);
  const std::lock_guard<std::mutex> turn(listed);
  all->push_back(made.rep_);
  return made;
}

void Text::release() noexcept {
  if (rep_ && rep_->refs.load(std::memory_order_relaxed) != kPermanent &&
      rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const bool inArena = rep_->inArena;
    const std::size_t bytes = sizeof(Rep) + rep_->size;
    rep_->~Rep();
    if (inArena) {
      Arena::release(rep_, bytes);
    } else {
      ::operator delete(rep_);
    }
  }
  rep_ = nullptr;
}

// ---- Map ----

namespace {

constexpr std::size_t kIndexFrom = 8;
constexpr std::size_t kMaxEntries = 0x7fffffffu;  // the room for a capacity

// Blocks with room for more than this many entries hold the pointer to a table after them.
bool hasIndexSlot(std::size_t capacity) noexcept {
  return capacity > kIndexFrom;
}

std::size_t blockSize(std::size_t headerSize, std::size_t capacity) noexcept {
  return headerSize + capacity * sizeof(Entry) +
         (hasIndexSlot(capacity) ? sizeof(std::uint32_t*) : 0);
}

// Lookups through a const map may bring its table up to date while other threads read the same
// map; they take turns here. The table is rarely stale on such a path (once per map after it was
// filled), so one lock for all maps costs nothing worth a lock per map.
std::mutex& sharedIndexLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

Map::Map(std::initializer_list<Entry> entries) {
  reserve(entries.size());
  for (const Entry& entry : entries) set(entry.key, entry.value);
}

Map::Map(const Map& other) {
  if (other.empty()) return;
  reserve(other.size());
  for (const Entry& entry : other) appendNew(entry.key, entry.value);
}

Map& Map::operator=(const Map& other) {
  if (this != &other) {
    Map copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Map& Map::operator=(Map&& other) noexcept {
  if (this != &other) {
    Map old(std::move(*this));
    rep_ = std::exchange(other.rep_, nullptr);
  }
  return *this;
}

void Map::destroy() noexcept {
  Entry* entries = rep_->entries();
  for (std::uint32_t i = 0; i < rep_->size; ++i) {
    // Freeing a key or a record writes to it: start loading those a few entries ahead.
    prefetchEntry(i + kPrefetchAhead);
    entries[i].~Entry();
  }
  if (hasIndexSlot(rep_->capacity)) delete[] indexOf(rep_);
  freeBlock(rep_);
}

void Map::freeBlock(Rep* rep) noexcept {
  const bool inArena = rep->inArena;
  const std::size_t bytes = blockSize(sizeof(Rep), rep->capacity);
  rep->~Rep();
  if (inArena) {
    Arena::release(rep, bytes);
  } else {
    std::free(rep);
  }
}

std::atomic_ref<std::uint32_t> Map::indexedOf(Rep& rep) noexcept {
  return std::atomic_ref<std::uint32_t>(rep.indexed);
}

std::uint32_t*& Map::indexOf(Rep* rep) noexcept {
  return *reinterpret_cast<std::uint32_t**>(rep->entries() + rep->capacity);
}

bool Map::syncIndex(bool shared) const noexcept {
  const std::uint32_t size = rep_->size;
  if (size <= kIndexFrom) return false;
  // Once every entry is in the table, nothing changes it until the map itself is changed.
  if (indexedOf(*rep_).load(std::memory_order_acquire) == size) return true;
  if (!shared) return extendIndex();
  const std::lock_guard<std::mutex> turn(sharedIndexLock());
  if (indexedOf(*rep_).load(std::memory_order_relaxed) == size) return true;
  return extendIndex();
}

// Enters the entries appended since the table was last brought up to date, or builds a table of
// twice the room once they would fill it past half. Without memory for a table, lookups scan.
bool Map::extendIndex() const noexcept {
  Rep& rep = *rep_;
  std::uint32_t*& index = indexOf(rep_);
  std::uint32_t from = indexedOf(rep).load(std::memory_order_relaxed);
  if (!index || std::size_t{rep.size} * 2 > std::size_t{rep.indexMask} + 1) {
    const std::size_t slots = flatSlotsFor(rep.size, 16);
    std::uint32_t* table = new (std::nothrow) std::uint32_t[slots]();
    if (!table) return false;
    delete[] index;
    index = table;
    rep.indexMask = static_cast<std::uint32_t>(slots - 1);
    from = 0;
  }
  const Entry* entries = rep.entries();
  const FlatSlots<std::uint32_t> table{index, rep.indexMask};
  for (std::uint32_t i = from; i < rep.size; ++i) {
    // Null keys are never found through the table, so they need no slot.
    const Text& key = entries[i].key;
    if (key.isNull()) continue;
    index[table.freeSlot(key.hash())] = i + 1;
  }
  indexedOf(rep).store(rep.size, std::memory_order_release);
  return true;
}

std::size_t Map::lookup(std::string_view key, std::size_t hash, bool shared) const noexcept {
  const std::size_t n = size();
  if (n == 0) return n;
  const Entry* entries = rep_->entries();
  if (!syncIndex(shared)) {
    for (std::size_t i = 0; i < n; ++i) {
      const Text& candidate = entries[i].key;
      if (!candidate.isNull() && candidate.hash() == hash && candidate.view() == key) return i;
    }
    return n;
  }
  const FlatSlots<const std::uint32_t> table{indexOf(rep_), rep_->indexMask};
  const std::uint32_t held = table.slots[table.probe(hash, [&](std::uint32_t position) {
    const Text& candidate = entries[position - 1].key;
    return !candidate.isNull() && candidate.hash() == hash && candidate.view() == key;
  })];
  return held == 0 ? n : held - 1;
}

std::size_t Map::lookup(const Text& key, bool shared) const noexcept {
  if (!key.isNull()) {
    // A small map is scanned. Its keys are often the very texts asked for (the layout's keys,
    // shared ids), which match without reading a character; the others match by content.
    const std::size_t n = size();
    if (n > kIndexFrom) return lookup(key.view(), key.hash(), shared);
    const Entry* entries = rep_ ? rep_->entries() : nullptr;
    const std::size_t hash = key.hash();
    for (std::size_t i = 0; i < n; ++i) {
      const Text& candidate = entries[i].key;
      if (candidate.sameAs(key)) return i;
      if (!candidate.isNull() && candidate.hash() == hash && candidate.view() == key.view()) {
        return i;
      }
    }
    return n;
  }
  // The null key: records the XML reader found without their identity attribute. Rare, so a scan.
  const std::size_t n = size();
  for (std::size_t i = 0; i < n; ++i) {
    if (rep_->entries()[i].key.isNull()) return i;
  }
  return n;
}

Value* Map::find(const Text& key) noexcept {
  const std::size_t position = lookup(key, false);
  return position < size() ? &rep_->entries()[position].value : nullptr;
}

const Value* Map::find(const Text& key) const noexcept {
  const std::size_t position = lookup(key, true);
  return position < size() ? &rep_->entries()[position].value : nullptr;
}

Value* Map::find(std::string_view key) noexcept {
  const std::size_t position = lookup(key, Text::hashOf(key), false);
  return position < size() ? &rep_->entries()[position].value : nullptr;
}

const Value* Map::find(std::string_view key) const noexcept {
  const std::size_t position = lookup(key, Text::hashOf(key), true);
  return position < size() ? &rep_->entries()[position].value : nullptr;
}

Value& Map::at(std::string_view key) {
  if (Value* value = find(key)) return *value;
  throw LookupError("no entry " + quoteForMessage(key));
}

const Value& Map::at(std::string_view key) const {
  if (const Value* value = find(key)) return *value;
  throw LookupError("no entry " + quoteForMessage(key));
}

Value& Map::set(Text key, Value value) {
  if (Value* present = find(key)) {
    *present = std::move(value);
    return *present;
  }
  return appendNew(std::move(key), std::move(value));
}

Value& Map::operator[](Text key) {
  if (Value* present = find(key)) return *present;
  return appendNew(std::move(key), Value());
}

Value& Map::appendNew(Text key, Value value) {
  const std::size_t n = size();
  if (!rep_ || n == rep_->capacity) grow(n + 1);
  Entry* slot = new (rep_->entries() + n) Entry{std::move(key), std::move(value)};
  ++rep_->size;
  return slot->value;
}

// Entries move one by one, each constructed in its new place from the old: a text and a map are
// one pointer each, but a value is a variant, whose bytes may not simply be copied to another
// address. None of these moves can throw, so a map is never left half moved.
//
// An entry moved from holds nothing: its key and a text or map value are null pointers, any other
// value a plain number. Its destructor would do nothing, so its block is freed without calling it
// (the language lets storage be reused or released without ending what is in it when nothing
// depends on the destructor's effects); that is a call per entry saved on every growth of every
// map.
static_assert(std::is_nothrow_move_constructible_v<Entry>);

Map::Rep* Map::moveInto(void* block, bool inArena) noexcept {
  Rep* const moved = new (block) Rep(0, 0, inArena);
  if (rep_) {
    const std::uint32_t n = rep_->size;
    Entry* const from = rep_->entries();
    Entry* const to = moved->entries();
    for (std::uint32_t i = 0; i < n; ++i) {
      new (to + i) Entry(std::move(from[i]));
    }
    moved->size = n;
    moved->indexMask = rep_->indexMask;
    moved->indexed = rep_->indexed;
    freeBlock(std::exchange(rep_, nullptr));
  }
  return moved;
}

void Map::reserve(std::size_t capacity) {
  if (capacity > size() && (!rep_ || capacity > rep_->capacity)) grow(capacity);
}

void Map::grow(std::size_t minimum) {
  if (minimum > kMaxEntries) {
    throw ValueError("a map cannot hold more than " + std::to_string(kMaxEntries) + " entries");
  }
  std::size_t capacity = rep_ ? std::size_t{rep_->capacity} : 0;
  capacity = capacity < 4 ? capacity + 1 : capacity * 2;
  if (capacity < minimum) capacity = minimum;
  if (capacity > kMaxEntries) capacity = kMaxEntries;

  // A block in a read's arena may be extended where it stands; otherwise the entries move to a new
  // block. Positions stay as they were, so the table carries over; its pointer moves to the end
  // of the larger block.
  std::uint32_t* const index = rep_ && hasIndexSlot(rep_->capacity) ? indexOf(rep_) : nullptr;
  const std::size_t bytes = blockSize(sizeof(Rep), capacity);
  Rep* grown = nullptr;
  if (Arena* const arena = Arena::current()) {
    // A map being read grows at the top of the arena's chunk while nothing was cut after it.
    if (rep_ && rep_->inArena &&
        arena->extend(rep_, blockSize(sizeof(Rep), rep_->capacity), bytes)) {
      grown = rep_;
    } else if (void* const block = arena->allocate(bytes)) {
      grown = moveInto(block, true);
    }
  }
  if (!grown) {
    void* const block = std::malloc(bytes);
    if (!block) throw std::bad_alloc();
    grown = moveInto(block, false);
  }
  grown->capacity = static_cast<std::uint32_t>(capacity) & 0x7fffffffu;
  if (hasIndexSlot(capacity)) indexOf(grown) = index;
  rep_ = grown;
}

bool Map::erase(std::string_view key) {
  const std::size_t position = lookup(key, Text::hashOf(key), false);
  const std::size_t n = size();
  if (position >= n) return false;
  Entry* entries = rep_->entries();
  for (std::size_t i = position; i + 1 < n; ++i) {
    entries[i].key = std::move(entries[i + 1].key);
    entries[i].value = std::move(entries[i + 1].value);
  }
  entries[n - 1].~Entry();
  --rep_->size;
  // Positions after the erased entry have moved: the next lookup builds a new table.
  if (hasIndexSlot(rep_->capacity)) {
    delete[] indexOf(rep_);
    indexOf(rep_) = nullptr;
  }
  rep_->indexMask = 0;
  indexedOf(*rep_).store(0, std::memory_order_relaxed);
  return true;
}

void Map::clear() noexcept {
  Map old(std::move(*this));
}

bool operator==(const Map& a, const Map& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Entry& x = a.entryAt(i);
    const Entry& y = b.entryAt(i);
    if (!(x.key == y.key) || !(x.value == y.value)) return false;
  }
  return true;
}

// ---- Value ----

namespace {

[[noreturn]] void wrongKind(Kind held, const char* wanted) {
  throw LookupError(std::string("expected a ") + wanted + " value, found " + kindName(held));
}

}  // namespace

bool Value::asBool() const {
  if (const bool* value = std::get_if<bool>(&data_)) return *value;
  wrongKind(kind(), "boolean");
}

std::int64_t Value::asInteger() const {
  if (const std::int64_t* value = std::get_if<std::int64_t>(&data_)) return *value;
  wrongKind(kind(), "integer");
}

double Value::asReal() const {
  if (const double* value = std::get_if<double>(&data_)) return *value;
  wrongKind(kind(), "real");
}

const Text& Value::asText() const {
  if (const Text* value = std::get_if<Text>(&data_)) return *value;
  wrongKind(kind(), "text");
}

const Map& Value::asMap() const {
  if (const Map* value = std::get_if<Map>(&data_)) return *value;
  wrongKind(kind(), "map");
}

Map& Value::asMap() {
  if (Map* value = std::get_if<Map>(&data_)) return *value;
  wrongKind(kind(), "map");
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null:
      return true;
    case Kind::Boolean:
      return a.asBool() == b.asBool();
    case Kind::Integer:
      return a.asInteger() == b.asInteger();
    case Kind::Real: {
      const double x = a.asReal();
      const double y = b.asReal();
      if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case Kind::Text:
      return a.asText() == b.asText();
    case Kind::Map:
      return a.asMap() == b.asMap();
  }
  return false;
}

const char* kindName(Kind kind) noexcept {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return "boolean";
    case Kind::Integer:
      return "integer";
    case Kind::Real:
      return "real";
    case Kind::Text:
      return "text";
    case Kind::Map:
      return "map";
  }
  return "unknown";
}

}  // namespace dovel
