// The files of a dataset: telling the kind of a file from its content, and the definitions of
// the "Files" operations of Dovel (reading either form, writing either form).
#pragma once

#include <filesystem>
#include <string_view>

namespace dovel {

// True when the file is well-formed XML, false when it is not. A streaming trial that holds no
// document. A file that cannot be opened or read, or a folder, raises FileError; it is never
// taken for a file that is not XML.
bool is_path_xml(const std::filesystem::path& path);
// The same trial on a text held in memory.
bool is_text_xml(std::string_view text);

}  // namespace dovel
