// Tables as CSV (RFC 4180): fields joined by commas, each record ended by CRLF, a field quoted
// when it holds a comma, a double quote or a line break (its quotes doubled).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace fdp {

/// Appends the field, quoted when it must be.
void appendCsvField(std::string_view field, std::string& out);

/// Appends one record and its CRLF. A record of one empty field is written as "" so that it is
/// no empty line.
void appendCsvRecord(std::span<const std::string_view> fields, std::string& out);

}  // namespace fdp
