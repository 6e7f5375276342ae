/*
 * Maps import formats to names and back, numbers ids, and gathers one partition at a time while a
 * file is read. A reader gets a group's position from group() or newGroup(), hands it to place()
 * with each id of that group, and ends with take(). The IdIndex is the caller's and take() leaves
 * it alone, so an id keeps its index for the next partition, while labels and placements start
 * afresh.
 */
#include "dovel_parser/import/partition.h"

#include <algorithm>

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/import_text.h"
#include "dovel_parser/import/layouts.h"

namespace dovel {

const char* importFormatName(ImportFormat format) noexcept {
  // data() carries no length, so the layout's name has to end in a NUL for callers that use the
  // result as a C string.
  return importLayout(format).name.data();
}

std::optional<ImportFormat> importFormatFromName(std::string_view name) noexcept {
  for (const ImportLayout& layout : importLayouts()) {
    if (name == layout.name) return layout.format;
  }
  return std::nullopt;
}

std::size_t ImportedPartition::placed() const noexcept {
  std::size_t count = 0;
  for (const ImportedGroup& group : groups) count += group.members.size();
  return count;
}

std::uint32_t IdIndex::indexOf(std::string_view id) {
  const auto found = indices_.find(id);
  if (found != indices_.end()) return found->second;
  // The size before insertion is the next free index: the first id gets 0, the second 1, without
  // gaps, so callers can keep per-id data in plain vectors.
  const auto index = static_cast<std::uint32_t>(indices_.size());
  indices_.emplace(std::string(id), index);
  return index;
}

PartitionCollector::PartitionCollector(const std::string& fileName, const char* grouping,
                                       IdIndex& ids)
    : fileName_(fileName), grouping_(grouping), ids_(ids) {}

void PartitionCollector::checkLabel(std::string_view label, std::size_t line) const {
  if (!unicode::isValidUtf8(label)) {
    failAt(fileName_, line,
           std::string("the ") + grouping_ + " " + shownText(label) + " is not UTF-8 text");
  }
}

std::size_t PartitionCollector::group(std::string_view label, std::size_t line) {
  // The position stored is the one a new group is about to take; for a label met before, the map
  // keeps the old position.
  const auto [found, isNew] = groupOf_.try_emplace(std::string(label), partition_.groups.size());
  if (isNew) {
    checkLabel(label, line);
    ImportedGroup& group = partition_.groups.emplace_back();
    group.label = label;
    group.line = line;
  }
  return found->second;
}

// Unlike group(), refuses a label met before and names the line of its first use.
std::size_t PartitionCollector::newGroup(std::string label, std::size_t line,
                                         std::optional<double> support) {
  const auto [found, isNew] = groupOf_.try_emplace(label, partition_.groups.size());
  if (!isNew) {
    failAt(fileName_, line,
           std::string(grouping_) + " " + shownText(label) + " is listed twice (also on line " +
               std::to_string(partition_.groups[found->second].line) + ")");
  }
  checkLabel(label, line);
  ImportedGroup& group = partition_.groups.emplace_back();
  group.label = std::move(label);
  group.line = line;
  group.support = support;
  return partition_.groups.size() - 1;
}

void PartitionCollector::place(std::size_t group, std::string_view id, std::uint32_t index,
                               std::size_t line) {
  if (id.empty()) failAt(fileName_, line, "an empty id");
  // Grows to all ids numbered so far: with 5 ids known and index 2 it makes 5 slots, so fewer
  // calls have to resize.
  if (placed_.size() <= index) placed_.resize(std::max<std::size_t>(ids_.size(), index + 1));
  Placed& placed = placed_[index];
  if (placed.line != 0) {
    const std::string& before = partition_.groups[placed.group].label;
    const std::string& now = partition_.groups[group].label;
    if (placed.group == group) {
      failAt(fileName_, line,
             shownText(id) + " is listed twice in " + grouping_ + " " + shownText(now) +
                 " (also on line " + std::to_string(placed.line) + ")");
    }
    failAt(fileName_, line,
           shownText(id) + " is given " + grouping_ + " " + shownText(now) + " here and " +
               grouping_ + " " + shownText(before) + " on line " + std::to_string(placed.line));
  }
  if (!unicode::isValidUtf8(id)) {
    failAt(fileName_, line, "the id " + shownText(id) + " is not UTF-8 text");
  }
  placed.line = line;
  placed.group = group;
  partition_.groups[group].members.push_back({std::string(id), line, index});
}

ImportedPartition PartitionCollector::take(std::string name) {
  ImportedPartition partition = std::move(partition_);
  partition.name = std::move(name);
  partition_ = ImportedPartition();
  groupOf_.clear();
  // The slots are cleared but kept, since ids_ still gives the same indices for the next
  // partition.
  std::fill(placed_.begin(), placed_.end(), Placed());
  return partition;
}

}  // namespace dovel
