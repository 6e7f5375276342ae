/*
 * Holds the table that ties a layout's name and help text to its reader and to the functions that
 * recognise it, with lookups by format and by name list built on it. The order of the rows is the
 * help's order, while the last number of a row sets the order of detection.
 */
#include "dovel_parser/import/layouts.h"

namespace dovel {

namespace {

// The readers that take no options, in the table's one shape.
template <ImportedFile (*reader)(std::string_view, const std::string&)>
ImportedFile withoutOptions(std::string_view text, const std::string& fileName,
                            const ImportReadOptions&) {
  // The reader is a template argument, so each one yields a plain function whose address fits the
  // table's `read` pointer. The options are dropped.
  return reader(text, fileName);
}

}  // namespace

const std::vector<ImportLayout>& importLayouts() {
  // Built on the first call and shared from then on, so references to its rows stay valid. In a
  // row the mark function comes before the fit function, and nullptr means the layout has none;
  // ASAP has both.
  static const std::vector<ImportLayout> layouts = {
      {ImportFormat::Table, "table", "a two-column table of ids and their groups (CSV, TSV)",
       &readTableImport, nullptr, &tableFits, 1},
      {ImportFormat::Wide, "wide",
       "a table of ids with one column per partition, headed by its label",
       &readWideImport, nullptr, &wideFits, 2},
      {ImportFormat::Asap, "asap", "ASAP's ranked partitions (its text file or CSV export)",
       &withoutOptions<readAsapImport>, &asapMarkedAt, &asapCsvFits, 0},
      {ImportFormat::Abgd, "abgd", "ABGD's partition files (part and partinit)",
       &withoutOptions<readAbgdImport>, &abgdMarkedAt, nullptr, 4},
      {ImportFormat::Ptp, "ptp", "PTP's and bPTP's partition files and summaries",
       &withoutOptions<readPtpImport>, &ptpMarkedAt, nullptr, 5},
      {ImportFormat::Mptp, "mptp", "mPTP's text result", &withoutOptions<readMptpImport>,
       &mptpMarkedAt, nullptr, 6},
      {ImportFormat::Gmyc, "gmyc", "GMYC's species list written to a table",
       &withoutOptions<readGmycImport>, &gmycMarkedAt, nullptr, 7},
      {ImportFormat::Bpp, "bpp", "BPP's Imap of individual tags and species",
       &withoutOptions<readBppImport>, nullptr, &bppFits, 3},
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
    // Names are not empty, so an empty string means the first one, which takes no separator before
    // it.
    if (!names.empty()) names += separator;
    names += layout.name;
  }
  return names;
}

}  // namespace dovel
