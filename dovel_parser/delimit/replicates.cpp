/*
 * Runs a delimitation method on a main tree and, when replicate trees are given, on each of those
 * too, to measure how often the main groups come back. The tips of the main tree are numbered
 * once, and that index serves to check the replicates and to compare partitions. Worker threads
 * take replicates from a shared counter and write into slots of their own; after the join the
 * outcomes become a support per group, a distribution of species counts and report entries.
 * Replicate files are read here as well, with large Newick texts cut between trees and parsed in
 * parallel.
 */
#include "dovel_parser/delimit/replicates.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"

namespace dovel::delimit {
namespace {

// In compare it marks a tip that the replicate's delimitation put in no species.
constexpr std::uint32_t kNone = PhyloTree::kNone;

using TipIndex = std::unordered_map<std::string_view, std::uint32_t>;

// The main tree's tips, numbered in tree order.
TipIndex indexTips(const PhyloTree& tree) {
  // The keys are views of the tree's own labels, so the tree must outlive the index and keep its
  // labels unchanged. A repeated label keeps its first number and does not use up another, so the
  // numbers stay dense from 0 and can index vectors of size index.size().
  TipIndex index;
  for (const std::uint32_t tip : tree.tips()) {
    index.emplace(tree.nodes[tip].label, static_cast<std::uint32_t>(index.size()));
  }
  return index;
}

FilePlace placeOfTree(const std::string& name, const PhyloTree& tree) {
  if (tree.nodes.empty()) return FilePlace{name, 0, 0};
  return FilePlace{name, tree.nodes[0].line, tree.nodes[0].column};
}

// Refuses a replicate whose tips are not the main tree's, naming one that differs.
void checkTips(const PhyloTree& replicate, std::size_t number, const TipIndex& main,
               const std::string& name) {
  // Counts distinct tips, so a label written twice in the replicate cannot make up for a missing
  // one.
  std::vector<char> seen(main.size(), 0);
  std::size_t found = 0;
  const std::string which = "replicate tree " + std::to_string(number);
  for (const std::uint32_t tip : replicate.tips()) {
    const auto at = main.find(replicate.nodes[tip].label);
    if (at == main.end()) {
      throw FormatError(placeOfTree(name, replicate),
                        which + " has the tip " + quoteForMessage(replicate.nodes[tip].label) +
                            ", which the main tree does not have");
    }
    if (!seen[at->second]) ++found;
    seen[at->second] = 1;
  }
  if (found == main.size()) return;
  // The first missing tip in the main tree's order, so that the message does not depend on the
  // order of a hash table.
  std::vector<std::string_view> byIndex(main.size());
  // Turns the map round, from number to label. Fewer tips were found than the index holds, so the
  // loop below meets an unseen one and throws.
  for (const auto& [label, index] : main) byIndex[index] = label;
  for (std::size_t index = 0; index < byIndex.size(); ++index) {
    if (seen[index]) continue;
    throw FormatError(placeOfTree(name, replicate),
                      which + " lacks the tip " + quoteForMessage(std::string(byIndex[index])) +
                          " of the main tree");
  }
}

// What one replicate's delimitation says: for each group of the main delimitation whether it
// holds exactly that group's members, and how many species it has.
struct ReplicateOutcome {
  // One 0 or 1 per main group, in the main partition's order; delimit adds these up directly.
  std::vector<char> holds;
  std::size_t species = 0;
};

// Two groups are equal when they have the same size and every member of the main one lies in a
// single replicate species. For a main group {A, B}, the replicate species {A, B, C} fails on
// size, 3 against 2, while {A, B} holds. This needs no sorting of members and takes time linear in
// the number of tips.
ReplicateOutcome compare(const ImportedPartition& main, const ImportedPartition& replicate,
                         const TipIndex& tips) {
  // Each tip's species in the replicate, and the size of each.
  std::vector<std::uint32_t> speciesOf(tips.size(), kNone);
  std::vector<std::size_t> sizes(replicate.groups.size(), 0);
  for (std::uint32_t g = 0; g < replicate.groups.size(); ++g) {
    for (const ImportedMember& member : replicate.groups[g].members) {
      const auto at = tips.find(member.id);
      if (at == tips.end()) continue;
      speciesOf[at->second] = g;
      ++sizes[g];
    }
  }
  ReplicateOutcome outcome;
  outcome.species = replicate.groups.size();
  outcome.holds.assign(main.groups.size(), 0);
  for (std::size_t g = 0; g < main.groups.size(); ++g) {
    const auto& members = main.groups[g].members;
    if (members.empty()) continue;
    const std::uint32_t first = speciesOf[tips.at(members.front().id)];
    // A tip can be without a species when the method cropped it as part of an outgroup. The test
    // for kNone must come first, since kNone is no index into sizes.
    if (first == kNone || sizes[first] != members.size()) continue;
    bool same = true;
    for (const ImportedMember& member : members) {
      if (speciesOf[tips.at(member.id)] != first) {
        same = false;
        break;
      }
    }
    outcome.holds[g] = same ? 1 : 0;
  }
  return outcome;
}

// Needs at least one outcome: the median and the ranks index into the sorted counts. delimit
// returns before this call when there are no replicates.
SpeciesCounts countSpecies(const std::vector<ReplicateOutcome>& outcomes, std::size_t main) {
  SpeciesCounts counts;
  counts.replicates = outcomes.size();
  counts.pointEstimate = main;
  std::vector<std::size_t> sorted;
  sorted.reserve(outcomes.size());
  for (const ReplicateOutcome& outcome : outcomes) sorted.push_back(outcome.species);
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  // With an even number of replicates the two middle values are averaged: 3, 4, 6, 9 gives 5.
  counts.median =
      n % 2 == 1
          ? static_cast<double>(sorted[n / 2])
          : (static_cast<double>(sorted[n / 2 - 1]) + static_cast<double>(sorted[n / 2])) / 2.0;
  // Nearest rank: the smallest value with at least 2.5 % of the replicates at or below it, and
  // the smallest with at least 97.5 %.
  auto rank = [&](double share) {
    // Ranks count from 1, hence r - 1. For 100 replicates the low end is ceil(2.5) = 3, index 2,
    // and the high end ceil(97.5) = 98, index 97. The small subtraction keeps a product that
    // rounding left just above a whole number from moving up a rank.
    const auto r = static_cast<std::size_t>(std::ceil(share * static_cast<double>(n) - 1e-9));
    return sorted[std::min(n - 1, r == 0 ? 0 : r - 1)];
  };
  counts.low = rank(0.025);
  counts.high = rank(0.975);
  // Equal values are neighbours after the sort, so comparing with the last entry is enough: 3, 3,
  // 5 gives (3, 2) and (5, 1).
  for (const std::size_t value : sorted) {
    if (counts.counts.empty() || counts.counts.back().first != value) {
      counts.counts.emplace_back(value, 0);
    }
    ++counts.counts.back().second;
  }
  return counts;
}

// Call it once counts and support are filled: the optional is dereferenced unchecked, and support
// is read by the index of the group.
void reportSupport(Delimitation& delimitation) {
  Map& report = delimitation.result.report;
  const SpeciesCounts& counts = *delimitation.counts;
  report.set("replicates", static_cast<std::int64_t>(counts.replicates));
  Map distribution;
  distribution.set("point estimate", static_cast<std::int64_t>(counts.pointEstimate));
  distribution.set("median", counts.median);
  distribution.set("95 % interval low", static_cast<std::int64_t>(counts.low));
  distribution.set("95 % interval high", static_cast<std::int64_t>(counts.high));
  Map perCount;
  for (const auto& [species, replicates] : counts.counts) {
    perCount.set(std::to_string(species), static_cast<std::int64_t>(replicates));
  }
  distribution.set("replicates per count", std::move(perCount));
  report.set("species over the replicates", std::move(distribution));
  Map support;
  const auto& groups = delimitation.result.partition.groups;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    support.set(groups[g].label, delimitation.support[g]);
  }
  report.set("support", std::move(support));
}

// Where Newick text can be cut between trees: the start of each line whose previous line ended a
// tree (its last ';' outside comments and quoted labels, followed only by blanks or comments),
// with the number of that line, counted from 0.
struct Cut {
  std::size_t at;
  std::uint64_t line;
};

std::vector<Cut> cutsBetweenTrees(std::string_view text) {
  std::vector<Cut> cuts;
  std::size_t depth = 0;  // of comments in square brackets, which nest
  bool quoted = false;
  bool ended = false;  // a tree ended on this line and nothing but blanks or comments came after
  std::uint64_t line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Counted before the quote and comment branches skip the character, so breaks inside those
    // count too, and a cut made below already carries the number of the line it starts.
    if (c == '\n') ++line;
    if (quoted) {
      // A quote written twice closes and opens again, which leaves the label quoted.
      if (c == '\'') quoted = false;
      continue;
    }
    if (depth > 0) {
      if (c == '[') ++depth;
      if (c == ']') --depth;
      continue;
    }
    switch (c) {
      case '\'':
        quoted = true;
        ended = false;
        break;
      // `ended` is left as it is: a comment after the ';' does not spoil the cut, which then falls
      // at the first line break after the comment closes.
      case '[':
        depth = 1;
        break;
      case ';':
        ended = true;
        break;
      case '\n':
        if (ended) cuts.push_back(Cut{i + 1, line});
        ended = false;
        break;
      case ' ':
      case '\t':
      case '\r':
        break;
      // Any other character belongs to a tree, so a line on which a new tree begins after the ';'
      // gives no cut.
      default:
        ended = false;
    }
  }
  return cuts;
}

// The trees of the text, Newick read in parts on several threads, NEXUS in one.
std::vector<PhyloTree> readTreesOnThreads(std::string_view text, const std::string& name,
                                          std::size_t threads) {
  // hardware_concurrency may return 0 when the number is not known, hence the lower bound of 1.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  constexpr std::size_t kSmallest = 4096;  // not worth a thread
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t' || text[first] == '\n' ||
                                 text[first] == '\r')) {
    ++first;
  }
  std::string start(text.substr(first, 6));
  for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool nexus = start == "#nexus";
  // NEXUS ends its commands with ';' as well, so cuts found by that sign could fall inside a
  // block.
  if (threads == 1 || text.size() < kSmallest || nexus) return readTrees(text, name);
  const std::vector<Cut> cuts = cutsBetweenTrees(text);
  if (cuts.empty()) return readTrees(text, name);
  // Parts of about equal size, each from a cut (or the start) to the next part's cut.
  struct Part {
    std::size_t begin, end;
    std::uint64_t line;
  };
  std::vector<Part> parts;
  std::size_t begin = 0;
  std::uint64_t line = 0;
  // The added 1 makes threads * share larger than the text, so there are never more parts than
  // threads. With 10000 bytes and 4 threads the share is 2501: three parts at most can reach it,
  // and the rest is the fourth.
  const std::size_t share = text.size() / threads + 1;
  for (const Cut& cut : cuts) {
    if (cut.at - begin >= share) {
      parts.push_back(Part{begin, cut.at, line});
      begin = cut.at;
      line = cut.line;
    }
  }
  parts.push_back(Part{begin, text.size(), line});

  std::vector<std::vector<PhyloTree>> read(parts.size());
  std::vector<std::exception_ptr> failures(parts.size());
  // Each call writes only to read[p] and failures[p], so no lock is needed. Exceptions are stored
  // because one that left a thread's function would end the program.
  auto readPart = [&](std::size_t p) {
    const Part& part = parts[p];
    try {
      read[p] = readNewick(text.substr(part.begin, part.end - part.begin), name);
    } catch (const FormatError& error) {
      // Without a line there is nothing to move, so the error is kept unchanged.
      if (!error.hasPlace() || error.line() == 0) {
        failures[p] = std::current_exception();
        return;
      }
      // The part begins a line, so only the line needs moving.
      failures[p] = std::make_exception_ptr(
          FormatError(FilePlace{name, error.line() + part.line, error.column()}, error.reason()));
      return;
    } catch (...) {
      failures[p] = std::current_exception();
      return;
    }
    for (PhyloTree& tree : read[p]) {
      for (PhyloTree::Node& node : tree.nodes) {
        if (node.line != 0) node.line += static_cast<std::uint32_t>(part.line);
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t p = 1; p < parts.size(); ++p) pool.emplace_back(readPart, p);
  // The calling thread reads the first part itself, so the pool holds one thread fewer than there
  // are parts.
  readPart(0);
  for (std::thread& thread : pool) thread.join();
  // Looked at in the order of the parts, so the failure from the earliest part of the text is the
  // one reported. All threads are joined by then, as they use the locals by reference.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  std::vector<PhyloTree> trees;
  // Joining in part order restores the order of the file, on which the burn-in and the replicate
  // numbers depend.
  for (std::vector<PhyloTree>& part : read) {
    for (PhyloTree& tree : part) trees.push_back(std::move(tree));
  }
  return trees;
}

}  // namespace

Delimitation delimit(const Method& method, const MethodInputs& inputs, const Settings& settings) {
  Delimitation delimitation;
  delimitation.result = method.run(inputs, settings);
  // Without replicates the main delimitation is returned alone, with counts unset and no support
  // added.
  if (!inputs.replicates || inputs.replicates->empty() || !inputs.tree) return delimitation;

  const std::vector<PhyloTree>& replicates = *inputs.replicates;
  const TipIndex tips = indexTips(*inputs.tree);
  // All replicates are checked before a thread starts, so a wrong tip is reported before any
  // replicate is delimited. Numbers in messages count from 1.
  for (std::size_t r = 0; r < replicates.size(); ++r) {
    checkTips(replicates[r], r + 1, tips, inputs.replicatesName);
  }

  std::size_t threads = inputs.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::min(threads, replicates.size());

  std::vector<ReplicateOutcome> outcomes(replicates.size());
  std::vector<std::exception_ptr> failures(replicates.size());
  // Handing out one index at a time keeps the threads busy even when some replicates take longer
  // than others.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::size_t done = 0;
  std::mutex progressLock;
  auto cancelled = [&] { return inputs.cancel && inputs.cancel->load(); };
  auto work = [&] {
    // Both flags are looked at between replicates only; one that has begun runs to its end.
    while (!failed.load() && !cancelled()) {
      const std::size_t r = next.fetch_add(1);
      if (r >= replicates.size()) return;
      try {
        MethodInputs one;
        one.name = inputs.replicatesName;
        one.tree = &replicates[r];
        const MethodResult result = method.run(one, settings);
        outcomes[r] = compare(delimitation.result.partition, result.partition, tips);
      } catch (...) {
        failures[r] = std::current_exception();
        failed.store(true);
        return;
      }
      if (inputs.progress) {
        // The lock covers the increment and the call, so the callback runs on one thread at a time
        // and sees the count rise by one each time. That thread may be a worker.
        const std::lock_guard<std::mutex> lock(progressLock);
        inputs.progress(++done, replicates.size());
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();

  // The first replicate in file order that failed, whatever thread met it first.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  // Comes after the failures, so a real error wins over a cancellation. It must come before the
  // sums: replicates that were not reached have an empty `holds`, which the loop below would
  // index.
  if (cancelled()) throw Cancelled("the delimitation of the replicate trees was cancelled");

  auto& groups = delimitation.result.partition.groups;
  delimitation.support.assign(groups.size(), 0.0);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::size_t holding = 0;
    for (const ReplicateOutcome& outcome : outcomes) holding += outcome.holds[g];
    // A group found in 95 of 100 replicates gets 0.95. The value is stored in the group as well as
    // in delimitation.support.
    delimitation.support[g] = static_cast<double>(holding) / static_cast<double>(replicates.size());
    groups[g].support = delimitation.support[g];
  }
  delimitation.result.partition.supportType = "support";
  delimitation.counts = countSpecies(outcomes, groups.size());
  reportSupport(delimitation);
  return delimitation;
}

std::vector<PhyloTree> readReplicateTrees(const std::filesystem::path& path, std::size_t burnin,
                                          std::size_t threads) {
  const std::string text = readWholeFile(path);
  std::vector<PhyloTree> trees = readTreesOnThreads(text, path.string(), threads);
  if (trees.empty()) {
    throw FormatError(FilePlace{path.string(), 0, 0}, "the file holds no tree");
  }
  // Refusing a burn-in equal to the number of trees leaves at least one replicate, and the bound
  // keeps the erase below within the vector.
  if (burnin >= trees.size()) {
    throw FormatError(FilePlace{path.string(), 0, 0}, "a burn-in of " + std::to_string(burnin) +
                                                          " leaves none of its " +
                                                          std::to_string(trees.size()) + " trees");
  }
  // Drops the trees at the front of the file: a burn-in of 100 out of 1000 leaves the last 900.
  trees.erase(trees.begin(), trees.begin() + static_cast<std::ptrdiff_t>(burnin));
  return trees;
}

}  // namespace dovel::delimit
