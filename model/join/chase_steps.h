// The chase's rule applications, recorded when asked: which two rows agreed on a left side and
// the columns on which they were made equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/core/name_table.h"

namespace fdp {

struct ChaseSteps {
  /// Applications are listed for tables of up to this many rows and columns, else only counted.
  static constexpr std::size_t kMaxListed = 20;
  struct Application {
    std::vector<AttributeId> lhs;  // the rows agree on it, so they must agree on `equated`
    std::uint32_t first = 0;       // the rows, first < second
    std::uint32_t second = 0;
    std::vector<AttributeId> equated;  // columns whose two cells differed, now one symbol
  };
  bool listed = false;  // set by the chase: the table is small enough to list
  std::uint64_t applications = 0;
  std::vector<Application> list;
};

}  // namespace fdp
