/*
 * Stores aligned sequences at four bits a site and counts, for a pair, the compared sites, the
 * equal ones and the two kinds of transition by bit operations on whole words. A base sets one bit
 * of its nibble and anything else leaves it zero, which the counting loops rely on. The
 * constructor pads each sequence to whole 512-bit blocks, so the AVX-512 loop needs no remainder.
 * Which loop runs is decided once, from what the processor supports, and all of them give the same
 * counts.
 */
#include "dovel_parser/sequences/packed_bases.h"

#include <array>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace dovel {

namespace {

constexpr std::uint64_t kLowBits = 0x1111111111111111ull;   // bit 0 of every nibble
constexpr std::uint64_t kAG = 0x5555555555555555ull;        // A and G bits of every nibble
constexpr std::uint64_t kCT = 0xAAAAAAAAAAAAAAAAull;        // C and T bits
constexpr std::uint64_t kLowPair = 0x3333333333333333ull;   // A and C
constexpr std::uint64_t kHighPair = 0xCCCCCCCCCCCCCCCCull;  // G and T

// One bit for each base, with A and G two places apart and likewise C and T, so that a shift by
// two swaps transition partners. All other characters, lower-case letters included, stay 0.
constexpr std::array<std::uint8_t, 256> nibbleTable() {
  std::array<std::uint8_t, 256> table{};
  table['A'] = 1;
  table['C'] = 2;
  table['G'] = 4;
  table['T'] = 8;
  return table;
}
constexpr std::array<std::uint8_t, 256> kNibble = nibbleTable();

// 1 in the low bit of each nibble that holds a base.
inline std::uint64_t known(std::uint64_t x) noexcept {
  // Folds the four bits of a nibble onto its lowest: T is 8, and 8 >> 3 is 1. Bits shifted in from
  // the neighbouring nibble land above bit 0 and are masked away.
  return (x | x >> 1 | x >> 2 | x >> 3) & kLowBits;
}
// Each base turned into its transition partner: A <-> G, C <-> T.
inline std::uint64_t partner(std::uint64_t x) noexcept {
  // A (1) moves up to 4, which is G, and T (8) moves down to 2, which is C. The masks drop the
  // bits that cross into another nibble.
  return ((x >> 2) & kLowPair) | ((x << 2) & kHighPair);
}

SiteCounts compareWords(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
  SiteCounts counts;
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t x = a[w];
    const std::uint64_t y = b[w];
    // A bit survives only where b holds the transition partner of a's base: for A against G,
    // partner gives 4, and 4 & 4 remains and counts as a purine transition. Transversions are not
    // counted, being the compared sites that fall in none of the other three counts.
    const std::uint64_t t = partner(x) & y;
    counts.compared += static_cast<std::uint32_t>(std::popcount(known(x) & known(y)));
    counts.same += static_cast<std::uint32_t>(std::popcount(x & y));
    counts.purines += static_cast<std::uint32_t>(std::popcount(t & kAG));
    counts.pyrimidines += static_cast<std::uint32_t>(std::popcount(t & kCT));
  }
  return counts;
}

#if defined(__x86_64__)
// The same loop, built where the compiler may use the popcnt instruction. It may be called only on
// a processor that has it, which portableKernel checks first.
__attribute__((target("popcnt"))) SiteCounts compareWordsPopcnt(const std::uint64_t* a,
                                                                const std::uint64_t* b,
                                                                std::size_t words) {
  return compareWords(a, b, words);
}

__attribute__((target("avx512f"))) inline __m512i knownOf(__m512i x, __m512i low) {
  const __m512i folded =
      _mm512_or_si512(_mm512_or_si512(x, _mm512_srli_epi64(x, 1)),
                      _mm512_or_si512(_mm512_srli_epi64(x, 2), _mm512_srli_epi64(x, 3)));
  return _mm512_and_si512(folded, low);
}

// The vector form of compareWords, eight words or 128 sites a step. words must be a multiple of 8,
// or the last load would read past the sequence; the stride set in the PackedBases constructor
// ensures this.
__attribute__((target("avx512f,avx512vpopcntdq"))) SiteCounts compareAvx512(const std::uint64_t* a,
                                                                            const std::uint64_t* b,
                                                                            std::size_t words) {
  const __m512i low = _mm512_set1_epi64(static_cast<long long>(kLowBits));
  const __m512i ag = _mm512_set1_epi64(static_cast<long long>(kAG));
  const __m512i ct = _mm512_set1_epi64(static_cast<long long>(kCT));
  const __m512i lowPair = _mm512_set1_epi64(static_cast<long long>(kLowPair));
  const __m512i highPair = _mm512_set1_epi64(static_cast<long long>(kHighPair));
  __m512i compared = _mm512_setzero_si512();
  __m512i same = _mm512_setzero_si512();
  __m512i purines = _mm512_setzero_si512();
  __m512i pyrimidines = _mm512_setzero_si512();
  for (std::size_t w = 0; w < words; w += 8) {
    // Unaligned loads, because the vector that holds the words does not promise 64-byte alignment.
    // The aligned stores further down go to an array declared with it.
    const __m512i x = _mm512_loadu_si512(a + w);
    const __m512i y = _mm512_loadu_si512(b + w);
    const __m512i swapped = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi64(x, 2), lowPair),
                                            _mm512_and_si512(_mm512_slli_epi64(x, 2), highPair));
    const __m512i t = _mm512_and_si512(swapped, y);
    compared = _mm512_add_epi64(
        compared, _mm512_popcnt_epi64(_mm512_and_si512(knownOf(x, low), knownOf(y, low))));
    same = _mm512_add_epi64(same, _mm512_popcnt_epi64(_mm512_and_si512(x, y)));
    purines = _mm512_add_epi64(purines, _mm512_popcnt_epi64(_mm512_and_si512(t, ag)));
    pyrimidines = _mm512_add_epi64(pyrimidines, _mm512_popcnt_epi64(_mm512_and_si512(t, ct)));
  }
  // Summed word by word: GCC 12's reduction intrinsic reads an undefined register.
  alignas(64) std::uint64_t lanes[4][8];
  _mm512_store_si512(lanes[0], compared);
  _mm512_store_si512(lanes[1], same);
  _mm512_store_si512(lanes[2], purines);
  _mm512_store_si512(lanes[3], pyrimidines);
  std::uint64_t sums[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    for (int lane = 0; lane < 8; ++lane) sums[k] += lanes[k][lane];
  }
  SiteCounts counts;
  counts.compared = static_cast<std::uint32_t>(sums[0]);
  counts.same = static_cast<std::uint32_t>(sums[1]);
  counts.purines = static_cast<std::uint32_t>(sums[2]);
  counts.pyrimidines = static_cast<std::uint32_t>(sums[3]);
  return counts;
}
#endif

using Kernel = SiteCounts (*)(const std::uint64_t*, const std::uint64_t*, std::size_t);

struct ChosenKernel {
  Kernel kernel;
  const char* name;
};

// The loop over words, with the processor's population count where it has one.
Kernel portableKernel() noexcept {
#if defined(__x86_64__)
  // Has to run before __builtin_cpu_supports when that may be asked during static initialisation;
  // repeating it does no harm.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("popcnt")) return compareWordsPopcnt;
#endif
  return compareWords;
}

ChosenKernel chooseKernel() noexcept {
#if defined(__x86_64__)
  __builtin_cpu_init();
  // Both features are required: the plain vector operations belong to the first and the population
  // count of 64-bit lanes to the second.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq")) {
    return {compareAvx512, "AVX-512"};
  }
#endif
  return {portableKernel(), "64-bit words"};
}

const ChosenKernel& kernel() noexcept {
  // A local static is initialised once even if several threads make the first comparison together;
  // later calls only read it.
  static const ChosenKernel chosen = chooseKernel();
  return chosen;
}

}  // namespace

PackedBases::PackedBases(const std::vector<std::string>& sequences)
    : count_(sequences.size()), sites_(sequences.empty() ? 0 : sequences.front().size()) {
  // Rounds up to blocks of 128 sites, 8 words each: 130 sites take 16 words. The padding stays
  // zero, so it reads as sites without a base and adds to no count.
  stride_ = (sites_ + 127) / 128 * 8;
  words_.assign(count_ * stride_, 0);
  for (std::size_t s = 0; s < count_; ++s) {
    std::uint64_t* out = words_.data() + s * stride_;
    const std::string& sites = sequences[s];
    // The length comes from the first sequence, so all sequences must be equally long. Site i goes
    // to word i / 16, the lowest nibble first.
    for (std::size_t i = 0; i < sites_; ++i) {
      const std::uint64_t nibble = kNibble[static_cast<unsigned char>(sites[i])];
      out[i / 16] |= nibble << (4 * (i % 16));
    }
  }
}

void PackedBases::keepSitesKnownEverywhere() {
  // Starts with all bits set; the first known() leaves only the low bit of each nibble, and each
  // further sequence can only clear bits.
  std::vector<std::uint64_t> mask(stride_, ~0ull);
  for (std::size_t s = 0; s < count_; ++s) {
    for (std::size_t w = 0; w < stride_; ++w) mask[w] &= known(row(s)[w]);
  }
  // Each nibble is 0 or 1 here, so the product never carries into the next: 0x0101 becomes 0x0F0F.
  for (std::uint64_t& m : mask) m *= 0xF;  // a whole nibble where the low bit is set
  for (std::size_t s = 0; s < count_; ++s) {
    for (std::size_t w = 0; w < stride_; ++w) words_[s * stride_ + w] &= mask[w];
  }
}

std::size_t PackedBases::sitesKnownEverywhere() const {
  if (count_ == 0) return 0;
  std::size_t total = 0;
  for (std::size_t w = 0; w < stride_; ++w) {
    std::uint64_t m = ~0ull;
    // After the first sequence at most one bit a nibble is left, so the population count below is
    // a number of sites. Padding is unknown in every sequence and is not counted.
    for (std::size_t s = 0; s < count_; ++s) m &= known(row(s)[w]);
    total += static_cast<std::size_t>(std::popcount(m));
  }
  return total;
}

SiteCounts PackedBases::compare(std::size_t a, std::size_t b) const noexcept {
  return kernel().kernel(row(a), row(b), stride_);
}

// Leaves out the AVX-512 loop even where the processor has it; the counts are those of compare.
SiteCounts PackedBases::comparePortably(std::size_t a, std::size_t b) const noexcept {
  static const Kernel portable = portableKernel();
  return portable(row(a), row(b), stride_);
}

// Compares the packed form, so a gap, N and an ambiguity at the same site are equal, and sites
// cleared by keepSitesKnownEverywhere no longer tell sequences apart.
bool PackedBases::identical(std::size_t a, std::size_t b) const noexcept {
  const std::uint64_t* x = row(a);
  const std::uint64_t* y = row(b);
  for (std::size_t w = 0; w < stride_; ++w) {
    if (x[w] != y[w]) return false;
  }
  return true;
}

std::vector<std::uint64_t> PackedBases::baseCounts() const {
  std::vector<std::uint64_t> counts(4, 0);
  for (const std::uint64_t word : words_) {
    for (int base = 0; base < 4; ++base) {
      // Shifting the low-bit mask by 0 to 3 selects the A, C, G or T bit of every nibble, which
      // fixes the order of the result. Once keepSitesKnownEverywhere has run, only the remaining
      // sites are counted.
      counts[static_cast<std::size_t>(base)] +=
          static_cast<std::uint64_t>(std::popcount(word & (kLowBits << base)));
    }
  }
  return counts;
}

const char* PackedBases::kernelName() noexcept {
  return kernel().name;
}

}  // namespace dovel
