// The Matricial writer: a dataset document written as Matricial text, exact to the character.
#pragma once

#include <filesystem>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/value.h"

namespace dovel {

// Writes the document as Matricial text to the file at `path`, creating or replacing it. The text
// goes into a temporary file beside the target, which takes the target's place only once the whole
// text is written, so a failed write leaves an earlier file as it was and no partial file.
//
// Raises FileError when the file cannot be written; ValueError when the document holds something
// the form cannot carry (a dovelition without a subset with a numeric label, a label or type name
// that is not text, an id that is null, a score that is neither a number nor text); LookupError
// when the document departs from the dataset layout (dovelitions not keyed "1" to n, a dovelition
// without subsets, a subset without individuals).
void writeMatricial(const Map& dovelDict, const std::filesystem::path& path);

// Writes the document as Matricial text to the sink, in pieces of about a megabyte. `name` stands
// for the output in messages, where the path would ("name: cannot write the Matricial form: …").
// Raises the errors above, and whatever the sink raises; after a failure the sink may hold the
// beginning of the text.
void writeMatricial(const Map& dovelDict, TextSink& sink, const std::string& name);

// True when some membership record, in any subset of any dovelition, has a score entry (a null one
// counts); then the text has an individual_scores block.
bool has_individual_scores(const Map& dovelDict);

}  // namespace dovel
