#include "dovel_parser/import/layouts.h"

namespace dovel {

namespace {

// The readers that take no options, in the table's one shape.
template <ImportedFile (*reader)(std::string_view, const std::string&)>
ImportedFile withoutOptions(std::string_view text, const std::string& fileName,
                            const ImportReadOptions&) {
  return reader(text, fileName);
}

}  // namespace

const std::vector<ImportLayout>& importLayouts() {
  static const std::vector<ImportLayout> layouts = {
      {ImportFormat::Table, "table", "a two-column table of ids and their groups (CSV, TSV)",
       &readTableImport},
      {ImportFormat::Wide, "wide",
       "a table of ids with one column per partition, headed by its label",
       &readWideImport},
      {ImportFormat::Asap, "asap", "ASAP's ranked partitions (its text file or CSV export)",
       &withoutOptions<readAsapImport>},
      {ImportFormat::Abgd, "abgd", "ABGD's partition files (part and partinit)",
       &withoutOptions<readAbgdImport>},
      {ImportFormat::Ptp, "ptp", "PTP's and bPTP's partition files and summaries",
       &withoutOptions<readPtpImport>},
      {ImportFormat::Mptp, "mptp", "mPTP's text result", &withoutOptions<readMptpImport>},
      {ImportFormat::Gmyc, "gmyc", "GMYC's species list written to a table",
       &withoutOptions<readGmycImport>},
      {ImportFormat::Bpp, "bpp", "BPP's Imap of individual tags and species",
       &withoutOptions<readBppImport>},
  };
  return layouts;
}

const ImportLayout& importLayout(ImportFormat format) noexcept {
  for (const ImportLayout& layout : importLayouts()) {
    if (layout.format == format) return layout;
  }
  return importLayouts().front();
}

std::string importLayoutNames(std::string_view separator) {
  std::string names;
  for (const ImportLayout& layout : importLayouts()) {
    if (!names.empty()) names += separator;
    names += layout.name;
  }
  return names;
}

}  // namespace dovel
