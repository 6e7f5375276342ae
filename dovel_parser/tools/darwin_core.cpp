/*
 * Turns a study document into CSV text: a header row, then one row for each individual that
 * placeIndividuals reports. Voucher, locality and types come from the individual's record,
 * coordinates and elevation from that record or its location, and names and remarks from the
 * dovelitions' placements. The helpers answer a missing value with an empty string, null or
 * nullopt, so a gap in the document becomes an empty cell instead of an error. One vector of cells
 * serves the header and the rows, which keeps the column count the same throughout.
 */
#include "dovel_parser/tools/darwin_core.h"

#include <optional>

#include "dovel_parser/base/number_text.h"
#include "dovel_parser/document/layout.h"
#include "dovel_parser/document/placement.h"
#include "dovel_parser/tools/table.h"

namespace dovel {

namespace {

const Key kVoucher("voucher");

// A value as a cell shows it, as the study's table does; a record has no Darwin Core cell.
std::string cellOf(const Value* value) {
  std::string cell;
  if (value && !value->isMap()) appendCellText(cell, *value);
  return cell;
}

// Text counts as a number when parseReal accepts it; a failed parse gives nullopt, so one odd
// value cannot stop the export.
std::optional<double> numberOf(const Value* value) {
  if (!value) return std::nullopt;
  if (value->isInteger()) return static_cast<double>(value->asInteger());
  if (value->isReal()) return value->asReal();
  if (value->isText()) {
    try {
      return parseReal(value->asText().view());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A zero counts as given, so a latitude of 0 is kept and does not fall through to the location's.
bool given(const Value* value) {
  return value && !value->isNull() && !(value->isText() && value->asText().view().empty());
}

// The individual's record of its location, through the locality's other names.
const Map* locationOf(const Map& document, const Map* record) {
  if (!record) return nullptr;
  const Value* locality = record->find(keys::locality);
  if (!locality || !locality->isText()) return nullptr;
  Text place = locality->asText();
  const Value* synonyms = document.find(keys::locationSynonyms);
  if (synonyms && synonyms->isMap()) {
    // Looked up once, so a synonym of a synonym is not followed; a place without an entry keeps
    // its own name.
    if (const Value* name = synonyms->asMap().find(place); name && name->isText()) {
      place = name->asText();
    }
  }
  const Value* locations = document.find(keys::locations);
  if (!locations || !locations->isMap()) return nullptr;
  const Value* location = locations->asMap().find(place);
  return location ? location->mapOrNull() : nullptr;
}

// The individual's own value, else its location's.
const Value* placeValue(const Map* record, const Map* location, const Key& key) {
  if (record) {
    if (const Value* own = record->find(key); given(own)) return own;
  }
  if (location) {
    if (const Value* value = location->find(key); given(value)) return value;
  }
  return nullptr;
}

std::string typeStatusOf(const Map* record) {
  if (!record) return {};
  const Value* types = record->find(keys::types);
  if (!types || !types->isMap()) return {};
  std::string out;
  for (const Entry& type : types->asMap()) {
    if (!out.empty()) out += " | ";
    out += type.key.view();
    const Map* data = type.value.mapOrNull();
    // The key is already written by now, so a type without usable data still shows, as in
    // "holotype | paratype of" and a name.
    if (!data) continue;
    const Value* name = data->find(keys::originalNameUsage);
    if (!given(name)) continue;
    out += " of " + cellOf(name);
    if (const Value* author = data->find(keys::scientificNameAuthorship); given(author)) {
      out += " " + cellOf(author);
    }
    if (const Value* year = data->find(keys::namePublishedInYear); given(year)) {
      out += ", " + cellOf(year);
    }
  }
  return out;
}

}  // namespace

std::string renderDarwinCore(const Map& document, const DarwinCoreOptions& options) {
  const Placements placements = placeIndividuals(document);
  std::string out;
  const auto row = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c) out += ',';
      out += quoteForCsv(cells[c]);
    }
    out += "\r\n";
  };
  std::vector<std::string> cells(kDarwinCoreTerms, std::end(kDarwinCoreTerms));
  const bool named = options.nameFrom.has_value();
  if (named) cells.insert(cells.begin() + 2, "scientificName");
  row(cells);
  // The columns after the first two and the name.
  const std::size_t after = named ? 3 : 2;

  for (std::size_t i = 0; i < placements.individuals.size(); ++i) {
    // Null where the individual has no record; the lookups below allow for that.
    const Map* record = placements.records[i];
    const Map* location = locationOf(document, record);
    const Value* latitude = placeValue(record, location, keys::decimalLatitude);
    const Value* longitude = placeValue(record, location, keys::decimalLongitude);
    const Value* elevation = placeValue(record, location, keys::elevation);
    const Value* accuracy = placeValue(record, location, keys::elevationAccuracy);

    // Empties the last row's values but keeps the size: the branches below write only what they
    // find, and would otherwise leave old cells standing.
    cells.assign(cells.size(), std::string());
    cells[0] = placements.individuals[i].str();
    cells[1] = options.basisOfRecord;
    // A position past the last dovelition leaves the column in place with empty cells.
    if (named && *options.nameFrom < placements.dovelitions.size()) {
      const DovelitionColumn& names = placements.dovelitions[*options.nameFrom];
      if (names.subsetOf[i] != kUnplaced) cells[2] = names.subsetLabels[names.subsetOf[i]].str();
    }
    // Index 0 is catalogNumber and index 8 identificationRemarks, whether or not the name column
    // shifts them.
    std::string* const at = cells.data() + after;
    at[0] = record ? cellOf(record->find(kVoucher)) : std::string();
    at[1] = record ? cellOf(record->find(keys::locality)) : std::string();
    // One coordinate alone is dropped, and the datum with it.
    if (latitude && longitude) {
      at[2] = cellOf(latitude);
      at[3] = cellOf(longitude);
      at[4] = "WGS84";
    }
    if (elevation) {
      const std::optional<double> metres = numberOf(elevation);
      const std::optional<double> spread = numberOf(accuracy);
      // An elevation of 1200 with accuracy 50 gives 1150 and 1250. If either is not a number, both
      // cells repeat the elevation as written.
      if (metres && spread) {
        at[5] = formatReal(*metres - *spread);
        at[6] = formatReal(*metres + *spread);
      } else {
        at[5] = at[6] = cellOf(elevation);
      }
    }
    at[7] = typeStatusOf(record);
    std::string remarks;
    for (const DovelitionColumn& column : placements.dovelitions) {
      const std::uint32_t subset = column.subsetOf[i];
      if (subset == kUnplaced) continue;
      if (!remarks.empty()) remarks += " | ";
      remarks += column.heading + ": " + column.subsetLabels[subset].str();
      // Further subsets of the same dovelition follow the first after a semicolon, as in
      // "morphology: 2;3".
      for (const DovelitionColumn::ExtraPlacement& extra : column.extraPlacements) {
        if (extra.individual == i) remarks += ";" + column.subsetLabels[extra.subset].str();
      }
    }
    at[8] = std::move(remarks);
    row(cells);
  }
  return out;
}

}  // namespace dovel
