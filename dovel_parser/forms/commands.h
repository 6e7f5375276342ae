// The command functions that serve scripts: the JSON text of one file, and the batch conversion of
// the example folder into both forms.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dovel_parser/forms/batch.h"

namespace dovel {

// The JSON text of the dataset in the file named by the first argument after the program's name.
// Prints nothing. Raises Error when there is no such argument, and passes on loading failures.
std::string main(const std::vector<std::string>& arguments);
std::string main(int argc, const char* const argv[]);

// How the batch conversion of the examples runs: on how many threads (0 for one per core, 1 for
// one file after the other on the calling thread) and what it tells of its progress. Whatever the
// threads, the files written and the failure raised are those of converting the entries one after
// the other.
struct DemoOptions {
  unsigned threads = 0;
  std::function<void(const BatchProgress&)> progress;
  // True: a failure leaves the folder "demo" as it was; the files are renamed into it only when
  // every entry is converted. False: the files written before the failure stay.
  bool allOrNothing = false;
};

// Converts every entry of the folder "examples" in `base` (the current folder by default) into both
// forms in the folder "demo" beside it, named after the entry, one timestamp and the form's
// extension, the XML form first. The entries go in the order the platform lists them; the first
// failure ends the batch with its error, and the files written before it stay (unless
// DemoOptions::allOrNothing). Returns the files
// written, in order.
std::vector<std::filesystem::path> demo();
std::vector<std::filesystem::path> demo(const std::filesystem::path& base);
std::vector<std::filesystem::path> demo(const std::filesystem::path& base,
                                        const DemoOptions& options);

// The 20-digit UTC timestamp of a batch: year, month, day, hour, minute, second, microseconds.
std::string demoTimestamp(std::chrono::system_clock::time_point time);

}  // namespace dovel
