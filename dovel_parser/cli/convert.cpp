// `dovel convert FILE OUT`: a study written in the other form, or the same; and
// `dovel convert DIR OUTDIR --to FORM`: every file of a folder, several at a time.
#include <filesystem>
#include <optional>
#include <string>

#include "dovel_parser/cli/batch_run.h"
#include "dovel_parser/cli/command.h"
#include "dovel_parser/cli/study_input.h"
#include "dovel_parser/forms/write_study.h"

namespace dovel::cli {

namespace {

namespace fs = std::filesystem;

Form formFromExtension(const fs::path& out) {
  if (const std::optional<Form> form = formOfPath(out)) return *form;
  throw UsageError("cannot tell the form from \"" + out.string() +
                   "\": name it .dovel or .xml, or give --to matricial|xml");
}

// Every file of the folder into the other folder; a failure is reported in its turn and the
// others go on. Exit status 1 when any failed.
int convertFolder(const Arguments& arguments, const std::optional<std::string>& to) {
  if (!to) {
    throw UsageError("converting the folder \"" + arguments.operands()[0] +
                     "\" needs the form to write: give --to matricial|xml");
  }
  BatchOptions options;
  options.threads = jobsOf(arguments);
  options.allOrNothing = true;
  ProgressLine progress(arguments);
  options.progress = [&](const BatchProgress& where) { progress.show(where); };
  options.failed = [&](const BatchItem&, const std::exception_ptr& error) { progress.fail(error); };
  const BatchResult result =
      dovel::convertFolder(arguments.operands()[0], arguments.operands()[1],
                           *to == "xml" ? Form::XML : Form::Matricial, options);
  return result.failures > 0 ? 1 : 0;
}

int runConvert(const Arguments& arguments) {
  const fs::path out = arguments.operands()[1];
  const std::optional<std::string> to = arguments.value("to");
  std::error_code notThere;
  if (fs::is_directory(arguments.operands()[0], notThere)) return convertFolder(arguments, to);
  // The batch options change nothing for one file.
  jobsOf(arguments);
  const Form form = to ? (*to == "xml" ? Form::XML : Form::Matricial) : formFromExtension(out);
  const ReadStudy& study = readStudy(arguments.operands()[0]);
  writeStudy(study.dovel, form, out);
  return 0;
}

}  // namespace

extern const Command convertCommand;
const Command convertCommand{
    "convert",
    "write the dataset of FILE to OUT, in either form; or every file of a folder",
    "FILE OUT",
    2,
    2,
    {
        {"to", 0, "matricial|xml", "the form to write, whatever OUT's extension"},
        jobsOption(),
        quietOption(),
    },
    "Reads FILE (either form) and writes its dataset to OUT. The form is the one named by --to,\n"
    "otherwise the one of OUT's extension: .dovel for Matricial text, .xml for XML. OUT is "
    "replaced\n"
    "only when the whole text was written.\n"
    "\n"
    "With a folder DIR for FILE, converts every file of DIR (not its folders) into the folder\n"
    "OUT, made when missing, in the form that --to names (required), each under its own name\n"
    "with the form's extension in place of its own: DIR/frogs.dovel becomes OUT/frogs.xml. The\n"
    "files are converted several at a time (-j). A file that fails is reported on standard\n"
    "error, one line each, in the order of the folder's listing, and the others are tried all\n"
    "the same; the exit status is then 1, and no file is written: the files are renamed into OUT\n"
    "only when every one is complete. A file whose output would replace an earlier\n"
    "file's output, or another file of DIR, is not converted and is reported. On a terminal a\n"
    "line on standard error shows how far the conversion is.",
    runConvert,
};

}  // namespace dovel::cli
