#include "dovel_parser/document/placement.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "dovel_parser/document/dataset.h"
#include "dovel_parser/document/layout.h"

namespace dovel {
namespace {

// The individuals of the study and the members it leaves out, each with its position.
class IndividualIndex {
 public:
  explicit IndividualIndex(const Map& individuals, Placements& placements)
      : individuals_(individuals), placements_(placements) {
    placements_.individuals.reserve(individuals.size());
    placements_.records.reserve(individuals.size());
    for (const Entry& entry : individuals) {
      placements_.individuals.push_back(entry.key);
      placements_.records.push_back(entry.value.mapOrNull());
    }
    placements_.listed = individuals.size();
  }

  // The position of a member of a subset, given the position after the subset's previous member
  // among the individuals. A subset usually lists its members in the order of the individuals,
  // sharing their ids: the few individuals from there on are tried first, by identity of the
  // shared id, which reads no characters; the table of the individuals serves the rest.
  std::uint32_t positionOf(const Text& id, std::size_t from) {
    static constexpr std::size_t kLookAhead = 32;
    const std::size_t end = std::min(individuals_.size(), from + kLookAhead);
    for (std::size_t position = from; position < end; ++position) {
      if (individuals_.entryAt(position).key.sameAs(id)) return static_cast<std::uint32_t>(position);
    }
    return positionOf(id);
  }

  // The position of the individual, adding a member left out of `individuals` on first sight.
  std::uint32_t positionOf(const Text& id) {
    const std::size_t listed = individuals_.positionOf(id);
    if (listed < individuals_.size()) return static_cast<std::uint32_t>(listed);
    if (id.isNull()) {
      // The null key (a membership without its ref) is one member of its own, apart from an id
      // that is empty text.
      if (!nullPosition_) {
        nullPosition_ = static_cast<std::uint32_t>(placements_.individuals.size());
        placements_.individuals.push_back(id);
        placements_.records.push_back(nullptr);
      }
      return *nullPosition_;
    }
    const auto [found, added] = outsiders_.try_emplace(
        std::string(id.view()), static_cast<std::uint32_t>(placements_.individuals.size()));
    if (added) {
      placements_.individuals.push_back(id);
      placements_.records.push_back(nullptr);
    }
    return found->second;
  }

 private:
  const Map& individuals_;
  Placements& placements_;
  std::unordered_map<std::string, std::uint32_t> outsiders_;
  std::optional<std::uint32_t> nullPosition_;
};

// Each column's heading: the dovelition's label; where several dovelitions share it, the label
// and the dovelition's number in brackets ("morph (2)"); without a label, "dovelition 2".
void nameColumns(std::vector<DovelitionColumn>& columns) {
  std::unordered_map<std::string_view, std::size_t> uses;
  for (const DovelitionColumn& column : columns) {
    if (!column.label.isNull()) ++uses[column.label.view()];
  }
  for (DovelitionColumn& column : columns) {
    if (column.label.isNull()) {
      column.heading = "dovelition " + column.number.str();
    } else if (uses[column.label.view()] > 1) {
      column.heading = column.label.str() + " (" + column.number.str() + ")";
    } else {
      column.heading = column.label.str();
    }
  }
}

}  // namespace

Placements placeIndividuals(const Map& document) {
  Placements placements;
  const DocumentView study(document);
  const Map& individuals = study.individuals();
  IndividualIndex index(individuals, placements);

  for (const DovelitionView dovelition : study.dovelitions()) {
    DovelitionColumn& column = placements.dovelitions.emplace_back();
    column.number = dovelition.number();
    if (const Value* label = dovelition.label(); label && label->isText()) {
      column.label = label->asText();
    }
    column.subsetOf.assign(individuals.size(), kUnplaced);
    column.membershipOf.assign(individuals.size(), nullptr);
    std::uint32_t subsetPosition = 0;
    for (const SubsetView subset : dovelition.subsets()) {
      column.subsetLabels.push_back(subset.label());
      std::size_t next = 0;  // the position after the previous member among the individuals
      for (const MembershipView member : subset.members()) {
        const std::uint32_t individual = index.positionOf(member.individual(), next);
        if (individual < individuals.size()) next = individual + 1;
        if (individual >= column.subsetOf.size()) {
          column.subsetOf.resize(individual + 1, kUnplaced);
          column.membershipOf.resize(individual + 1, nullptr);
        }
        if (column.subsetOf[individual] == kUnplaced) {
          column.subsetOf[individual] = subsetPosition;
          column.membershipOf[individual] = &member.record();
        } else {
          column.extraPlacements.push_back({individual, subsetPosition, &member.record()});
        }
      }
      ++subsetPosition;
    }
  }
  // Members left out of `individuals` that a later dovelition named lengthen every column.
  for (DovelitionColumn& column : placements.dovelitions) {
    column.subsetOf.resize(placements.individuals.size(), kUnplaced);
    column.membershipOf.resize(placements.individuals.size(), nullptr);
  }
  nameColumns(placements.dovelitions);
  return placements;
}

}  // namespace dovel
