// Writing a study where a front end asks for it: the form a path's extension names, the form that
// holds a study when none is named, and a write that refuses what the form cannot hold so that it
// reads back, before any byte is written. The command line, the folder conversion and both
// bindings write a study through here; the form's own writers (matricial_writer.h, xml_writer.h,
// and Dovel::toMatricial and toXML over them) write whatever the form's text can carry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/read_study.h"

namespace dovel {

// The form a file's extension names: .dovel Matricial, .xml XML; nothing for any other.
std::optional<Form> formOfPath(const std::filesystem::path& path);

// `wanted`, unless that is the Matricial form and the study would not read back from it
// (matricial_fit.h): then XML.
Form formToHold(const Dovel& study, Form wanted);

// Writes the study in the form to the sink, `name` standing for the output in messages. Raises
// ValueError, with nothing written, for a study the Matricial form cannot hold so that it reads
// back; otherwise what the form's writer raises.
void writeStudy(const Dovel& study, Form form, TextSink& sink, const std::string& name);

// The same to a file, replaced only once the whole text is written (the path names it in
// messages). The file is left as it was on any failure.
void writeStudy(const Dovel& study, Form form, const std::filesystem::path& path);

// The same to the path, in the form of its extension; raises ValueError naming the path when the
// extension names no form.
void writeStudy(const Dovel& study, const std::filesystem::path& path);

}  // namespace dovel
