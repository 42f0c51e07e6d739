/*
 * Compares every pair of rows directly: a pair that agrees on the left columns but not on the
 * right ones breaks the dependency, and every row sharing that left side is then marked, so that
 * it counts once however many pairs it breaks.
 */
#include "tests/reference/table_reference.h"

namespace fdp::reference {

TableVerdict referenceVerdict(const std::vector<std::vector<std::string>>& rows,
                              const std::vector<std::uint32_t>& lhs,
                              const std::vector<std::uint32_t>& rhs, bool nullsDistinct) {
  const auto equal = [&](const std::string& a, const std::string& b) {
    return a == b && !(nullsDistinct && a.empty());
  };
  const auto agree = [&](std::size_t i, std::size_t j, const std::vector<std::uint32_t>& columns) {
    for (std::uint32_t c : columns) {
      if (!equal(rows[i][c], rows[j][c])) return false;
    }
    return true;
  };
  const auto violates = [&](std::size_t i, std::size_t j) {
    return i != j && agree(i, j, lhs) && !agree(i, j, rhs);
  };
  TableVerdict verdict;
  std::vector<bool> involved(rows.size(), false);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      if (!violates(i, j)) continue;
      if (verdict.holds) {
        verdict.holds = false;
        verdict.second = j;
      }
      for (std::size_t k = 0; k < rows.size(); ++k) {
        if (agree(k, i, lhs)) involved[k] = true;
      }
    }
  }
  // Stops at `second` at the latest: that row took part in a violation, so under nullsDistinct it
  // has no empty left field and agrees with itself.
  if (!verdict.holds) {
    while (!agree(verdict.first, verdict.second, lhs)) ++verdict.first;
  }
  for (bool b : involved) verdict.rowsInvolved += b ? 1 : 0;
  return verdict;
}

}  // namespace fdp::reference
