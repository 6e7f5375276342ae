// Large blocks that a document being read takes its texts and maps from.
//
// A large study is millions of small texts and records. Taking each from the general allocator
// costs a call per record to make it, another to free it, and its bookkeeping in memory; here
// they are cut one after the other from chunks of a few megabytes instead.
//
// Each text and map keeps the ownership it has anywhere else (a text its reference count, a map
// its single owner), so it may be copied, moved, kept, changed or dropped on any thread as
// usual, long after the document it came from is gone. Freeing one only counts it off in its
// chunk; the chunk goes back to the system once nothing in it is alive. A chunk is aligned to
// its size, so that the chunk of any address in it is found by masking the address.
//
// A reader installs an arena for its thread while it reads (ArenaScope); everything made on that
// thread meanwhile comes from the arena, and everything made elsewhere from the general
// allocator as before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace dovel {

class Arena {
 public:
  // The size of a chunk and the alignment of its start.
  static constexpr std::size_t kChunkSize = std::size_t{2} << 20;
  // Blocks larger than this come from the general allocator, so that a chunk wastes at most this
  // much at its end.
  static constexpr std::size_t kLargestBlock = 4096;

  Arena() noexcept = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // Gives up the chunk being filled: it stays while something in it is alive.
  ~Arena();

  // The arena installed for this thread, or nullptr.
  static Arena* current() noexcept;

  // A block of `bytes` (8-byte aligned), or nullptr when it is too large for a chunk; raises
  // std::bad_alloc when no chunk can be had.
  void* allocate(std::size_t bytes);
  // Grows the block in place to `newBytes` when it is the last one cut from the chunk being
  // filled and the chunk has room; false otherwise, and nothing changed.
  bool extend(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept;
  // Frees a block cut from any arena's chunk, on any thread. While an arena is installed for the
  // thread, the block is kept for its next block of that size: a map being read grows by moving
  // to a larger block, and the one it leaves is taken again by the next map that grows. Otherwise
  // it is counted off in its chunk, which goes back to the system when it was the last thing
  // alive in it and no arena is filling it.
  static void release(void* block, std::size_t bytes) noexcept;
  // The chunks of all arenas not yet given back to the system.
  static std::size_t chunksHeld() noexcept { return chunksHeld_.load(std::memory_order_relaxed); }

 private:
  friend class ArenaScope;

  struct Chunk;

  void retire() noexcept;
  static void countOff(void* block) noexcept;
  static void freeChunk(Chunk* chunk) noexcept;

  static std::atomic<std::size_t> chunksHeld_;

  Chunk* chunk_ = nullptr;
  char* top_ = nullptr;
  char* end_ = nullptr;
  // Blocks cut from the chunk being filled, counted here rather than in the chunk: the chunk's
  // count starts high and is brought down by what is not alive when the chunk is given up.
  std::size_t cut_ = 0;
  std::size_t chunks_ = 0;
  // Blocks freed while this arena was installed, by size in 8-byte steps; each holds the next
  // of its size in its first bytes. They stay counted as alive in their chunks until they are
  // taken again or the arena is given up.
  void* freed_[kLargestBlock / 8 + 1] = {};
};

// Installs an arena for this thread while it lives, unless one is installed already (a read
// inside a read shares the outer arena). Also the means to make things outside any arena:
// `ArenaScope(ArenaScope::none)` uninstalls the thread's arena while it lives.
class ArenaScope {
 public:
  enum None { none };
  ArenaScope() noexcept;
  explicit ArenaScope(None) noexcept;
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;
  ~ArenaScope();

 private:
  Arena own_;
  Arena* outer_;
};

}  // namespace dovel
