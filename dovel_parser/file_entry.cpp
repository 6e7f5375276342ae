#include "dovel_parser/file_entry.h"

#include "dovel_parser/dovel.h"
#include "dovel_parser/file_io.h"
#include "dovel_parser/matricial_reader.h"
#include "dovel_parser/matricial_writer.h"
#include "dovel_parser/xml_expat.h"
#include "dovel_parser/xml_reader.h"
#include "dovel_parser/xml_writer.h"

namespace dovel {

namespace {

// True unless the parse that `parse` runs on a parser finds the text not well-formed.
template <typename Parse>
bool wellFormed(const Parse& parse) {
  XmlEventHandler discard;
  ExpatParser parser(discard);
  try {
    parse(parser);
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

}  // namespace

bool is_path_xml(const std::filesystem::path& path) {
  InputFile file(path);  // a missing file or a folder fails here, never as "not XML"
  return wellFormed([&](ExpatParser& parser) { parser.parseFile(file); });
}

bool is_text_xml(std::string_view text) {
  return wellFormed([&](ExpatParser& parser) { parser.parseText(text, std::string()); });
}

// ---- The files of a dataset ----

namespace {

template <typename Reader>
Dovel readWith(Reader&& reader, SourcePositions* positions) {
  reader.setSourcePositions(positions);
  return Dovel(reader.generateData());
}

}  // namespace

Dovel Dovel::fromMatricial(const std::filesystem::path& path, SourcePositions* positions) {
  return readWith(DovelParserMatricial(path), positions);
}

Dovel Dovel::fromXML(const std::filesystem::path& path, SourcePositions* positions) {
  return readWith(DovelParserXML(path), positions);
}

Dovel Dovel::fromPath(const std::filesystem::path& path, SourcePositions* positions) {
  return is_path_xml(path) ? fromXML(path, positions) : fromMatricial(path, positions);
}

Dovel Dovel::fromMatricialText(std::string_view text, const std::string& displayName,
                               SourcePositions* positions) {
  return readWith(DovelParserMatricial(text, displayName), positions);
}

Dovel Dovel::fromXMLText(std::string_view text, const std::string& displayName,
                         SourcePositions* positions) {
  return readWith(DovelParserXML(text, displayName), positions);
}

Dovel Dovel::fromText(std::string_view text, const std::string& displayName,
                      SourcePositions* positions) {
  return is_text_xml(text) ? fromXMLText(text, displayName, positions)
                           : fromMatricialText(text, displayName, positions);
}

void Dovel::toXML(const std::filesystem::path& path) const {
  DovelWriterXML().toPath(*this, path);
}

void Dovel::toMatricial(const std::filesystem::path& path) const {
  writeMatricial(dovelDict(), path);
}

}  // namespace dovel
