// The dataset: one study's individuals, dovelitions (alternative partitions of the individuals into
// labelled subsets, with scores), type records and localities, held in one nested document of
// insertion-ordered maps.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "dovel_parser/base/date_text.h"
#include "dovel_parser/base/value.h"
#include "dovel_parser/document/layout.h"

namespace dovel {

using LatLon = std::pair<Value, Value>;

class Dovel {
 public:
  // A new, empty dataset with the six top-level entries.
  Dovel();
  // A dataset around the given document, taken over unchanged and unchecked.
  explicit Dovel(Map dovelDict) noexcept : dovelDict_(std::move(dovelDict)) {}

  Map& dovelDict() noexcept { return dovelDict_; }
  const Map& dovelDict() const noexcept { return dovelDict_; }

  // ---- Building ----
  void addIndividual(const Text& id, const Extras& extras = {});
  void addIndividualType(const Text& individual, const Text& status, const Extras& extras = {});
  void addDovelition(const Text& label, const Text& remarks = Text(), const Extras& extras = {});
  void addSubset(const Text& dovelition, const Text& subsetLabel, const Extras& extras = {});
  void addSubsetIndividual(const Text& dovelitionLabel, const Text& subsetLabel,
                           const Text& individual, const Extras& extras = {});
  void addLocation(const Text& locality, const std::vector<Text>& synonyms = {},
                   const Extras& extras = {});

  // ---- Queries ----
  std::vector<Text> getIndividuals() const;
  Map getIndividualData(const Text& id) const;
  std::optional<LatLon> getIndividualLatLon(const Text& id) const;
  std::vector<Text> getIndividualTypes(const Text& id) const;
  // The stored record, or an empty map for an unknown id or status.
  const Map& getIndividualTypeData(const Text& id, const Text& type) const;
  std::vector<Text> getLocations() const;
  const Map& getLocationData(const Text& id) const;

  std::vector<Text> getDovelitions() const;
  Map getDovelitionData(const Text& label) const;
  Value getDovelitionRemarks(const Text& label) const;
  std::vector<Text> getDovelitionSubsets(const Text& label) const;
  std::vector<Text> getSubsetIndividuals(const Text& dovelitionLabel, const Text& subsetNum) const;
  Map getSubsetData(const Text& dovelition, const Text& subset) const;
  const Map& getSubsetIndividualData(const Text& dovelition, const Text& subset,
                                     const Text& individual) const;
  Value getDovelitionScore(const Text& dovelitionLabel) const;
  Value getSubsetScore(const Text& dovelition, const Text& subset) const;
  Value getSubsetIndividualScore(const Text& dovelition, const Text& subset,
                                 const Text& individual) const;
  Value getDovelitionScoreType(const Text& dovelitionLabel) const;
  Value getSubsetScoreType(const Text& dovelition) const;
  Value getSubsetIndividualScoreType(const Text& dovelition) const;
  // The stored record of the first dovelition with this label, or nullptr.
  Map* getDovelitionFromLabel(const Text& dovelitionLabel);
  const Map* getDovelitionFromLabel(const Text& dovelitionLabel) const;

  // ---- Properties ----
  // The stored project name (text or null); fails when the document has no such entry.
  Value project_name() const;
  void set_project_name(const Text& name);
  // Null when the stored date is null, empty or only white space; otherwise the parsed date text.
  std::optional<DateTime> date() const;
  void set_date(const DateTime& value);

  // ---- Files ----
  // Each is read(source, options) (forms/read_study.h) in one form, or in the form the content
  // shows (fromPath, fromText), keeping the dataset alone; read() gives the form it was read as
  // and, when asked, where each record stood.
  static Dovel fromMatricial(const std::filesystem::path& path);
  static Dovel fromXML(const std::filesystem::path& path);
  static Dovel fromPath(const std::filesystem::path& path);
  // The same from a text held in memory; every message names it by `displayName` as it would
  // name a file.
  static Dovel fromMatricialText(std::string_view text, const std::string& displayName);
  static Dovel fromXMLText(std::string_view text, const std::string& displayName);
  static Dovel fromText(std::string_view text, const std::string& displayName);
  void toXML(const std::filesystem::path& path) const;
  void toMatricial(const std::filesystem::path& path) const;

 private:
  const Map& topLevel(const Key& key) const;
  Map& topLevel(const Key& key);
  const Map& individualRecord(const Text& id, const char* operation) const;
  // The entry of the first dovelition with this label, or nullptr.
  const Entry* dovelitionEntry(const Text& label) const;
  DovelitionView dovelitionFor(const Text& label, const char* operation) const;
  SubsetView subsetOf(const DovelitionView& dovelition, const Text& label, const Text& subset,
                      const char* operation) const;

  Map dovelDict_;
};

// True when the map has an entry under the key.
bool checkKey(const Map& map, const Text& key);
// A new map of the entries, in order, whose key is none of the given keys.
Map without_keys(const Map& map, std::initializer_list<std::string_view> keys);

}  // namespace dovel
