#include "model/design/keys.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <optional>
#include <set>

#include "model/core/internal/stamped_set.h"
#include "model/design/design_checks.h"

namespace fdp {
namespace {

// Effective sides: a right-side attribute that is also on its left side says nothing.
struct Roles {
  RankSet inEvery, inNone, candidates;
};

Roles rolesOf(const DependencyList& rules, std::span<const Rank> universe,
              std::size_t attributeCount) {
  assert(std::adjacent_find(universe.begin(), universe.end(), std::greater_equal<>()) ==
             universe.end() &&
         "the universe ascends without repeats");
  assert(rules.namesBelow(attributeCount) && "the rules' names lie in the universe");
  std::vector<char> onLhs(attributeCount, 0), onRhs(attributeCount, 0);
  for (std::size_t d = 0; d < rules.size(); ++d) {
    const auto lhs = rules.lhs(d);
    for (Rank a : lhs) onLhs[a] = 1;
    for (Rank a : rules.rhs(d)) {
      if (!std::binary_search(lhs.begin(), lhs.end(), a)) onRhs[a] = 1;
    }
  }
  Roles roles;
  for (Rank a : universe) {
    if (!onRhs[a]) {
      roles.inEvery.push_back(a);
    } else if (!onLhs[a]) {
      roles.inNone.push_back(a);
    } else {
      roles.candidates.push_back(a);
    }
  }
  return roles;
}

// A key inside the superkey `x`: the names it does not need dropped in name order, those in
// `fixed` (in every key) kept without a test. `stop` cuts the shrinking short (then `cut` is set
// and the set may be no key).
template <class Closure, class Stop>
RankSet minimized(RankSet x, std::span<const Rank> fixed, Closure& closure,
                  std::span<const Rank> universe, Stop stop, bool& cut) {
  assert(isSubset(fixed, x) && "the names in every key lie in the superkey");
  return shrinkWhile(
      std::move(x), fixed,
      [&](const RankSet& without) { return isSuperkey(closure, without, universe); },
      [&] { return cut = cut || stop(); });
}

template <class Closure>
RankSet minimized(RankSet x, std::span<const Rank> fixed, Closure& closure,
                  std::span<const Rank> universe) {
  bool cut = false;
  return minimized(
      std::move(x), fixed, closure, universe, [] { return false; }, cut);
}

// A superkey to shrink: the names in every key, then each candidate the closure so far lacks.
template <class Closure>
RankSet gatheredSuperkey(const Roles& roles, Closure& closure) {
  RankSet key = roles.inEvery;
  closure.compute(key);
  for (Rank a : roles.candidates) {
    if (closure.contains(a)) continue;
    key.push_back(a);
    const Rank added[] = {a};
    closure.extend(added);
  }
  std::sort(key.begin(), key.end());
  return key;
}

template <class Closure, class Stop>
RankSet oneKey(const Roles& roles, Closure& closure, std::span<const Rank> universe, Stop stop,
               bool& cut) {
  RankSet key = gatheredSuperkey(roles, closure);
  return minimized(std::move(key), roles.inEvery, closure, universe, stop, cut);
}

// Whether the names marked in `in` derive `target` (not marked), walking only what can lead to
// it: the names and dependencies met going back from the target. Without a budget to keep, that
// part is most often far smaller than the closure; once it outgrows `limit` steps the answer is
// left to the closure (nullopt).
class BackwardReach {
 public:
  BackwardReach(const DependencyList& rules, std::size_t attributeCount)
      : rules_(rules),
        names_(attributeCount),
        seen_(rules.size()),
        reached_(attributeCount),
        missing_(rules.size()) {
    deriving_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&rules](auto emit) {
      for (std::size_t d = 0; d < rules.size(); ++d) {
        const auto lhs = rules.lhs(d);
        for (Rank a : rules.rhs(d)) {
          if (!std::binary_search(lhs.begin(), lhs.end(), a))
            emit(a, static_cast<std::uint32_t>(d));
        }
      }
    });
    uses_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&rules](auto emit) {
      for (std::size_t d = 0; d < rules.size(); ++d) {
        for (Rank a : rules.lhs(d)) emit(a, static_cast<std::uint32_t>(d));
      }
    });
  }

  std::optional<bool> reaches(const std::vector<char>& in, Rank target, std::uint64_t limit) {
    assert(!in[target] && "the target is not given");
    names_.clear();
    seen_.clear();
    order_.clear();
    relevant_.clear();
    std::uint64_t steps = 0;
    names_.insert(target);
    order_.push_back(target);
    for (std::size_t next = 0; next < order_.size(); ++next) {
      for (std::uint32_t d : deriving_[order_[next]]) {
        if (++steps > limit) return std::nullopt;
        if (!seen_.insert(d)) continue;
        relevant_.push_back(d);
        for (Rank c : rules_.lhs(d)) {
          ++steps;
          if (names_.insert(c)) order_.push_back(c);
        }
      }
    }
    // Forward among those names from the ones given.
    reached_.clear();
    missing_.clear();
    queue_.clear();
    bool found = false;
    const auto fire = [&](std::uint32_t d) {
      for (Rank e : rules_.rhs(d)) {
        if (e == target) found = true;
        if (names_.contains(e) && reached_.insert(e)) queue_.push_back(e);
      }
    };
    for (std::uint32_t d : relevant_) {
      if (rules_.lhs(d).empty()) fire(d);
    }
    for (Rank a : order_) {
      if (in[a] && reached_.insert(a)) queue_.push_back(a);
    }
    for (std::size_t next = 0; next < queue_.size() && !found; ++next) {
      for (std::uint32_t d : uses_[queue_[next]]) {
        if (!seen_.contains(d)) continue;
        std::uint32_t& left = missing_.at(d, static_cast<std::uint32_t>(rules_.lhs(d).size()));
        if (--left == 0) fire(d);
      }
    }
    return found;
  }

 private:
  const DependencyList& rules_;
  CompressedIndex<std::uint32_t> deriving_, uses_;
  StampedSet names_, seen_, reached_;
  StampedValues<std::uint32_t> missing_;
  std::vector<Rank> order_, queue_;
  std::vector<std::uint32_t> relevant_;
};

// oneKey without a budget: the superkey x less a is one just when its closure holds a, which
// BackwardReach mostly settles in what leads to a; the closure decides the rest. The names
// dropped are those shrinkWhile drops.
template <class Closure>
RankSet oneKey(const DependencyList& rules, const Roles& roles, Closure& closure,
               std::span<const Rank> universe, std::size_t attributeCount) {
  const std::uint64_t before = closure.work();
  RankSet key = gatheredSuperkey(roles, closure);
  assert(isSuperkey(closure, key, universe) && "the names gathered hold U in their closure");
  // Going back costs at most what one closure forward cost.
  const std::uint64_t limit = std::max<std::uint64_t>(closure.work() - before, 64);
  BackwardReach back(rules, attributeCount);
  std::vector<char> in(attributeCount, 0);
  for (Rank a : key) in[a] = 1;
  RankSet without;
  for (Rank a : key) {
    if (std::binary_search(roles.inEvery.begin(), roles.inEvery.end(), a)) continue;
    in[a] = 0;
    std::optional<bool> derived = back.reaches(in, a, limit);
    if (!derived) {
      without.clear();
      for (Rank b : key) {
        if (in[b]) without.push_back(b);
      }
      derived = isSuperkey(closure, without, universe);
    }
    if (!*derived) in[a] = 1;
  }
  std::erase_if(key, [&in](Rank a) { return !in[a]; });
  return key;
}

}  // namespace

bool isSuperkey(DependencyClosure& closure, std::span<const Rank> x,
                std::span<const Rank> universe) {
  std::size_t found = 0;
  // Every rule's attributes lie in the universe, so the closure holds nothing else.
  closure.compute(x, [&found, &universe](Rank) { return ++found == universe.size(); });
  return closure.members().size() >= universe.size();
}

bool isSuperkey(LandmarkClosure& closure, std::span<const Rank> x, std::span<const Rank> universe) {
  const auto whole = [&closure, &universe] { return closure.size() >= universe.size(); };
  closure.compute(
      x, [&whole](Rank) { return whole(); }, whole);
  return whole();
}

RankSet findOneKey(const DependencyList& rules, DependencyClosure& closure,
                   std::span<const Rank> universe) {
  const std::size_t attributeCount = universe.empty() ? 0 : universe.back() + 1;
  return oneKey(rules, rolesOf(rules, universe, attributeCount), closure, universe, attributeCount);
}

RankSet findOneKey(const DependencyList& rules, LandmarkClosure& closure,
                   std::span<const Rank> universe) {
  const std::size_t attributeCount = universe.empty() ? 0 : universe.back() + 1;
  return oneKey(rules, rolesOf(rules, universe, attributeCount), closure, universe, attributeCount);
}

KeyList findKeys(const DependencyList& rules, DependencyClosure& closure,
                 std::span<const Rank> universe, WorkBudget& budget) {
  assert(std::is_sorted(universe.begin(), universe.end()) && "the universe is ascending");
  const std::size_t attributeCount = universe.empty() ? 0 : universe.back() + 1;
  const Roles roles = rolesOf(rules, universe, attributeCount);
  KeyList result;
  result.inEvery = roles.inEvery;
  result.inNone = roles.inNone;
  const std::uint64_t startWork = closure.work();
  const auto withinBudget = [&] {
    const std::uint64_t spent = closure.work() - startWork;
    return budget.used + spent <= budget.limit;
  };

  // Rules in name order, so that a search cut short finds the same keys for any line order.
  std::vector<std::uint32_t> order(rules.size());
  for (std::size_t d = 0; d < rules.size(); ++d) order[d] = static_cast<std::uint32_t>(d);
  std::sort(order.begin(), order.end(),
            [&rules, byLeft = leftSideLess(rules)](std::uint32_t a, std::uint32_t b) {
              if (byLeft(a, b)) return true;
              if (byLeft(b, a)) return false;
              const auto ra = rules.rhs(a), rb = rules.rhs(b);
              return std::lexicographical_compare(ra.begin(), ra.end(), rb.begin(), rb.end());
            });
  std::vector<std::uint32_t> position(rules.size());
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<std::uint32_t>(i);
  // Per attribute, the rules that can take it out of a key: those deriving it.
  const auto deriving = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::uint32_t d : order) {
      const auto lhs = rules.lhs(d);
      for (Rank a : rules.rhs(d)) {
        if (!std::binary_search(lhs.begin(), lhs.end(), a)) emit(a, d);
      }
    }
  });

  // The first key is shrunk inside the budget too: on a large input that alone is long.
  bool cut = false;
  RankSet first = oneKey(
      roles, closure, universe, [&] { return !withinBudget(); }, cut);
  std::vector<RankSet> found;
  if (!cut) found.push_back(std::move(first));
  std::set<RankSet> known(found.begin(), found.end());
  StampedSet seen(rules.size());
  std::vector<std::uint32_t> touching;
  RankSet candidate;
  bool stopped = cut || !withinBudget();
  for (std::size_t k = 0; k < found.size() && !stopped; ++k) {
    // A rule that derives nothing of the key gives back a superset of the key itself.
    seen.clear();
    touching.clear();
    for (Rank a : found[k]) {
      for (std::uint32_t d : deriving[a]) {
        if (seen.insert(d)) touching.push_back(d);
      }
    }
    std::sort(touching.begin(), touching.end(),
              [&position](std::uint32_t a, std::uint32_t b) { return position[a] < position[b]; });
    for (std::uint32_t d : touching) {
      const RankSet key = found[k];
      const auto lhs = rules.lhs(d), rhs = rules.rhs(d);
      candidate.clear();
      std::set_difference(key.begin(), key.end(), rhs.begin(), rhs.end(),
                          std::back_inserter(candidate));
      RankSet merged;
      std::set_union(candidate.begin(), candidate.end(), lhs.begin(), lhs.end(),
                     std::back_inserter(merged));
      // Shrunk to a key, the candidate is new or known: a lookup replaces a scan of every key.
      RankSet next = minimized(std::move(merged), roles.inEvery, closure, universe);
      if (known.insert(next).second) found.push_back(std::move(next));
      if (!withinBudget()) {
        stopped = true;
        break;
      }
    }
  }
  assert(known.size() == found.size() && "each key is listed once");
  budget.spend(closure.work() - startWork);
  result.complete = !stopped;
  std::sort(found.begin(), found.end());
  result.keys = std::move(found);
  std::vector<char> inKey(attributeCount, 0);
  for (const RankSet& key : result.keys) {
    for (Rank a : key) inKey[a] = 1;
  }
  for (Rank a : universe) {
    if (inKey[a]) result.prime.push_back(a);
  }
  if (result.complete) {
    result.inNone.clear();
    for (Rank a : universe) {
      if (!inKey[a]) result.inNone.push_back(a);
    }
    assert(!result.keys.empty() && "a finished search found a key");
    result.inEvery = result.keys.front();
    for (const RankSet& key : result.keys) {
      RankSet both;
      std::set_intersection(result.inEvery.begin(), result.inEvery.end(), key.begin(), key.end(),
                            std::back_inserter(both));
      result.inEvery.swap(both);
    }
  }
  return result;
}

}  // namespace fdp
