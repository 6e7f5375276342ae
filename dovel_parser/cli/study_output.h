// Where `dovel import`, `dovel merge` and `dovel consensus` put the study they make: a file whose
// extension picks the form (.dovel, .xml), replaced only once the whole text is ready, or standard
// output (`-`).
#pragma once

#include <string>
#include <string_view>

#include "dovel_parser/base/pending_writes.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/read_study.h"

namespace dovel::cli {

// Raises UsageError for an OUT that is neither `-` nor ends in .dovel or .xml.
void checkStudyOutput(const std::string& out);

// Writes the text to standard output and flushes it; raises FileError ("standard output: cannot
// write the WHAT") when it does not get there. A command that also writes files writes them
// through PendingWrites and commits them only after this, so that a failed standard output
// leaves every file as it was.
void writeStandardOutput(std::string_view text, const char* what);

// The form to write when the call names none: `wanted`, or XML for a study that the Matricial
// form cannot hold so that it reads back, said on standard error for `name` (the output).
Form formNotedToHold(const Dovel& study, Form wanted, const std::string& name);

// The study's text: for `-` in `standardForm` (or XML, said, where the Matricial form cannot hold
// the study), else in the form of OUT's extension, refused when that form cannot hold it. For a
// command that writes several files and replaces them only once all are made.
std::string studyOutputText(const Dovel& study, const std::string& out,
                            Form standardForm = Form::Matricial);

// Writes the study: to standard output for `-`, in `standardForm` or, where the Matricial form
// cannot hold the study, as XML (said on standard error); else to the file in the form of its
// extension, refused with nothing written when that form cannot hold the study, and replaced
// atomically.
void writeStudyOutput(const Dovel& study, const std::string& out,
                      Form standardForm = Form::Matricial);

// The same as one of several files written together: a file OUT joins `files`, to be renamed only
// when all of them are complete; for `-` the text goes to standard output at once.
void writeStudyOutput(const Dovel& study, const std::string& out, PendingWrites& files,
                      Form standardForm = Form::Matricial);

}  // namespace dovel::cli
