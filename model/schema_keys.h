// The keys of one schema under dependencies that reach outside it. No cover of the schema's own
// dependencies is needed (it can be exponential): keys and maximal non-superkeys are found
// together, each round's keys being the minimal sets that meet the complement of every maximal
// non-superkey found so far, until every such set is a superkey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/dependency_list.h"

namespace fdp {

/// A set of a schema's names: bit i is the schema's i-th name.
using SchemaMask = std::uint64_t;
inline constexpr std::size_t kMaxMaskedNames = 64;

struct SchemaKeySearch {
  /// False when the budget ran out; the lists are then parts of the answer.
  bool complete = false;
  /// Ascending as numbers.
  std::vector<SchemaMask> keys;
  /// Each closed in the schema: no name outside it is derived from it.
  std::vector<SchemaMask> maximalNonSuperkeys;
};

/// `closeInSchema(x)` must give the names of the schema in the closure of `x`, or nothing once
/// the budget it spends from has run out; the search spends its own bookkeeping from `budget`.
/// `size` is at most kMaxMaskedNames.
SchemaKeySearch findSchemaKeys(
    std::size_t size, const std::function<std::optional<SchemaMask>(SchemaMask)>& closeInSchema,
    WorkBudget& budget);

}  // namespace fdp
