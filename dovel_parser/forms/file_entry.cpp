#include "dovel_parser/forms/file_entry.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/matricial_reader.h"
#include "dovel_parser/forms/matricial_writer.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/forms/xml_expat.h"
#include "dovel_parser/forms/xml_reader.h"
#include "dovel_parser/forms/xml_writer.h"

namespace dovel {

namespace {

// The well-formedness trial that `parse` runs on a parser: nothing for XML, or the parser's
// verdict.
template <typename Parse>
std::optional<XmlSyntaxError> notWellFormed(const Parse& parse) {
  XmlEventHandler discard;
  ExpatParser parser(discard);
  try {
    parse(parser);
  } catch (const XmlSyntaxError& verdict) {
    return verdict;
  } catch (const XmlRefusedError&) {
    // Well-formed as far as the parser went, but declaring entities, depending on an external
    // document type or in an unreadable encoding: it is XML, and the XML reader says why it
    // refuses it.
  }
  return std::nullopt;
}

std::optional<XmlSyntaxError> notWellFormed(const std::filesystem::path& path) {
  InputFile file(path);  // a missing file or a folder fails here, never as "not XML"
  return notWellFormed([&](ExpatParser& parser) { parser.parseFile(file); });
}

std::optional<XmlSyntaxError> notWellFormed(std::string_view text) {
  return notWellFormed([&](ExpatParser& parser) { parser.parseText(text, std::string()); });
}

bool isXmlSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the first character other than white space, after a byte-order mark, is "<": a text
// meant as XML, whatever broke it. Nothing while the bytes so far are blank. After a UTF-16 mark
// the bytes are taken as UTF-16, else as they are (the characters that matter are ASCII).
std::optional<bool> startsLikeXml(std::string_view bytes) {
  const unicode::ByteOrderMark mark = unicode::byteOrderMarkOf(bytes);
  const bool utf16 = mark.encoding == unicode::ByteOrderMark::Utf16LittleEndian ||
                     mark.encoding == unicode::ByteOrderMark::Utf16BigEndian;
  const bool bigEndian = mark.encoding == unicode::ByteOrderMark::Utf16BigEndian;
  const std::size_t width = utf16 ? 2 : 1;
  std::size_t at = mark.size;
  for (; at + width <= bytes.size(); at += width) {
    const auto low = static_cast<unsigned char>(bytes[at + (bigEndian ? 1 : 0)]);
    const auto high = width == 2 ? static_cast<unsigned char>(bytes[at + (bigEndian ? 0 : 1)]) : 0u;
    const auto c = static_cast<char32_t>(high << 8 | low);
    if (!isXmlSpace(c)) return c == '<';
  }
  return std::nullopt;
}

bool looksLikeXml(std::string_view text) {
  return startsLikeXml(text).value_or(false);
}

bool looksLikeXml(const std::filesystem::path& path) {
  InputFile file(path);
  std::string start;
  char buffer[4096];
  while (const std::size_t got = file.read(buffer, sizeof buffer)) {
    start.append(buffer, got);
    if (const std::optional<bool> verdict = startsLikeXml(start)) return *verdict;
  }
  return false;
}

// Reads a text that is not well-formed XML as Matricial text. A damaged XML file ends with the
// Matricial reader's failure, which alone would send the user looking in the wrong place: when
// the text looks like XML, that failure gains the XML parser's verdict as its cause. A cause the
// failure had already is dropped; its message restates it.
template <typename Read, typename Source>
Dovel readAsMatricial(const Read& read, const XmlSyntaxError& verdict, const std::string& file,
                      const Source& source) {
  const auto meantAsXml = [&] {
    try {
      return looksLikeXml(source);
    } catch (const Error&) {
      return false;  // the file went away meanwhile: the reader's own failure says enough
    }
  };
  const auto cause = [&] {
    return NotWellFormedXmlError(file, verdict.line(), verdict.column(), verdict.reason(),
                                 verdict.sourceFile(), verdict.sourceLine());
  };
  try {
    return read();
  } catch (const FormatError& failure) {
    if (!meantAsXml()) throw;
    throwWithCause(FormatError(failure), cause());
  } catch (const ValueError& failure) {
    if (!meantAsXml()) throw;
    throwWithCause(ValueError(failure), cause());
  }
}

}  // namespace

NotWellFormedXmlError::NotWellFormedXmlError(std::string file, unsigned long line,
                                             unsigned long column, std::string reason,
                                             const char* sourceFile, int sourceLine)
    : FormatError("not well-formed XML: line " + std::to_string(line) + ", column " +
                      std::to_string(column) + ": " + reason,
                  FilePlace{std::move(file), line, column}, reason, sourceFile, sourceLine) {}

bool is_path_xml(const std::filesystem::path& path) {
  return !notWellFormed(path).has_value();
}

bool is_text_xml(std::string_view text) {
  return !notWellFormed(text).has_value();
}

// ---- The files of a dataset ----

namespace {

template <typename Reader>
Dovel readWith(Reader&& reader, SourcePositions* positions) {
  reader.setSourcePositions(positions);
  return Dovel(reader.generateData());
}

// Reads a text with the XML reader when it is well-formed XML, else with the Matricial reader, and
// says which read it. One parse is both the well-formedness trial and the XML read. Should that
// parse run out of memory, the text is taken the long way, which needs less at once: the trial
// alone first (a text that is not XML then goes to the Matricial reader as before), then the XML
// reader.
template <typename Trial, typename ReadXml, typename ReadMatricial, typename Source>
DetectedRead readEither(DovelParserXML&& xml, SourcePositions* positions, const Trial& trial,
                        const ReadXml& readXml, const ReadMatricial& readMatricial,
                        const std::string& file, const Source& source) {
  std::optional<XmlSyntaxError> verdict;
  try {
    xml.setSourcePositions(positions);
    std::variant<Map, XmlSyntaxError> read = xml.generateDataIfWellFormed();
    if (Map* document = std::get_if<Map>(&read)) return {Dovel(std::move(*document)), true};
    verdict = std::get<XmlSyntaxError>(std::move(read));
  } catch (const std::bad_alloc&) {
    verdict = trial();
    if (!verdict) return {readXml(), true};
  }
  return {readAsMatricial(readMatricial, *verdict, file, source), false};
}

DetectedRead readEither(const std::filesystem::path& path, SourcePositions* positions) {
  return readEither(
      DovelParserXML(path), positions, [&] { return notWellFormed(path); },
      [&] { return Dovel::fromXML(path, positions); },
      [&] { return Dovel::fromMatricial(path, positions); }, path.string(), path);
}

}  // namespace

Dovel Dovel::fromMatricial(const std::filesystem::path& path, SourcePositions* positions) {
  return readWith(DovelParserMatricial(path), positions);
}

Dovel Dovel::fromXML(const std::filesystem::path& path, SourcePositions* positions) {
  return readWith(DovelParserXML(path), positions);
}

Dovel Dovel::fromPath(const std::filesystem::path& path, SourcePositions* positions) {
  return readEither(path, positions).dataset;
}

DetectedRead readDetected(const std::filesystem::path& path, SourcePositions* positions) {
  return readEither(path, positions);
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
  return readEither(
             DovelParserXML(text, displayName), positions, [&] { return notWellFormed(text); },
             [&] { return fromXMLText(text, displayName, positions); },
             [&] { return fromMatricialText(text, displayName, positions); }, displayName, text)
      .dataset;
}

// ---- One read entry ----

const char* formName(Form form) noexcept {
  return form == Form::XML ? "XML" : "Matricial";
}

Source Source::file(std::filesystem::path path) {
  Source source;
  source.isFile_ = true;
  source.name_ = path.string();
  source.path_ = std::move(path);
  return source;
}

Source Source::text(std::string_view text, std::string displayName) {
  Source source;
  source.text_ = text;
  source.name_ = std::move(displayName);
  return source;
}

ReadStudy read(const Source& source, const ReadOptions& options) {
  ReadStudy study;
  study.name = source.name();
  SourcePositions positions;
  SourcePositions* wanted = options.positions ? &positions : nullptr;
  if (!options.form) {
    DetectedRead detected;
    if (source.isFile()) {
      detected = readEither(source.path(), wanted);
    } else {
      const std::string_view text = source.text();
      const std::string& name = source.name();
      detected = readEither(
          DovelParserXML(text, name), wanted, [&] { return notWellFormed(text); },
          [&] { return Dovel::fromXMLText(text, name, wanted); },
          [&] { return Dovel::fromMatricialText(text, name, wanted); }, name, text);
    }
    study.dovel = std::move(detected.dataset);
    study.form = detected.xml ? Form::XML : Form::Matricial;
  } else {
    study.form = *options.form;
    if (study.form == Form::XML) {
      study.dovel = source.isFile() ? Dovel::fromXML(source.path(), wanted)
                                    : Dovel::fromXMLText(source.text(), source.name(), wanted);
    } else {
      study.dovel = source.isFile()
                        ? Dovel::fromMatricial(source.path(), wanted)
                        : Dovel::fromMatricialText(source.text(), source.name(), wanted);
    }
  }
  if (wanted) {
    if (positions.declarations) study.declarations = std::move(positions.declarations);
    positions.declarations.reset();
    study.positions = std::move(positions);
  }
  return study;
}

void Dovel::toXML(const std::filesystem::path& path) const {
  DovelWriterXML().toPath(*this, path);
}

void Dovel::toMatricial(const std::filesystem::path& path) const {
  writeMatricial(dovelDict(), path);
}

}  // namespace dovel
