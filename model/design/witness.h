// The two-row table behind every "does not follow" answer: two rows that agree exactly on a set
// closed under some dependencies satisfy each of them, and break every X->Y with X inside the
// set and Y not.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model/core/dependency_list.h"

namespace fdp {

struct TwoRows {
  /// Per attribute of U, in rank order: the first row is all 0, the second 0 where the rows
  /// agree and 1 elsewhere.
  std::vector<char> first;
  std::vector<char> second;
};

/// True when every dependency of `rules` whose left side lies in `set` (ascending) has its right
/// side there too.
bool isClosedUnder(const DependencyList& rules, std::span<const Rank> set);

/// The two rows over attributes 0 .. attributeCount-1 that agree exactly on `closed`, which must
/// be closed under every list of `satisfied`: the rows satisfy each of those lists.
TwoRows twoRows(std::span<const DependencyList* const> satisfied, std::span<const Rank> closed,
                std::size_t attributeCount);

/// Whether the rows satisfy the dependency: where they agree on its left side they agree on its
/// right side.
bool rowsSatisfy(const TwoRows& rows, std::span<const Rank> lhs, std::span<const Rank> rhs);

}  // namespace fdp
