// Which layout a file is in, told from its first lines.
#pragma once

#include <string>
#include <string_view>

#include "dovel_parser/import/formats.h"
#include "dovel_parser/import/partition.h"

namespace dovel {

// How many lines detection looks at.
inline constexpr std::size_t kDetectionLines = 64;

// The layout of a file from its first lines: a program's own layout by its marks (ASAP's and
// ABGD's `Subset[`/`Group[` lines, PTP's and mPTP's `Species` lines, GMYC's headings); otherwise
// the delimited tables and BPP's Imap, which may fit together. Where several fit and read the first
// lines alike (an ASAP CSV is also a two-column table) the most particular is taken; where they
// read them differently, the file is refused with a FormatError naming both, and so is a file that
// fits none.
ImportFormat detectImportFormat(std::string_view text, const std::string& fileName,
                                const ImportReadOptions& options = {});

}  // namespace dovel
