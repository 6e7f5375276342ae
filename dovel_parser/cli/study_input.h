// How the commands read their study: through the library's one read entry, kept until the
// process ends.
#pragma once

#include <forward_list>
#include <string>
#include <utility>

#include "dovel_parser/forms/read_study.h"

namespace dovel::cli {

// What a command read stays until the process ends. The system takes back a process's memory at
// exit all at once, so destroying a study of millions of records first, one by one, would only
// make the program end later. The holder is never destroyed, and what it holds stays reachable
// from static storage: a leak checker sees live memory, not a leak. Output and written files are
// finished before the command returns, exactly as when the study was dropped.
template <typename T>
T& keepUntilExit(T&& value) {
  union Holder {
    Holder() : kept() {}
    ~Holder() {}  // deliberately leaves `kept` alone
    std::forward_list<T> kept;
  };
  static Holder holder;
  return holder.kept.emplace_front(std::move(value));
}

// The study of the file (either form, told from its content), with the places of its records and
// its declarations when `positions` is set. Raises what dovel::read raises.
inline const ReadStudy& readStudy(const std::string& path, bool positions = false) {
  ReadOptions options;
  options.positions = positions;
  return keepUntilExit(read(Source::file(path), options));
}

}  // namespace dovel::cli
