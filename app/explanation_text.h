// fdexplain's readable text: the summary, a certificate per dependency, the attributes no schema
// holds, the lossless-join test and fdpreserv's verdict line. Names are written as they are.
#pragma once

#include <functional>
#include <string>

#include "model/explanation.h"

namespace fdp {

/// Appends the whole text to out, calling itemDone after each line group so that the caller can
/// write out a growing buffer.
void appendExplanationText(const Explanation& explanation, std::string& out,
                           const std::function<void()>& itemDone = {});

}  // namespace fdp
