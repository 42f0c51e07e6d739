/*
 * Builds the JSON pieces for names and notes and turns a value into text. undecodableNamesJson
 * picks its names with isValidUtf8 but stores their raw bytes under "shown_as"; the replacement
 * happens only in dumped, so such a value has to be written through it.
 */
#include "app/common/json_text.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace fdp {

using Json = nlohmann::ordered_json;

std::string dumped(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t low = 0;  // the least code point of that length, to refuse overlong forms
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xe0) == 0xc0) {
      length = 2, low = 0x80, code = lead & 0x1fu;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3, low = 0x800, code = lead & 0x0fu;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4, low = 0x10000, code = lead & 0x07u;
    } else {
      return false;
    }
    // i is below the size here, so the subtraction cannot wrap; a sequence cut off by the end of
    // the text is refused.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if ((byte & 0xc0) != 0x80) return false;
      code = (code << 6) | (byte & 0x3fu);
    }
    // The bytes C0 AF give 0x2F, below the 0x80 that two bytes must reach, and ED A0 80 gives the
    // surrogate 0xD800; both are refused.
    if (code < low || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

Json undecodableNamesJson(std::span<const std::string_view> names) {
  Json undecodable = Json::array();
  for (std::string_view name : names) {
    if (isValidUtf8(name)) continue;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Unsigned bytes matter: a negative char would index before kHex.
    for (unsigned char byte : name) {
      hex += kHex[byte >> 4];
      hex += kHex[byte & 15];
    }
    undecodable.push_back(Json{{"shown_as", name}, {"hex", hex}});
  }
  return undecodable;
}

Json warningsJson(std::span<const InputWarning> warnings) {
  Json list = Json::array();
  for (const InputWarning& w : warnings)
    list.push_back(Json{{"line", w.line}, {"message", w.message}});
  return list;
}

}  // namespace fdp
