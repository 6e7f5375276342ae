// Sequences packed four bits a site for counting, across two sequences at once, the sites that
// both know and how they differ. A site's nibble has one bit per base (A 1, C 2, G 4, T 8) and is
// zero for anything else: a gap, missing data or an ambiguity counts as not known, as ape's
// dist.dna counts it. Sixteen sites fit in a 64-bit word; with AVX-512 eight words (128 sites)
// are compared in one instruction, with a portable loop over words elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dovel {

// What two sequences share over the sites both know.
struct SiteCounts {
  std::uint32_t compared = 0;     // sites where both have A, C, G or T
  std::uint32_t same = 0;         // ... the same base
  std::uint32_t purines = 0;      // ... A in one and G in the other (a transition)
  std::uint32_t pyrimidines = 0;  // ... C in one and T in the other (a transition)
  std::uint32_t differences() const noexcept { return compared - same; }
  std::uint32_t transitions() const noexcept { return purines + pyrimidines; }
  std::uint32_t transversions() const noexcept { return differences() - transitions(); }
};

class PackedBases {
 public:
  // Every sequence has the same length; sites are read as alignment.h stores them.
  explicit PackedBases(const std::vector<std::string>& sequences);

  std::size_t size() const noexcept { return count_; }
  std::size_t sites() const noexcept { return sites_; }
  // Makes every site that some sequence does not know unknown in all of them (complete deletion).
  void keepSitesKnownEverywhere();
  // How many sites every sequence knows.
  std::size_t sitesKnownEverywhere() const;
  SiteCounts compare(std::size_t a, std::size_t b) const noexcept;
  // The same through the portable loop over words, whatever the machine has: what the vector
  // kernel is held to.
  SiteCounts comparePortably(std::size_t a, std::size_t b) const noexcept;
  // Whether the two sequences are the same nibble for nibble (same bases, unknown at the same
  // sites).
  bool identical(std::size_t a, std::size_t b) const noexcept;
  // The counts of A, C, G and T over every sequence.
  std::vector<std::uint64_t> baseCounts() const;
  // "AVX-512" or "64-bit words", as the machine allows.
  static const char* kernelName() noexcept;

 private:
  const std::uint64_t* row(std::size_t s) const noexcept { return words_.data() + s * stride_; }
  std::size_t count_ = 0;
  std::size_t sites_ = 0;
  std::size_t stride_ = 0;  // words a sequence, a multiple of 8
  std::vector<std::uint64_t> words_;
};

}  // namespace dovel
