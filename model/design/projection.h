// The dependencies that hold inside one schema: a cover of the closure of F projected onto it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"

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

/// Which names of a schema lie in the closure of each one alone, as far as two graphs over F
/// settle it without a closure: a name reached along one-name left sides is in the closure of
/// any set that holds the start; a name that no path through F's rules reaches is in none. The
/// components of both graphs, the one-name steps between the schema's own names and, while an
/// allowance of kAllowancePerStep steps per symbol of F lasts, searches of at most searchCap()
/// nodes settle most; what they leave open a closure decides. Built once per F, linear in it; a
/// schema of k names costs O(k^2) word steps beside its share of the allowance. F must have no
/// empty left side (then `usable()` is false), for its right side is in every closure.
class SchemaReach {
 public:
  SchemaReach(const DependencyList& f, std::size_t attributeCount);

  static constexpr std::uint64_t kAllowancePerStep = 1;

  bool usable() const { return usable_; }
  std::size_t searchCap() const { return searchCap_; }
  /// Lower, it lets tests cut searches short on small inputs.
  void setSearchCap(std::size_t nodes) { searchCap_ = nodes; }
  /// For the i-th name of `schema` (ascending, under 64 names): `surely[i]`, the places of the
  /// names of the schema in the closure of {schema[i]}, and `maybe[i]`, the places of those that
  /// some path from schema[i] reaches (a superset), both holding i.
  void reachWithin(std::span<const Rank> schema, std::span<std::uint64_t> surely,
                   std::span<std::uint64_t> maybe);

 private:
  struct Graph {
    CompressedIndex<std::uint32_t> edges;
    std::vector<std::uint32_t> component;  // numbers grow upstream
  };
  // The places among `targets` that `graph` reaches from place i; with `keepOpen`, a search cut
  // short counts those it has not ruled out too.
  std::uint64_t search(const Graph& graph, std::span<const Rank> schema, std::size_t i,
                       std::uint64_t targets, bool keepOpen);

  bool usable_ = true;
  std::size_t searchCap_ = 512;
  std::uint64_t allowance_ = 0;  // search steps left over all schemas
  Graph every_;  // names, then one node per rule: name -> rules it is on the left of -> right side
  Graph oneName_;  // names: a -> the right side of every rule whose left side is {a}
  std::vector<std::int32_t> place_;  // per name: its place in the schema searched, or -1
  StampedSet seen_;
  std::vector<std::uint32_t> stack_;
};

/// Every subset X of the schema, smallest first, yields X -> (closure of X under F) ∩ schema
/// unless the dependencies found so far already give it; subsets of a found superkey are
/// skipped. Exponential in the schema's size: gives up at once when the schema has more subsets
/// than the budget has left, or when the closures spend it. `fClosure` is built over F, and so is
/// `reach` when given: then a subset's closure runs only for the names it leaves open, and its
/// work only counts.
Projection projectDependencies(DependencyClosure& fClosure, std::span<const Rank> schema,
                               WorkBudget& budget, SchemaReach* reach = nullptr);

/// The local numbering of a projection back in ranks.
RankSet globalRanks(std::span<const Rank> local, std::span<const Rank> schema);

}  // namespace fdp
