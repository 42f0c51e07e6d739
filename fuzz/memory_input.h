// Memory input for the fuzz targets: the shared readers and writers, and a piece size per input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/support/memory_io.h"

namespace fdp::fuzz {

using test_support::memoryOutput;
using test_support::memorySource;

/// A piece size in 1..64 that depends on the input, so that lines also arrive split.
inline std::size_t pieceFor(std::string_view text) {
  std::size_t hash = text.size();
  for (unsigned char c : text) hash = hash * 31 + c;
  return hash % 64 + 1;
}

}  // namespace fdp::fuzz
