/*
 * Finds the member sets that recur across the voting dovelitions, settles overlaps between them by
 * vote, and can write the result back into a study or render it as text, TSV or JSON. The voters
 * and the vote threshold are fixed first, since the threshold may depend on how many vote; then
 * the sets that reach it are worked through one vote count at a time. The result holds positions
 * into the placements rather than names, so appending and rendering need the same placements the
 * consensus was computed from. The entry points that take a file name add only name resolution and
 * error prefixes around the plain functions.
 */
#include "dovel_parser/tools/consensus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <numeric>
#include <optional>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/number_text.h"
#include "dovel_parser/document/dovelition_name.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/tools/compare.h"
#include "dovel_parser/tools/table.h"

namespace dovel {
namespace {

std::vector<std::size_t> votingDovelitions(const Placements& placements,
                                           const ConsensusOptions& options) {
  // An empty choice becomes the positions 0 to n-1, so later code never has to treat "all" as a
  // special case.
  std::vector<std::size_t> voting = options.dovelitions;
  if (voting.empty()) {
    voting.resize(placements.dovelitions.size());
    std::iota(voting.begin(), voting.end(), std::size_t{0});
  }
  // Reached only when no choice was given and the placements hold no dovelition. It also keeps the
  // later division by the number of voters away from zero.
  if (voting.empty()) throw ValueError("a consensus needs at least one dovelition");
  std::vector<bool> seen(placements.dovelitions.size(), false);
  for (const std::size_t d : voting) {
    // The range check has to precede the look into `seen`, which has one slot per dovelition. The
    // message counts from 1, so position 4 is reported as dovelition 5.
    if (d >= placements.dovelitions.size()) {
      throw ValueError("a consensus of dovelition " + std::to_string(d + 1) +
                       ", which the study does not hold");
    }
    // A repeated position would raise the number of voters, and with it the threshold and the
    // divisor of every support, without adding an independent vote.
    if (seen[d]) {
      throw ValueError("dovelition " + quoteForMessage(placements.dovelitions[d].heading) +
                       " is given twice for the consensus");
    }
    seen[d] = true;
  }
  return voting;
}

// Turns the options into one absolute count between 1 and `voters`. It expects `voters` to be at
// least 1, which votingDovelitions ensures by throwing on an empty choice.
std::size_t votesNeeded(const ConsensusOptions& options, std::size_t voters) {
  if (options.minimum && options.minimumShare) {
    throw ValueError(
        "a consensus takes subsets held by at least a number of the dovelitions or by at "
        "least a share of them, not both");
  }
  if (options.minimum) {
    if (*options.minimum == 0 || *options.minimum > voters) {
      throw ValueError("a consensus of " + std::to_string(voters) +
                       " dovelitions takes subsets held by at least a number of them from 1 to " +
                       std::to_string(voters) + ", not " + std::to_string(*options.minimum));
    }
    return *options.minimum;
  }
  if (options.minimumShare) {
    const double share = *options.minimumShare;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(share > 0 && share <= 1)) {
      throw ValueError(
          "a consensus takes subsets held by at least a share above 0 and at most "
          "1 of the dovelitions, not " +
          formatReal(share));
    }
    // The least count whose share reaches it; a product that is a whole number but for the
    // rounding of the share (0.7 of 10 gives 7.000000000000001) asks for that number.
    const double product = share * static_cast<double>(voters);
    // Within 1e-9 of a whole number that number is used; otherwise the product is rounded up. A
    // share of 0.41 among 5 voters gives 2.05, hence 3 votes, while 0.7 among 10 gives 7 and not
    // 8.
    const double nearest = std::round(product);
    const std::size_t votes =
        static_cast<std::size_t>(std::abs(product - nearest) < 1e-9 ? nearest : std::ceil(product));
    // A tiny share can come out as 0 votes: 1e-12 of 5 lies within the tolerance of 0. The lower
    // bound lifts that to 1.
    return std::clamp<std::size_t>(votes, 1, voters);
  }
  // Integer division makes this a strict majority for even and odd counts: 4 voters need 3, 5 need
  // 3, and 1 needs 1.
  return voters / 2 + 1;  // more than half
}

}  // namespace

Consensus consensusOf(const Placements& placements, const ConsensusOptions& options) {
  Consensus consensus;
  consensus.dovelitions = votingDovelitions(placements, options);
  const std::size_t voters = consensus.dovelitions.size();
  consensus.minimum = votesNeeded(options, voters);
  const MemberSets sets = distinctMemberSets(placements, consensus.dovelitions);

  std::vector<std::uint32_t> qualifying;
  for (std::uint32_t k = 0; k < sets.size(); ++k) {
    if (sets.votes[k] >= consensus.minimum) qualifying.push_back(k);
  }
  // By falling vote; within a vote count, in the order the sets were first met.
  std::stable_sort(qualifying.begin(), qualifying.end(), [&sets](std::uint32_t a, std::uint32_t b) {
    // The strict comparison treats equal vote counts as equivalent, which lets the stable sort
    // keep their order. Sorting also puts equal counts side by side, as the grouping loop below
    // requires.
    return sets.votes[a] > sets.votes[b];
  });

  const std::size_t length = placements.individuals.size();
  // Per individual: taken into a consensus subset, or held back by a tie that could not be
  // decided; either way no later subset may hold it.
  std::vector<bool> claimed(length, false);
  // How many sets of the current group hold each individual. It needs no reset between groups:
  // everyone counted is claimed at the end of the same pass, so a later group cannot contain them
  // and never reads the old count.
  std::vector<std::uint32_t> candidatesHolding(length, 0);
  std::vector<std::uint32_t> taken;
  // The sets lie end to end in one member array; set k is the half-open range from offsets[k] to
  // offsets[k + 1].
  const auto membersOf = [&sets](std::uint32_t k) {
    return std::pair(sets.members.begin() + static_cast<std::ptrdiff_t>(sets.offsets[k]),
                     sets.members.begin() + static_cast<std::ptrdiff_t>(sets.offsets[k + 1]));
  };
  const auto makeSubset = [&](std::uint32_t k) {
    const auto [begin, end] = membersOf(k);
    return Consensus::Subset{std::vector<std::uint32_t>(begin, end), sets.votes[k],
                             static_cast<double>(sets.votes[k]) / static_cast<double>(voters)};
  };
  // Each pass handles one run of equal votes, from `at` up to but not including `end`, and then
  // jumps to the next run.
  for (std::size_t at = 0; at < qualifying.size();) {
    std::size_t end = at;
    while (end < qualifying.size() && sets.votes[qualifying[end]] == sets.votes[qualifying[at]]) {
      ++end;
    }
    // The sets of this vote count that overlap none taken before them.
    std::vector<std::uint32_t> group;
    for (std::size_t g = at; g < end; ++g) {
      const auto [begin, stop] = membersOf(qualifying[g]);
      // `claimed` does not change during this loop, so only sets with more votes can rule one out
      // here. Overlaps inside the group are judged afterwards, independently of their order.
      if (std::none_of(begin, stop, [&claimed](std::uint32_t i) { return claimed[i]; })) {
        group.push_back(qualifying[g]);
      } else {
        consensus.leftOut.push_back(makeSubset(qualifying[g]));
      }
    }
    // Counting must finish for the whole group before any set is judged. With {1,2}, {2,3} and
    // {4,5} on equal votes, individual 2 is counted twice, so the first two are left out and {4,5}
    // is taken.
    for (const std::uint32_t k : group) {
      const auto [begin, stop] = membersOf(k);
      for (auto i = begin; i != stop; ++i) ++candidatesHolding[*i];
    }
    // Of these, the ones that overlap another with as many votes are all left out.
    for (const std::uint32_t k : group) {
      const auto [begin, stop] = membersOf(k);
      const bool tied =
          std::any_of(begin, stop, [&](std::uint32_t i) { return candidatesHolding[i] > 1; });
      if (tied) {
        consensus.leftOut.push_back(makeSubset(k));
      } else {
        taken.push_back(k);
      }
    }
    // Tied sets claim their members too, not just the taken ones. If {1,2} and {2,3} tie at 2
    // votes, a set {1} with 1 vote is then left out even though 1 was in no taken subset.
    for (const std::uint32_t k : group) {
      const auto [begin, stop] = membersOf(k);
      for (auto i = begin; i != stop; ++i) claimed[*i] = true;
    }
    at = end;
  }

  // Kept apart from `claimed`, which also marks individuals held back by a tie; those must still
  // be listed as unplaced.
  std::vector<bool> placed(length, false);
  for (const std::uint32_t k : taken) {
    consensus.subsets.push_back(makeSubset(k));
    for (const std::uint32_t i : consensus.subsets.back().members) placed[i] = true;
  }
  // Taken subsets share no individual, so their first members differ and the order is unambiguous.
  // This order also gives the subsets their numbers in the renderings and in the appended
  // dovelition.
  std::sort(consensus.subsets.begin(), consensus.subsets.end(),
            [](const Consensus::Subset& a, const Consensus::Subset& b) {
              return a.members.front() < b.members.front();
            });
  for (std::uint32_t i = 0; i < length; ++i) {
    if (!placed[i]) consensus.unplaced.push_back(i);
  }
  return consensus;
}

// All checks here run before the first write, so a refusal from them comes before the study is
// touched.
void appendConsensus(Dovel& study, const Placements& placements, const Consensus& consensus,
                     const Text& label) {
  if (label.isNull()) throw ValueError("a consensus dovelition needs a label");
  // A dovelition without subsets is no partition, and neither form could write it.
  if (consensus.subsets.empty()) {
    throw ValueError("no subset is held by at least " + std::to_string(consensus.minimum) +
                     " of the " + std::to_string(consensus.dovelitions.size()) +
                     " dovelitions: there is no consensus to append");
  }
  if (const Value* dovelitions = study.dovelDict().find(keys::dovelitions)) {
    if (const Map* records = dovelitions->mapOrNull()) {
      for (const Entry& entry : *records) {
        // An entry that is not a map yields a null record, and both tests below pass over it.
        const Map* record = entry.value.mapOrNull();
        const Value* stored = record ? record->find(keys::label) : nullptr;
        if (record && !stored) {
          throw ValueError("dovelition " + quoteForMessage(entry.key.view()) +
                           " has no label, and a new dovelition could not be told from it");
        }
        if (stored && stored->isText() && stored->asText() == label) {
          throw ValueError("the study already has a dovelition labelled " +
                           quoteForMessage(label.view()) + ": give the consensus another label");
        }
      }
    }
  }
  // The dovelition is added first, then each subset, then its individuals, because each later call
  // refers to the earlier ones by label.
  study.addDovelition(label, Text(), {{keys::subsetScoreType, Value(Text("support"))}});
  for (std::size_t s = 0; s < consensus.subsets.size(); ++s) {
    const Consensus::Subset& subset = consensus.subsets[s];
    const Text subsetLabel(std::to_string(s + 1));
    study.addSubset(label, subsetLabel, {{keys::score, Value(subset.support)}});
    for (const std::uint32_t member : subset.members) {
      // Members are stored as positions and translated back to the individual's name here; `at`
      // throws on a position outside the placements instead of reading past the end.
      study.addSubsetIndividual(label, subsetLabel, placements.individuals.at(member));
    }
  }
}

// ---- Renderings ----

namespace {

std::string individualText(const Placements& placements, std::uint32_t individual) {
  return messageLine(escapeForTsv(placements.individuals[individual].view()));
}

std::string membersText(const Placements& placements, const std::vector<std::uint32_t>& members) {
  std::string text;
  for (const std::uint32_t member : members) {
    if (!text.empty()) text += ", ";
    text += individualText(placements, member);
  }
  return text;
}

void writeMembers(JsonWriter& json, const Placements& placements,
                  const std::vector<std::uint32_t>& members) {
  json.beginArray();
  for (const std::uint32_t member : members) json.value(Value(placements.individuals[member]));
  json.endArray();
}

// The count is cast to a signed 64-bit integer before it is wrapped in a Value.
void writeCount(JsonWriter& json, std::size_t count) {
  json.value(Value(static_cast<std::int64_t>(count)));
}

// One subset of the report: its number where it is one of the consensus's subsets (the left out
// have none), its support, its votes and its members.
void writeSubset(JsonWriter& json, const Placements& placements, const Consensus::Subset& subset,
                 const std::optional<std::string>& number) {
  json.beginObject();
  // Without a number the key is omitted altogether, not written as null.
  if (number) {
    json.key("subset");
    json.value(Value(Text(*number)));
  }
  json.key("support");
  json.value(Value(subset.support));
  json.key("votes");
  writeCount(json, subset.votes);
  json.key("members");
  writeMembers(json, placements, subset.members);
  json.endObject();
}

}  // namespace

std::string consensusText(const Placements& placements, const Consensus& consensus) {
  const std::size_t voters = consensus.dovelitions.size();
  std::string out =
      "consensus of " + std::to_string(voters) + (voters == 1 ? " dovelition (" : " dovelitions (");
  for (std::size_t d = 0; d < consensus.dovelitions.size(); ++d) {
    if (d) out += ", ";
    out += messageLine(escapeForTsv(placements.dovelitions[consensus.dovelitions[d]].heading));
  }
  out += "): subsets held by at least " + std::to_string(consensus.minimum) + '\n';
  for (std::size_t s = 0; s < consensus.subsets.size(); ++s) {
    const Consensus::Subset& subset = consensus.subsets[s];
    out += "subset " + std::to_string(s + 1) + ", support " + threeDecimals(subset.support) + " (" +
           std::to_string(subset.votes) + "): " + membersText(placements, subset.members) + '\n';
  }
  if (consensus.subsets.empty()) out += "no subset is held by enough dovelitions\n";
  for (const Consensus::Subset& subset : consensus.leftOut) {
    out += "left out for overlapping, support " + threeDecimals(subset.support) + " (" +
           std::to_string(subset.votes) + "): " + membersText(placements, subset.members) + '\n';
  }
  // The count is written even when it is zero, giving "unplaced (0)" with no list after it.
  out += "unplaced (" + std::to_string(consensus.unplaced.size()) + ")";
  if (!consensus.unplaced.empty()) out += ": " + membersText(placements, consensus.unplaced);
  out += '\n';
  return out;
}

// The number of subsets serves as the "unplaced" mark in `subsetOf`, since valid indices stop one
// below it. Subsets are disjoint, so no entry is assigned twice.
std::string consensusTsv(const Placements& placements, const Consensus& consensus) {
  // One row per individual of the study, in study order: its consensus subset and support, or
  // empty cells where it stays unplaced.
  std::vector<std::size_t> subsetOf(placements.individuals.size(), consensus.subsets.size());
  for (std::size_t s = 0; s < consensus.subsets.size(); ++s) {
    for (const std::uint32_t member : consensus.subsets[s].members) subsetOf[member] = s;
  }
  std::string out = "individual\tsubset\tsupport\tvotes\n";
  for (std::size_t i = 0; i < placements.individuals.size(); ++i) {
    out += escapeForTsv(placements.individuals[i].view());
    out += '\t';
    if (subsetOf[i] < consensus.subsets.size()) {
      const Consensus::Subset& subset = consensus.subsets[subsetOf[i]];
      out += std::to_string(subsetOf[i] + 1) + '\t' + formatReal(subset.support) + '\t' +
             std::to_string(subset.votes);
    } else {
      // Together with the tab already written after the name, this makes three empty cells and
      // keeps the row at four columns.
      out += "\t\t";
    }
    out += '\n';
  }
  return out;
}

std::string consensusJson(const Placements& placements, const Consensus& consensus) {
  std::string out;
  JsonWriter json(out);
  json.beginObject();
  json.key("dovelitions");
  json.beginArray();
  for (const std::size_t d : consensus.dovelitions) {
    // Writes the dovelition's own `number` from the placements, not its position in the vector.
    json.value(Value(placements.dovelitions[d].number));
  }
  json.endArray();
  json.key("minimum");
  writeCount(json, consensus.minimum);
  json.key("subsets");
  json.beginArray();
  for (std::size_t s = 0; s < consensus.subsets.size(); ++s) {
    writeSubset(json, placements, consensus.subsets[s], std::to_string(s + 1));
  }
  json.endArray();
  json.key("left_out");
  json.beginArray();
  for (const Consensus::Subset& subset : consensus.leftOut) {
    writeSubset(json, placements, subset, std::nullopt);
  }
  json.endArray();
  json.key("unplaced");
  writeMembers(json, placements, consensus.unplaced);
  json.endObject();
  return out;
}

// ---- As a user asks for it ----

namespace {

// Runs `step`, giving each of its errors the file's name in front and itself as the cause.
template <typename Step>
auto namingFile(std::string_view file, Step&& step) {
  try {
    // Returning the call directly lets the same template serve steps that yield a Consensus and
    // steps that return nothing.
    return step();
  } catch (const LookupError& error) {
    // Has to be called inside the handler, where the caught error is the current exception and can
    // be attached as the cause. Errors of types not caught here pass through without the prefix.
    std::throw_with_nested(LookupError(escapeForMessage(file) + ": " + error.what()));
  } catch (const ValueError& error) {
    std::throw_with_nested(ValueError(escapeForMessage(file) + ": " + error.what()));
  }
}

}  // namespace

Consensus consensusOfStudy(const Placements& placements, const ConsensusRequest& request,
                           std::string_view file) {
  ConsensusOptions options;
  options.minimum = request.minimum;
  options.minimumShare = request.minimumShare;
  for (const std::string& name : request.of) {
    // Runs outside namingFile because the resolver is handed the file name itself. A number and a
    // label that name the same dovelition resolve to one position, which consensusOf then refuses
    // as given twice.
    options.dovelitions.push_back(resolveDovelition(placements, name, file));
  }
  return namingFile(file, [&] { return consensusOf(placements, options); });
}

void appendConsensusToStudy(Dovel& study, const Placements& placements, const Consensus& consensus,
                            const ConsensusRequest& request, std::string_view file) {
  namingFile(file, [&] { appendConsensus(study, placements, consensus, request.label); });
}

}  // namespace dovel
