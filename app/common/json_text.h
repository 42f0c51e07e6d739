// The JSON pieces every program's --json writes alike: one value on one line, names that are not
// UTF-8 listed in hexadecimal, and the reader's notes on the input.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

#include "app/common/input_reader.h"

namespace fdp {

/// The value on one line with no blanks. Bytes that are not UTF-8 are written as U+FFFD, one for
/// every byte that does not decode, where the library would throw.
std::string dumped(const nlohmann::ordered_json& value);

/// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

/// The names that are not valid UTF-8, in the given order, each as {"shown_as": the name as
/// dumped() writes it, "hex": its bytes in lower-case hexadecimal}; an empty array when none.
nlohmann::ordered_json undecodableNamesJson(std::span<const std::string_view> names);

/// The reader's notes, each as {"line", "message"}, in input order.
nlohmann::ordered_json warningsJson(std::span<const InputWarning> warnings);

}  // namespace fdp
