// A whole input text read into a record the way the driver reads a file, for tests.
#pragma once

#include <string>

#include "model/decomposition.h"

namespace fdp::test_support {

/// Schema lines up to the first empty line, then dependency lines, through the line parser.
Decomposition parseInput(const std::string& input);

}  // namespace fdp::test_support
