// Where `dovel import` and `dovel merge` put the study they make: a file whose extension picks the
// form (.dovel, .xml), replaced only once the whole text is ready, or standard output (`-`) as
// Matricial text.
#pragma once

#include <string>

#include "dovel_parser/document/dataset.h"

namespace dovel::cli {

// Raises UsageError for an OUT that is neither `-` nor ends in .dovel or .xml.
void checkStudyOutput(const std::string& out);

// The study's text in the form OUT picks (Matricial for `-`); a study the Matricial form cannot
// carry (subsets with names) raises ValueError. For a command that writes several files and
// replaces them only once all are made.
std::string studyOutputText(const Dovel& study, const std::string& out);

// Writes the study. The whole text is made first, so that a study the form cannot carry (subsets
// with names, in the Matricial form) fails with nothing written; then the file is replaced
// atomically, or the text goes to standard output.
void writeStudyOutput(const Dovel& study, const std::string& out);

}  // namespace dovel::cli
