// Tables as CSV (RFC 4180): fields joined by commas, a field quoted when it holds a comma, a
// double quote or a line break (its quotes doubled).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace fdp {

/// Appends one field: as it is when it holds no comma, quote, carriage return or line feed, else
/// quoted with its quotes doubled. Empty stays empty.
void appendCsvField(std::string_view field, std::string& out);

/// Appends the fields as one CSV row, comma-separated, without a line ending. A row of one empty
/// field is written `""`, so that it is not an empty line.
void appendCsvRow(std::span<const std::string_view> fields, std::string& out);

/// Appends one record of a CSV file: the row and its CRLF.
void appendCsvRecord(std::span<const std::string_view> fields, std::string& out);

}  // namespace fdp
