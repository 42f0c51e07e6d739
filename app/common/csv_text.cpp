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
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) out += ',';
    appendCsvField(fields[f], out);
  }
}

}  // namespace fdp
