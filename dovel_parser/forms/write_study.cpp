/*
 * Picks the form in which a study is written and passes it to that form's writer. The write to a
 * path alone gets its form from the extension and continues through the write to a path with a
 * form given. That one and the write to a sink each test the fit before they call a writer, so a
 * refusal leaves the output untouched.
 */
#include "dovel_parser/forms/write_study.h"

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/forms/matricial_fit.h"
#include "dovel_parser/forms/matricial_writer.h"
#include "dovel_parser/forms/xml_writer.h"

namespace dovel {

namespace {

void refuseMisfit(const Dovel& study, Form form, const std::string& name) {
  if (form != Form::Matricial) return;
  if (const std::optional<MatricialMisfit> misfit = matricialMisfit(study.dovelDict())) {
    throw ValueError(matricialMisfitMessage(*misfit, name));
  }
}

}  // namespace

std::optional<Form> formOfPath(const std::filesystem::path& path) {
  const std::filesystem::path extension = path.extension();
  // The match is exact and takes the last extension: "a.xml.dovel" is Matricial, while "a.XML" and
  // a file named just ".dovel", which has no extension, name no form.
  if (extension == ".dovel") return Form::Matricial;
  if (extension == ".xml") return Form::XML;
  return std::nullopt;
}

Form formToHold(const Dovel& study, Form wanted) {
  if (wanted == Form::Matricial && !matricialCanHold(study.dovelDict())) return Form::XML;
  return wanted;
}

void writeStudy(const Dovel& study, Form form, TextSink& sink, const std::string& name) {
  refuseMisfit(study, form, name);
  if (form == Form::XML) {
    DovelWriterXML().write(study, sink, name);
  } else {
    writeMatricial(study.dovelDict(), sink, name);
  }
}

void writeStudy(const Dovel& study, Form form, const std::filesystem::path& path) {
  refuseMisfit(study, form, path.string());
  if (form == Form::XML) {
    study.toXML(path);
  } else {
    study.toMatricial(path);
  }
}

void writeStudy(const Dovel& study, const std::filesystem::path& path) {
  const std::optional<Form> form = formOfPath(path);
  if (!form) {
    throw ValueError(escapeForMessage(path.string()) +
                     ": the extension picks the form of a study: .dovel for Matricial text, .xml "
                     "for XML");
  }
  writeStudy(study, *form, path);
}

}  // namespace dovel
