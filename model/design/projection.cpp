#include "model/design/projection.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <vector>

#include "model/design/cover.h"

namespace fdp {
namespace {

using Mask = std::uint64_t;
static_assert(kMaxProjectedNames < 64, "a subset is one word");

struct MaskRule {
  Mask lhs, rhs;
};

Mask closureOf(Mask x, const std::vector<MaskRule>& rules) {
  for (Mask before = ~x; before != x;) {
    before = x;
    for (const MaskRule& r : rules) {
      if ((r.lhs & ~x) == 0) x |= r.rhs;
    }
  }
  return x;
}

// The next larger number with the same count of one bits.
Mask nextOfSameSize(Mask x) {
  const Mask smallest = x & (~x + 1);
  const Mask ripple = x + smallest;
  return ripple | (((x ^ ripple) >> 2) / smallest);
}

}  // namespace

RankSet globalRanks(std::span<const Rank> local, std::span<const Rank> schema) {
  RankSet out;
  out.reserve(local.size());
  for (Rank i : local) {
    assert(i < schema.size() && "a local number is a place in the schema");
    out.push_back(schema[i]);
  }
  return out;
}

Projection projectDependencies(DependencyClosure& fClosure, std::span<const Rank> schema,
                               WorkBudget& budget) {
  assert(std::is_sorted(schema.begin(), schema.end()) && "a schema is in name order");
  assert(std::adjacent_find(schema.begin(), schema.end()) == schema.end() &&
         "a schema names each attribute once");
  Projection projection;
  const std::size_t size = schema.size();
  if (size > kMaxProjectedNames) {
    return Projection::notDecided(ProjectionStop::kTooManyNames, size);
  }
  if (budget.used + (Mask{1} << size) > budget.limit) {
    return Projection::notDecided(ProjectionStop::kSubsetsOverBudget, size, budget.limit);
  }
  const Mask all = (Mask{1} << size) - 1;
  std::vector<MaskRule> found;
  std::vector<Mask> superkeys;
  RankSet x;
  for (std::size_t k = 0; k <= size; ++k) {
    Mask subset = k == 0 ? 0 : (Mask{1} << k) - 1;
    for (; subset <= all; subset = nextOfSameSize(subset)) {
      const bool skip = std::any_of(superkeys.begin(), superkeys.end(),
                                    [subset](Mask key) { return (key & ~subset) == 0; });
      if (!skip) {
        x.clear();
        for (std::size_t i = 0; i < size; ++i) {
          if (subset >> i & 1) x.push_back(schema[i]);
        }
        const std::uint64_t before = fClosure.work();
        std::size_t inside = 0;
        fClosure.compute(x, [&](Rank a) {
          inside += std::binary_search(schema.begin(), schema.end(), a) ? 1 : 0;
          return inside == size;
        });
        Mask reached = 0;
        for (Rank a : fClosure.members()) {
          const auto at = std::lower_bound(schema.begin(), schema.end(), a);
          if (at != schema.end() && *at == a) reached |= Mask{1} << (at - schema.begin());
        }
        if (!budget.spend(fClosure.work() - before + found.size() + superkeys.size() + 1)) {
          return Projection::notDecided(ProjectionStop::kClosuresOverBudget, size, budget.limit);
        }
        assert((reached & subset) == subset && "a closure holds its start");
        if (reached == all) superkeys.push_back(subset);
        if (reached != subset && closureOf(subset, found) != reached) {
          found.push_back({subset, reached & ~subset});
        }
      }
      if (k == 0) break;
    }
  }
  assert(!superkeys.empty() && "the whole schema is a superkey");
  DependencyList local;
  RankSet lhs, rhs;
  for (const MaskRule& rule : found) {
    lhs.clear();
    rhs.clear();
    for (std::size_t i = 0; i < size; ++i) {
      if (rule.lhs >> i & 1) lhs.push_back(static_cast<Rank>(i));
      if (rule.rhs >> i & 1) rhs.push_back(static_cast<Rank>(i));
    }
    local.add(lhs, rhs);
  }
  projection.cover = minimalCover(local, size).minimal;
  return projection;
}

}  // namespace fdp
