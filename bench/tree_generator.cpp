/*
 * Builds a random tree from the tips up, as Newick text. Tips are grouped into species, each
 * joined into one clade, and the same routine then joins those clades. One generator feeds every
 * draw, so reordering draws changes a seed's text.
 */
#include "bench/tree_generator.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace dovel::bench {

namespace {

struct Clade {
  std::string text;
  // Height above the tips, which sit at 0; a branch length is the parent's age minus this.
  double age;
};

std::string lengthText(double length) {
  char text[32];
  std::snprintf(text, sizeof text, ":%.17g", length);
  return text;
}

}  // namespace

std::string ultrametricSpeciesTree(std::size_t tips, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  const auto uniform = [&](double low, double high) {
    return low + (high - low) * (static_cast<double>(random() >> 11) * 0x1.0p-53);
  };
  // Joins random pairs of the clades at the ages given, youngest first, until one is left.
  const auto join = [&](std::vector<Clade> clades, std::vector<double> ages) {
    // Ascending ages keep branch lengths from going negative.
    std::sort(ages.begin(), ages.end());
    for (const double age : ages) {
      const std::size_t a = random() % clades.size();
      // Drawn from one fewer and shifted past a, so the two differ: a = 1, b = 1 becomes 2.
      std::size_t b = random() % (clades.size() - 1);
      if (b >= a) ++b;
      clades[a] = Clade{"(" + clades[a].text + lengthText(age - clades[a].age) + "," +
                            clades[b].text + lengthText(age - clades[b].age) + ")",
                        age};
      clades.erase(clades.begin() + static_cast<std::ptrdiff_t>(b));
    }
    return clades.front();
  };
  std::vector<Clade> species;
  std::size_t made = 0;
  while (made < tips) {
    const std::size_t size = std::min<std::size_t>(1 + random() % 20, tips - made);
    std::vector<Clade> specimens;
    std::vector<double> ages;
    for (std::size_t i = 0; i < size; ++i) {
      std::string label = "t";
      label += std::to_string(++made);
      specimens.push_back(Clade{std::move(label), 0.0});
      if (i > 0) ages.push_back(uniform(0.001, 0.05));
    }
    species.push_back(join(std::move(specimens), std::move(ages)));
  }
  if (species.size() == 1) return species.front().text + ";";
  // n species need n - 1 joins: the root at 1, and n - 2 ages above the 0.05 limit within species.
  std::vector<double> ages{1.0};
  for (std::size_t i = 2; i < species.size(); ++i) ages.push_back(uniform(0.06, 1.0));
  return join(std::move(species), std::move(ages)).text + ";";
}

}  // namespace dovel::bench
