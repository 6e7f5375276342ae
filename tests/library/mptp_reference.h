// The reference program for PTP and mPTP, run in a test as a user would run it: `mptp --ml` on a
// tree file, its delimitation file read back (the scores it prints, and the species as sets of
// tips). A test that needs it and cannot run it fails.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "tests/library/temp_folder.h"

extern char** environ;

namespace dovel::testing {

struct ReferenceDelimitation {
  bool ran = false;
  std::string nullScore;  // as printed, six decimals
  std::string bestScore;
  std::set<std::set<std::string>> species;
};

inline std::string afterColon(const std::string& text, const std::string& heading) {
  const std::size_t at = text.find(heading);
  if (at == std::string::npos) return {};
  const std::size_t start = at + heading.size();
  return text.substr(start, text.find('\n', start) - start);
}

// `extra`: further options ("--single", "--minbr", "0.001735", "--outgroup", "A,B").
inline ReferenceDelimitation runMptp(const std::filesystem::path& tree,
                                     const std::vector<std::string>& extra) {
  TempFolder folder;
  const std::filesystem::path out = folder / "delimitation";
  std::vector<std::string> words = {"mptp",          "--ml",       "--tree_file", tree.string(),
                                    "--output_file", out.string(), "--quiet"};
  words.insert(words.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ReferenceDelimitation result;
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "mptp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(child, &status, 0);
  const std::filesystem::path text = out.string() + ".txt";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(text)) {
    return result;
  }
  const std::string written = readWholeFile(text);
  result.ran = true;
  result.nullScore = afterColon(written, "Null-model score: ");
  result.bestScore = afterColon(written, "coalescent rate: ");
  std::istringstream lines(written);
  std::string line;
  std::set<std::string>* current = nullptr;
  std::vector<std::set<std::string>> species;
  while (std::getline(lines, line)) {
    if (line.rfind("Species ", 0) == 0) {
      species.emplace_back();
      current = &species.back();
    } else if (line.empty()) {
      current = nullptr;
    } else if (current) {
      current->insert(line);
    }
  }
  result.species.insert(species.begin(), species.end());
  return result;
}

}  // namespace dovel::testing
