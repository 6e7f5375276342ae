/*
 * Turns one file into JSON text, and converts a folder of examples into both forms. The shorter
 * overloads only fill in defaults and pass control on to the fullest one. For the folder, the code
 * here checks the folders and plans the outputs, then convertBatch reads, writes and renames, so a
 * failure found by the checks comes before any conversion starts.
 */
#include "dovel_parser/forms/commands.h"

#include <time.h>

#include <cstdio>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/json.h"

namespace dovel {

namespace fs = std::filesystem;

std::string main(const std::vector<std::string>& arguments) {
  // The first element is the program's name, so a path needs at least two; elements after the
  // second are ignored.
  if (arguments.size() < 2) throw Error("no file named: give the path of a data file");
  return toJson(Dovel::fromPath(arguments[1]).dovelDict());
}

std::string main(int argc, const char* const argv[]) {
  return main(std::vector<std::string>(argv, argv + argc));
}

std::string demoTimestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto sinceEpoch = time.time_since_epoch();
  // Rounding down rather than toward zero keeps the microseconds between 0 and 999999 for times
  // before 1970 too: 0.25 s before the epoch gives second -1 and 750000 microseconds.
  const auto wholeSeconds = floor<seconds>(sinceEpoch);
  const auto microseconds = duration_cast<std::chrono::microseconds>(sinceEpoch - wholeSeconds);
  const std::time_t seconds = static_cast<std::time_t>(wholeSeconds.count());
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%06lld", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(microseconds.count()));
  return text;
}

std::vector<fs::path> demo() {
  return demo(fs::current_path());
}

std::vector<fs::path> demo(const fs::path& base) {
  return demo(base, DemoOptions{});
}

std::vector<fs::path> demo(const fs::path& base, const DemoOptions& options) {
  const fs::path examples = base / "examples";
  const fs::path output = base / "demo";
  std::error_code error;
  if (!fs::is_directory(examples, error)) {
    throw FileError(examples.string() + ": the folder of examples does not exist");
  }
  // False without an error when the folder was already there, so a failed batch removes only a
  // folder made here.
  const bool madeOutput = fs::create_directory(output, error);
  if (error || !fs::is_directory(output)) {
    throw FileError(output.string() + ": cannot create the folder: " +
                    (error ? error.message() : std::string("a file of that name is in the way")));
  }

  const std::string timestamp = demoTimestamp(std::chrono::system_clock::now());
  std::vector<BatchItem> items;
  // The platform's own listing order; a folder among the entries fails in its turn.
  for (const fs::path& entry : folderEntries(examples)) {
    // The entry's own extension stays in the name, so a.xml and a.dovel get different outputs.
    const std::string name = entry.filename().string();
    items.push_back({entry,
                     {{output / (name + "." + timestamp + ".xml"), Form::XML},
                      {output / (name + "." + timestamp + ".dovel"), Form::Matricial}},
                     nullptr});
  }
  BatchOptions batch;
  batch.threads = options.threads;
  batch.stopAtFirstFailure = true;
  batch.progress = options.progress;
  batch.allOrNothing = options.allOrNothing;
  try {
    return convertBatch(items, batch).written;
  } catch (...) {
    // All or nothing: a folder made for this batch goes again with it (only when empty).
    if (options.allOrNothing && madeOutput) fs::remove(output, error);
    throw;
  }
}

}  // namespace dovel
