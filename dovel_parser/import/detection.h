// Which layout a file is in, told from its first lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/import/formats.h"
#include "dovel_parser/import/import_text.h"
#include "dovel_parser/import/partition.h"

namespace dovel {

// How many lines detection looks at.
inline constexpr std::size_t kDetectionLines = 64;

// The first lines of a file, as the layouts' recognisers see them.
struct DetectionSample {
  std::string_view text;        // the first kDetectionLines lines
  std::vector<TextLine> lines;  // the lines among them that hold more than white space
};

DetectionSample detectionSample(std::string_view text);

// The recognisers of the layouts, one or two per row of importLayouts().
//
// A program's own mark, which no other layout has, is given by its place in the sample: 0 for a
// heading on the first line, 1 + i for a mark on line i, lines.size() + 1 for a mark that only the
// whole sample shows. The earliest mark decides.
std::optional<std::size_t> asapMarkedAt(const DetectionSample& sample);  // Partition, Subset[
std::optional<std::size_t> abgdMarkedAt(const DetectionSample& sample);  // Group[
std::optional<std::size_t> ptpMarkedAt(const DetectionSample& sample);   // support, a summary
std::optional<std::size_t> mptpMarkedAt(const DetectionSample& sample);  // Species N:
std::optional<std::size_t> gmycMarkedAt(const DetectionSample& sample);  // GMYC's headings
// Whether the first lines fit a layout that has no mark of its own; several may fit together.
bool asapCsvFits(const DetectionSample& sample, const ImportReadOptions& options);
bool tableFits(const DetectionSample& sample, const ImportReadOptions& options);
bool wideFits(const DetectionSample& sample, const ImportReadOptions& options);
bool bppFits(const DetectionSample& sample, const ImportReadOptions& options);

// The layout of a file from its first lines, by the recognisers of importLayouts(): a program's own
// layout by its marks (ASAP's and ABGD's `Subset[`/`Group[` lines, PTP's and mPTP's `Species`
// lines, GMYC's headings); otherwise the delimited tables and BPP's Imap, which may fit together.
// Where several fit and read the first lines alike (an ASAP CSV is also a two-column table) the
// most particular is taken; where they read them differently, the file is refused with a
// FormatError naming both, and so is a file that fits none.
ImportFormat detectImportFormat(std::string_view text, const std::string& fileName,
                                const ImportReadOptions& options = {});

}  // namespace dovel
