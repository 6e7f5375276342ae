// The "Files" operations of Dovel: reading either form (through read(), read_study.cpp, which
// also holds the detection of a file's kind) and writing either form.
#include "dovel_parser/forms/file_entry.h"

#include <utility>

#include "dovel_parser/document/dataset.h"
#include "dovel_parser/forms/matricial_writer.h"
#include "dovel_parser/forms/read_study.h"
#include "dovel_parser/forms/xml_writer.h"

namespace dovel {

namespace {

// The six reading operations come through here and differ only in the source and in `form`: a
// given form is passed on as the caller's choice, and nullopt leaves it to read() to tell the form
// from the content.
Dovel readAs(const Source& source, std::optional<Form> form) {
  ReadOptions options;
  options.form = form;
  // Only the dataset is handed on; the rest of what read() returns is dropped.
  return std::move(read(source, options).dovel);
}

}  // namespace

Dovel Dovel::fromMatricial(const std::filesystem::path& path) {
  return readAs(Source::file(path), Form::Matricial);
}

Dovel Dovel::fromXML(const std::filesystem::path& path) {
  return readAs(Source::file(path), Form::XML);
}

Dovel Dovel::fromPath(const std::filesystem::path& path) {
  return readAs(Source::file(path), std::nullopt);
}

// A text has no path, so displayName goes along as its name.
Dovel Dovel::fromMatricialText(std::string_view text, const std::string& displayName) {
  return readAs(Source::text(text, displayName), Form::Matricial);
}

Dovel Dovel::fromXMLText(std::string_view text, const std::string& displayName) {
  return readAs(Source::text(text, displayName), Form::XML);
}

Dovel Dovel::fromText(std::string_view text, const std::string& displayName) {
  return readAs(Source::text(text, displayName), std::nullopt);
}

void Dovel::toXML(const std::filesystem::path& path) const {
  DovelWriterXML().toPath(*this, path);
}

// This writer takes the map from dovelDict(), where the XML writer takes the Dovel itself.
void Dovel::toMatricial(const std::filesystem::path& path) const {
  writeMatricial(dovelDict(), path);
}

}  // namespace dovel
