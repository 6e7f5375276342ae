// Where the records of a document stood in the text they were read from, for tools that report on
// a study by file and line (the check of a study).
//
// Reading keeps no positions unless asked: `read(source, options)` with `options.positions` (or a
// reader made with those options) returns them in `ReadStudy::positions`. A read without them
// records nothing: the document builder then hands every place to a recorder that does nothing.
//
// Records are found by their positions in document order: the n-th individual of the document's
// `individuals`, the m-th membership of the s-th subset of the d-th dovelition, and so on (all
// counted from 0). When a later record of a text replaced an earlier one under the same key, the
// place is the later record's, whose content the document holds.
//
// The places:
// - XML: the line and column (both from 1) where the element's start tag begins: `individual`,
//   `type`, `dovelition`, `subset`, the `individual` of a subset, `coordinates`.
// - Matricial (line only, column 0): an individual and each of its memberships, the line of its
//   row in the individual_assignment block; a dovelition, the line of n_dovelitions; a subset,
//   the line of its dovelition's n_subsets entry. The form has no type records and no locations.
//   What the form declares but the document does not keep is read beside the positions, as
//   MatricialDeclarations (`ReadStudy::declarations`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dovel {

// A place in a text: the line (from 1) and, for XML, the column (from 1); 0 where not known.
struct SourcePlace {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  bool known() const noexcept { return line != 0; }
};

// What a Matricial file declares that its dataset does not keep, as its reader saw it.
struct MatricialDeclarations {
  // A statement: the line it stands on (0: absent; the last line when the statement is given on
  // several) and how many per-dovelition entries it gives.
  struct Statement {
    std::uint64_t line = 0;
    std::size_t entries = 0;
  };
  std::size_t dovelitionCount = 0;  // the count of n_dovelitions (0 when it is not positive)
  Statement labels;                 // the label list of n_dovelitions
  Statement subsetCounts;           // n_subsets
  // Per dovelition, the number of subset scores its n_subsets entry gives (0 without scores).
  std::vector<std::size_t> subsetScores;
  Statement subsetScoreTypes;
  Statement dovelitionScoreTypes;
  Statement individualScoreTypes;
  // n_individuals, which the reader does not read otherwise: its line, and each entry as
  // written, trimmed (empty when the statement is absent or gives nothing).
  Statement individualCounts;
  std::vector<std::string> individualCountTexts;
};

struct SourcePositions {
  struct Dovelition {
    SourcePlace place;
    std::vector<SourcePlace> subsets;               // by subset position
    std::vector<std::vector<SourcePlace>> members;  // by subset position, then member position
  };

  std::vector<SourcePlace> individuals;         // by individual position
  std::vector<std::vector<SourcePlace>> types;  // by individual position, then type position
  std::vector<Dovelition> dovelitions;          // by dovelition position
  std::vector<SourcePlace> locations;           // by location position

  // The place of a record, unknown (line 0) for a position nothing was recorded for.
  SourcePlace individual(std::size_t n) const noexcept { return at(individuals, n); }
  SourcePlace type(std::size_t n, std::size_t t) const noexcept {
    return n < types.size() ? at(types[n], t) : SourcePlace{};
  }
  SourcePlace dovelition(std::size_t d) const noexcept {
    return d < dovelitions.size() ? dovelitions[d].place : SourcePlace{};
  }
  SourcePlace subset(std::size_t d, std::size_t s) const noexcept {
    return d < dovelitions.size() ? at(dovelitions[d].subsets, s) : SourcePlace{};
  }
  SourcePlace membership(std::size_t d, std::size_t s, std::size_t m) const noexcept {
    if (d >= dovelitions.size() || s >= dovelitions[d].members.size()) return {};
    return at(dovelitions[d].members[s], m);
  }
  SourcePlace location(std::size_t l) const noexcept { return at(locations, l); }

  // Records the place of the record at `position` of a list, growing the list as needed.
  static void put(std::vector<SourcePlace>& places, std::size_t position, SourcePlace place) {
    if (position >= places.size()) places.resize(position + 1);
    places[position] = place;
  }

 private:
  static SourcePlace at(const std::vector<SourcePlace>& places, std::size_t n) noexcept {
    return n < places.size() ? places[n] : SourcePlace{};
  }
};

}  // namespace dovel
