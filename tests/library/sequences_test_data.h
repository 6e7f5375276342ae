// Alignments for the tests of distances and clusters: written from sequences held in a test, and
// generated ones that stand for real barcodes (groups of close sequences far from one another,
// gaps, missing data and ambiguities, a few pairs past saturation).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dovel_parser/sequences/alignment.h"

namespace dovel::testing {

inline Alignment alignmentOf(const std::vector<std::pair<std::string, std::string>>& sequences) {
  Alignment alignment;
  alignment.name = "test.fasta";
  for (std::size_t i = 0; i < sequences.size(); ++i) {
    alignment.ids.push_back(sequences[i].first);
    alignment.sequences.push_back(sequences[i].second);
    alignment.lines.push_back(2 * i + 1);
  }
  return alignment;
}

inline void writeFasta(const Alignment& alignment, const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < alignment.size(); ++i) {
    out << '>' << alignment.ids[i] << '\n' << alignment.sequences[i] << '\n';
  }
}

// `groups` clusters of `perGroup` sequences of `sites` sites: each group a copy of its own
// ancestor with a few changes per sequence, the ancestors 1/`apart` of the sites from the root.
// Some sites are gaps, `N`, `?` or ambiguity codes; with `saturated`, the last sequence is random
// and so far from all others that some corrections cannot be computed. The same seed gives the same
// alignment on every machine.
inline Alignment generatedAlignment(std::uint32_t seed, std::size_t groups, std::size_t perGroup,
                                    std::size_t sites, bool saturated, std::size_t apart = 8) {
  std::mt19937 random(seed);
  const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  const char bases[] = "ACGT";
  const char others[] = "-N?RYKM";
  std::string root(sites, 'A');
  for (char& c : root) c = bases[below(4)];
  Alignment alignment;
  alignment.name = "generated.fasta";
  for (std::size_t g = 0; g < groups; ++g) {
    std::string ancestor = root;
    for (std::size_t k = 0; k < sites / apart; ++k) ancestor[below(sites)] = bases[below(4)];
    for (std::size_t m = 0; m < perGroup; ++m) {
      std::string sequence = ancestor;
      const std::uint32_t changes = below(static_cast<std::uint32_t>(sites / 40 + 1));
      for (std::uint32_t k = 0; k < changes; ++k) sequence[below(sites)] = bases[below(4)];
      if (below(3) == 0) {
        const std::uint32_t missing = below(static_cast<std::uint32_t>(sites / 10 + 1));
        for (std::uint32_t k = 0; k < missing; ++k) sequence[below(sites)] = others[below(7)];
      }
      if (below(4) == 0) {  // a run of gaps at one end, as in real barcodes
        const std::uint32_t run = below(static_cast<std::uint32_t>(sites / 5 + 1));
        for (std::uint32_t k = 0; k < run; ++k) sequence[k] = '-';
      }
      alignment.ids.push_back("g" + std::to_string(g) + "_" + std::to_string(m));
      alignment.sequences.push_back(sequence);
      alignment.lines.push_back(alignment.lines.size() * 2 + 1);
    }
  }
  if (saturated) {
    std::string far(sites, 'A');
    for (char& c : far) c = bases[below(4)];
    alignment.ids.push_back("far");
    alignment.sequences.push_back(far);
    alignment.lines.push_back(alignment.lines.size() * 2 + 1);
  }
  return alignment;
}

inline std::filesystem::path delimitData() {
  return DOVEL_SHARED_DELIMIT;
}

}  // namespace dovel::testing
