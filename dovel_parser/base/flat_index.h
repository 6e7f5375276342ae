// A flat hash index: open addressing with linear probing over a power-of-two array of slots.
//
// The library keeps three such tables: a large map's index of its entries, the Matricial reader's
// index of block entries by name, and the texts shared while a file is read. Each looks up
// hundreds of thousands of names in a large study; one flat array probed in place keeps that to
// about one access to memory per lookup, where a node per entry would scatter it.
//
// A slot is free when it equals a value-initialised slot (zero for a position, null for a text).
// Positions are stored plus one, so that zero stays free. Nothing is ever removed from a table:
// a table whose entries moved is built again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace dovel {

// The probing over slots that someone else holds; `mask` is the number of slots less one.
template <typename Slot>
struct FlatSlots {
  Slot* slots;
  std::size_t mask;

  static bool isFree(const Slot& slot) noexcept {
    if constexpr (requires { slot.isNull(); }) {
      return slot.isNull();
    } else {
      return slot == Slot{};
    }
  }

  // The slot holding what `matches` accepts, or the free slot where it belongs.
  template <typename Matches>
  [[gnu::always_inline]] std::size_t probe(std::size_t hash, const Matches& matches) const {
    std::size_t slot = hash & mask;
    while (!isFree(slots[slot]) && !matches(slots[slot])) slot = (slot + 1) & mask;
    return slot;
  }

  // The first free slot on the way of `hash`, for what is known not to be held yet.
  std::size_t freeSlot(std::size_t hash) const noexcept {
    std::size_t slot = hash & mask;
    while (!isFree(slots[slot])) slot = (slot + 1) & mask;
    return slot;
  }
};

// The smallest power of two, at least `minimum`, that keeps `count` entries at most a quarter full.
inline std::size_t flatSlotsFor(std::size_t count, std::size_t minimum) noexcept {
  std::size_t slots = minimum;
  while (slots < count * 4) slots *= 2;
  return slots;
}

// A table that owns its slots.
template <typename Slot>
class FlatIndex {
 public:
  std::size_t capacity() const noexcept { return slots_.size(); }
  // True when one more entry would fill the table past half.
  bool full(std::size_t used) const noexcept { return (used + 1) * 2 > slots_.size(); }

  template <typename Matches>
  [[gnu::always_inline]] Slot& probe(std::size_t hash, const Matches& matches) {
    return slots_[view().probe(hash, matches)];
  }
  template <typename Matches>
  [[gnu::always_inline]] const Slot& probe(std::size_t hash, const Matches& matches) const {
    return slots_[view().probe(hash, matches)];
  }

  // An empty table of `slots` slots (a power of two).
  void reset(std::size_t slots) { slots_.assign(slots, Slot{}); }
  // A table of `slots` slots holding what the old one held; `hashOf(slot)` gives each one's hash.
  template <typename HashOf>
  void rebuild(std::size_t slots, const HashOf& hashOf) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    const FlatSlots<Slot> table = view();
    for (Slot& slot : old) {
      if (!FlatSlots<Slot>::isFree(slot)) slots_[table.freeSlot(hashOf(slot))] = std::move(slot);
    }
  }
  // Enters a slot that is known not to be held yet.
  void place(std::size_t hash, Slot slot) { slots_[view().freeSlot(hash)] = std::move(slot); }
  void clear() noexcept { slots_.clear(); }

 private:
  FlatSlots<Slot> view() const noexcept {
    return {const_cast<Slot*>(slots_.data()), slots_.size() - 1};
  }

  std::vector<Slot> slots_;
};

}  // namespace dovel
