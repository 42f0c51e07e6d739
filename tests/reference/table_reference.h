// Whether a dependency holds in a table, by its definition over every pair of rows: slow and
// obviously correct, to test the one-pass check against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fdp::reference {

struct TableVerdict {
  bool holds = true;
  std::uint64_t rowsInvolved = 0;
  // When it fails, by row index: the first row of the group of `second`, and `second`, the
  // earliest row that disagrees with a row before it.
  std::size_t first = 0;
  std::size_t second = 0;
};

/// rows: the table's rows, no header. nullsDistinct: an empty field equals nothing.
TableVerdict referenceVerdict(const std::vector<std::vector<std::string>>& rows,
                              const std::vector<std::uint32_t>& lhs,
                              const std::vector<std::uint32_t>& rhs, bool nullsDistinct);

}  // namespace fdp::reference
