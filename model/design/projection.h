// The dependencies that hold inside one schema: a cover of the closure of F projected onto it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"

namespace fdp {

struct Projection {
  /// False when the schema has too many subsets for the budget; then `cover` is empty,
  /// `undecided` says what stopped it and `raising` whether a larger budget could help.
  bool decided = true;
  std::string undecided;
  bool raising = true;

  static Projection notDecided(std::string why, bool raising = true) {
    Projection projection;
    projection.decided = false;
    projection.undecided = std::move(why);
    projection.raising = raising;
    return projection;
  }
  /// A minimal cover of the projected dependencies in the schema's own numbering: attribute i is
  /// the schema's i-th name, so the numbering keeps name order.
  DependencyList cover;
};

/// Every subset X of the schema, smallest first, yields X -> (closure of X under F) ∩ schema
/// unless the dependencies found so far already give it; subsets of a found superkey are
/// skipped. Exponential in the schema's size: gives up at once when the schema has more subsets
/// than the budget has left, or when the closures spend it. `fClosure` is built over F.
Projection projectDependencies(DependencyClosure& fClosure, std::span<const Rank> schema,
                               WorkBudget& budget);

/// The local numbering of a projection back in ranks.
RankSet globalRanks(std::span<const Rank> local, std::span<const Rank> schema);

}  // namespace fdp
