// The study as a Darwin Core occurrence table, for a collection database or GBIF's tools: one row
// per individual, headed by Darwin Core terms.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "dovel_parser/base/value.h"

namespace dovel {

// The Darwin Core terms of the table's columns, in order; scientificName stands third only when
// the names come from a dovelition (DarwinCoreOptions::nameFrom).
inline constexpr const char* kDarwinCoreTerms[] = {"occurrenceID",
                                                   "basisOfRecord",
                                                   "catalogNumber",
                                                   "locality",
                                                   "decimalLatitude",
                                                   "decimalLongitude",
                                                   "geodeticDatum",
                                                   "minimumElevationInMeters",
                                                   "maximumElevationInMeters",
                                                   "typeStatus",
                                                   "identificationRemarks"};

struct DarwinCoreOptions {
  // Every row's basisOfRecord: what the individuals are (GBIF's vocabulary: PreservedSpecimen,
  // MaterialSample, HumanObservation, …).
  std::string basisOfRecord = "PreservedSpecimen";
  // The dovelition (its position in the document) whose subset labels are the individuals'
  // scientificName; none: no such column.
  std::optional<std::size_t> nameFrom;
};

// CSV as RFC 4180 has it (CR LF line ends, cells quoted where they need it). Each row: the id as
// occurrenceID, the basis of record, the label of the individual's subset in the dovelition of
// nameFrom as scientificName (empty where it places it nowhere), the voucher as catalogNumber, the
// locality, the coordinates and elevation of the individual or else of its location (WGS84 as the
// datum where there are coordinates; the elevation's accuracy widens it to a range), the type
// records as typeStatus ("holotype of Salamandra maculosa Laurenti, 1768", several separated by
// " | "), and as identificationRemarks the subset of each dovelition that places the individual
// ("morphology: 2 | mtDNA COI: 3"). The individuals are those of the study, then the members it
// does not list.
std::string renderDarwinCore(const Map& document, const DarwinCoreOptions& options = {});

}  // namespace dovel
