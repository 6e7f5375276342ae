// A private temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dovel {

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six trailing X's in place, so it needs a writable string, and only
    // afterwards does the pattern hold the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "dovel_test_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  // A copy would remove the same folder a second time, perhaps while the other still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    // With an error code, a failed removal is dropped instead of thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace dovel
