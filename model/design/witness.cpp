/*
 * Builds two rows that agree exactly on a given closed set of names, so they satisfy each
 * dependency that set is closed under, and tests whether such rows satisfy a given dependency.
 */
#include "model/design/witness.h"

#include <algorithm>
#include <cassert>

namespace fdp {

bool isClosedUnder(const DependencyList& rules, std::span<const Rank> set) {
  for (std::size_t d = 0; d < rules.size(); ++d) {
    // One pass is enough, since the set is only tested and never grown.
    if (isSubset(rules.lhs(d), set) && !isSubset(rules.rhs(d), set)) return false;
  }
  return true;
}

TwoRows twoRows(std::span<const DependencyList* const> satisfied, std::span<const Rank> closed,
                std::size_t attributeCount) {
  static_cast<void>(satisfied);  // read by the assertion alone
  assert(std::all_of(
             satisfied.begin(), satisfied.end(),
             [closed](const DependencyList* rules) { return isClosedUnder(*rules, closed); }) &&
         "rows that agree on a set not closed under a list break one of its dependencies");
  // With three names and closed {0, 2}, the rows become 0 0 0 and 0 1 0.
  TwoRows rows{std::vector<char>(attributeCount, 0), std::vector<char>(attributeCount, 1)};
  for (Rank a : closed) {
    assert(a < attributeCount && "the set lies in U");
    rows.second[a] = 0;
  }
  return rows;
}

bool rowsSatisfy(const TwoRows& rows, std::span<const Rank> lhs, std::span<const Rank> rhs) {
  const auto agree = [&rows](Rank a) { return rows.first[a] == rows.second[a]; };
  // Rows that differ somewhere on lhs satisfy it vacuously; an empty lhs always agrees, so rhs
  // decides.
  return !std::all_of(lhs.begin(), lhs.end(), agree) || std::all_of(rhs.begin(), rhs.end(), agree);
}

}  // namespace fdp
