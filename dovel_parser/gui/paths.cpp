/*
 * Encodes Qt path text into a filesystem path.
 */
#include "dovel_parser/gui/paths.h"

#include <QFile>

namespace gui {

std::filesystem::path localPath(const QString& path) {
  // A null or empty text gives an empty path.
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace gui
