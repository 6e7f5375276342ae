// Reading a study: one entry for every form and every source, and one result that holds all that
// the read yields (the dataset, the form it was read as and, when asked, where its records stood
// and what a Matricial text declared beside them). The tools on a study (check, info, table,
// compare, plot) and the desktop program's model take this result, so that what they report and
// what they show come from one reading of the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dovel_parser/document/dataset.h"
#include "dovel_parser/document/source_positions.h"

namespace dovel {

// The two forms of a study's text.
enum class Form { Matricial, XML };

// "Matricial" or "XML", as `dovel info` names a kind.
const char* formName(Form form) noexcept;

// What a study is read from: a file, or a text held in memory with the name that messages give it
// as they would give a file's. A text source does not own its text, which must outlive the read.
class Source {
 public:
  static Source file(std::filesystem::path path);
  static Source text(std::string_view text, std::string displayName);

  bool isFile() const noexcept { return isFile_; }
  const std::filesystem::path& path() const noexcept { return path_; }
  std::string_view text() const noexcept { return text_; }
  // The file as messages name it: the path as given, or the text's display name.
  const std::string& name() const noexcept { return name_; }

 private:
  Source() = default;
  bool isFile_ = false;
  std::filesystem::path path_;
  std::string_view text_;
  std::string name_;
};

struct ReadOptions {
  // The form to read as; none: told from the content (well-formed XML is XML, anything else is
  // Matricial text), as Dovel::fromPath does.
  std::optional<Form> form;
  // Keep where each record stood in the text (SourcePositions), and for a Matricial text what it
  // declares that the dataset does not keep (MatricialDeclarations). Reading without them keeps
  // nothing of the kind.
  bool positions = false;
  // The threads that read a Matricial assignment block, the calling one included: 1 reads on the
  // calling thread alone; 0 takes the number in the environment variable DOVEL_THREADS, or, when
  // it is unset, every core for a block large enough to be worth them. The result and every
  // message are the same whatever the number.
  unsigned threads = 0;
};

struct ReadStudy {
  Dovel dovel;
  Form form = Form::Matricial;  // the form it was read as
  std::string name;             // the source as messages name it
  // Present when asked for; declarations also only for a Matricial text.
  std::optional<SourcePositions> positions;
  std::optional<MatricialDeclarations> declarations;
};

// Reads a study. Raises what the readers raise: FileError for a file that cannot be opened or
// read, FormatError or ValueError for a text that does not read.
ReadStudy read(const Source& source, const ReadOptions& options = {});

}  // namespace dovel
