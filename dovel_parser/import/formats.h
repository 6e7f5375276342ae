// The readers of other programs' results, one unit per layout (table.cpp, wide.cpp, asap.cpp,
// abgd.cpp, ptp.cpp, mptp.cpp, gmyc.cpp, bpp.cpp; docs/import.md describes each layout). Each reads
// the whole text of one file into its partitions, or raises a FormatError whose one-line message
// names the file, the line and what is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dovel_parser/import/import_text.h"
#include "dovel_parser/import/partition.h"

namespace dovel {

struct ImportReadOptions {
  // For a two-column table: whether the first row is a header; none: guessed (a usual id heading
  // in its first cell, or text in its second cell where every other row has a number).
  std::optional<bool> header;
  // For a table: the heading of the group column (the first column stays the ids, unless
  // idColumn names another).
  std::optional<std::string> column;
  // For a table: the heading of the id column; the table then has a header.
  std::optional<std::string> idColumn = std::nullopt;
  // For a wide table: a column in which every value differs (a metadata sheet's paths, sizes,
  // free text) is taken as a partition of everyone alone instead of refused.
  bool allowSingletons = false;
};

ImportedFile readTableImport(std::string_view text, const std::string& fileName,
                             const ImportReadOptions& options = {});
ImportedFile readWideImport(std::string_view text, const std::string& fileName,
                            const ImportReadOptions& options = {});
ImportedFile readAsapImport(std::string_view text, const std::string& fileName);
ImportedFile readAbgdImport(std::string_view text, const std::string& fileName);
ImportedFile readPtpImport(std::string_view text, const std::string& fileName);
ImportedFile readMptpImport(std::string_view text, const std::string& fileName);
ImportedFile readGmycImport(std::string_view text, const std::string& fileName);
ImportedFile readBppImport(std::string_view text, const std::string& fileName);

// The reader of a format.
ImportedFile readImport(ImportFormat format, std::string_view text, const std::string& fileName,
                        const ImportReadOptions& options = {});

// ---- Shared by the readers ----

// The separator of a delimited text (tab, semicolon or comma, in this order of preference): the
// first whose first row has at least `minimumFields` fields, none of them empty. None when no
// separator gives that.
std::optional<char> delimitedSeparator(std::string_view text, std::size_t minimumFields);

// "FILE: the file is empty" when the text holds nothing but white space and a byte-order mark.
void refuseEmpty(std::string_view text, const std::string& fileName);

// The separator of a table of two columns or more, after refusing an empty text; where no
// separator gives two non-empty fields in the first row, "FILE:1: " and `needs`, what such a table
// is made of.
char tableSeparator(std::string_view text, const std::string& fileName, const std::string& needs);

// The lines `Label[ K ] n: N ;id: ID ID …` of ASAP's and ABGD's listings: the label K, the count
// N and the ids. Raises for a line cut short (fewer ids than N) or too long.
struct CountedListing {
  std::string label;
  std::vector<std::string_view> ids;
};
bool readCountedListing(const TextLine& line, std::string_view keyword, const std::string& fileName,
                        const char* grouping, CountedListing& listing);

}  // namespace dovel
