// The barcode gap of the subsets of one dovelition: for each subset, the largest distance between
// two of its members and the smallest distance from one of its members to an individual outside
// it. The subset has a gap when the nearest outsider is farther than every insider
// (nearest - largest > 0). Distances are those of an alignment whose sequences are matched to the
// study's individuals; individuals without a sequence take no part.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dovel_parser/document/placement.h"
#include "dovel_parser/import/identity.h"
#include "dovel_parser/sequences/alignment.h"
#include "dovel_parser/sequences/distance.h"

namespace dovel {

struct BarcodeGapRow {
  std::string subset;                // the subset's label
  std::vector<std::string> members;  // its individuals with a sequence, in study order
  std::size_t withoutSequence = 0;   // its individuals without one
  // None for a subset of fewer than two sequences, or whose distances are all none.
  std::optional<double> largestInside;
  std::optional<double> nearestOutside;
  std::string nearestMember;      // the member nearest to an outsider, and that outsider
  std::string nearestIndividual;  // (the first such pair in study order where several tie)
  std::optional<double> gap;      // nearestOutside - largestInside
  bool hasGap() const noexcept { return gap && *gap > 0; }
};

struct BarcodeGapTable {
  std::string dovelition;  // the dovelition's heading
  DistanceModel model = DistanceModel::Raw;
  bool completeDeletion = false;
  // Subsets without a gap first (smallest gap first), then those with one (smallest first), then
  // those whose gap cannot be computed, in document order.
  std::vector<BarcodeGapRow> rows;
  std::size_t withGap = 0;
  std::size_t withoutGap = 0;
  std::size_t notComputable = 0;
  std::size_t sequences = 0;  // the sequences matched to individuals
  // withGap over the subsets whose gap can be computed; none when there is no such subset.
  std::optional<double> shareWithGap;
  // The histogram of the distances inside subsets and between them, over `bins` equal bins from 0
  // to binWidth * bins.
  std::size_t bins = 0;
  double binWidth = 0;
  std::vector<std::size_t> insideCounts;
  std::vector<std::size_t> betweenCounts;
  std::vector<LooseMatch> looseMatches;
};

struct BarcodeGapSettings {
  DistanceSettings distance;
  IdMatch match = IdMatch::Exact;
};

// The gap table of the dovelition at `dovelition` among the placements. Raises what
// matchAlignment raises when no sequence id is an individual of the study (`studyName`).
BarcodeGapTable barcodeGap(const Placements& placements, std::size_t dovelition,
                           const Alignment& alignment, const BarcodeGapSettings& settings,
                           const std::string& studyName);

// For people: a heading, the counts and one line per subset.
std::string barcodeGapText(const BarcodeGapTable& table);
// One line per subset under a header; NaN where none.
std::string barcodeGapTsv(const BarcodeGapTable& table);
// One object; null where none.
std::string barcodeGapJson(const BarcodeGapTable& table);
// The picture: the histogram of distances inside subsets against distances between them, and
// each subset as a point (largest inside against nearest outside) beside the diagonal.
std::string barcodeGapSvg(const BarcodeGapTable& table);

}  // namespace dovel
