// fdexplain --json: the same content as the text, as one JSON document with one line per schema
// and per dependency.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "app/common/input_reader.h"
#include "model/explain/explanation.h"

namespace fdp {

/// Appends the document to out, asking the explainer for each piece just before writing it, and
/// calls itemDone after each line. A name that is not valid UTF-8 is written with U+FFFD for
/// every byte that does not decode, and listed again in hexadecimal under "undecodable_names";
/// every other name, NUL and control bytes included, is exact. The reader's notes on the input
/// are listed under "warnings".
void appendExplanationJson(Explainer& explainer, std::string& out,
                           const std::function<void()>& itemDone = {},
                           std::span<const InputWarning> warnings = {});

}  // namespace fdp
