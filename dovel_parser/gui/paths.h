// File names between Qt and the library: Qt holds a path as Unicode text, the library as the
// bytes the file system knows the file by.
#pragma once

#include <QString>
#include <filesystem>

namespace gui {

// The path as the file system names it, in the encoding of file names that Qt uses for the
// process (the locale's, UTF-8 on every current desktop).
std::filesystem::path localPath(const QString& path);

}  // namespace gui
