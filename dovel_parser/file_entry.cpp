#include "dovel_parser/file_entry.h"

#include "dovel_parser/dovel.h"
#include "dovel_parser/file_io.h"
#include "dovel_parser/matricial_reader.h"
#include "dovel_parser/matricial_writer.h"
#include "dovel_parser/xml_expat.h"
#include "dovel_parser/xml_reader.h"
#include "dovel_parser/xml_writer.h"

namespace dovel {

bool is_path_xml(const std::filesystem::path& path) {
  InputFile file(path);  // a missing file or a folder fails here, never as "not XML"
  XmlEventHandler discard;
  ExpatParser parser(discard);
  try {
    parser.parseFile(file);
  } catch (const XmlSyntaxError&) {
    return false;
  } catch (const XmlRefusedError&) {
    // Well-formed as far as the parser went, but declaring entities, depending on an external
    // document type or in an unreadable encoding: it is XML, and the XML reader says why it
    // refuses it.
    return true;
  }
  return true;
}

// ---- The files of a dataset ----

Dovel Dovel::fromMatricial(const std::filesystem::path& path) {
  return Dovel(DovelParserMatricial(path).generateData());
}

Dovel Dovel::fromXML(const std::filesystem::path& path) {
  return Dovel(DovelParserXML(path).generateData());
}

Dovel Dovel::fromPath(const std::filesystem::path& path) {
  return is_path_xml(path) ? fromXML(path) : fromMatricial(path);
}

void Dovel::toXML(const std::filesystem::path& path) const {
  DovelWriterXML().toPath(*this, path);
}

void Dovel::toMatricial(const std::filesystem::path& path) const {
  writeMatricial(dovelDict(), path);
}

}  // namespace dovel
