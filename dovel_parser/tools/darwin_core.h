// The study as a Darwin Core occurrence table, for a collection database or GBIF's tools: one row
// per individual, headed by Darwin Core terms.
#pragma once

#include <string>

#include "dovel_parser/base/value.h"

namespace dovel {

// The Darwin Core terms of the table's columns, in order.
inline constexpr const char* kDarwinCoreTerms[] = {"occurrenceID",
                                                   "catalogNumber",
                                                   "locality",
                                                   "decimalLatitude",
                                                   "decimalLongitude",
                                                   "geodeticDatum",
                                                   "minimumElevationInMeters",
                                                   "maximumElevationInMeters",
                                                   "typeStatus",
                                                   "identificationRemarks"};

// CSV as RFC 4180 has it (CR LF line ends, cells quoted where they need it). Each row: the id as
// occurrenceID, the voucher as catalogNumber, the locality, the coordinates and elevation of the
// individual or else of its location (WGS84 as the datum where there are coordinates; the
// elevation's accuracy widens it to a range), the type records as typeStatus ("holotype of
// Salamandra maculosa Laurenti, 1768", several separated by " | "), and as identificationRemarks
// the subset of each dovelition that places the individual ("morphology: 2 | mtDNA COI: 3").
// The individuals are those of the study, then the members it does not list.
std::string renderDarwinCore(const Map& document);

}  // namespace dovel
