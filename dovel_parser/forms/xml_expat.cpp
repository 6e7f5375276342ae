#include "dovel_parser/forms/xml_expat.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"

namespace dovel {

XmlSyntaxError::XmlSyntaxError(const std::string& file, unsigned long line, unsigned long column,
                               const std::string& reason, const char* sourceFile, int sourceLine)
    : FormatError(FilePlace{file, line, column}, reason, sourceFile, sourceLine) {}

void XmlEventHandler::startElement(const char*, const char**) {}
void XmlEventHandler::endElement(const char*) {}
void XmlEventHandler::characterData(std::string_view) {}

namespace {

// Chunks start at this size. A token that spans chunks (a huge attribute value, a long comment)
// makes expat scan it again from its start with every chunk, so the chunk grows with such a token
// and the total work stays linear.
constexpr std::size_t kBaseChunk = std::size_t{256} << 10;
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// ---- Encodings expat does not know itself, read through ICU ----

// An ICU converter in the form expat asks of an unknown encoding: every byte is a character of
// its own, the first byte of a sequence of fixed length, or invalid. The converter checks every
// sequence it decodes, so a sequence whose length the first byte does not tell is refused rather
// than misread.
class IcuEncoding {
 public:
  IcuEncoding(const IcuEncoding&) = delete;
  IcuEncoding& operator=(const IcuEncoding&) = delete;
  ~IcuEncoding() { ucnv_close(converter_); }

  // The encoding, or null with the reason in `whyNot`. `refusal` receives the reason when a
  // character turns up that the parser cannot take from a converter.
  static std::unique_ptr<IcuEncoding> open(const char* name, std::string& whyNot,
                                           std::string& refusal);

  void describe(XML_Encoding& info) const;
  int decodeSequence(const char* bytes);

 private:
  enum class Probe { Complete, Incomplete, Invalid };

  IcuEncoding(UConverter* converter, std::string name, std::string& refusal)
      : converter_(converter), name_(std::move(name)), refusal_(refusal) {}
  Probe probe(const unsigned char* bytes, int size, char32_t& codePoint);
  // The length of the sequences that begin with these bytes, 0 when it is not fixed.
  int sequenceLength(std::array<unsigned char, 4>& bytes, int known);
  bool build(std::string& whyNot);

  UConverter* converter_;
  std::string name_;
  std::string& refusal_;
  std::array<int, 256> map_{};
  std::array<std::uint8_t, 256> length_{};
};

IcuEncoding::Probe IcuEncoding::probe(const unsigned char* bytes, int size, char32_t& codePoint) {
  ucnv_reset(converter_);
  std::array<UChar, 8> out{};
  UChar* target = out.data();
  const char* source = reinterpret_cast<const char*>(bytes);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_toUnicode(converter_, &target, out.data() + out.size(), &source, source + size, nullptr,
                 true, &status);
  if (status == U_TRUNCATED_CHAR_FOUND) return Probe::Incomplete;
  if (U_FAILURE(status) || source != reinterpret_cast<const char*>(bytes) + size) {
    return Probe::Invalid;
  }
  const auto units = target - out.data();
  if (units == 1 && !U16_IS_SURROGATE(out[0])) {
    codePoint = out[0];
    return Probe::Complete;
  }
  if (units == 2 && U16_IS_LEAD(out[0]) && U16_IS_TRAIL(out[1])) {
    codePoint = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(out[0], out[1]));
    return Probe::Complete;
  }
  return Probe::Invalid;  // no character, or several: expat cannot take either
}

int IcuEncoding::sequenceLength(std::array<unsigned char, 4>& bytes, int known) {
  if (known >= 4) return 0;
  bool complete = false;
  int incompleteAt = -1;
  for (int next = 0; next < 256; ++next) {
    bytes[known] = static_cast<unsigned char>(next);
    char32_t ignored = 0;
    switch (probe(bytes.data(), known + 1, ignored)) {
      case Probe::Complete:
        complete = true;
        break;
      case Probe::Incomplete:
        if (incompleteAt < 0) incompleteAt = next;
        break;
      case Probe::Invalid:
        break;
    }
  }
  if (complete && incompleteAt >= 0) return 0;  // the length depends on later bytes
  if (complete) return known + 1;
  if (incompleteAt < 0) return -1;  // nothing follows this prefix: the first byte is invalid
  bytes[known] = static_cast<unsigned char>(incompleteAt);
  return sequenceLength(bytes, known + 1);
}

bool IcuEncoding::build(std::string& whyNot) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) {
    whyNot = "its converter cannot be set up";
    return false;
  }
  switch (ucnv_getType(converter_)) {
    case UCNV_SBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
    case UCNV_MBCS:
    case UCNV_UTF8:
      break;
    default:
      whyNot = "it is not a byte-oriented encoding that keeps ASCII characters as they are";
      return false;
  }
  for (int byte = 0; byte < 256; ++byte) {
    std::array<unsigned char, 4> bytes{static_cast<unsigned char>(byte)};
    char32_t codePoint = 0;
    switch (probe(bytes.data(), 1, codePoint)) {
      case Probe::Complete:
        map_[byte] = codePoint <= 0xFFFF ? static_cast<int>(codePoint) : -1;
        length_[byte] = 1;
        break;
      case Probe::Invalid:
        map_[byte] = -1;
        break;
      case Probe::Incomplete: {
        const int length = sequenceLength(bytes, 1);
        if (length == 0) {
          whyNot = "the length of its byte sequences is not told by their first byte";
          return false;
        }
        map_[byte] = length < 0 ? -1 : -length;
        length_[byte] = static_cast<std::uint8_t>(length < 0 ? 0 : length);
        break;
      }
    }
  }
  // The parser reads the markup before it knows the encoding, so the characters of the markup must
  // be the ASCII bytes themselves.
  static constexpr std::string_view kFree = "$@\\^`{}~";
  for (int byte = 0; byte < 128; ++byte) {
    const bool markup = byte == '\t' || byte == '\n' || byte == '\r' ||
                        (byte >= ' ' && byte < 127 && kFree.find(char(byte)) == kFree.npos);
    if (markup && map_[byte] != byte) {
      whyNot = "it does not keep ASCII characters as they are";
      return false;
    }
  }
  return true;
}

std::unique_ptr<IcuEncoding> IcuEncoding::open(const char* name, std::string& whyNot,
                                               std::string& refusal) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status) || !converter) {
    if (converter) ucnv_close(converter);
    whyNot = "it is not a known encoding";
    return nullptr;
  }
  std::unique_ptr<IcuEncoding> encoding(new IcuEncoding(converter, name, refusal));
  if (!encoding->build(whyNot)) return nullptr;
  return encoding;
}

void IcuEncoding::describe(XML_Encoding& info) const {
  std::copy(map_.begin(), map_.end(), info.map);
}

int IcuEncoding::decodeSequence(const char* bytes) {
  const auto* unsignedBytes = reinterpret_cast<const unsigned char*>(bytes);
  const int length = length_[unsignedBytes[0]];
  char32_t codePoint = 0;
  if (length < 2 || probe(unsignedBytes, length, codePoint) != Probe::Complete) return -1;
  if (codePoint > 0xFFFF) {
    // Expat takes only characters up to U+FFFF from a converter and calls this one an invalid
    // token; say what really happened.
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(codePoint));
    refusal_ = "the encoding " + quoteForMessage(name_) + " cannot be read: the character " +
               number +
               " lies beyond U+FFFF, which the parser takes only from files in UTF-8 or UTF-16 "
               "declared by those names";
  }
  return static_cast<int>(codePoint);
}

int XMLCALL convertSequence(void* data, const char* bytes) {
  return static_cast<IcuEncoding*>(data)->decodeSequence(bytes);
}

void XMLCALL releaseEncoding(void* data) {
  std::unique_ptr<IcuEncoding> owned(static_cast<IcuEncoding*>(data));
}

std::string quotedName(const char* name) {
  return quoteForMessage(name ? std::string_view(name) : std::string_view());
}

}  // namespace

// ---- Callbacks: expat is C, so nothing may be thrown through it ----

struct ExpatParser::Callbacks {
  static ExpatParser& self(void* data) { return *static_cast<ExpatParser*>(data); }

  static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** attributes) {
    ExpatParser& parser = self(data);
    if (parser.pending_) return;
    try {
      parser.handler_.startElement(name, attributes);
    } catch (...) {
      parser.stopWith(std::current_exception());
    }
  }

  static void XMLCALL end(void* data, const XML_Char* name) {
    ExpatParser& parser = self(data);
    if (parser.pending_) return;
    try {
      parser.handler_.endElement(name);
    } catch (...) {
      parser.stopWith(std::current_exception());
    }
  }

  static void XMLCALL text(void* data, const XML_Char* text, int length) {
    ExpatParser& parser = self(data);
    if (parser.pending_) return;
    try {
      parser.handler_.characterData(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
      parser.stopWith(std::current_exception());
    }
  }

  // Entity declarations are not honoured: refusing them stops entity expansion attacks and
  // external entities at once, and Debian's expat lacks later fixes in that area.
  static void XMLCALL entityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                        const XML_Char*, const XML_Char*, const XML_Char*,
                                        const XML_Char*) {
    ExpatParser& parser = self(data);
    if (parser.pending_) return;
    parser.stopWith(std::make_exception_ptr(
        XmlRefusedError(parser.place(), "entity declarations are not supported")));
  }

  // Without this hook expat skips such a reference without a word, and its text would be lost.
  static int XMLCALL externalEntity(XML_Parser handle, const XML_Char*, const XML_Char*,
                                    const XML_Char* systemId, const XML_Char*) {
    ExpatParser& parser = self(XML_GetUserData(handle));
    const std::string why = "the external entity " + quotedName(systemId) + " is never read";
    // A trial skips the entity (its text is never fetched) and goes on.
    if (parser.defer(why)) return XML_STATUS_OK;
    parser.refusal_ = why;
    return XML_STATUS_ERROR;
  }

  static void XMLCALL skippedEntity(void* data, const XML_Char* name, int) {
    ExpatParser& parser = self(data);
    if (parser.pending_) return;
    const std::string why = "the entity " + quotedName(name) + " is not declared here";
    if (parser.defer(why)) return;
    parser.stopWith(std::make_exception_ptr(XmlRefusedError(parser.place(), why)));
  }

  // A document with an external document type definition or parameter entity references may
  // declare things we never read; expat then drops undefined entities in attribute values
  // silently, so such a document is refused unless it says standalone="yes".
  static int XMLCALL notStandalone(void* data) {
    const std::string why =
        "the document depends on an external document type definition, which is never read "
        "(a document that does not can say standalone=\"yes\")";
    if (self(data).defer(why)) return XML_STATUS_OK;
    self(data).refusal_ = why;
    return XML_STATUS_ERROR;
  }

  static int XMLCALL unknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
    ExpatParser& parser = self(data);
    std::string whyNot;
    try {
      std::unique_ptr<IcuEncoding> encoding = IcuEncoding::open(name, whyNot, parser.refusal_);
      if (encoding) {
        encoding->describe(*info);
        info->convert = convertSequence;
        info->release = releaseEncoding;
        info->data = encoding.release();
        return XML_STATUS_OK;
      }
    } catch (const std::bad_alloc&) {
      whyNot = "there is not enough memory";
    }
    const std::string why = "the encoding " + quotedName(name) + " cannot be read: " + whyNot;
    if (parser.defer(why, parser.encodingNamePlace(name))) {
      // The rest of a trial reads each byte as one character: only its markup matters.
      for (int byte = 0; byte < 256; ++byte) info->map[byte] = byte;
      info->data = nullptr;
      info->convert = nullptr;
      info->release = nullptr;
      return XML_STATUS_OK;
    }
    parser.refusal_ = why;
    return XML_STATUS_ERROR;
  }
};

ExpatParser::ExpatParser(XmlEventHandler& handler) : handler_(handler) {
  parser_ = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
  if (!parser_) throw std::bad_alloc();
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, Callbacks::start, Callbacks::end);
  XML_SetEntityDeclHandler(parser_, Callbacks::entityDeclaration);
  XML_SetExternalEntityRefHandler(parser_, Callbacks::externalEntity);
  XML_SetSkippedEntityHandler(parser_, Callbacks::skippedEntity);
  XML_SetNotStandaloneHandler(parser_, Callbacks::notStandalone);
  XML_SetUnknownEncodingHandler(parser_, Callbacks::unknownEncoding, this);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

ExpatParser::~ExpatParser() {
  XML_ParserFree(parser_);
}

void ExpatParser::setCharacterDataEnabled(bool enabled) {
  XML_SetCharacterDataHandler(parser_, enabled ? Callbacks::text : nullptr);
}

void ExpatParser::detachHandler() {
  XML_SetElementHandler(parser_, nullptr, nullptr);
  XML_SetCharacterDataHandler(parser_, nullptr);
}

bool ExpatParser::defer(const std::string& why, std::optional<FilePlace> at) noexcept {
  if (!refusalsDeferred_) return false;
  try {
    if (!deferred_) deferred_ = std::make_exception_ptr(XmlRefusedError(at ? *at : place(), why));
  } catch (...) {
    stopWith(std::current_exception());
  }
  return true;
}

void ExpatParser::stopWith(std::exception_ptr error) noexcept {
  if (!pending_) pending_ = std::move(error);
  XML_StopParser(parser_, XML_FALSE);
}

// Where the name of a declared encoding stands in the XML declaration being read, which is where
// the parser puts its refusal of that encoding when it stops there; the declaration's own start
// when its text is not at hand.
FilePlace ExpatParser::encodingNamePlace(std::string_view name) const {
  FilePlace at = place();
  int offset = 0;
  int size = 0;
  const char* context = XML_GetInputContext(parser_, &offset, &size);
  if (!context || offset < 0 || offset > size) return at;
  const std::string_view rest(context + offset, static_cast<std::size_t>(size - offset));
  const std::size_t end = rest.find("?>");
  const std::string_view declaration = rest.substr(0, end);
  const std::size_t keyword = declaration.find("encoding");
  if (keyword == std::string_view::npos) return at;
  const std::size_t found = declaration.find(name, keyword);
  if (found == std::string_view::npos) return at;
  for (std::size_t i = 0; i < found; ++i) {
    if (declaration[i] == '\n') {
      ++at.line;
      at.column = 1;
    } else {
      ++at.column;
    }
  }
  return at;
}

FilePlace ExpatParser::place() const {
  return FilePlace{fileName_, XML_GetCurrentLineNumber(parser_),
                   XML_GetCurrentColumnNumber(parser_) + 1};
}

std::string ExpatParser::location() const {
  return placeText(place());
}

std::uint64_t ExpatParser::line() const noexcept {
  return XML_GetCurrentLineNumber(parser_);
}

std::uint64_t ExpatParser::column() const noexcept {
  return XML_GetCurrentColumnNumber(parser_) + 1;
}

void ExpatParser::failParse() {
  if (pending_) std::rethrow_exception(pending_);
  const XML_Error code = XML_GetErrorCode(parser_);
  switch (code) {
    case XML_ERROR_NO_MEMORY:
      throw std::bad_alloc();
    case XML_ERROR_NOT_STANDALONE:
    case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INVALID_TOKEN:  // a character beyond U+FFFF from a converter, see there
      if (!refusal_.empty()) throw XmlRefusedError(place(), refusal_);
      break;
    default:
      break;
  }
  const XML_LChar* description = XML_ErrorString(code);
  failSyntax(description ? description : "not well-formed");
}

void ExpatParser::failSyntax(const std::string& reason) const {
  throw XmlSyntaxError(fileName_, XML_GetCurrentLineNumber(parser_),
                       XML_GetCurrentColumnNumber(parser_) + 1, reason);
}

// UTF-16 is known by its byte-order mark or by the XML declaration it begins with. Expat would
// also guess it from a bare "<" followed by a zero byte, which XML does not allow.
void ExpatParser::refuseUnmarkedUtf16(std::string_view start) const {
  using namespace std::string_view_literals;
  const bool littleEndian = start.substr(0, 2) == "<\0"sv;
  const bool bigEndian = start.substr(0, 2) == "\0<"sv;
  if (!littleEndian && !bigEndian) return;
  const std::string_view declaration = littleEndian ? "<\0?\0x\0m\0l\0"sv : "\0<\0?\0x\0m\0l"sv;
  if (start.substr(0, declaration.size()) == declaration) return;
  throw XmlSyntaxError(fileName_, 1, 1,
                       "a file in UTF-16 begins with a byte-order mark or an XML declaration");
}

template <typename Source>
void ExpatParser::parseChunks(Source& source) {
  std::size_t chunk = kBaseChunk;
  long long fed = 0;
  for (;;) {
    void* buffer = XML_GetBuffer(parser_, static_cast<int>(chunk));
    if (!buffer) failParse();
    const std::size_t got = source.read(static_cast<char*>(buffer), chunk);
    if (fed == 0) refuseUnmarkedUtf16(std::string_view(static_cast<const char*>(buffer), got));
    const bool last = got == 0;
    if (XML_ParseBuffer(parser_, static_cast<int>(got), last) != XML_STATUS_OK) failParse();
    if (pending_) std::rethrow_exception(pending_);
    if (last) {
      // Well-formed to its end: what a trial let pass is now the verdict.
      if (deferred_) std::rethrow_exception(deferred_);
      return;
    }
    fed += static_cast<long long>(got);
    // After a chunk, the parser stands at the start of the token it could not finish.
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    const auto pendingBytes = static_cast<std::size_t>(at >= 0 && at < fed ? fed - at : 0);
    chunk = pendingBytes > chunk / 2 ? std::min(kMaxChunk, std::max(chunk * 2, pendingBytes))
                                     : kBaseChunk;
  }
}

void ExpatParser::parseFile(InputFile& file) {
  fileName_ = file.path().string();
  parseChunks(file);
}

void ExpatParser::parseText(std::string_view text, const std::string& displayName) {
  fileName_ = displayName;
  struct TextSource {
    std::string_view rest;
    std::size_t read(char* buffer, std::size_t capacity) noexcept {
      const std::size_t taken = std::min(capacity, rest.size());
      if (taken > 0) std::memcpy(buffer, rest.data(), taken);
      rest.remove_prefix(taken);
      return taken;
    }
  } source{text};
  parseChunks(source);
}

}  // namespace dovel
