// A file's text as every reader of plain text takes it (the Matricial reader, the importers, the
// tree reader; an XML file follows the encoding it declares): a UTF-8 byte-order mark at its start
// is no part of it, LF, CR LF and CR each end a line, and a NUL byte, which no study, program's
// result or tree holds, is refused where it stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dovel {

// The text without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text) noexcept;

// The length of the line end at `position`: 2 for CR LF, 1 for LF or CR alone, 0 for none.
std::size_t lineEndAt(std::string_view text, std::size_t position) noexcept;

// Where the byte at `offset` stands: its line and its column in characters, both from 1.
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};
TextPlace placeOfByte(std::string_view text, std::size_t offset) noexcept;

// Raises FormatError "NAME:LINE:COLUMN: the file holds a NUL byte, …" at the first NUL byte.
void refuseNulByte(std::string_view text, const std::string& name);

// The text a reader reads: refuseNulByte, then withoutByteOrderMark.
std::string_view textForReading(std::string_view text, const std::string& name);

}  // namespace dovel
