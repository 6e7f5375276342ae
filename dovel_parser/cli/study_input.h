// How the commands read their study (through the library's one read entry, kept until the
// process ends) and hand the library's writers their standard output.
#pragma once

#include <forward_list>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/import/study_or_result.h"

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
// its declarations when `positions` is set. Raises what dovel::read raises; for another program's
// result, that it is no study and how `dovel import` makes one of it.
inline const ReadStudy& readStudy(const std::string& path, bool positions = false) {
  ReadOptions options;
  options.positions = positions;
  return keepUntilExit(readStudyOrExplain(Source::file(path), options));
}

// The same, for a command that changes the study before it writes it.
inline ReadStudy& readStudyToChange(const std::string& path) {
  return keepUntilExit(readStudyOrExplain(Source::file(path)));
}

// Standard output as a sink for the library's writers, through the same stream as every other
// command's output.
class StandardOutputSink final : public TextSink {
 public:
  void write(std::string_view text) override {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void flush() override { std::cout.flush(); }
};

}  // namespace dovel::cli
