#include "app/common/csv_text.h"

namespace fdp {

void appendCsvField(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendCsvRow(std::span<const std::string_view> fields, std::string& out) {
  // An empty line would read back as a row of no field, or as no header at all.
  if (fields.size() == 1 && fields[0].empty()) {
    out += "\"\"";
    return;
  }
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) out += ',';
    appendCsvField(fields[f], out);
  }
}

void appendCsvRecord(std::span<const std::string_view> fields, std::string& out) {
  appendCsvRow(fields, out);
  out += "\r\n";
}

}  // namespace fdp
