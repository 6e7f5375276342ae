// A study read from a file that may instead hold another program's result: the read's own failure
// then says what the file is and how to make a study of it.
#pragma once

#include <optional>
#include <string_view>

#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/import/partition.h"

namespace dovel {

// The import layout of a text that is no study but a result the importers read whole (a table of
// groups, an ASAP, ABGD, PTP, mPTP, GMYC or BPP output); none for a text meant as a study (one that
// begins with "<" or "begin dovel") and for one that no importer reads.
std::optional<ImportFormat> resultLayoutOf(std::string_view text);

// Reads the study as dovel::read does. When that fails on a file that is another program's
// result, raises a FormatError that says it is not a study, names its layout and gives the
// `dovel import` that makes one of it, with the read's failure as its cause.
ReadStudy readStudyOrExplain(const Source& source, const ReadOptions& options = {});

}  // namespace dovel
