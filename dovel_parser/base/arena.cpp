#include "dovel_parser/base/arena.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define DOVEL_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOVEL_ARENA_POISONS 1
#endif
#endif
#if defined(DOVEL_ARENA_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace dovel {

namespace {

// Under the address checker, what is not cut from a chunk or was freed again is marked as not to
// be touched, so that a text or map used after it was freed is caught as it is on the general
// allocator.
void markUnused([[maybe_unused]] const void* from, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(DOVEL_ARENA_POISONS)
  ASAN_POISON_MEMORY_REGION(from, bytes);
#endif
}

void markUsed([[maybe_unused]] const void* from, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(DOVEL_ARENA_POISONS)
  ASAN_UNPOISON_MEMORY_REGION(from, bytes);
#endif
}

constexpr std::size_t kAlignment = 8;

constexpr std::size_t rounded(std::size_t bytes) noexcept {
  return (bytes + kAlignment - 1) & ~(kAlignment - 1);
}

// The count of a chunk being filled: far above any number of blocks it can hold, so that blocks
// freed meanwhile never bring it to zero.
constexpr std::size_t kFilling = std::size_t{1} << 62;

}  // namespace

// The chunk's header, at its start; the blocks follow it. The count is the number of blocks
// alive in it, plus kFilling less the blocks cut while an arena fills it.
struct Arena::Chunk {
  std::atomic<std::size_t> live{kFilling};
};

namespace {

// Past the header, on a line of its own: the count is written each time a block is freed.
constexpr std::size_t kHeaderSize = 64;
static_assert(sizeof(std::atomic<std::size_t>) <= kHeaderSize);

}  // namespace

namespace {

// The arena of each thread, kept to this unit: every use of it goes through the functions here.
constinit thread_local Arena* installed = nullptr;

}  // namespace

Arena* Arena::current() noexcept {
  return installed;
}
std::atomic<std::size_t> Arena::chunksHeld_{0};

Arena::~Arena() {
  retire();
  for (void*& first : freed_) {
    while (void* const block = first) {
      markUsed(block, sizeof(void*));
      first = *static_cast<void**>(block);
      markUnused(block, sizeof(void*));
      countOff(block);
    }
  }
}

void* Arena::allocate(std::size_t bytes) {
  bytes = rounded(bytes);
  if (bytes > kLargestBlock) return nullptr;
  if (void* const reused = freed_[bytes / kAlignment]) {
    markUsed(reused, sizeof(void*));
    freed_[bytes / kAlignment] = *static_cast<void**>(reused);
    markUsed(reused, bytes);
    return reused;
  }
  if (static_cast<std::size_t>(end_ - top_) < bytes) {
    retire();
    void* memory = std::aligned_alloc(kChunkSize, kChunkSize);
    if (!memory) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A large read fills chunk after chunk: large pages make far fewer faults on fresh memory.
    // The first chunk of a read keeps small pages, so that a small document stays small.
    if (chunks_ > 0) ::madvise(memory, kChunkSize, MADV_HUGEPAGE);
#endif
    chunksHeld_.fetch_add(1, std::memory_order_relaxed);
    chunk_ = new (memory) Chunk();
    top_ = static_cast<char*>(memory) + kHeaderSize;
    end_ = static_cast<char*>(memory) + kChunkSize;
    cut_ = 0;
    ++chunks_;
    markUnused(top_, static_cast<std::size_t>(end_ - top_));
  }
  void* const block = top_;
  top_ += bytes;
  ++cut_;
  markUsed(block, bytes);
  return block;
}

bool Arena::extend(void* block, std::size_t oldBytes, std::size_t newBytes) noexcept {
  oldBytes = rounded(oldBytes);
  newBytes = rounded(newBytes);
  char* const start = static_cast<char*>(block);
  // Only the last block cut ends at the top; one of another chunk cannot, since the top lies
  // past the header of the chunk being filled.
  if (start + oldBytes != top_ || newBytes > static_cast<std::size_t>(end_ - start) ||
      newBytes > kLargestBlock) {
    return false;
  }
  markUsed(start, newBytes);
  top_ = start + newBytes;
  return true;
}

void Arena::release(void* block, std::size_t bytes) noexcept {
  bytes = rounded(bytes);
  markUnused(block, bytes);
  if (Arena* const arena = installed) {
    // Whichever arena's chunk it lies in, the block is this thread's to use again: it stays
    // counted as alive there until it is freed for good.
    void*& first = arena->freed_[bytes / kAlignment];
    markUsed(block, sizeof(void*));
    *static_cast<void**>(block) = first;
    markUnused(block, sizeof(void*));
    first = block;
    return;
  }
  countOff(block);
}

void Arena::countOff(void* block) noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  auto* const chunk = reinterpret_cast<Chunk*>(address & ~(std::uintptr_t{kChunkSize} - 1));
  if (chunk->live.fetch_sub(1, std::memory_order_acq_rel) == 1) freeChunk(chunk);
}

void Arena::retire() noexcept {
  if (!chunk_) return;
  Chunk* const chunk = std::exchange(chunk_, nullptr);
  const std::size_t notCut = kFilling - cut_;
  top_ = end_ = nullptr;
  cut_ = 0;
  if (chunk->live.fetch_sub(notCut, std::memory_order_acq_rel) == notCut) freeChunk(chunk);
}

void Arena::freeChunk(Chunk* chunk) noexcept {
  markUsed(chunk, kChunkSize);
  chunk->~Chunk();
  std::free(chunk);
  chunksHeld_.fetch_sub(1, std::memory_order_relaxed);
}

ArenaScope::ArenaScope() noexcept : outer_(installed) {
  if (!outer_) installed = &own_;
}

ArenaScope::ArenaScope(None) noexcept : outer_(installed) {
  installed = nullptr;
}

ArenaScope::~ArenaScope() {
  installed = outer_;
}

}  // namespace dovel
