// Running the built `dovel` program as a user would, for the tests of the command line and of what
// it reports when its input or the file system fails.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dovel_parser/base/file_io.h"
#include "tests/library/temp_folder.h"

extern char** environ;

namespace dovel {

struct ProcessOutcome {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `dovel` with the arguments in the given folder, capturing both output streams. The child
// inherits the process's resource limits and ignored signals.
// With `output`, standard output goes to that file instead (a device such as /dev/full) and
// `out` stays empty.
inline ProcessOutcome runDovel(const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder,
                               const std::filesystem::path& output = {}) {
  TempFolder capture;
  const std::filesystem::path outPath = capture / "out";
  const std::filesystem::path errPath = capture / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? outPath.c_str() : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words{DOVEL_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  ProcessOutcome outcome;
  if (posix_spawn(&child, DOVEL_CLI, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(child, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (output.empty()) outcome.out = readWholeFile(outPath);
  outcome.err = readWholeFile(errPath);
  return outcome;
}

}  // namespace dovel
