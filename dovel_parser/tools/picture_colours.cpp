/*
 * Turns each subset of a figure's columns into a palette index by colouring groups of identical
 * member lists instead of single subsets. `gather` numbers the groups, `neighboursOf` notes which
 * of them touch in some column, and `Colouring` then hands out colours one column after another. A
 * group gets its colour once, in the first column that holds it, and later columns find it already
 * set. The columns must therefore be coloured in the order given, since overlap is looked up only
 * in the columns before.
 */
#include "dovel_parser/tools/picture_colours.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace dovel {

namespace {

// Doubles as "no colour yet" in `Colouring::colour_`, so it must stay outside both the group
// numbers and the palette indices.
constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);

// Both multipliers are odd and the arithmetic wraps at 64 bits, so distinct values stay distinct
// while their bits spread over the whole word.
std::uint64_t mixed(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9u;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebu;
  return value ^ (value >> 31);
}

// The result depends on the order of the members, so equal sets hash alike only because `gather`
// lists members in ascending order.
std::uint64_t hashOf(const std::vector<std::uint32_t>& members) {
  std::uint64_t hash = mixed(members.size());
  for (const std::uint32_t member : members) hash = mixed(hash ^ member);
  return hash;
}

// The subsets of the figure's columns gathered into groups of identical members.
struct Groups {
  std::vector<std::vector<std::uint32_t>> members;  // per group, in the study's order
  std::vector<std::size_t> firstColumn;             // per group: the first column holding it
  std::vector<std::vector<std::size_t>> columnsOf;  // per group: every column holding it
  // The column is a position in the `columns` given, not the dovelition's position in the study;
  // the two differ when the reference is drawn first.
  std::vector<std::vector<std::size_t>> groupOf;    // per column, per subset
};

// Numbers the groups in the order they are met. With `subsetOf` {0,0,1} in the first column and
// {1,1,0} in the second, the first makes group 0 = {0,1} and group 1 = {2}, and the second adds
// none: its `groupOf` is {1,0}.
Groups gather(const Placements& placements, const std::vector<ColouredColumn>& columns) {
  Groups groups;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> byHash;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const DovelitionColumn& column = placements.dovelitions[columns[c].dovelition];
    std::vector<std::vector<std::uint32_t>> members(column.subsetLabels.size());
    // Ascending `i` gives equal sets equal vectors, which both the hash and the comparison below
    // rely on.
    for (std::uint32_t i = 0; i < column.subsetOf.size(); ++i) {
      if (column.subsetOf[i] != kUnplaced) members[column.subsetOf[i]].push_back(i);
    }
    auto& groupOf = groups.groupOf.emplace_back(members.size(), kNoGroup);
    for (std::size_t s = 0; s < members.size(); ++s) {
      // Subsets without members are no group of individuals: each stands alone.
      std::vector<std::size_t>* sameHash = nullptr;
      if (!members[s].empty()) {
        sameHash = &byHash[hashOf(members[s])];
        for (const std::size_t group : *sameHash) {
          // The members themselves are compared because different sets may share a hash.
          if (groups.members[group] == members[s]) groupOf[s] = group;
        }
      }
      if (groupOf[s] == kNoGroup) {
        // The new number is the size before the push, so `members`, `firstColumn` and `columnsOf`
        // must grow together.
        groupOf[s] = groups.members.size();
        if (sameHash) sameHash->push_back(groupOf[s]);
        groups.members.push_back(std::move(members[s]));
        groups.firstColumn.push_back(c);
        groups.columnsOf.emplace_back();
      }
      auto& holding = groups.columnsOf[groupOf[s]];
      if (holding.empty() || holding.back() != c) holding.push_back(c);
    }
  }
  return groups;
}

// The groups drawn right above or below each group in some column.
std::vector<std::vector<std::size_t>> neighboursOf(const Groups& groups,
                                                   const std::vector<ColouredColumn>& columns) {
  std::vector<std::vector<std::size_t>> neighbours(groups.members.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Copied because the runs may come in any order and the caller's are const.
    std::vector<ColouredRun> runs = columns[c].runs;
    std::sort(runs.begin(), runs.end(),
              [](const ColouredRun& a, const ColouredRun& b) { return a.firstRow < b.firstRow; });
    for (std::size_t r = 1; r < runs.size(); ++r) {
      // Rows without a subset keep two runs apart: a run of 3 rows from row 0 touches one that
      // starts at row 3, but not one that starts at row 4.
      if (runs[r - 1].firstRow + runs[r - 1].rows != runs[r].firstRow) continue;
      const std::size_t above = groups.groupOf[c][runs[r - 1].subset];
      const std::size_t below = groups.groupOf[c][runs[r].subset];
      // Two touching runs can show one subset, as where the tree figure breaks a run at the end of
      // the tree's rows.
      if (above == below) continue;
      // A pair that touches in several columns is entered repeatedly, which is harmless as
      // `choose` only sets flags from it.
      neighbours[above].push_back(below);
      neighbours[below].push_back(above);
    }
  }
  return neighbours;
}

// Keeps references to what it is given, so the groups, neighbours and placements must outlive it.
// `colourColumn` does the work, and `colourOf` is meaningful for a group once a column holding it
// has been coloured.
class Colouring {
 public:
  // `placed` holds the placements of each column, for finding an individual's group.
  Colouring(const Groups& groups, const std::vector<std::vector<std::size_t>>& neighbours,
            const std::vector<const DovelitionColumn*>& placed)
      : groups_(groups),
        neighbours_(neighbours),
        placed_(placed),
        colour_(groups.members.size(), kNoGroup),
        usedInColumn_(placed.size(), std::vector<std::size_t>(palette_, 0)),
        common_(groups.members.size(), 0) {}

  void colourColumn(std::size_t c, const ColouredColumn& column) {
    // The column's groups that have no colour yet, the largest first, then from the top.
    std::vector<std::size_t> firstRow(groups_.groupOf[c].size(), static_cast<std::size_t>(-1));
    // A subset with no run keeps the largest value and so comes last among those of its size.
    for (const ColouredRun& run : column.runs) {
      firstRow[run.subset] = std::min(firstRow[run.subset], run.firstRow);
    }
    std::vector<std::size_t> subsets(groups_.groupOf[c].size());
    std::iota(subsets.begin(), subsets.end(), 0);
    std::stable_sort(subsets.begin(), subsets.end(), [&](std::size_t a, std::size_t b) {
      // Size counts members in the study, not rows drawn, since one row may stand for several
      // individuals.
      const std::size_t sizeA = groups_.members[groups_.groupOf[c][a]].size();
      const std::size_t sizeB = groups_.members[groups_.groupOf[c][b]].size();
      if (sizeA != sizeB) return sizeA > sizeB;
      return firstRow[a] < firstRow[b];
    });
    for (const std::size_t s : subsets) {
      const std::size_t group = groups_.groupOf[c][s];
      if (colour_[group] == kNoGroup) give(group, choose(group));
    }
  }

  std::size_t colourOf(std::size_t group) const { return colour_[group]; }

 private:
  void give(std::size_t group, std::size_t colour) {
    colour_[group] = colour;
    // Marks later columns too, so that their own new groups avoid a colour this group will bring
    // along.
    for (const std::size_t c : groups_.columnsOf[group]) ++usedInColumn_[c][colour];
  }

  // Looks first for a colour to carry over, then for the next free one in turn, then for one that
  // only the neighbours leave open.
  std::size_t choose(std::size_t group) {
    std::vector<bool> byNeighbour(palette_, false);
    for (const std::size_t other : neighbours_[group]) {
      if (colour_[other] != kNoGroup) byNeighbour[colour_[other]] = true;
    }
    std::vector<bool> inColumn(palette_, false);
    for (const std::size_t c : groups_.columnsOf[group]) {
      for (std::size_t k = 0; k < palette_; ++k) {
        if (usedInColumn_[c][k] > 0) inColumn[k] = true;
      }
    }
    // Once the columns holding the group use the whole palette between them, only the neighbours
    // still restrict the choice.
    const bool columnFull = std::all_of(inColumn.begin(), inColumn.end(), [](bool b) { return b; });
    const auto free = [&](std::size_t k) {
      return !byNeighbour[k] && (columnFull || !inColumn[k]);
    };

    if (const std::size_t held = mostHeld(group); held != kNoGroup && free(colour_[held])) {
      return colour_[held];
    }
    for (std::size_t tried = 0; tried < palette_; ++tried) {
      const std::size_t k = (next_ + tried) % palette_;
      if (free(k)) return handOut(k);
    }
    // Reached with a column not yet full when the neighbours hold all the colours it has left;
    // repeating a colour within the column is then preferred to matching a neighbour.
    for (std::size_t tried = 0; tried < palette_; ++tried) {
      const std::size_t k = (next_ + tried) % palette_;
      if (!byNeighbour[k]) return handOut(k);
    }
    return handOut(next_ % palette_);
  }

  // Colours carried over by overlap bypass this and leave the turn alone. `next_` may equal the
  // palette size, so its readers reduce it: from 7, with 7 and 8 taken, the third try gives (7 +
  // 2) % 9 = 0.
  std::size_t handOut(std::size_t colour) {
    next_ = colour + 1;
    return colour;
  }

  // The group of an earlier column of which this one holds the most members, provided it holds
  // more than half of them; the earliest column's on a tie.
  std::size_t mostHeld(std::size_t group) {
    const std::size_t column = groups_.firstColumn[group];
    touched_.clear();
    for (const std::uint32_t member : groups_.members[group]) {
      for (std::size_t before = 0; before < column; ++before) {
        const std::size_t other = groupOfIndividual(before, member);
        if (other == kNoGroup) continue;
        if (common_[other]++ == 0) touched_.push_back(other);
      }
    }
    std::size_t best = kNoGroup;
    for (const std::size_t other : touched_) {
      const bool most = 2 * common_[other] > groups_.members[other].size();
      if (most && colour_[other] != kNoGroup &&
          (best == kNoGroup || common_[other] > common_[best] ||
           (common_[other] == common_[best] &&
            groups_.firstColumn[other] < groups_.firstColumn[best]))) {
        best = other;
      }
    }
    // Resets just the entries used, so `common_` is all zero again for the next call without a
    // pass over every group.
    for (const std::size_t other : touched_) common_[other] = 0;
    return best;
  }

  std::size_t groupOfIndividual(std::size_t column, std::uint32_t individual) const {
    const std::uint32_t subset = placed_[column]->subsetOf[individual];
    return subset == kUnplaced ? kNoGroup : groups_.groupOf[column][subset];
  }

 private:
  const Groups& groups_;
  const std::vector<std::vector<std::size_t>>& neighbours_;
  const std::vector<const DovelitionColumn*>& placed_;
  // Must be declared before `usedInColumn_`, whose initialiser reads it: members are initialised
  // in the order of declaration.
  const std::size_t palette_ = pictureColours().size();
  std::vector<std::size_t> colour_;
  // Per column, per colour: how many of its coloured groups have it.
  std::vector<std::vector<std::size_t>> usedInColumn_;
  std::vector<std::size_t> common_;
  std::vector<std::size_t> touched_;
  std::size_t next_ = 0;
};

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The order
// of the entries is the order of the turn, and figures store positions in it.
const std::vector<std::string>& pictureColours() {
  // Paul Tol's muted qualitative scheme: nine colours that stay apart for readers with any of the
  // common colour vision deficiencies.
  static const std::vector<std::string> colours = {"#cc6677", "#332288", "#ddcc77",
                                                   "#117733", "#88ccee", "#882255",
                                                   "#44aa99", "#999933", "#aa4499"};
  return colours;
}

std::vector<std::vector<std::size_t>> colourSubsets(const Placements& placements,
                                                    const std::vector<ColouredColumn>& columns) {
  const Groups groups = gather(placements, columns);
  const std::vector<std::vector<std::size_t>> neighbours = neighboursOf(groups, columns);
  // Runs parallel to `columns`, and so to `groups.groupOf`.
  std::vector<const DovelitionColumn*> placed;
  for (const ColouredColumn& column : columns) {
    placed.push_back(&placements.dovelitions[column.dovelition]);
  }
  Colouring colouring(groups, neighbours, placed);
  for (std::size_t c = 0; c < columns.size(); ++c) colouring.colourColumn(c, columns[c]);

  std::vector<std::vector<std::size_t>> colours;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    auto& column = colours.emplace_back();
    // Every group has its colour by now, because `colourColumn` goes through all subsets of a
    // column, including those without runs.
    for (const std::size_t group : groups.groupOf[c]) column.push_back(colouring.colourOf(group));
  }
  return colours;
}

}  // namespace dovel
