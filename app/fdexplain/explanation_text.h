// fdexplain's readable text: the summary, a certificate per dependency, the attributes no schema
// holds, the lossless-join test and fdpreserv's verdict line. Names are written as they are.
#pragma once

#include <functional>
#include <string>

#include "model/explain/explanation.h"

namespace fdp {

/// Appends the whole text to out, asking the explainer for each piece just before writing it,
/// and calls itemDone after each line group so that the caller can write out the buffer.
void appendExplanationText(Explainer& explainer, std::string& out,
                           const std::function<void()>& itemDone = {});

}  // namespace fdp
