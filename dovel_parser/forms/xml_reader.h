// The reader of the XML form.
//
// The form is tolerant: element and attribute names match in any letter case and through a few
// synonyms, the root element may have any name, unknown elements are passed over (what they hold
// is still searched), unknown attributes are kept in the records as they are. The reader streams
// the file through the parser and never holds its element tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "dovel_parser/base/value.h"
#include "dovel_parser/document/source_positions.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/forms/xml_expat.h"

namespace dovel {

class DovelParserXML {
 public:
  // The type a value is read as, by the (translated) name it stands under.
  enum class ValueType : std::uint8_t { Text, Real, Integer };

  // A canonical name with its synonyms, in table order.
  struct NameEntry {
    std::string_view canonical;
    std::vector<std::string_view> synonyms;
  };

  // Stores the path; reads nothing yet. With `options.positions` the read records the places of
  // the records (takePositions); `options.form` is not looked at.
  explicit DovelParserXML(std::filesystem::path dovelFile, const ReadOptions& options = {});
  // Reads the XML text held in memory instead of a file; messages name it by `displayName` as
  // they would name a file. The text must outlive generateData.
  DovelParserXML(std::string_view text, std::string displayName, const ReadOptions& options = {});

  // After a read that gave a document, when the options asked for positions: the places of its
  // records (source_positions.h), handed over once. Nothing otherwise, nor after a text that is
  // not XML.
  std::optional<SourcePositions> takePositions() { return std::exchange(positions_, std::nullopt); }

  // Reads the file into a dataset document with the six top-level keys. Raises FileError when the
  // file cannot be read, XmlSyntaxError or XmlRefusedError (both FormatError, with file, line and
  // column) when it is not XML we read, ValueError when a typed value does not read.
  Map generateData();
  // Reads the file as generateData does when it is well-formed XML, and gives the parser's verdict
  // instead when it is not: one parse both reads the file and tells whether it is XML, as
  // is_path_xml would. A failure of the content (a value that does not read, …) does not end the
  // parse; the rest of the file is only checked, and the failure is raised when the file proves
  // well-formed or when the parser refuses it later (XmlRefusedError: entities, an external
  // document type). A file that cannot be read raises FileError at once, and memory that runs
  // out std::bad_alloc.
  std::variant<Map, XmlSyntaxError> generateDataIfWellFormed();

  const std::filesystem::path& dovelFile() const noexcept { return dovelFile_; }

  // ---- The vocabulary ----

  // The canonical names and their synonyms.
  static const std::vector<NameEntry>& keyMap();
  // The lower-case form of every canonical name and synonym, to the canonical name.
  static const std::unordered_map<std::string_view, std::string_view>& keyMapInverse();
  // The names whose values are not text.
  static const std::unordered_map<std::string_view, ValueType>& castMap();

  // The canonical name for a name in any letter case or a synonym; any other name unchanged.
  static Text translate(std::string_view name);
  // The value read by the type of its (translated) name; ValueError naming the attribute and
  // quoting the value when it does not read.
  static Value cast(std::string_view name, std::string_view value);
  // The identity value and the attribute map of an element's attributes (names and values
  // alternating, ending with a null pointer, as the parser reports them; a name in a namespace as
  // "uri\x01local" is kept as "{uri}local"). `key` is the canonical name of the identity
  // attribute, which is taken out of the map; without it the identity value is null.
  static std::pair<Text, Map> processElement(const char* const* attributes,
                                             std::optional<std::string_view> key);

 private:
  // The read itself; with `settleWellFormedness`, gives the verdict on a file that is not XML.
  std::optional<XmlSyntaxError> read(bool settleWellFormedness);

  std::filesystem::path dovelFile_;  // the display name of a text in memory
  std::optional<std::string_view> text_;
  Map dovelDict_;
  bool recordPlaces_ = false;
  std::optional<SourcePositions> positions_;
};

}  // namespace dovel
