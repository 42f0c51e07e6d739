// The keys of one schema under dependencies that reach outside it. No cover of the schema's own
// dependencies is needed (it can be exponential): keys and maximal non-superkeys are found
// together, each round's keys being the minimal sets that meet the complement of every maximal
// non-superkey found so far, until every such set is a superkey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/dependency_list.h"

namespace fdp {

/// A set of a schema's names: bit i is the schema's i-th name.
using SchemaMask = std::uint64_t;
inline constexpr std::size_t kMaxMaskedNames = 64;

/// The schema's names in closures under the dependencies; each answer is nothing once the budget
/// the closures spend from has run out.
class SchemaClosure {
 public:
  virtual std::optional<SchemaMask> close(SchemaMask x) = 0;
  /// The closure of `closed` with one more name, where `closed` is closed: an engine that still
  /// holds that closure goes on from it.
  virtual std::optional<SchemaMask> closeWith(SchemaMask closed, std::size_t name) {
    return close(closed | SchemaMask{1} << name);
  }

 protected:
  ~SchemaClosure() = default;
};

struct SchemaKeySearch {
  /// False when the budget ran out; the lists are then parts of the answer.
  bool complete = false;
  /// Ascending as numbers.
  std::vector<SchemaMask> keys;
  /// Each closed in the schema: no name outside it is derived from it.
  std::vector<SchemaMask> maximalNonSuperkeys;
  /// Per name, the closure of that name alone; empty when the budget ran out first.
  std::vector<SchemaMask> alone;
};

/// A part of the closure of `x` and `closed` known without a walk: each name brings its own
/// closure. `closed` must hold the closure of each of its names; their closures are not looked up.
SchemaMask closureBound(SchemaMask x, const std::vector<SchemaMask>& alone, SchemaMask closed = 0);

/// The search spends its own bookkeeping from `budget`, which should be the one `closure`
/// spends from. `size` is at most kMaxMaskedNames.
SchemaKeySearch findSchemaKeys(std::size_t size, SchemaClosure& closure, WorkBudget& budget);

}  // namespace fdp
