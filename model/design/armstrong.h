// An Armstrong relation for F: a table in which exactly the dependencies that F implies hold.
// X->A holds in a table when every set that two rows agree on and that holds X holds A too, so
// the table holds exactly F's consequences when the intersections of those sets are F's closed
// sets. A base row and one row per generator of the closed sets (a closed set that is not the
// intersection of the closed sets strictly above it) do that: each row agrees with the base row on
// its generator, and every closed set is an intersection of generators. The generators are the
// maximal closed sets without A, over every name A; each name's are found with the minimal sets
// that derive it, by the key search of a schema (schema_keys.h) under the closure "U once A is
// derived": its maximal non-superkeys are those sets, its keys the minimal sets deriving A.
// Names that no dependency links have closed sets that combine freely, so each part of the names
// that the dependencies link is searched apart.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"

namespace fdp {

enum class ArmstrongStop {
  kNone,
  kBudget,  // the budget ran out in the search for the sets without `stoppedAt`
  // The dependencies link `linked` names, `stoppedAt` the first, more than the key search's sets
  // hold (kMaxKeyedNames).
  kTooWide,
};

struct ArmstrongTable {
  bool complete = false;
  ArmstrongStop stop = ArmstrongStop::kNone;
  Rank stoppedAt = 0;
  std::size_t linked = 0;
  /// Complete: every generator, each ascending, the list ascending (as sequences of ranks).
  std::vector<RankSet> generators;
};

/// The generators of the sets closed under `rules` over the names 0 .. attributeCount-1, with
/// the work of `budget`, searched apart in each part of the names that the rules link. Each name's
/// search costs about its closures (each up to the length of the rules) times its minimal deriving
/// sets and its maximal sets without it, and can be exponential in the names; each set a name's
/// search finds is charged its row's cells too.
ArmstrongTable findArmstrongTable(const DependencyList& rules, std::size_t attributeCount,
                                  WorkBudget& budget);

/// The table's cell in `row` (0: the base row; r: generator r - 1) and `column`: 0 in the base
/// row and on the generator's names, r elsewhere. So the base row and row r agree exactly on
/// generator r - 1, and rows r and s on the intersection of their generators.
inline std::size_t armstrongCell(const ArmstrongTable& table, std::size_t row, Rank column) {
  if (row == 0) return 0;
  const RankSet& generator = table.generators[row - 1];
  return std::binary_search(generator.begin(), generator.end(), column) ? 0 : row;
}

}  // namespace fdp
