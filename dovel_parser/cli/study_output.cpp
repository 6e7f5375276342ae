/*
 * Sends a finished study to a file or to standard output and settles its form on the way. For a
 * file the extension decides; for `-` the caller's form is used, with XML in place of Matricial
 * where the study does not fit. Standard output gets its text only once the whole of it exists in
 * memory. OUT should pass checkStudyOutput first.
 */
#include "dovel_parser/cli/study_output.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/matricial_fit.h"
#include "dovel_parser/forms/write_study.h"

namespace dovel::cli {

void writeStandardOutput(std::string_view text, const char* what) {
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Short text may still sit in the stream's buffer, so a full disk or closed pipe can show only
  // after this flush; the state is tested afterwards.
  std::cout.flush();
  if (!std::cout) throw FileError(std::string("standard output: cannot write the ") + what);
}

void checkStudyOutput(const std::string& out) {
  if (out == "-" || formOfPath(out)) return;
  throw UsageError("-o " + escapeForMessage(out) +
                   ": the output's extension picks its form: .dovel or .xml (or - for Matricial "
                   "text on standard output)");
}

Form formNotedToHold(const Dovel& study, Form wanted, const std::string& name) {
  if (wanted != Form::Matricial) return wanted;
  const std::optional<MatricialMisfit> misfit = matricialMisfit(study.dovelDict());
  if (!misfit) return wanted;
  std::cerr << "dovel: " << messageLine(name) << ": written as XML, since "
            << matricialMisfitReason(*misfit) << '\n';
  return Form::XML;
}

std::string studyOutputText(const Dovel& study, const std::string& out, Form standardForm) {
  const std::string name = out == "-" ? std::string("standard output") : out;
  // The dereference counts on checkStudyOutput having accepted OUT, which means that its extension
  // names a form.
  const Form form = out == "-" ? formNotedToHold(study, standardForm, name) : *formOfPath(out);
  std::string text;
  StringSink sink(text);
  writeStudy(study, form, sink, name);
  return text;
}

void writeStudyOutput(const Dovel& study, const std::string& out, Form standardForm) {
  if (out != "-") {
    writeStudy(study, out);
    return;
  }
  writeStandardOutput(studyOutputText(study, out, standardForm), "study");
}

void writeStudyOutput(const Dovel& study, const std::string& out, PendingWrites& files,
                      Form standardForm) {
  // Made before either destination is touched, so a study that cannot be written in the form
  // leaves standard output and `files` unchanged.
  const std::string text = studyOutputText(study, out, standardForm);
  if (out == "-") {
    writeStandardOutput(text, "study");
    return;
  }
  files.add(out, text);
}

}  // namespace dovel::cli
