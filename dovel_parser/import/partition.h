// A partition as an importer reads it from another program's result: its name in the file (when
// the file gives one), its groups with their labels and supports, and where each id stood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dovel {

// The layouts `dovel import` reads.
enum class ImportFormat { Table, Wide, Asap, Abgd, Ptp, Mptp, Gmyc, Bpp };

inline constexpr ImportFormat kImportFormats[] = {
    ImportFormat::Table, ImportFormat::Wide, ImportFormat::Asap, ImportFormat::Abgd,
    ImportFormat::Ptp,   ImportFormat::Mptp, ImportFormat::Gmyc, ImportFormat::Bpp};

// "table", "wide", "asap", …, as --format names them.
const char* importFormatName(ImportFormat format) noexcept;
std::optional<ImportFormat> importFormatFromName(std::string_view name) noexcept;

struct ImportedMember {
  std::string id;
  std::size_t line = 0;
  std::uint32_t index = 0;  // the same for every mention of the id in the file (IdIndex)
};

struct ImportedGroup {
  std::string label;
  std::optional<double> support;  // the program's support for the group, when it gives one
  std::size_t line = 0;           // where the group is named or first met
  std::vector<ImportedMember> members;
};

struct ImportedPartition {
  std::string name;  // the partition's own name in the file (a heading, a rank); may be empty
  std::string supportType;      // what the groups' supports are ("support"), when they have one
  std::optional<double> score;  // a score of the whole partition, when the program gives one
  std::string scoreType;
  std::vector<ImportedGroup> groups;
  // Ids the file lists without a group (an empty cell of a two-column table): individuals of
  // the study that this partition leaves unplaced.
  std::vector<ImportedMember> unplaced;
  std::size_t placed() const noexcept;
};

struct ImportedFile {
  std::string name;  // as messages name the file
  ImportFormat format = ImportFormat::Table;
  std::vector<ImportedPartition> partitions;
};

// The ids of one file, each numbered when first met, so that the partitions of a file (the columns
// of a wide table) share one look-up per id, and an import resolves each id of a file once.
class IdIndex {
 public:
  std::uint32_t indexOf(std::string_view id);
  std::size_t size() const noexcept { return indices_.size(); }
  void reserve(std::size_t count) { indices_.reserve(count); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> indices_;
};

// Fills one partition while a file is read: the groups in the order first met, each id in one
// group only. An id met twice is an error naming the file, both lines and what was listed
// (`grouping` says what a group is called in messages: "group", "species", "subset").
class PartitionCollector {
 public:
  PartitionCollector(const std::string& fileName, const char* grouping, IdIndex& ids);
  // The group of this label, made when first met.
  std::size_t group(std::string_view label, std::size_t line);
  // A new group, even when its label was met before (a listing numbers its groups itself).
  std::size_t newGroup(std::string label, std::size_t line, std::optional<double> support = {});
  void place(std::size_t group, std::string_view id, std::size_t line) {
    place(group, id, ids_.indexOf(id), line);
  }
  // The same for an id whose index the caller has from ids().
  void place(std::size_t group, std::string_view id, std::uint32_t index, std::size_t line);
  IdIndex& ids() noexcept { return ids_; }
  bool empty() const noexcept { return partition_.groups.empty(); }
  ImportedPartition take(std::string name = {});

 private:
  void checkLabel(std::string_view label, std::size_t line) const;
  std::string fileName_;  // copied, since a caller may pass a temporary
  const char* grouping_;
  ImportedPartition partition_;
  IdIndex& ids_;
  std::unordered_map<std::string, std::size_t> groupOf_;
  // Per id of the file (by its index): the line that placed it (0: not placed yet) and its group.
  struct Placed {
    std::size_t line = 0;
    std::size_t group = 0;
  };
  std::vector<Placed> placed_;
};

}  // namespace dovel
