// The writer of the XML form: the whole dataset as indented elements with the canonical names.
//
// The file is written to a temporary file beside the target and renamed over it only when
// everything was written, so a failed write leaves an earlier file as it was.
#pragma once

#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "dovel_parser/dovel.h"
#include "dovel_parser/value.h"

namespace dovel {

class PrettyXMLGenerator;

class DovelWriterXML {
 public:
  DovelWriterXML() = default;

  // Writes the dataset to the file at `path`, creating or replacing it. Raises FileError when the
  // file cannot be written, ValueError for data the XML form cannot carry (naming the record),
  // LookupError for a dataset that lacks what a record must have; the message names the file.
  void toPath(const Dovel& dovel, const std::filesystem::path& path);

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
  const Dovel& data() const;
  PrettyXMLGenerator& emitter() const;

  const Dovel* dovel_ = nullptr;
  PrettyXMLGenerator* handler_ = nullptr;
};

}  // namespace dovel
