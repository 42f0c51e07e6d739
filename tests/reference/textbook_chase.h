// The lossless-join chase as a textbook does it: the whole table, rounds over the dependency list
// until a round changes nothing. Slow and plain, to test the fast test against.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/reference/reference_decomposition.h"

namespace fdp::reference {

struct ChaseResult {
  bool lossless = false;
  /// One row per schema, one column per attribute of the universe in name order. 0 is the
  /// distinguished symbol; k > 0 the symbol whose first row is row k - 1 (symbols merge into the
  /// smaller one).
  std::vector<std::vector<std::uint32_t>> table;
};

/// The universe: every name in a schema or a dependency, in name order.
std::vector<std::string> universe(const ReferenceDecomposition& record);
ChaseResult textbookChase(const ReferenceDecomposition& record);

}  // namespace fdp::reference
