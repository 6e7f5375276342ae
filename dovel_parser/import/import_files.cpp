/*
 * Reads the files into strings, hands them to importStudy together, then names the result and
 * settles its form. The texts sit in one local vector until the function returns, so they outlive
 * the import, and files, inputs and report entries correspond by index.
 */
#include "dovel_parser/import/import_files.h"

#include <string>

#include "dovel_parser/base/file_io.h"
#include "dovel_parser/forms/write_study.h"

namespace dovel {

ImportedStudy importFiles(
    const std::vector<ImportFile>& files, const ImportSettings& settings, const ReadStudy* into,
    const std::function<void(const std::string& name, ImportFormat format)>& told) {
  std::vector<std::string> texts;
  texts.reserve(files.size());
  for (const ImportFile& file : files) texts.push_back(readWholeFile(file.path));
  std::vector<ImportInput> inputs;
  inputs.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    ImportInput input{files[i].path.string(), texts[i], files[i].format};
    // Told here only for someone who wants to hear it; importStudy tells the rest as it reads
    // each file.
    if (!input.format && told) {
      input.format = detectImportFormat(input.text, input.name, settings.read);
      told(input.name, *input.format);
    }
    inputs.push_back(std::move(input));
  }

  ImportResult result =
      importStudy(inputs, settings, into ? &into->dovel : nullptr, into ? into->name : "");
  // An input whose layout was told above carries it just like one the caller gave, so the flag is
  // set from the caller's own list, where such a file still has no format.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].format) result.report.inputs[i].detected = true;
  }
  ImportedStudy imported;
  imported.report = std::move(result.report);
  imported.study.dovel = std::move(result.dovel);
  if (into) {
    imported.study.name = into->name;
    imported.study.form = into->form;
  } else {
    imported.study.name = files.size() == 1
                              ? files[0].path.string()
                              : "import of " + std::to_string(files.size()) + " files";
    imported.study.form = Form::Matricial;
  }
  // Last, because the choice depends on both the finished content and the form wished for.
  imported.study.form = formToHold(imported.study.dovel, imported.study.form);
  return imported;
}

}  // namespace dovel
