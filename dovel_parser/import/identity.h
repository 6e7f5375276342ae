// Matching individual ids as people write them. Tree-based programs and web servers rewrite names
// (a space becomes `_`, fields are joined by `|`, letters change case), so a loose match treats
// ids that differ only in letter case and in the separators `_`, space and `|` as one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dovel {

enum class IdMatch { Exact, Loose };

// "exact" or "loose", and back.
const char* idMatchName(IdMatch match) noexcept;
std::optional<IdMatch> idMatchFromName(std::string_view name) noexcept;

// The form under which loose matching compares an id: lower case, each run of `_`, space and `|`
// as one `_`, none at either end.
std::string looseId(std::string_view id);

// One loose match: an id as one file wrote it, and the individual it was taken for.
struct LooseMatch {
  std::string file;
  std::size_t line = 0;  // 0 for a study, where ids have no line of their own
  std::string id;
  std::string matched;
};

// Checks that no two ids of one input become the same loose id; the first pair that do is a
// FormatError naming the file, the line and both ids.
class LooseCollisionCheck {
 public:
  explicit LooseCollisionCheck(const std::string& fileName) : fileName_(fileName) {}
  void add(std::string_view id, std::size_t line);

 private:
  struct Seen {
    std::string id;
    std::size_t line;
  };
  std::string fileName_;  // copied, since a caller may pass a temporary
  std::unordered_map<std::string, Seen> seen_;
};

}  // namespace dovel
