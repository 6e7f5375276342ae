// The values a dataset document is made of: shared text, attribute values and insertion-ordered
// maps.
//
// A study can hold millions of memberships, each a small map with one score, so the types are kept
// compact: a text is one pointer to a shared, reference-counted block (the same individual id is
// stored once however many memberships name it), a value is sixteen bytes, and a map is one pointer
// to a single block that grows a hash index only once it holds more than a handful of entries.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace dovel {

// Immutable text shared by reference counting; or null. Used for map keys (where the XML reader can
// store a record under a null key) and for text values.
class Text {
 public:
  Text() noexcept = default;  // null
  Text(std::string_view text);
  Text(const char* text) : Text(std::string_view(text)) {}
  Text(const std::string& text) : Text(std::string_view(text)) {}
  // A text that is never freed, for the keys that every record of a study repeats (a
  // membership's score, a subset's members, …): copying or dropping it touches no count, where
  // every copy of another text is an atomic operation that has to wait for the processor's pending
  // writes.
  static Text permanent(std::string_view text);

  Text(const Text& other) noexcept : rep_(other.rep_) { retain(); }
  Text(Text&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  Text& operator=(const Text& other) noexcept;
  Text& operator=(Text&& other) noexcept;
  // Inline for the common case of nothing held (a text moved from), which needs no call.
  ~Text() {
    if (rep_) release();
  }

  bool isNull() const noexcept { return rep_ == nullptr; }
  // The characters; empty for null.
  std::string_view view() const noexcept {
    return rep_ ? std::string_view(rep_->chars(), rep_->size) : std::string_view();
  }
  std::string str() const { return std::string(view()); }
  std::size_t hash() const noexcept { return rep_ ? rep_->hash : 0; }
  // True when both are the very same shared text, not only equal texts; compares no characters.
  bool sameAs(const Text& other) const noexcept { return rep_ == other.rep_; }
  // Asks the processor to start loading the characters: a walk over many texts that lie scattered
  // in memory (the ids of a large study) reads them without waiting for each in turn.
  //
  // The prefetching helpers are always inlined: GCC takes a function that only prefetches for one
  // without any effect and drops the calls to it.
  [[gnu::always_inline]] void prefetch() const noexcept {
    if (rep_) __builtin_prefetch(rep_);
  }

  static std::size_t hashOf(std::string_view text) noexcept {
    return std::hash<std::string_view>{}(text);
  }

  friend bool operator==(const Text& a, const Text& b) noexcept {
    if (a.rep_ == b.rep_) return true;
    if (!a.rep_ || !b.rep_) return false;
    return a.rep_->hash == b.rep_->hash && a.view() == b.view();
  }
  // Null never equals a string.
  friend bool operator==(const Text& a, std::string_view b) noexcept {
    return a.rep_ && a.view() == b;
  }
  friend bool operator==(const Text& a, const char* b) noexcept { return a == std::string_view(b); }
  friend bool operator==(const Text& a, const std::string& b) noexcept {
    return a == std::string_view(b);
  }

 private:
  struct Rep {
    std::atomic<std::uint32_t> refs;
    // Cut from an arena's chunk (arena.h) rather than taken from the general allocator.
    bool inArena;
    std::size_t size;
    std::size_t hash;
    const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };
  // The count of a permanent text; never reached by counting.
  static constexpr std::uint32_t kPermanent = 0xffffffffu;

  void retain() const noexcept {
    if (rep_ && rep_->refs.load(std::memory_order_relaxed) != kPermanent) {
      rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
  }
  void release() noexcept;

  Rep* rep_ = nullptr;
};

class Value;
struct Entry;

// How many entries ahead a walk over a large map asks for what the entries refer to: far enough
// that a load from memory is done by the time the walk gets there.
inline constexpr std::size_t kPrefetchAhead = 8;

// An insertion-ordered map from text keys (null allowed) to values. Storing under a key already
// present replaces the value in its place. Lookups are O(1) on average.
class Map {
 public:
  Map() noexcept = default;
  Map(std::initializer_list<Entry> entries);
  Map(const Map& other);
  Map(Map&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
  Map& operator=(const Map& other);
  Map& operator=(Map&& other) noexcept;
  // Inline for the common case of nothing held (a map moved from), which needs no call.
  ~Map() {
    if (rep_) destroy();
  }

  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }

  Entry* begin() noexcept;
  Entry* end() noexcept;
  const Entry* begin() const noexcept;
  const Entry* end() const noexcept;
  Entry& entryAt(std::size_t position) noexcept;
  const Entry& entryAt(std::size_t position) const noexcept;
  // Starts loading what the entry at `position` refers to (its key's characters, its value's text
  // or map), when there is such an entry; a walk calls it some entries ahead of the one it reads.
  [[gnu::always_inline]] void prefetchEntry(std::size_t position) const noexcept;
  // Starts loading the map's header and first entry, which may lie across two cache lines.
  [[gnu::always_inline]] void prefetch() const noexcept;

  // The value under the key, or nullptr. A string never finds the null key.
  Value* find(const Text& key) noexcept;
  const Value* find(const Text& key) const noexcept;
  Value* find(std::string_view key) noexcept;
  const Value* find(std::string_view key) const noexcept;
  Value* find(const char* key) noexcept { return find(std::string_view(key)); }
  Value* find(const std::string& key) noexcept { return find(std::string_view(key)); }
  const Value* find(const std::string& key) const noexcept { return find(std::string_view(key)); }
  const Value* find(const char* key) const noexcept { return find(std::string_view(key)); }
  // The position of the key among the entries, or size() when it is absent.
  std::size_t positionOf(const Text& key) const noexcept { return lookup(key, true); }
  std::size_t positionOf(std::string_view key) const noexcept {
    return lookup(key, Text::hashOf(key), true);
  }
  bool contains(const Text& key) const noexcept { return find(key) != nullptr; }
  bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
  bool contains(const char* key) const noexcept { return find(key) != nullptr; }

  // The value under the key; raises LookupError naming the key when it is absent.
  Value& at(std::string_view key);
  const Value& at(std::string_view key) const;

  // Stores the value under the key: replaced in its place when present, appended otherwise.
  Value& set(Text key, Value value);
  // The value under the key, appending a null value when it is absent.
  Value& operator[](Text key);
  // Appends without looking for the key first; the caller knows it is new.
  Value& appendNew(Text key, Value value);

  // Removes the entry under the key, keeping the order of the others. Linear in the size.
  bool erase(std::string_view key);
  void clear() noexcept;
  void reserve(std::size_t capacity);

  friend bool operator==(const Map& a, const Map& b);

 private:
  struct Rep;
  // The position of the key, or size() when it is absent. `shared`: called through a const
  // path, where other threads may be reading the same map at the same time.
  std::size_t lookup(const Text& key, bool shared) const noexcept;
  std::size_t lookup(std::string_view key, std::size_t hash, bool shared) const noexcept;
  // Brings the hash index up to date with the entries; false when there is none to use (a small
  // map, or no memory for one), and the caller scans.
  bool syncIndex(bool shared) const noexcept;
  bool extendIndex() const noexcept;
  void grow(std::size_t minimum);
  void destroy() noexcept;
  // Makes a block of the map's room at `block` holding the map's entries, and frees the old one.
  Rep* moveInto(void* block, bool inArena) noexcept;
  static void freeBlock(Rep* rep) noexcept;
  // The pointer to the table, after the entries; only in blocks with room for more than a handful.
  static std::uint32_t*& indexOf(Rep* rep) noexcept;
  static std::atomic_ref<std::uint32_t> indexedOf(Rep& rep) noexcept;

  Rep* rep_ = nullptr;
};

enum class Kind : std::uint8_t { Null, Boolean, Integer, Real, Text, Map };

// An attribute value (null, text, real or integer; booleans for JSON) or a nested map.
class Value {
 public:
  Value() noexcept = default;
  Value(std::nullptr_t) noexcept {}
  Value(bool value) noexcept : data_(value) {}
  Value(int value) noexcept : data_(std::int64_t{value}) {}
  Value(long value) noexcept : data_(std::int64_t{value}) {}
  Value(long long value) noexcept : data_(std::int64_t{value}) {}
  Value(double value) noexcept : data_(value) {}
  // A null text makes a null value.
  Value(Text value) noexcept;
  Value(const char* value) : Value(Text(value)) {}
  Value(std::string_view value) : Value(Text(value)) {}
  Value(const std::string& value) : Value(Text(value)) {}
  Value(Map value) noexcept : data_(std::move(value)) {}

  Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
  bool isNull() const noexcept { return kind() == Kind::Null; }
  bool isBool() const noexcept { return kind() == Kind::Boolean; }
  bool isInteger() const noexcept { return kind() == Kind::Integer; }
  bool isReal() const noexcept { return kind() == Kind::Real; }
  bool isText() const noexcept { return kind() == Kind::Text; }
  bool isMap() const noexcept { return kind() == Kind::Map; }

  // Typed access; each raises LookupError when the value is of another kind.
  bool asBool() const;
  std::int64_t asInteger() const;
  double asReal() const;
  const Text& asText() const;
  const Map& asMap() const;
  Map& asMap();

  // The characters of a text value; empty for any other kind.
  std::string_view textView() const noexcept {
    const Text* text = std::get_if<Text>(&data_);
    return text ? text->view() : std::string_view();
  }
  const Map* mapOrNull() const noexcept { return std::get_if<Map>(&data_); }
  Map* mapOrNull() noexcept { return std::get_if<Map>(&data_); }
  // Starts loading a text's characters or a map's first entries.
  [[gnu::always_inline]] void prefetch() const noexcept {
    if (const Text* text = std::get_if<Text>(&data_)) {
      text->prefetch();
    } else if (const Map* map = std::get_if<Map>(&data_)) {
      map->prefetch();
    }
  }

  // Same kind and same content; reals compare by value with -0.0 apart from 0.0 and NaN equal
  // to NaN, so that "comes back equal" means what a reader of the written text would see.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, Text, Map> data_;
};

struct Entry {
  Text key;
  Value value;
};

// One block: the header, then the entries in order. Maps of more than a handful of entries also
// keep an open-addressing table of positions (plus one; zero marks a free slot) for O(1) lookups;
// the pointer to it stands after the entries, in blocks with room for more than a handful, so
// that a small record (a membership with its score) is sixteen bytes of header and its entries.
//
// The table is brought up to date by the first lookup after entries were appended, not by every
// append: a reader that appends to many maps in turn (each individual to one subset of every
// dovelition) would otherwise touch a scattered table on every entry, and a map that is only
// walked in order never needs one.
struct Map::Rep {
  Rep(std::uint32_t size, std::uint32_t capacity, bool inArena) noexcept
      : size(size), capacity(capacity), inArena(inArena) {}

  std::uint32_t size;
  std::uint32_t capacity : 31;
  // Cut from an arena's chunk (arena.h) rather than taken from the general allocator.
  std::uint32_t inArena : 1;
  std::uint32_t indexMask = 0;  // slots - 1; zero while there is no table
  // The entries [0, indexed) are in the table. Read and written as an atomic (std::atomic_ref),
  // since lookups through a const map on several threads may bring the table up to date.
  std::uint32_t indexed = 0;
  Entry* entries() noexcept { return reinterpret_cast<Entry*>(this + 1); }
};

inline std::size_t Map::size() const noexcept {
  return rep_ ? rep_->size : 0;
}

// Walks and positions: inline, since the readers and writers take every entry of every map.
inline Entry* Map::begin() noexcept {
  return rep_ ? rep_->entries() : nullptr;
}
inline Entry* Map::end() noexcept {
  return rep_ ? rep_->entries() + rep_->size : nullptr;
}
inline const Entry* Map::begin() const noexcept {
  return rep_ ? rep_->entries() : nullptr;
}
inline const Entry* Map::end() const noexcept {
  return rep_ ? rep_->entries() + rep_->size : nullptr;
}
inline Entry& Map::entryAt(std::size_t position) noexcept {
  return rep_->entries()[position];
}
inline const Entry& Map::entryAt(std::size_t position) const noexcept {
  return rep_->entries()[position];
}

[[gnu::always_inline]] inline void Map::prefetch() const noexcept {
  if (!rep_) return;
  __builtin_prefetch(rep_);
  __builtin_prefetch(reinterpret_cast<const char*>(rep_->entries() + 1) - 1);
}

[[gnu::always_inline]] inline void Map::prefetchEntry(std::size_t position) const noexcept {
  if (!rep_ || position >= rep_->size) return;
  const Entry& entry = rep_->entries()[position];
  entry.key.prefetch();
  entry.value.prefetch();
}

inline Value::Value(Text value) noexcept {
  if (!value.isNull()) data_ = std::move(value);
}

// Named extra values of the building operations, in the caller's order.
using Extras = std::vector<std::pair<Text, Value>>;

// The name of a kind, for messages ("text", "real", …).
const char* kindName(Kind kind) noexcept;

}  // namespace dovel
