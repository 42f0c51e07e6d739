// The dependencies that hold inside one schema: a cover of the closure of F projected onto it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"

namespace fdp {

/// The most names whose subsets the projection ever lists.
inline constexpr std::size_t kMaxProjectedNames = 40;

/// What left a projection open.
enum class ProjectionStop {
  kNotAsked,            // the caller went without it
  kTooManyNames,        // more than kMaxProjectedNames names
  kSubsetsOverBudget,   // more subsets than the budget has left
  kClosuresOverBudget,  // the closures spent the budget
};

struct Projection {
  /// False when the schema has too many subsets for the budget; then `cover` is empty and `stop`,
  /// `names` and `budget` say what stopped it.
  bool decided = true;
  ProjectionStop stop = ProjectionStop::kNotAsked;
  std::size_t names = 0;     // the schema's size
  std::uint64_t budget = 0;  // the limit of the budget that stopped it

  static Projection notDecided(ProjectionStop why, std::size_t names, std::uint64_t budget = 0) {
    assert((why != ProjectionStop::kTooManyNames || names > kMaxProjectedNames) &&
           "a schema is too wide only past the bound");
    Projection projection;
    projection.decided = false;
    projection.stop = why;
    projection.names = names;
    projection.budget = budget;
    return projection;
  }
  /// Whether a larger budget could decide it.
  bool raising() const {
    assert(!decided && "only an open projection has a reason");
    switch (stop) {
      case ProjectionStop::kNotAsked:
      case ProjectionStop::kTooManyNames:
        return false;
      case ProjectionStop::kSubsetsOverBudget:
      case ProjectionStop::kClosuresOverBudget:
        return true;
    }
    return false;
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
