// Every importer of other programs' results on any bytes, then detection and the import into a
// study: a reading or a clear one-line error naming the file, never a crash, a hang or an
// exception of another kind; and what is imported is a study whose every member is among its
// individuals, with a JSON text and a report free of raw control bytes.
#include "dovel_parser/document/layout.h"
#include "dovel_parser/forms/json.h"
#include "dovel_parser/import/detection.h"
#include "dovel_parser/import/formats.h"
#include "dovel_parser/import/study_import.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace dovel;

const std::string kName = "input.txt";

void checkFailure(const dovel::Error& error) {
  fuzz::checkReadFailure(error, kName);
  const std::string_view message = error.what();
  if (message.find_first_of("\n\r") != std::string_view::npos) {
    fuzz::finding("the message is more than one line: " + std::string(message));
  }
}

void checkImported(const ImportResult& result) {
  const Map& document = result.dovel.dovelDict();
  const Map& individuals = document.at(keys::individuals).asMap();
  for (const Entry& dovelition : document.at(keys::dovelitions).asMap()) {
    for (const Entry& subset : dovelition.value.asMap().at(keys::subsets).asMap()) {
      for (const Entry& member : subset.value.asMap().at(keys::individuals).asMap()) {
        if (!individuals.contains(member.key)) fuzz::finding("a member is no individual");
      }
    }
  }
  const std::string json = toJson(document) + importReportJson(result.report);
  for (const char c : json) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
      fuzz::finding("the JSON text holds a control byte");
    }
  }
  for (const char c : importReportText(result.report, true)) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
      fuzz::finding("the report holds a raw control byte");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::textOf(data, size);
  for (const ImportFormat format : kImportFormats) {
    try {
      const ImportedFile file = readImport(format, text, kName);
      for (const ImportedPartition& partition : file.partitions) {
        for (const ImportedGroup& group : partition.groups) {
          for (const ImportedMember& member : group.members) {
            if (member.id.empty()) fuzz::finding("an empty id was read");
          }
        }
      }
    } catch (const dovel::Error& error) {
      checkFailure(error);
    }
  }
  ImportSettings settings;
  settings.match = size % 2 ? IdMatch::Loose : IdMatch::Exact;
  try {
    checkImported(importStudy({ImportInput{kName, text, std::nullopt}}, settings));
  } catch (const dovel::Error& error) {
    checkFailure(error);
  }
  return 0;
}
