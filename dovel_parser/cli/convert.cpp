// `dovel convert FILE OUT`: a study written in the other form, or the same.
#include <filesystem>
#include <optional>
#include <string>

#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/study_input.h"

namespace dovel::cli {

namespace {

namespace fs = std::filesystem;

Form formFromExtension(const fs::path& out) {
  const std::string extension = out.extension().string();
  if (extension == ".dovel") return Form::Matricial;
  if (extension == ".xml") return Form::XML;
  throw UsageError("cannot tell the form from \"" + out.string() +
                   "\": name it .dovel or .xml, or give --to matricial|xml");
}

int runConvert(const Arguments& arguments) {
  const fs::path out = arguments.operands()[1];
  const std::optional<std::string> to = arguments.value("to");
  const Form form = to ? (*to == "xml" ? Form::XML : Form::Matricial) : formFromExtension(out);
  const ReadStudy& study = readStudy(arguments.operands()[0]);
  if (form == Form::XML) {
    study.dovel.toXML(out);
  } else {
    study.dovel.toMatricial(out);
  }
  return 0;
}

}  // namespace

extern const Command convertCommand;
const Command convertCommand{
    "convert",
    "write the dataset of FILE to OUT, in either form",
    "FILE OUT",
    2,
    2,
    {
        {"to", 0, "matricial|xml", "the form to write, whatever OUT's extension"},
    },
    "Reads FILE (either form) and writes its dataset to OUT. The form is the one named by --to,\n"
    "otherwise the one of OUT's extension: .dovel for Matricial text, .xml for XML. OUT is "
    "replaced\n"
    "only when the whole text was written.",
    runConvert,
};

}  // namespace dovel::cli
