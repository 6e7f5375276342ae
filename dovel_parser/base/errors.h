// The errors the library raises. Every failure is one of a few kinds a caller can tell apart, and
// each remembers where in our code it arose, so an error dialog can list a chain of causes with
// places.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace dovel {

// The base of every error of the library.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, const char* sourceFile = __builtin_FILE(),
                 int sourceLine = __builtin_LINE());

  // A short name of the kind, for people ("file error", "format error", …).
  virtual const char* kind() const noexcept { return "error"; }
  const char* sourceFile() const noexcept { return sourceFile_; }
  int sourceLine() const noexcept { return sourceLine_; }

 private:
  const char* sourceFile_;
  int sourceLine_;
};

// A file that cannot be opened, read or written.
class FileError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "file error"; }
};

// A file whose content does not have the form its reader expects. The message names the file and,
// where there is one, the line (and for XML the column).
class FormatError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "format error"; }
};

// A value that does not read as a number or a date, or that a form cannot carry.
class ValueError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "value error"; }
};

// A lookup of something the dataset does not hold.
class LookupError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "lookup error"; }
};

// One link of a chain of nested errors, for reports.
struct ErrorLink {
  std::string kind;
  std::string message;
  std::string sourceFile;  // empty when the error is not one of ours
  int sourceLine = 0;
};

// The chain of an error and its nested causes (std::throw_with_nested), causes first.
std::vector<ErrorLink> errorChain(const std::exception& error);

// The message of a file-system failure, for example "No such file or directory", from errno.
std::string systemMessage(int errorNumber);

}  // namespace dovel
