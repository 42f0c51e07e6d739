#include "model/design/projection.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <vector>

#include "model/core/internal/strong_components.h"
#include "model/design/cover.h"

namespace fdp {
namespace {

using Mask = std::uint64_t;
static_assert(kMaxProjectedNames < 64, "a subset is one word");

// The one-name steps of a name looked through for a rule's right side: more would make building
// the graphs grow with the square of a hub's steps.
constexpr std::size_t kStepLookup = 16;

struct MaskRule {
  Mask lhs, rhs;
};

Mask closureOf(Mask x, const std::vector<MaskRule>& rules) {
  // Starting from the complement forces a first round; rounds repeat until one adds nothing.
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
  // Needs x nonzero, since the lowest one bit is the divisor below. For 0110, smallest is 0010,
  // ripple is 1000 and the result is 1001.
  const Mask smallest = x & (~x + 1);
  const Mask ripple = x + smallest;
  return ripple | (((x ^ ripple) >> 2) / smallest);
}

}  // namespace

SchemaReach::SchemaReach(const DependencyList& f, std::size_t attributeCount)
    : place_(attributeCount, -1), seen_(attributeCount + f.size()) {
  std::size_t sides = 0;
  for (std::size_t d = 0; d < f.size(); ++d) sides += f.lhs(d).size() + f.rhs(d).size();
  allowance_ = kAllowancePerStep * (attributeCount + f.size() + sides + 1);
  for (std::size_t d = 0; d < f.size(); ++d) usable_ = usable_ && !f.lhs(d).empty();
  const auto rule = [attributeCount](std::size_t d) {
    return static_cast<std::uint32_t>(attributeCount + d);
  };
  oneName_.edges = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      if (f.lhs(d).size() != 1) continue;
      for (Rank a : f.rhs(d)) emit(f.lhs(d).front(), a);
    }
  });
  // A name that a one-name step from a name of the left side gives is in every closure that
  // fires the rule before the rule adds it: the rule's edge to it only makes the graph coarser
  // (ci,ci+2->ci+1 beside ci->ci+1 would put the whole chain on one cycle).
  every_.edges = CompressedIndex<std::uint32_t>::build(attributeCount + f.size(), [&](auto emit) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      seen_.clear();
      if (f.lhs(d).size() >= 2) {
        for (Rank l : f.lhs(d)) {
          const auto steps = oneName_.edges[l];
          if (steps.size() > kStepLookup) continue;
          for (std::uint32_t a : steps) seen_.insert(a);
        }
      }
      for (Rank a : f.lhs(d)) emit(a, rule(d));
      for (Rank a : f.rhs(d)) {
        if (!seen_.contains(a)) emit(rule(d), a);
      }
    }
  });
  every_.component = strongComponents(every_.edges);
  oneName_.component = strongComponents(oneName_.edges);
}

std::uint64_t SchemaReach::search(const Graph& graph, std::span<const Rank> schema, std::size_t i,
                                  std::uint64_t targets, bool keepOpen) {
  const std::vector<std::uint32_t>& component = graph.component;
  std::uint64_t found = 0, open = targets;
  std::uint32_t lowest = component[schema[i]];
  for (std::uint64_t rest = targets; rest != 0; rest &= rest - 1) {
    lowest = std::min(lowest, component[schema[static_cast<std::size_t>(std::countr_zero(rest))]]);
  }
  seen_.clear();
  stack_.clear();
  stack_.push_back(schema[i]);
  seen_.insert(schema[i]);
  for (std::size_t visited = 0; !stack_.empty(); ++visited) {
    if (visited == searchCap_ || allowance_ == 0) return keepOpen ? found | open : found;
    const std::uint32_t node = stack_.back();
    stack_.pop_back();
    const auto edges = graph.edges[node];
    allowance_ -= std::min<std::uint64_t>(allowance_, edges.size() + 1);
    for (std::uint32_t next : edges) {
      // A path runs downstream only, to lower component numbers.
      if (component[next] < lowest || !seen_.insert(next)) continue;
      if (next < place_.size() && place_[next] >= 0) {
        const std::uint64_t bit = std::uint64_t{1} << place_[next];
        if (open & bit) {
          open &= ~bit;
          found |= bit;
          if (open == 0) return found;
        }
      }
      stack_.push_back(next);
    }
  }
  return found;
}

void SchemaReach::reachWithin(std::span<const Rank> schema, std::span<std::uint64_t> surely,
                              std::span<std::uint64_t> maybe) {
  assert(usable_ && "a rule with an empty left side reaches every closure");
  assert(schema.size() < 64 && surely.size() == schema.size() && maybe.size() == schema.size() &&
         "one word of places per name");
  const std::size_t size = schema.size();
  for (std::size_t i = 0; i < size; ++i) place_[schema[i]] = static_cast<std::int32_t>(i);
  const auto bit = [](std::size_t i) { return std::uint64_t{1} << i; };
  for (std::size_t i = 0; i < size; ++i) {
    // By the components alone: one holds a cycle, and a path only runs to lower numbers.
    const std::uint32_t from = every_.component[schema[i]], fromOne = oneName_.component[schema[i]];
    maybe[i] = surely[i] = bit(i);
    for (std::size_t j = 0; j < size; ++j) {
      if (every_.component[schema[j]] <= from) maybe[i] |= bit(j);
      if (oneName_.component[schema[j]] == fromOne) surely[i] |= bit(j);
    }
    // One-name steps straight to a name of the schema, as many as a search would look at.
    const auto edges = oneName_.edges[schema[i]];
    for (std::size_t e = 0; e < edges.size() && e < searchCap_; ++e) {
      if (place_[edges[e]] >= 0) surely[i] |= bit(static_cast<std::size_t>(place_[edges[e]]));
    }
  }
  // Those steps chained inside the schema.
  for (std::size_t j = 0; j < size; ++j) {
    for (std::size_t i = 0; i < size; ++i) {
      if (surely[i] & bit(j)) surely[i] |= surely[j];
    }
  }
  // What is left open, searched for while the allowance lasts: a search that finishes rules
  // out what it did not find; one cut short leaves it possible but not sure.
  for (std::size_t i = 0; i < size; ++i) {
    maybe[i] |= surely[i];
    if (const std::uint64_t open = maybe[i] & ~surely[i]; open != 0) {
      maybe[i] = surely[i] | search(every_, schema, i, open, true);
    }
    if (const std::uint64_t open = maybe[i] & ~surely[i]; open != 0) {
      surely[i] |= search(oneName_, schema, i, open, false);
    }
  }
  for (Rank a : schema) place_[a] = -1;
}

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
                               WorkBudget& budget, SchemaReach* reach) {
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
  // Per name: the schema's names surely in its closure and those that may be.
  std::vector<Mask> surely(size, 0), maybe(size, all);
  if (reach != nullptr && reach->usable()) {
    reach->reachWithin(schema, surely, maybe);
  } else {
    for (std::size_t i = 0; i < size; ++i) surely[i] = Mask{1} << i;
  }
  std::vector<MaskRule> found;
  std::vector<Mask> superkeys;
  RankSet x;
  for (std::size_t k = 0; k <= size; ++k) {
    Mask subset = k == 0 ? 0 : (Mask{1} << k) - 1;
    for (; subset <= all; subset = nextOfSameSize(subset)) {
      const bool skip = std::any_of(superkeys.begin(), superkeys.end(),
                                    [subset](Mask key) { return (key & ~subset) == 0; });
      if (!skip) {
        Mask known = 0, possible = subset == 0 ? all : 0;
        for (Mask rest = subset; rest != 0; rest &= rest - 1) {
          known |= surely[static_cast<std::size_t>(std::countr_zero(rest))];
          possible |= maybe[static_cast<std::size_t>(std::countr_zero(rest))];
        }
        Mask reached = known;
        const std::uint64_t before = fClosure.work();
        if (const Mask open = possible & ~known; open != 0) {
          // The closure runs until every name left open has joined, or to its end.
          x.clear();
          for (std::size_t i = 0; i < size; ++i) {
            if (subset >> i & 1) x.push_back(schema[i]);
          }
          const auto openCount = static_cast<std::size_t>(std::popcount(open));
          std::size_t joined = 0;
          fClosure.compute(x, [&](Rank a) {
            const auto at = std::lower_bound(schema.begin(), schema.end(), a);
            if (at != schema.end() && *at == a && (open >> (at - schema.begin()) & 1)) ++joined;
            return joined == openCount;
          });
          for (Rank a : fClosure.members()) {
            const auto at = std::lower_bound(schema.begin(), schema.end(), a);
            if (at != schema.end() && *at == a) reached |= Mask{1} << (at - schema.begin());
          }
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
