// The one read entry: a study read from a file or a text in either form, or in the form its
// content shows, with what the read yields beside the dataset.
#include "dovel_parser/forms/read_study.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/forms/file_entry.h"
#include "dovel_parser/forms/matricial_reader.h"
#include "dovel_parser/forms/xml_expat.h"
#include "dovel_parser/forms/xml_reader.h"

namespace dovel {

namespace {

// The well-formedness trial that `parse` runs on a parser: nothing for XML, or the parser's
// verdict.
template <typename Parse>
std::optional<XmlSyntaxError> notWellFormed(const Parse& parse) {
  XmlEventHandler discard;
  ExpatParser parser(discard);
  parser.setRefusalsDeferred(true);
  try {
    parse(parser);
  } catch (const XmlSyntaxError& verdict) {
    return verdict;
  } catch (const XmlRefusedError&) {
    // Well-formed to its end (or as far as an entity declaration, which stops any parse), but
    // depending on an external document type or in an unreadable encoding: it is XML, and the
    // XML reader says why it refuses it.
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

// Whether the first character other than white space, after a byte-order mark, is "<": a text
// meant as XML, whatever broke it. Nothing while the bytes so far are blank. After a UTF-16 mark
// the bytes are taken as UTF-16, else as they are (the characters that matter are ASCII).
std::optional<bool> startsLikeXml(std::string_view bytes) {
  std::size_t at = 0;
  std::size_t width = 1;
  bool bigEndian = false;
  if (const std::optional<unicode::ByteOrderMark> mark = unicode::byteOrderMark(bytes)) {
    at = mark->size;
    if (mark->encoding != unicode::MarkedEncoding::Utf8) width = 2;
    bigEndian = mark->encoding == unicode::MarkedEncoding::Utf16BigEndian;
  }
  for (; at + width <= bytes.size(); at += width) {
    const auto low = static_cast<unsigned char>(bytes[at + (bigEndian ? 1 : 0)]);
    const auto high = width == 2 ? static_cast<unsigned char>(bytes[at + (bigEndian ? 0 : 1)]) : 0u;
    const auto c = static_cast<char32_t>(high << 8 | low);
    if (!unicode::isXmlSpace(c)) return c == '<';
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
template <typename Read, typename Bytes>
void readAsMatricial(const Read& read, const XmlSyntaxError& verdict, const std::string& file,
                     const Bytes& source) {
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
    read();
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

// ---- One read entry ----

namespace {

DovelParserXML xmlReader(const Source& source, const ReadOptions& options) {
  return source.isFile() ? DovelParserXML(source.path(), options)
                         : DovelParserXML(source.text(), source.name(), options);
}

void readXml(const Source& source, const ReadOptions& options, ReadStudy& study) {
  DovelParserXML reader = xmlReader(source, options);
  study.dovel = Dovel(reader.generateData());
  study.form = Form::XML;
  study.positions = reader.takePositions();
}

void readMatricial(const Source& source, const ReadOptions& options, ReadStudy& study) {
  std::optional<DovelParserMatricial> reader;
  if (source.isFile()) {
    reader.emplace(source.path(), options);
  } else {
    reader.emplace(source.text(), source.name(), options);
  }
  study.dovel = Dovel(reader->generateData());
  study.form = Form::Matricial;
  study.positions = reader->takePositions();
  study.declarations = reader->takeDeclarations();
}

std::optional<XmlSyntaxError> trialOf(const Source& source) {
  return source.isFile() ? notWellFormed(source.path()) : notWellFormed(source.text());
}

// Reads a text with the XML reader when it is well-formed XML, else with the Matricial reader. One
// parse is both the well-formedness trial and the XML read. Should that parse run out of memory,
// the text is taken the long way, which needs less at once: the trial alone first (a text that is
// not XML then goes to the Matricial reader as before), then the XML reader.
void readEither(const Source& source, const ReadOptions& options, ReadStudy& study) {
  std::optional<XmlSyntaxError> verdict;
  try {
    DovelParserXML xml = xmlReader(source, options);
    std::variant<Map, XmlSyntaxError> read = xml.generateDataIfWellFormed();
    if (Map* document = std::get_if<Map>(&read)) {
      study.dovel = Dovel(std::move(*document));
      study.form = Form::XML;
      study.positions = xml.takePositions();
      return;
    }
    verdict = std::get<XmlSyntaxError>(std::move(read));
  } catch (const std::bad_alloc&) {
    verdict = trialOf(source);
    if (!verdict) return readXml(source, options, study);
  }
  const auto readIt = [&] { readMatricial(source, options, study); };
  if (source.isFile()) {
    readAsMatricial(readIt, *verdict, source.name(), source.path());
  } else {
    readAsMatricial(readIt, *verdict, source.name(), source.text());
  }
}

}  // namespace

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
  if (!options.form) {
    readEither(source, options, study);
  } else if (*options.form == Form::XML) {
    readXml(source, options, study);
  } else {
    readMatricial(source, options, study);
  }
  return study;
}

}  // namespace dovel
