/*
 * Converts between the ways of matching ids and their names, and makes the loose form of an id.
 * LooseCollisionCheck keeps the first id seen under each loose form and fails when a different id
 * arrives at the same form.
 */
#include "dovel_parser/import/identity.h"

#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/import_text.h"

namespace dovel {

const char* idMatchName(IdMatch match) noexcept {
  return match == IdMatch::Loose ? "loose" : "exact";
}

std::optional<IdMatch> idMatchFromName(std::string_view name) noexcept {
  if (name == "exact") return IdMatch::Exact;
  if (name == "loose") return IdMatch::Loose;
  return std::nullopt;
}

// `Ab|12 X` becomes `ab_12_x`.
std::string looseId(std::string_view id) {
  std::string loose = unicode::lowerCase(id);
  for (char& c : loose) {
    if (c == ' ' || c == '|') c = '_';
  }
  return loose;
}

void LooseCollisionCheck::add(std::string_view id, std::size_t line) {
  // try_emplace leaves an existing entry alone, so the first id and its line stay for the message.
  // Repeating the same id is accepted.
  const auto [found, isNew] = seen_.try_emplace(looseId(id), Seen{std::string(id), line});
  if (isNew || found->second.id == id) return;
  const std::string earlier =
      found->second.line ? " (line " + std::to_string(found->second.line) + ")" : "";
  const std::string what = "the ids " + shownText(found->second.id) + earlier + " and " +
                           shownText(id) + " become the same loose id " + shownText(found->first) +
                           "; match them exactly or rename one";
  if (line) failAt(fileName_, line, what);
  failIn(fileName_, what);
}

}  // namespace dovel
