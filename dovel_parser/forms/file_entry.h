// The files of a dataset: telling the kind of a file from its content, and the definitions of
// the "Files" operations of Dovel (reading either form, writing either form). Reading a file in
// the form its content shows, and learning which form that was, is read() (read_study.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/document/dataset.h"

namespace dovel {

// True when the file is well-formed XML, false when it is not. A streaming trial that holds no
// document. A file that cannot be opened or read, or a folder, raises FileError; it is never
// taken for a file that is not XML.
bool is_path_xml(const std::filesystem::path& path);
// The same trial on a text held in memory.
bool is_text_xml(std::string_view text);

// Why a file that looks like XML (its first character other than white space, after a byte-order
// mark, is "<") went to the Matricial reader: "not well-formed XML: line L, column C: reason".
// `Dovel::fromPath` and `Dovel::fromText` attach it as the cause (std::throw_with_nested) of the
// Matricial reader's failure, which keeps its own message; the file name is kept beside the
// message, not in it. The file (as the readers name it), line, column and the parser's reason are
// the FormatError's fields.
class NotWellFormedXmlError : public FormatError {
 public:
  NotWellFormedXmlError(std::string file, unsigned long line, unsigned long column,
                        std::string reason, const char* sourceFile = __builtin_FILE(),
                        int sourceLine = __builtin_LINE());
};

}  // namespace dovel
