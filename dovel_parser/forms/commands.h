// The command functions that serve scripts: the JSON text of one file, and the batch conversion of
// the example folder into both forms.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace dovel {

// The JSON text of the dataset in the file named by the first argument after the program's name.
// Prints nothing. Raises Error when there is no such argument, and passes on loading failures.
std::string main(const std::vector<std::string>& arguments);
std::string main(int argc, const char* const argv[]);

// Converts every entry of the folder "examples" in `base` (the current folder by default) into both
// forms in the folder "demo" beside it, named after the entry, one timestamp and the form's
// extension. The first failure ends the batch; the files written before it stay. Returns the
// files written, in order.
std::vector<std::filesystem::path> demo();
std::vector<std::filesystem::path> demo(const std::filesystem::path& base);

// The 20-digit UTC timestamp of a batch: year, month, day, hour, minute, second, microseconds.
std::string demoTimestamp(std::chrono::system_clock::time_point time);

}  // namespace dovel
