/*
 * Finds the minimal dependencies of a small table in two stages. The first groups the rows by
 * their values on each column set, the empty set included, and records in holds which columns are
 * constant within every group. The second reads holds to keep the left sides that cannot lose a
 * column, so it needs the finished table.
 */
#include "tests/reference/discovery_reference.h"

#include <algorithm>
#include <cassert>
#include <map>

namespace fdp::reference {

ReferenceDependencies referenceMinimalDependencies(
    const std::vector<std::vector<std::string>>& rows, std::size_t columns, bool nullsDistinct) {
  assert(columns <= 8 && "every subset is tried");
  const std::uint32_t sets = 1U << columns;
  // holds[x][a]: x->a holds.
  std::vector<std::vector<bool>> holds(sets, std::vector<bool>(columns, false));
  for (std::uint32_t x = 0; x < sets; ++x) {
    // A row with an empty field on x, under nullsDistinct, is a group of its own.
    std::map<std::vector<std::string>, std::vector<std::size_t>> groups;
    std::vector<std::vector<std::size_t>> alone;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> key;
      bool apart = false;
      for (std::size_t c = 0; c < columns; ++c) {
        if ((x >> c & 1U) == 0) continue;
        key.push_back(rows[r][c]);
        apart = apart || (nullsDistinct && rows[r][c].empty());
      }
      if (apart) {
        alone.push_back({r});
      } else {
        groups[key].push_back(r);
      }
    }
    for (std::size_t a = 0; a < columns; ++a) {
      bool ok = true;
      for (const auto& [key, members] : groups) {
        // Comparing with the first member is enough, as equality carries over to the rest; a group
        // of one passes untested.
        for (std::size_t i = 1; i < members.size() && ok; ++i) {
          const std::string& first = rows[members[0]][a];
          const std::string& other = rows[members[i]][a];
          ok = first == other && !(nullsDistinct && first.empty());
        }
      }
      holds[x][a] = ok;
    }
  }
  ReferenceDependencies out;
  for (std::uint32_t a = 0; a < columns; ++a) {
    std::vector<std::vector<std::uint32_t>> lefts;
    for (std::uint32_t x = 0; x < sets; ++x) {
      if ((x >> a & 1U) != 0 || !holds[x][a]) continue;
      bool minimal = true;
      // Dropping one column at a time suffices: a dependency that holds still holds with more
      // columns on the left.
      for (std::uint32_t c = 0; c < columns && minimal; ++c) {
        if ((x >> c & 1U) != 0) minimal = !holds[x & ~(1U << c)][a];
      }
      if (!minimal) continue;
      std::vector<std::uint32_t> lhs;
      for (std::uint32_t c = 0; c < columns; ++c) {
        if ((x >> c & 1U) != 0) lhs.push_back(c);
      }
      lefts.push_back(std::move(lhs));
    }
    // Set numbers do not follow list order: {1} is 2 and {0,1} is 3, but 0,1 sorts first.
    std::sort(lefts.begin(), lefts.end());
    for (auto& lhs : lefts) out.emplace_back(std::move(lhs), a);
  }
  return out;
}

}  // namespace fdp::reference
