/*
 * Turns ranks and symbol numbers into comma-joined table cells at the end of the caller's string;
 * brackets, labels and newlines are left to the two report writers.
 */
#include "app/fdexplain/certificate_cells.h"

#include <cassert>

namespace fdp {

void appendCounterexampleRow(std::size_t row, std::size_t all, std::span<const Rank> derivable,
                             std::string& out) {
  assert((row == 1 || row == 2) && "a counterexample has two rows");
  if (row == 1) {
    for (std::size_t a = 0; a < all; ++a) out += a == 0 ? "0" : ",0";
    return;
  }
  // next moves through derivable in step with a, which is why the ranks must ascend. With three
  // attributes and derivable 0 and 2, the row is 0,1,0.
  std::size_t next = 0;
  for (std::size_t a = 0; a < all; ++a) {
    const bool agrees = next < derivable.size() && derivable[next] == a;
    if (agrees) ++next;
    if (a != 0) out += ',';
    out += agrees ? '0' : '1';
  }
  assert(next == derivable.size() && "derivable is ascending and inside the attributes");
}

void appendJoinRow(std::span<const std::uint32_t> row, std::string_view quote, std::string& out) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c != 0) out += ',';
    out += quote;
    if (row[c] == 0) {
      out += 'a';
    } else {
      out += 'b';
      out += std::to_string(row[c]);
    }
    out += quote;
  }
}

}  // namespace fdp
