// The writer of the XML form: the whole dataset as indented elements with the canonical names.
//
// The file is written to a temporary file beside the target and renamed over it only when
// everything was written, so a failed write leaves an earlier file as it was.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/value.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/document/layout.h"

namespace dovel {

class PrettyXMLGenerator;

class DovelWriterXML {
 public:
  DovelWriterXML() = default;

  // Writes the dataset to the file at `path`, creating or replacing it. Raises FileError when the
  // file cannot be written, ValueError for data the XML form cannot carry (naming the record),
  // LookupError for a dataset that lacks what a record must have; the message names the file.
  void toPath(const Dovel& dovel, const std::filesystem::path& path);
  // Writes the dataset to the sink; `name` stands for the output in messages, where the path
  // would. Raises the errors above, and whatever the sink raises; after a failure the sink may
  // hold the beginning of the text.
  void write(const Dovel& dovel, TextSink& sink, const std::string& name);

  // ---- The elements, in the order writeRoot writes them; valid during toPath only ----
  void writeRoot();
  void writeProjectInfo();
  void writeIndividuals();
  void writeIndividual(const Text& id);
  // Every dovelition is written from its own record, in ordinal order, so dovelitions that share
  // a label stay apart.
  void writeDovelitions();
  void writeDovelition(const Text& number, const Map& dovelition);
  void writeSubsets(const Text& number, const Map& dovelition);
  void writeSubset(const Text& number, const Map& dovelition, const Text& subset,
                   const Map& record);
  void writeConcordances(const Map& dovelition);
  void writeLocations();
  void writeLocation(const Text& locality);

  // The attribute map of an element: `key` = `value` first, then every entry of `data` whose value
  // is not null, renamed by keyMap, with its value as text (reals as number text, integers in
  // decimal). An entry named like an earlier one takes its place. A name in Clark notation,
  // "{uri}local", becomes a prefixed name with its namespace declared just before it. ValueError
  // for a name that is not an XML name or a value that an attribute cannot carry.
  static Map formatData(const Map& data, std::string_view key, const Text& value);

  // Entry names that are written under another attribute name.
  static const std::unordered_map<std::string_view, std::string_view>& keyMap();

  // The dataset and the emitter of the write in progress; null outside toPath (the dataset stays
  // named after it).
  const Dovel* dovel() const noexcept { return dovel_; }
  PrettyXMLGenerator* handler() const noexcept { return handler_; }

 private:
  // How an entry name is written, for the names the last records had: a study repeats a handful
  // of names (score, locality, …) on every record.
  struct WrittenName {
    Text entry;                     // as the record has it
    Text written;                   // renamed to the document's key
    std::string_view namespaceUri;  // of `written`; empty: no namespace
    std::string_view local;
    std::string spaced;  // " written=", as a tag composed in place takes it
  };
  struct NameCache {
    std::array<WrittenName, 8> recent;
    std::size_t next = 0;
    Text otherIdentity;  // an identity attribute of none of the known names
  };

  const Dovel& data() const;
  PrettyXMLGenerator& emitter() const;
  void writeDovelition(const DovelitionView& dovelition);
  void writeSubsets(const DovelitionView& dovelition);
  void writeSubset(const SubsetView& subset);
  // formatData over any walk of entries, with the names of `cache`.
  template <typename Entries>
  static Map attributesOf(NameCache& cache, const Entries& data, std::size_t sizeHint,
                          std::string_view key, const Text& value);
  static const WrittenName& writtenName(NameCache& cache, const Text& entry);
  // The common case, streamed: the tag composed in the emitter's buffer straight from the record,
  // `spacedKey` being " key=". False, with nothing written, for a record that needs the full
  // rules (a namespace, two entries with one attribute name, a value to check or refuse); the
  // caller then writes it through formatData and the emitter's checks.
  template <typename Entries>
  bool streamTag(int diff, std::string_view element, std::string_view key,
                 std::string_view spacedKey, const Text& value, const Entries& data);
  // An individual, its type records included, streamed; false, with nothing written, where one
  // of its records needs the full rules or departs from the layout.
  bool streamIndividual(const Entry& individual);
  static const Text& identityName(NameCache& cache, std::string_view key);

  const Dovel* dovel_ = nullptr;
  PrettyXMLGenerator* handler_ = nullptr;
  NameCache names_;
  std::string number_;  // the number text of the value being written
};

}  // namespace dovel
