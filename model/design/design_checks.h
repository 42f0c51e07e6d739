// Small tests the design analyses share: U as a set, shrinking a set to a minimal one that still
// passes a monotone test (a key from a superkey, a left side without its extra names), and the
// pair test that proves or breaks BCNF of a schema without listing its dependencies.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <utility>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"

namespace fdp {

/// 0 .. count-1: every name of an input of `count` names.
RankSet everyRank(std::size_t count);

/// The closure's members, ascending.
RankSet sortedMembers(const DependencyClosure& closure);

/// Drops from `x` (ascending), in name order, each name outside `keep` (ascending) whose removal
/// leaves `holds(without)` true, `without` being the set so far less that name. With a monotone
/// test (true for a set, true for every superset) the result is a minimal set that passes.
/// `stop()` is asked before each try; once it is true the set so far comes back: it passes, but
/// may not be minimal.
template <class Holds, class Stop>
RankSet shrinkWhile(RankSet x, std::span<const Rank> keep, Holds holds, Stop stop) {
  assert(std::is_sorted(x.begin(), x.end()) && "a rank set is ascending");
  assert(std::is_sorted(keep.begin(), keep.end()) && "the names kept are ascending");
  RankSet without;
  for (std::size_t i = 0; i < x.size() && !stop();) {
    if (std::binary_search(keep.begin(), keep.end(), x[i])) {
      ++i;
      continue;
    }
    without.assign(x.begin(), x.end());
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    if (holds(std::as_const(without))) {
      x.swap(without);
    } else {
      ++i;
    }
  }
  return x;
}

template <class Holds>
RankSet shrinkWhile(RankSet x, std::span<const Rank> keep, Holds holds) {
  return shrinkWhile(std::move(x), keep, holds, [] { return false; });
}

enum class PairVerdict {
  kNoPair,   // no pair derives a name of its own: the schema is in BCNF
  kBroken,   // `rest` -> `derived` holds inside the schema and `rest` is no superkey of it
  kOpen,     // some pair derives both of its names and none just one: the test cannot tell
  kStopped,  // `spent()` turned true before the test could tell
};

struct PairTest {
  PairVerdict verdict = PairVerdict::kNoPair;
  RankSet rest;      // kBroken: the schema less the pair
  Rank derived = 0;  // kBroken: the name of the pair that `rest` derives
  Rank other = 0;    // kBroken: the name it does not derive
};

/// Which of y and z the closure of a set holds.
struct PairReach {
  bool y = false;
  bool z = false;
};

/// The pair test of `schema` (ascending, at least two names): for the pairs y < z in name order,
/// `derives(rest, y, z)` gives the PairReach of rest = the schema less y and z. A pair with
/// just one name derived breaks BCNF (rest is no superkey) and ends the test; when no pair
/// derives anything no dependency with a left side short of a superkey holds inside the schema,
/// so it is in BCNF. Pairs of two names outside `derivable` (ascending; pass the schema when it
/// is not known) are skipped: it must hold every name that can be the one derived in a breaking
/// pair, such as every name derived from the schema less itself that alone is no superkey (a
/// left side deriving a name that is a superkey is one too). `spent()` is asked before the first
/// pair and after each one.
template <class Derives, class Spent>
PairTest boyceCoddPairTest(std::span<const Rank> schema, std::span<const Rank> derivable,
                           Derives derives, Spent spent) {
  assert(std::is_sorted(schema.begin(), schema.end()) && "a schema is ascending");
  assert(isSubset(derivable, schema) && "the derivable names lie in the schema");
  PairTest test;
  if (spent()) {
    test.verdict = PairVerdict::kStopped;
    return test;
  }
  const auto isDerivable = [&derivable](Rank a) {
    return std::binary_search(derivable.begin(), derivable.end(), a);
  };
  bool open = false;
  RankSet rest;
  for (std::size_t i = 0; i < schema.size(); ++i) {
    const bool yDerivable = isDerivable(schema[i]);
    for (std::size_t j = i + 1; j < schema.size(); ++j) {
      const Rank y = schema[i], z = schema[j];
      if (!yDerivable && !isDerivable(z)) continue;
      rest.clear();
      for (Rank a : schema) {
        if (a != y && a != z) rest.push_back(a);
      }
      const PairReach reach = derives(std::as_const(rest), y, z);
      if (reach.y && reach.z) open = true;
      if (reach.y != reach.z) {
        test.verdict = PairVerdict::kBroken;
        test.rest = std::move(rest);
        test.derived = reach.y ? y : z;
        test.other = reach.y ? z : y;
        return test;
      }
      if (spent()) {
        test.verdict = PairVerdict::kStopped;
        return test;
      }
    }
  }
  test.verdict = open ? PairVerdict::kOpen : PairVerdict::kNoPair;
  return test;
}

/// `derives` for the pair test over each closure engine: one closure that stops once both joined.
inline auto pairReach(DependencyClosure& closure) {
  return [&closure](std::span<const Rank> rest, Rank y, Rank z) {
    int both = 0;
    closure.compute(rest, [&](Rank a) { return (a == y || a == z) && ++both == 2; });
    return PairReach{closure.contains(y), closure.contains(z)};
  };
}

inline auto pairReach(LandmarkClosure& closure) {
  return [&closure](std::span<const Rank> rest, Rank y, Rank z) {
    int both = 0;
    closure.compute(
        rest, [&](Rank a) { return (a == y || a == z) && ++both == 2; },
        [&] { return closure.contains(y) && closure.contains(z); });
    return PairReach{closure.contains(y), closure.contains(z)};
  };
}

}  // namespace fdp
