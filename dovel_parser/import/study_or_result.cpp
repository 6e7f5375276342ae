/*
 * Tells a failed study read apart from a file that holds another program's result. The study is
 * read first; only on a FormatError is the source's text fetched and tried against the import
 * layouts. A layout counts only if its importer reads the text whole and finds a partition, and
 * the new failure then carries the first as its cause. In every other case the caller gets the
 * read's own failure.
 */
#include "dovel_parser/import/study_or_result.h"

#include <filesystem>
#include <string>

#include "dovel_parser/base/errors.h"
#include "dovel_parser/base/file_io.h"
#include "dovel_parser/base/message_text.h"
#include "dovel_parser/base/unicode.h"
#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/formats.h"

namespace dovel {

namespace {

// What a person calls each layout.
const char* layoutDescription(ImportFormat format) noexcept {
  switch (format) {
    case ImportFormat::Table:
      return "a table of ids and their groups";
    case ImportFormat::Wide:
      return "a table with one partition a column";
    case ImportFormat::Asap:
      return "an ASAP result";
    case ImportFormat::Abgd:
      return "an ABGD result";
    case ImportFormat::Ptp:
      return "a PTP result";
    case ImportFormat::Mptp:
      return "an mPTP result";
    case ImportFormat::Gmyc:
      return "a GMYC result";
    case ImportFormat::Bpp:
      return "a BPP Imap file";
  }
  return "another program's result";
}

// A text whose author meant a study, however broken: its own reader's failure is the better
// guide.
bool meantAsStudy(std::string_view text) {
  if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
  // Looks at the first 4096 bytes only. A text that is blank that far counts as a study, so an
  // empty file keeps the study reader's own message.
  const std::string_view start = unicode::trimWhiteSpace(text.substr(0, 4096));
  return start.empty() || start.front() == '<' || start.substr(0, 5) == "begin";
}

}  // namespace

std::optional<ImportFormat> resultLayoutOf(std::string_view text) {
  if (meantAsStudy(text)) return std::nullopt;
  try {
    // Detection gets an empty file name, so the text alone decides. It is only a guess until
    // readImport has read everything: an Error from either call means no layout.
    const ImportFormat format = detectImportFormat(text, std::string());
    const ImportedFile file = readImport(format, text, std::string());
    if (file.partitions.empty()) return std::nullopt;
    return format;
  } catch (const Error&) {
    return std::nullopt;
  }
}

ReadStudy readStudyOrExplain(const Source& source, const ReadOptions& options) {
  try {
    return read(source, options);
  } catch (const FormatError& failure) {
    std::optional<ImportFormat> layout;
    try {
      layout = resultLayoutOf(source.isFile() ? readWholeFile(source.path())
                                              : std::string(source.text()));
    } catch (const Error&) {
      // The file went away meanwhile: the read's own failure says enough.
    }
    // The inner handler has ended by here, so a bare throw raises the study reader's FormatError
    // again, unchanged.
    if (!layout) throw;
    const std::string name = messageLine(source.name());
    const std::string stem = std::filesystem::path(source.name()).stem().string();
    throwWithCause(FormatError(name + ": not a study but " + layoutDescription(*layout) +
                               "; make a study of it with: dovel import " + name + " -o " +
                               messageLine(stem) + ".dovel"),
                   FormatError(failure));
  }
}

}  // namespace dovel
