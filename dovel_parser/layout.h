// The document's layout in one place: every key of a dataset document, the names the two forms give
// them, and read-only views over the nesting dovelitions → subsets → memberships.
//
// A document is a map of six top-level entries:
//
//   project_name, date                       text
//   individuals        id → record           the record holds "types" (status → record) and the
//                                            individual's attributes (locality, coordinates, …)
//   dovelitions        "1" … "n" → record    "subsets", "label", "remarks", the scores and score
//                                            types, any other attribute
//       subsets        label → record        "score", "individuals" (id → membership), attributes
//           individuals  id → membership     "score", any other attribute
//   locations          locality → record     coordinates and other attributes
//   location_synonyms  synonym → locality
//
// Where a new key goes: one row here (a `Key` below, spelled once in layout.cpp, plus a rename row
// when a form names it otherwise), then one change in each reader and each writer. Readers build a
// document through the builder (builder.h); writers and the tools on a dataset read it through the
// views below. No other unit spells a key of the document.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "dovel_parser/errors.h"
#include "dovel_parser/value.h"

namespace dovel {

// A key of the document: a permanent text (copying it touches no count), which also reads as its
// characters wherever a string view is wanted.
class Key : public Text {
 public:
  explicit Key(std::string_view text) : Text(Text::permanent(text)) {}
  operator std::string_view() const noexcept { return view(); }
};

// The keys of the document. Each is made before any other static object of the program, so that
// tables built at start-up may hold them.
namespace keys {
// The top level, in the order a new dataset creates its entries.
extern const Key projectName;       // "project_name"
extern const Key date;              // "date"
extern const Key individuals;       // "individuals"; also a subset's members
extern const Key dovelitions;       // "dovelitions"
extern const Key locations;         // "locations"
extern const Key locationSynonyms;  // "location_synonyms"

// An individual's record.
extern const Key types;  // "types": status → type record

// A dovelition's record.
extern const Key subsets;                // "subsets"
extern const Key label;                  // "label"
extern const Key remarks;                // "remarks"
extern const Key concordances;           // "concordances"
extern const Key dovelitionScore;        // "dovelitionScore"
extern const Key dovelitionScoreType;    // "dovelitionScoreType"
extern const Key subsetScoreType;        // "subsetScoreType"
extern const Key individualScoreType;    // "individualScoreType"
extern const Key subsetScoreSource;      // "subsetScoreSource"
extern const Key individualScoreSource;  // "individualScoreSource"

// A subset's record and a membership.
extern const Key score;  // "score"

// The place of an individual or a location.
extern const Key locality;             // "locality"
extern const Key decimalLatitude;      // "decimalLatitude"
extern const Key decimalLongitude;     // "decimalLongitude"
extern const Key elevation;            // "elevation"
extern const Key measurementAccuracy;  // "measurementAccuracy"
extern const Key elevationAccuracy;    // "elevationAccuracy"
extern const Key synonyms;             // "synonyms": a location's other names, ";"-separated

// A type record.
extern const Key nameBearingStatus;         // "nameBearingStatus"
extern const Key namePublishedInYear;       // "namePublishedInYear"
extern const Key scientificNameAuthorship;  // "scientificNameAuthorship"
extern const Key originalNameUsage;         // "originalNameUsage"
extern const Key verbatimTypeLocality;      // "verbatimTypeLocality"
}  // namespace keys

// The names of the XML form: its elements, and the attributes that carry the key a record is
// stored under. An element named after a document key shares the key's text.
namespace xmlNames {
extern const Key root;         // "root"
extern const Key individual;   // "individual": an individual, or a membership in a subset
extern const Key type;         // "type"
extern const Key dovelition;   // "dovelition"
extern const Key subset;       // "subset"
extern const Key coordinates;  // "coordinates": a location
extern const Key id;           // "id": an individual's id
extern const Key status;       // "status": a type's status
extern const Key ref;          // "ref": a membership's individual
inline const Key& projectName = keys::projectName;
inline const Key& date = keys::date;
inline const Key& individuals = keys::individuals;
inline const Key& dovelitions = keys::dovelitions;
inline const Key& remarks = keys::remarks;
inline const Key& subsets = keys::subsets;
inline const Key& locations = keys::locations;
inline const Key& label = keys::label;        // a dovelition's or a subset's label
inline const Key& locality = keys::locality;  // a location's locality
}  // namespace xmlNames

// ---- Renames ----
//
// A dovelition's scores are stored under camelCase keys, while the Matricial form's statements and
// the extras that addDovelition takes name them in snake_case; the XML writer accepts either.

// The snake_case names.
namespace formNames {
extern const Key subsetScoreType;      // "subset_score_type"
extern const Key dovelitionScoreType;  // "dovelition_score_type"
extern const Key individualScoreType;  // "individual_score_type"
extern const Key dovelitionScore;      // "dovelition_score"
}  // namespace formNames

struct Rename {
  const Key& formName;
  const Key& key;
};

// The three score types, in the order of the Matricial form's statements (and of the entries a
// Matricial file gives a dovelition).
inline constexpr std::array<Rename, 3> kScoreTypeRenames = {{
    {formNames::subsetScoreType, keys::subsetScoreType},
    {formNames::dovelitionScoreType, keys::dovelitionScoreType},
    {formNames::individualScoreType, keys::individualScoreType},
}};

// The key a form's entry name stands for: the camelCase key for one of the four snake_case names
// (the score types and "dovelition_score"), otherwise the name itself.
const Text& documentName(const Text& name) noexcept;

}  // namespace dovel
