#include "dovel_parser/file_entry.h"

#include "dovel_parser/dovel.h"

namespace dovel {

Dovel Dovel::fromPath(const std::filesystem::path& path) {
  return is_path_xml(path) ? fromXML(path) : fromMatricial(path);
}

}  // namespace dovel
