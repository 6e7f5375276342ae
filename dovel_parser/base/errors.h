// The errors the library raises. Every failure is one of a few kinds a caller can tell apart, and
// each remembers where in our code it arose, so an error dialog can list a chain of causes with
// places.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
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
  // A call of the system that failed on the file `path` with the error number `errorNumber`.
  FileError(const std::string& message, std::string path, int errorNumber,
            const char* sourceFile = __builtin_FILE(), int sourceLine = __builtin_LINE());
  const char* kind() const noexcept override { return "file error"; }
  // The file the failed call was on; empty where the failure names no one file.
  const std::string& path() const noexcept { return path_; }
  // The system's error number (ENOENT, EACCES, EISDIR, …); 0 where no call of the system failed.
  int errorNumber() const noexcept { return errorNumber_; }

 private:
  std::string path_;
  int errorNumber_ = 0;
};

// Where in a file a reader found something: the file as the readers name it in their messages,
// and the line and the column counted from 1, each 0 where not known (a Matricial reading names
// no column, a fault of the whole file no line).
struct FilePlace {
  std::string file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// The place as a reader's message begins with it: "file:line:column", "file:line" or "file".
std::string placeText(const FilePlace& place);

// A file whose content does not have the form its reader expects. The message names the file and,
// where there is one, the line (and for XML the column); the readers also give them as fields,
// with what was wrong apart from the place.
class FormatError : public Error {
 public:
  // A fault told without a place in a file.
  explicit FormatError(const std::string& message, const char* sourceFile = __builtin_FILE(),
                       int sourceLine = __builtin_LINE());
  // A fault at a place; the message is the place's text, ": " and what was wrong.
  FormatError(FilePlace place, std::string reason, const char* sourceFile = __builtin_FILE(),
              int sourceLine = __builtin_LINE());
  // A fault at a place, told in a message of its own.
  FormatError(const std::string& message, FilePlace place, std::string reason,
              const char* sourceFile = __builtin_FILE(), int sourceLine = __builtin_LINE());

  const char* kind() const noexcept override { return "format error"; }
  // False for a fault told without a place; file, line and column are then empty and 0.
  bool hasPlace() const noexcept { return hasPlace_; }
  const FilePlace& place() const noexcept { return place_; }
  const std::string& file() const noexcept { return place_.file; }
  std::uint64_t line() const noexcept { return place_.line; }
  std::uint64_t column() const noexcept { return place_.column; }
  // What was wrong, without the place: the whole message for a fault told without one.
  const std::string& reason() const noexcept { return reason_; }

 private:
  FilePlace place_;
  std::string reason_;
  bool hasPlace_ = false;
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

// A long run (the replicates of a delimitation) stopped because its caller asked it to.
class Cancelled : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "cancelled"; }
};

// One link of a chain of nested errors, for reports.
struct ErrorLink {
  std::string kind;
  std::string message;
  std::string sourceFile;  // empty when the error is not one of ours
  int sourceLine = 0;
  // For a fault in a file that was read (a FormatError with a place): the file, line and column,
  // empty and 0 otherwise or where not known.
  std::string file;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// The chain of an error and its nested causes (std::throw_with_nested), causes first.
std::vector<ErrorLink> errorChain(const std::exception& error);

// Throws `failure` with the exception being handled nested in it as its cause: what a handler
// does to say what it was doing when the cause arose. Called only inside a catch block.
template <typename Failure>
[[noreturn]] void throwWithCause(Failure&& failure) {
  std::throw_with_nested(std::forward<Failure>(failure));
}

// Throws `failure` with `cause` nested in it, outside any handler of the cause.
template <typename Failure, typename Cause>
[[noreturn]] void throwWithCause(Failure&& failure, const Cause& cause) {
  try {
    throw cause;
  } catch (...) {
    std::throw_with_nested(std::forward<Failure>(failure));
  }
}

// The message of a file-system failure, for example "No such file or directory", from errno.
std::string systemMessage(int errorNumber);

}  // namespace dovel
