// The consensus of several partitions of a study: the subsets (as member sets) that occur
// identically in at least N of the chosen dovelitions, by default in more than half of them. Each
// consensus subset's support is the share of the chosen dovelitions that hold it; the individuals
// in no consensus subset stay unplaced.
//
// With N at most half of the dovelitions, subsets that qualify may overlap. They are then taken by
// falling vote: a subset that overlaps one already taken is left out, and of the subsets with one
// vote count that remain, those that overlap each other are all left out, and their individuals
// stay unplaced: no subset with fewer votes may take them, since the vote could not decide between
// the subsets that held them. With N above half, no two qualifying subsets can overlap, since each
// dovelition holds at most one of two overlapping sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/document/placement.h"

namespace dovel {

struct ConsensusOptions {
  // The dovelitions whose vote counts (positions in the placements); empty: all of them.
  std::vector<std::size_t> dovelitions;
  // The least number of them that must hold a subset; none: more than half. At most one of
  // minimum and minimumShare may be given.
  std::optional<std::size_t> minimum;
  // The least share of them (above 0, at most 1) that must hold a subset.
  std::optional<double> minimumShare;
};

struct Consensus {
  std::vector<std::size_t> dovelitions;  // the dovelitions that voted, positions in the placements
  std::size_t minimum = 0;               // the votes a subset needed
  struct Subset {
    std::vector<std::uint32_t> members;  // individuals' positions in the placements, ascending
    std::size_t votes = 0;
    double support = 0;  // votes over the dovelitions that voted
  };
  // In the order of their first member.
  std::vector<Subset> subsets;
  // Subsets that qualified and were left out for overlapping, by falling vote.
  std::vector<Subset> leftOut;
  // Every individual of the study that no consensus subset holds, in study order.
  std::vector<std::uint32_t> unplaced;
};

// Raises ValueError for a minimum of 0, one above the number of dovelitions that vote, a share
// outside (0, 1], both a minimum and a share, a dovelition given twice, or no dovelition to vote.
// Linear in the memberships of the voting dovelitions, plus sorting the qualifying subsets.
Consensus consensusOf(const Placements& placements, const ConsensusOptions& options = {});

// Appends the consensus to the study as a new dovelition labelled `label`, with subsets "1", "2",
// … scored by their support and `subset_score_type` "support", through the dataset's own
// operations. Raises ValueError when the consensus has no subset, or when a dovelition of the
// study already carries the label (or carries none, which the dataset's operations would also
// match), and leaves the study unchanged then.
void appendConsensus(Dovel& study, const Placements& placements, const Consensus& consensus,
                     const Text& label = Text("consensus"));

// A consensus as a user asks for it, by the names of the voting dovelitions.
struct ConsensusRequest {
  // Numbers or labels (resolveDovelition, document/dovelition_name.h); empty: every dovelition.
  std::vector<std::string> of;
  std::optional<std::size_t> minimum;
  std::optional<double> minimumShare;
  Text label = Text("consensus");
};

// consensusOf the dovelitions the request names, for the study that messages call `file`: every
// failure (a name that resolves to none, the checks of consensusOf) raises its error with a
// message that starts "FILE: ", the check's own error kept as its cause.
Consensus consensusOfStudy(const Placements& placements, const ConsensusRequest& request,
                           std::string_view file);

// appendConsensus under the request's label, with every message naming `file` the same way.
void appendConsensusToStudy(Dovel& study, const Placements& placements, const Consensus& consensus,
                            const ConsensusRequest& request, std::string_view file);

// Renderings of the consensus: the voting dovelitions, the subsets with their members and
// support, the subsets left out, and the individuals left unplaced.
std::string consensusText(const Placements& placements, const Consensus& consensus);
std::string consensusTsv(const Placements& placements, const Consensus& consensus);
std::string consensusJson(const Placements& placements, const Consensus& consensus);

}  // namespace dovel
