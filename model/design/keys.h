// Candidate keys: every minimal set of attributes whose closure holds the whole relation.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"

namespace fdp {

struct KeyList {
  /// Each key ascending; the keys in ascending order (as sequences of ranks).
  std::vector<RankSet> keys;
  /// False when the budget ran out: then `keys` is a part of the keys.
  bool complete = true;
  /// Complete: the attributes in every key and in no key. Otherwise only those the shortcuts
  /// place (on no right side; on a right side and on no left side).
  RankSet inEvery;
  RankSet inNone;
  /// The attributes of the keys listed: all prime attributes when complete.
  RankSet prime;
};

/// The keys of `universe` (ascending) under `rules`, whose attributes must all lie in the
/// universe; `closure` must be built over `rules`. Names on no right side are in every key and
/// names on a right side but on no left side in none; the search enumerates keys one from
/// another (each found key and each dependency yield the next candidate), so its work grows
/// with the number of keys, and it stops when `budget` runs out.
KeyList findKeys(const DependencyList& rules, DependencyClosure& closure,
                 std::span<const Rank> universe, WorkBudget& budget);

/// One key of `universe`, found by growing a set from the attributes in every key and then
/// dropping what it does not need; polynomial, so it needs no budget.
RankSet findOneKey(const DependencyList& rules, DependencyClosure& closure,
                   std::span<const Rank> universe);

/// The same over a closure that takes a landmark whole: on inputs where most closures end in
/// one large set each test walks only what lies outside it.
RankSet findOneKey(const DependencyList& rules, LandmarkClosure& closure,
                   std::span<const Rank> universe);

/// True when the closure of `x` holds every attribute of `universe`.
bool isSuperkey(DependencyClosure& closure, std::span<const Rank> x,
                std::span<const Rank> universe);
bool isSuperkey(LandmarkClosure& closure, std::span<const Rank> x, std::span<const Rank> universe);

}  // namespace fdp
