#include "dovel_parser/cli/study_output.h"

#include <filesystem>
#include <iostream>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/forms/matricial_writer.h"
#include "dovel_parser/forms/xml_writer.h"
#include "dovel_parser/import/study_import.h"

namespace dovel::cli {

namespace {

bool isXmlOutput(const std::string& out) {
  return out != "-" && std::filesystem::path(out).extension() == ".xml";
}

}  // namespace

void checkStudyOutput(const std::string& out) {
  if (out == "-") return;
  const std::filesystem::path extension = std::filesystem::path(out).extension();
  if (extension != ".dovel" && extension != ".xml") {
    throw UsageError("-o " + escapeForMessage(out) +
                     ": the output's extension picks its form: .dovel or .xml (or - for Matricial "
                     "text on standard output)");
  }
}

std::string studyOutputText(const Dovel& study, const std::string& out) {
  const std::string name = out == "-" ? std::string("standard output") : out;
  std::string text;
  StringSink sink(text);
  if (isXmlOutput(out)) {
    DovelWriterXML().write(study, sink, name);
  } else {
    if (const std::optional<NamedSubset> named = firstNamedSubset(study)) {
      throw ValueError(escapeForMessage(name) + ": the Matricial form numbers subsets, and " +
                       quoteForMessage(named->dovelition) + " has a subset named " +
                       quoteForMessage(named->subset) +
                       "; write the study as XML (an output ending in .xml)");
    }
    writeMatricial(study.dovelDict(), sink, name);
  }
  return text;
}

void writeStudyOutput(const Dovel& study, const std::string& out) {
  const std::string text = studyOutputText(study, out);
  if (out == "-") {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    if (!std::cout) throw FileError("standard output: cannot write the study");
    return;
  }
  writeFileAtomically(out, text);
}

}  // namespace dovel::cli
