#include "model/design/normal_forms.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "model/design/design_checks.h"

namespace fdp {
namespace {

RankSet toGlobal(const RankSet& local, std::span<const Rank> schema) {
  return globalRanks(local, schema);
}

void keysToGlobal(KeyList& keys, std::span<const Rank> schema) {
  for (RankSet& key : keys.keys) key = toGlobal(key, schema);
  keys.inEvery = toGlobal(keys.inEvery, schema);
  keys.inNone = toGlobal(keys.inNone, schema);
  keys.prime = toGlobal(keys.prime, schema);
}

// What one proper part of a key derives: the lowest name in no key among it, if any; `stopped`
// when the budget ran out first.
struct Derived {
  bool stopped = false;
  std::optional<Rank> nonPrime;
};

struct SecondFormTest {
  bool stopped = false;
  std::optional<Violation> violation;
};

// 2NF fails exactly when a proper part of a key derives a name in no key. Closures only grow, so
// the parts one name short suffice; keys and parts in name order, so every engine finds the same
// violation. `derive(part)` closes one part.
template <class Derive>
SecondFormTest partialDependency(std::span<const RankSet> keys, Derive derive) {
  SecondFormTest test;
  RankSet part;
  for (const RankSet& key : keys) {
    assert((!key.empty() || keys.size() == 1) && "only a lone key can be empty");
    for (std::size_t i = 0; i < key.size(); ++i) {
      part = key;
      part.erase(part.begin() + static_cast<std::ptrdiff_t>(i));
      const Derived derived = derive(std::as_const(part));
      if (derived.stopped) {
        test.stopped = true;
        return test;
      }
      if (derived.nonPrime) {
        assert(!std::binary_search(key.begin(), key.end(), *derived.nonPrime) &&
               "a name in no key is in no part of one");
        test.violation = Violation{NormalForm::kSecond, part, *derived.nonPrime,
                                   ViolationReason::kPartOfKey, key};
        return test;
      }
    }
  }
  return test;
}

// The invariants of an analysis: its violations and keys lie in the schema, one violation per
// form it breaks, above the form that holds.
void checkAnalysis([[maybe_unused]] const SchemaAnalysis& result) {
  [[maybe_unused]] const RankSet& schema = result.schema;
  for (std::size_t i = 0; i < result.violations.size(); ++i) {
    [[maybe_unused]] const Violation& v = result.violations[i];
    assert(!std::binary_search(v.lhs.begin(), v.lhs.end(), v.rhs) && "a violation is not trivial");
    assert(isSubset(v.lhs, schema) && std::binary_search(schema.begin(), schema.end(), v.rhs) &&
           "a violation holds inside the schema");
    assert(v.form > result.normalForm && "a form broken lies above the form that holds");
    assert((i == 0 || result.violations[i - 1].form < v.form) && "one per form, 2NF first");
  }
  for ([[maybe_unused]] const RankSet& key : result.keys.keys) {
    assert(isSubset(key, schema) && "a key lies in the schema");
  }
}

template <std::size_t Words>
RankSet ranksOf(const SchemaSet<Words>& set, std::span<const Rank> schema) {
  RankSet ranks;
  set.forEach([&](std::size_t i) { ranks.push_back(schema[i]); });
  return ranks;
}

}  // namespace

const char* normalFormName(NormalForm form) {
  switch (form) {
    case NormalForm::kFirst:
      return "1NF";
    case NormalForm::kSecond:
      return "2NF";
    case NormalForm::kThird:
      return "3NF";
    case NormalForm::kBoyceCodd:
      return "BCNF";
  }
  return "";
}

SchemaAnalyzer::SchemaAnalyzer(const DependencyList& f, std::size_t attributeCount)
    : f_(f),
      closure_(f, attributeCount),
      reach_(f, attributeCount),
      landmark_(f, attributeCount),
      local_(attributeCount, -1),
      onLhs_(attributeCount, 0),
      ruleSeen_(f.size()),
      needed_(attributeCount) {
  assert(f.namesBelow(attributeCount) && "F's names lie in U");
  setComponentLandmark(landmark_, f, attributeCount);
  giving_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&f](auto emit) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      const auto lhs = f.lhs(d);
      for (Rank a : f.rhs(d)) {
        if (!std::binary_search(lhs.begin(), lhs.end(), a)) emit(a, static_cast<std::uint32_t>(d));
      }
    }
  });
  byFirstLhs_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&f](auto emit) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      if (!f.lhs(d).empty()) emit(f.lhs(d).front(), static_cast<std::uint32_t>(d));
    }
  });
  std::vector<char> onSide(attributeCount, 0);
  for (std::size_t d = 0; d < f.size(); ++d) {
    if (f.lhs(d).empty()) emptyLhs_.push_back(static_cast<std::uint32_t>(d));
    for (Rank a : f.lhs(d)) onLhs_[a] = onSide[a] = 1;
    for (Rank a : f.rhs(d)) onSide[a] = 1;
  }
  for (std::size_t a = 0; a < attributeCount; ++a) {
    if (onSide[a]) namesOfF_.push_back(static_cast<Rank>(a));
  }
}

// Names in an order whose every prefix is closed away: each rule deriving one of its names needs
// another of them. Such a prefix before all of a schema's names holds none of the closure of the
// schema, which tells so without walking to where chains end. A name joins once every rule
// deriving it has a left-side name in already; names that never join come last.
void SchemaAnalyzer::orderAwayPrefixes(std::size_t attributeCount) {
  const auto byLhs = CompressedIndex<std::uint32_t>::build(attributeCount, [this](auto emit) {
    for (std::size_t d = 0; d < f_.size(); ++d) {
      for (Rank a : f_.lhs(d)) emit(a, static_cast<std::uint32_t>(d));
    }
  });
  std::vector<std::uint32_t> waiting(attributeCount);
  std::vector<Rank> joined;
  for (std::size_t a = 0; a < attributeCount; ++a) {
    waiting[a] = static_cast<std::uint32_t>(giving_[a].size());
    if (waiting[a] == 0) joined.push_back(static_cast<Rank>(a));
  }
  StampedSet blocked(f_.size());
  blocked.clear();
  for (std::size_t next = 0; next < joined.size(); ++next) {
    for (std::uint32_t d : byLhs[joined[next]]) {
      if (!blocked.insert(d)) continue;
      const auto lhs = f_.lhs(d);
      for (Rank b : f_.rhs(d)) {
        if (!std::binary_search(lhs.begin(), lhs.end(), b) && --waiting[b] == 0) {
          joined.push_back(b);
        }
      }
    }
  }
  awayOrder_.assign(attributeCount, std::numeric_limits<std::uint32_t>::max());
  for (std::size_t i = 0; i < joined.size(); ++i) {
    awayOrder_[joined[i]] = static_cast<std::uint32_t>(i);
  }
}

void SchemaAnalyzer::prepareInner(std::span<const Rank> schema, std::uint64_t& work) {
  innerKnown_ = true;
  inner_.clear();
  entering_.clear();
  const auto placesOf = [this](std::span<const Rank> names) {
    std::uint64_t places = 0;
    for (Rank a : names) {
      if (local_[a] >= 0) places |= std::uint64_t{1} << local_[a];
    }
    return places;
  };
  const auto inSchema = [this](Rank a) { return local_[a] >= 0; };
  for (Rank a : schema) {
    for (std::uint32_t d : byFirstLhs_[a]) {
      ++work;
      const auto lhs = f_.lhs(d);
      if (!std::all_of(lhs.begin(), lhs.end(), inSchema)) continue;
      const std::uint64_t left = placesOf(lhs), right = placesOf(f_.rhs(d)) & ~left;
      if (right != 0) inner_.push_back({left, right});
    }
  }
  // The rules deriving a name of the schema from a left side partly outside it, and the names
  // outside it they need: such a rule fires only once those are in the closure of the schema.
  ruleSeen_.clear();
  needed_.clear();
  std::vector<std::uint32_t> entering;
  std::size_t neededCount = 0;
  for (Rank a : schema) {
    for (std::uint32_t d : giving_[a]) {
      ++work;
      if (!ruleSeen_.insert(d)) continue;
      const auto lhs = f_.lhs(d);
      if (std::all_of(lhs.begin(), lhs.end(), inSchema)) continue;
      entering.push_back(d);
      for (Rank b : lhs) {
        if (!inSchema(b) && needed_.insert(b)) ++neededCount;
      }
    }
  }
  if (entering.empty()) return;
  if (awayOrder_.empty()) orderAwayPrefixes(local_.size());
  std::uint32_t first = std::numeric_limits<std::uint32_t>::max();
  for (Rank a : schema) first = std::min(first, awayOrder_[a]);
  const auto away = [&](Rank b) { return awayOrder_[b] < first; };
  for (std::uint32_t d : entering) {
    for (Rank b : f_.lhs(d)) {
      if (!inSchema(b) && away(b) && needed_.contains(b)) {
        needed_.erase(b);
        --neededCount;
      }
    }
  }
  // Cut short once it costs what building the rest may: a name it has not reached by then may
  // still join, so the rules needing it stay.
  bool cut = false;
  if (neededCount != 0) {
    // On wide inputs the closure of the schema ends in the landmark, which it takes whole.
    const std::uint64_t before = landmark_.work();
    std::size_t joined = 0;
    landmark_.compute(
        schema,
        [&](Rank b) {
          if (needed_.contains(b) && ++joined == neededCount) return true;
          cut = landmark_.work() - before > innerThreshold_;
          return cut;
        },
        [] { return false; });
    work += landmark_.work() - before;
  }
  for (std::uint32_t d : entering) {
    const auto lhs = f_.lhs(d);
    if (!std::all_of(lhs.begin(), lhs.end(), [&](Rank b) {
          return inSchema(b) || (!away(b) && (cut || landmark_.contains(b)));
        })) {
      continue;
    }
    const std::uint64_t left = placesOf(lhs);
    entering_.push_back({left, placesOf(f_.rhs(d)) & ~left});
  }
}

// The first name of the schema to join the closure of x from outside the inner one would need a
// rule from a left side partly outside it, firing with its names in the schema already in: where
// every such rule that can fire at all gives nothing new, the inner closure is the closure there.
std::optional<std::uint64_t> SchemaAnalyzer::innerClosure(std::span<const Rank> schema,
                                                          std::uint64_t x, std::uint64_t& work) {
  if (!innerKnown_) {
    // Built once one of the schema's closures has walked further than building it would cost.
    if (!innerWanted_) return std::nullopt;
    prepareInner(schema, work);
  }
  std::uint64_t closed = x;
  for (bool grew = true; grew;) {
    grew = false;
    work += inner_.size();
    for (const PlaceRule& r : inner_) {
      if ((r.lhs & ~closed) == 0 && (r.rhs & ~closed) != 0) {
        closed |= r.rhs;
        grew = true;
      }
    }
  }
  work += entering_.size();
  for (const PlaceRule& r : entering_) {
    if ((r.lhs & ~closed) == 0 && (r.rhs & ~closed) != 0) return std::nullopt;
  }
  return closed;
}

bool SchemaAnalyzer::isSuperkeyUnderF(std::span<const Rank> x, std::span<const Rank> schema) {
  if (reachKnown_) {
    // The graphs of F settle most tests without a closure.
    std::uint64_t known = 0, possible = 0, places = 0;
    for (Rank a : x) {
      assert(local_[a] >= 0 && "a set inside the schema");
      known |= surely_[static_cast<std::size_t>(local_[a])];
      possible |= maybe_[static_cast<std::size_t>(local_[a])];
      places |= std::uint64_t{1} << local_[a];
    }
    // A settled test costs a step per name, as the closure's start would.
    const std::uint64_t all = (std::uint64_t{1} << schema.size()) - 1;
    if (known == all || possible != all) {
      settledWork_ += x.size() + 1;
      return known == all;
    }
    // Then a closure inside the schema may.
    if (innerAllowed_) {
      if (const auto inside = innerClosure(schema, places, settledWork_)) return *inside == all;
    }
  }
  std::size_t inside = 0;
  const std::uint64_t before = landmark_.work();
  landmark_.compute(
      x,
      [&](Rank a) {
        inside += local_[a] >= 0 ? 1 : 0;
        return inside == schema.size();
      },
      [&] {
        inside = static_cast<std::size_t>(std::count_if(
            schema.begin(), schema.end(), [this](Rank a) { return landmark_.contains(a); }));
        return inside == schema.size();
      });
  noteWalk(landmark_.work() - before);
  return inside >= schema.size();
}

// The schema's names in closures under F. A closure that did not reach the whole schema ran to
// its end, so the engine still holds it and one more name goes on from there. Where the graphs of
// F tell for each name which of the schema's names are surely and which may be in its closure
// (`surely` and `maybe`, one set per name, or empty), a set they leave nothing open for needs no
// closure at all.
template <std::size_t Words>
class SchemaAnalyzer::Closer final : public SchemaClosure<Words> {
 public:
  using Set = SchemaSet<Words>;
  Closer(LandmarkClosure& engine, const std::vector<std::int32_t>& local,
         std::span<const Rank> schema, WorkBudget& budget, std::vector<Set> surely = {},
         std::vector<Set> maybe = {})
      : engine_(engine),
        local_(local),
        schema_(schema),
        budget_(budget),
        all_(Set::first(schema.size())),
        surely_(std::move(surely)),
        maybe_(std::move(maybe)) {}

 private:
  auto join() {
    return [this](Rank a) {
      if (local_[a] < 0) return false;
      set_ |= Set::single(static_cast<std::size_t>(local_[a]));
      paused_ = set_ == all_;
      return paused_;
    };
  }
  auto joinLandmark() {
    return [this] {
      set_ = Set{};
      for (std::size_t i = 0; i < schema_.size(); ++i) {
        if (engine_.contains(schema_[i])) set_ |= Set::single(i);
      }
      paused_ = set_ == all_;
      return paused_;
    };
  }
  // What the graphs settle for `x`: the names surely in its closure; `open_` those left open.
  Set settle(const Set& x) {
    if (surely_.empty()) {
      open_ = all_;
      return x;
    }
    Set known = x, possible = x;
    x.forEach([&](std::size_t i) {
      known |= surely_[i];
      possible |= maybe_[i];
    });
    open_ = possible - known;
    return known;
  }

 public:
  /// Closures the graphs leave open go inside the schema first, where `analyzer` can tell.
  void closeInside(SchemaAnalyzer* analyzer) { analyzer_ = analyzer; }

  std::optional<Set> close(const Set& x) override {
    const Set known = settle(x);
    const std::uint64_t before = engine_.work();
    set_ = Set{};
    paused_ = false;
    std::optional<std::uint64_t> inside;
    if (!open_.empty() && analyzer_ != nullptr) {
      std::uint64_t places = 0;
      x.forEach([&places](std::size_t i) { places |= std::uint64_t{1} << i; });
      inside = analyzer_->innerClosure(schema_, places, settled_);
    }
    if (inside) {
      paused_ = true;  // the engine holds no closure of x
      for (std::uint64_t rest = *inside; rest != 0; rest &= rest - 1) {
        set_ |= Set::single(static_cast<std::size_t>(std::countr_zero(rest)));
      }
    } else if (!open_.empty()) {
      ranks_.clear();
      x.forEach([this](std::size_t i) { ranks_.push_back(schema_[i]); });
      engine_.compute(ranks_, join(), joinLandmark());
    } else {
      paused_ = true;  // the engine holds no closure of x
      settled_ = x.size();
    }
    set_ |= known;
    return finish(before);
  }

  std::optional<Set> closeWith(const Set& closed, std::size_t name) override {
    if (!holds_ || held_ != closed) return close(closed | Set::single(name));
    const Set known = settle(closed | Set::single(name));
    if (open_.empty()) return close(closed | Set::single(name));
    const std::uint64_t before = engine_.work();
    set_ = closed;
    paused_ = false;
    const Rank added[] = {schema_[name]};
    engine_.extend(added, join(), joinLandmark());
    set_ |= known;
    return finish(before);
  }

 private:
  std::optional<Set> finish(std::uint64_t before) {
    if (analyzer_ != nullptr) analyzer_->noteWalk(engine_.work() - before);
    holds_ = !paused_;
    held_ = set_;
    // A closure the graphs settled costs a step per name, as the closure's start would.
    const std::uint64_t cost = engine_.work() - before + 1 + settled_;
    settled_ = 0;
    if (!budget_.spend(cost)) return std::nullopt;
    return set_;
  }

  LandmarkClosure& engine_;
  SchemaAnalyzer* analyzer_ = nullptr;
  const std::vector<std::int32_t>& local_;
  std::span<const Rank> schema_;
  WorkBudget& budget_;
  const Set all_;
  const std::vector<Set> surely_, maybe_;
  RankSet ranks_;
  Set set_;   // the schema's names in the closure so far
  Set open_;  // the names the graphs leave open for the set closed last
  std::uint64_t settled_ = 0;
  bool paused_ = false;
  bool holds_ = false;
  Set held_;
};

SchemaAnalysis SchemaAnalyzer::analyze(std::span<const Rank> schema, WorkBudget& budget,
                                       bool project) {
  assert(std::is_sorted(schema.begin(), schema.end()) && "a schema is in name order");
  assert(std::adjacent_find(schema.begin(), schema.end()) == schema.end() &&
         "a schema names each attribute once");
  assert((schema.empty() || schema.back() < local_.size()) && "the schema's names are F's");
  SchemaAnalysis result;
  result.schema.assign(schema.begin(), schema.end());
  // Each name's place in the schema, for the closures' counts; cleared on the way out.
  struct Places {
    std::vector<std::int32_t>& local;
    std::span<const Rank> schema;
    ~Places() {
      for (Rank a : schema) local[a] = -1;
    }
  } places{local_, schema};
  for (std::size_t i = 0; i < schema.size(); ++i) {
    assert(local_[schema[i]] < 0 && "the places of the schema before were cleared");
    local_[schema[i]] = static_cast<std::int32_t>(i);
  }
  const std::uint64_t usedBefore = budget.used;
  result.projection =
      project ? projectDependencies(closure_, schema, budget, &reach_)
              : Projection::notDecided(ProjectionStop::kNotAsked, schema.size(), budget.limit);
  if (result.projection.decided) {
    analyzeProjected(result, budget);
    if (result.decided) {
      checkAnalysis(result);
      return result;
    }
    // The key search on the projection ran out: the search under F goes on from scratch.
    result.decided = true;
    result.normalForm = NormalForm::kFirst;
    result.keys = KeyList{};
    result.violations.clear();
  }
  // The search under F has the schema's budget of its own: a projection that spent it must not
  // leave it nothing, or a larger budget, letting the projection start, would decide less.
  WorkBudget own{budget.limit, usedBefore};
  analyzeByShortcuts(result, own);
  budget.spend(own.used - usedBefore);
  checkAnalysis(result);
  return result;
}

void SchemaAnalyzer::analyzeProjected(SchemaAnalysis& result, WorkBudget& budget) {
  const std::span<const Rank> schema = result.schema;
  const DependencyList& g = result.projection.cover;
  DependencyClosure closure(g, schema.size());
  RankSet universe(schema.size());
  std::iota(universe.begin(), universe.end(), Rank{0});
  KeyList keys = findKeys(g, closure, universe, budget);
  std::vector<char> prime(schema.size(), 0), knownNonPrime(schema.size(), 0);
  for (Rank a : keys.prime) prime[a] = 1;
  for (Rank a : keys.inNone) knownNonPrime[a] = 1;
  const auto violation = [&](NormalForm form, std::span<const Rank> lhs, Rank rhs,
                             ViolationReason reason, const RankSet& key = {}) {
    result.violations.push_back({form, toGlobal(RankSet(lhs.begin(), lhs.end()), schema),
                                 schema[rhs], reason, toGlobal(key, schema)});
  };

  // On a cover: BCNF fails exactly when some left side is not a superkey, 3NF when moreover its
  // right side is not prime.
  std::optional<std::size_t> bcnfBreak, thirdBreak, thirdOpen;
  for (std::size_t d = 0; d < g.size(); ++d) {
    if (isSuperkey(closure, g.lhs(d), universe)) continue;
    if (!bcnfBreak) bcnfBreak = d;
    const Rank a = g.rhs(d).front();
    if (keys.complete ? !prime[a] : knownNonPrime[a]) {
      if (!thirdBreak) thirdBreak = d;
    } else if (!prime[a] && !thirdOpen) {
      thirdOpen = d;
    }
  }
  std::optional<Violation> secondBreak;
  if (keys.complete && thirdBreak) {
    const SecondFormTest second = partialDependency(keys.keys, [&](const RankSet& part) {
      closure.compute(part);
      Derived derived;
      for (Rank a : closure.members()) {
        if (!prime[a] && (!derived.nonPrime || a < *derived.nonPrime)) derived.nonPrime = a;
      }
      return derived;
    });
    assert(!second.stopped && "the projection's closures have no budget");
    secondBreak = second.violation;
  }
  if (secondBreak) {
    violation(NormalForm::kSecond, secondBreak->lhs, secondBreak->rhs, ViolationReason::kPartOfKey,
              secondBreak->key);
  }
  if (thirdBreak) {
    violation(NormalForm::kThird, g.lhs(*thirdBreak), g.rhs(*thirdBreak).front(),
              ViolationReason::kNotPrime);
  }
  if (bcnfBreak) {
    violation(NormalForm::kBoyceCodd, g.lhs(*bcnfBreak), g.rhs(*bcnfBreak).front(),
              ViolationReason::kNotSuperkey);
  }

  if (!bcnfBreak) {
    result.normalForm = NormalForm::kBoyceCodd;
  } else if (!thirdBreak && (keys.complete || !thirdOpen)) {
    result.normalForm = NormalForm::kThird;
  } else if (keys.complete) {
    result.normalForm = secondBreak ? NormalForm::kFirst : NormalForm::kSecond;
  } else {
    result.decided = false;
    result.normalForm = NormalForm::kFirst;
    result.stop = FormStop::kKeySearch;
    result.budget = budget.limit;
  }
  keysToGlobal(keys, schema);
  result.keys = std::move(keys);
}

struct SchemaAnalyzer::Breaks {
  std::optional<Violation> second, third, boyceCodd;
  bool boyceCoddHolds = false;
};

void SchemaAnalyzer::analyzeByShortcuts(SchemaAnalysis& result, WorkBudget& budget) {
  const std::span<const Rank> schema = result.schema;
  // Which of the schema's names each one reaches, as far as the graphs of F tell: for the
  // superkey tests here and the closures of the key search.
  reachKnown_ = reach_.usable() && schema.size() < 64;
  if (reachKnown_) {
    surely_.resize(schema.size());
    maybe_.resize(schema.size());
    reach_.reachWithin(schema, surely_, maybe_);
  }
  // Closures inside the schema, where F reaches outside it.
  innerAllowed_ = reachKnown_ && !holdsEveryNameOfF(schema.size());
  innerKnown_ = false;
  // Built before the first closure that the graphs leave open: its cost is bounded by that of the
  // rules on the schema's names, where one closure may walk the rest of F; where a landmark
  // stands, closures end in it, and it waits for one that walks further.
  innerWanted_ = landmark_.landmarkSize() == 0;
  innerThreshold_ = 0;
  if (innerAllowed_) {
    for (Rank a : schema) innerThreshold_ += 2 * (byFirstLhs_[a].size() + giving_[a].size() + 1);
  }
  struct Forget {
    bool& known;
    bool& inner;
    ~Forget() { known = inner = false; }
  } forget{reachKnown_, innerAllowed_};
  const std::uint64_t startWork = shortcutWork();
  const auto spent = [&] { return budget.used + (shortcutWork() - startWork) > budget.limit; };
  // One key under F: the schema less every name it does not need.
  const RankSet key = shrinkWhile(
      result.schema, {}, [&](const RankSet& without) { return isSuperkeyUnderF(without, schema); },
      spent);
  result.keys.complete = false;
  if (!spent()) {
    result.keys.prime = key;
    result.keys.keys = {key};
  }

  Breaks breaks;
  if (!spent() && key.size() == schema.size()) {
    // The schema is its own only key: no name follows from the others, so nothing but the trivial
    // dependencies holds inside it, and it is in BCNF whatever its width.
    breaks.boyceCoddHolds = true;
    result.keys.complete = true;
    result.keys.inEvery = key;
    result.keys.inNone.clear();
  }
  const auto consider = [&](std::uint32_t d) {
    const auto lhs = f_.lhs(d);
    if (!isSubset(lhs, schema)) return;
    std::optional<Rank> any, nonPrime;
    for (Rank a : f_.rhs(d)) {
      if (std::binary_search(lhs.begin(), lhs.end(), a)) continue;
      if (local_[a] < 0) continue;
      if (!any) any = a;
      // On no left side of F and derivable from the rest of the schema: in no key.
      if (!onLhs_[a] && !nonPrime) nonPrime = a;
    }
    if (!any || (breaks.boyceCodd && !nonPrime)) return;
    if (isSuperkeyUnderF(lhs, schema)) return;
    const RankSet left(lhs.begin(), lhs.end());
    if (!breaks.boyceCodd) {
      breaks.boyceCodd =
          Violation{NormalForm::kBoyceCodd, left, *any, ViolationReason::kNotSuperkey, {}};
    }
    if (nonPrime) {
      breaks.third = Violation{NormalForm::kThird, left, *nonPrime, ViolationReason::kNotPrime, {}};
    }
  };
  for (std::uint32_t d : emptyLhs_) {
    if (!breaks.third && !breaks.boyceCoddHolds && !spent()) consider(d);
  }
  for (Rank a : schema) {
    if (breaks.boyceCoddHolds) break;
    for (std::uint32_t d : byFirstLhs_[a]) {
      if (breaks.third || spent()) break;
      consider(d);
    }
  }

  if (!breaks.boyceCodd && !breaks.boyceCoddHolds && !spent()) {
    // The pair test: one closure per pair answers for both of its names.
    const PairTest pairs = boyceCoddPairTest(schema, schema, pairReach(landmark_), spent);
    if (pairs.verdict == PairVerdict::kBroken) {
      breaks.boyceCodd = Violation{
          NormalForm::kBoyceCodd, pairs.rest, pairs.derived, ViolationReason::kNotSuperkey, {}};
      if (!onLhs_[pairs.derived]) {
        breaks.third = Violation{
            NormalForm::kThird, pairs.rest, pairs.derived, ViolationReason::kNotPrime, {}};
      }
    }
    breaks.boyceCoddHolds = pairs.verdict == PairVerdict::kNoPair;
  }
  budget.spend(shortcutWork() - startWork);

  // Even where the shortcuts place the schema in BCNF, its keys are worth listing in full.
  bool byKeys = false;
  if (!budget.exhausted() && schema.size() <= keyedUpTo_) {
    byKeys = schema.size() < wideFrom_ ? analyzeByKeys<kNarrowWords>(result, breaks, budget)
                                       : analyzeByKeys<kWideWords>(result, breaks, budget);
  } else if (!budget.exhausted() && !breaks.boyceCoddHolds) {
    byKeys = analyzeWideByKeys(result, breaks, budget);
  }
  const bool decided = breaks.boyceCoddHolds || byKeys;
  if (breaks.second) result.violations.push_back(*breaks.second);
  if (breaks.third) result.violations.push_back(*breaks.third);
  if (breaks.boyceCodd) result.violations.push_back(*breaks.boyceCodd);
  if (breaks.boyceCoddHolds) {
    result.normalForm = NormalForm::kBoyceCodd;
    return;
  }
  if (decided) return;
  // What the search left open; `normalForm` keeps the highest form it did place the schema in.
  result.decided = false;
  result.budget = budget.limit;
  if (schema.size() > keyedUpTo_ && !budget.exhausted()) {
    result.stop =
        result.keys.complete ? FormStop::kTooWideForViolations : FormStop::kTooWideForKeys;
  } else if (result.keys.complete) {
    result.stop = FormStop::kViolationSearch;
  } else {
    result.stop = FormStop::kKeySearch;
  }
}

bool SchemaAnalyzer::holdsEveryNameOfF(std::size_t schemaSize) const {
  if (namesOfF_.size() > schemaSize) return false;
  return std::all_of(namesOfF_.begin(), namesOfF_.end(), [this](Rank a) { return local_[a] >= 0; });
}

bool SchemaAnalyzer::analyzeWideByKeys(SchemaAnalysis& result, Breaks& breaks, WorkBudget& budget) {
  // Too wide for the schema key search, but a schema holding every name of F has F's own keys
  // over it; with them in full, the parts of the keys settle 2NF.
  const std::span<const Rank> schema = result.schema;
  if (!holdsEveryNameOfF(schema.size())) return false;
  KeyList keys = findKeys(f_, closure_, schema, budget);
  if (!keys.complete) {
    result.keys = std::move(keys);
    return false;
  }
  result.keys = std::move(keys);
  std::vector<char> prime(local_.size(), 0);
  for (Rank a : result.keys.prime) prime[a] = 1;
  // A dependency of F inside the schema whose left side is a proper part of a key and whose right
  // side is in no key says so without a closure, in the words of F.
  SecondFormTest second;
  for (std::size_t d = 0; d < f_.size() && !second.violation; ++d) {
    const auto lhs = f_.lhs(d);
    if (!budget.spend(1 + result.keys.keys.size())) return false;
    const auto rhs = f_.rhs(d);
    const auto nonPrime = std::find_if(rhs.begin(), rhs.end(), [&](Rank a) {
      return !prime[a] && !std::binary_search(lhs.begin(), lhs.end(), a);
    });
    if (nonPrime == rhs.end()) continue;
    for (const RankSet& key : result.keys.keys) {
      if (lhs.size() < key.size() && isSubset(lhs, key)) {
        second.violation = Violation{NormalForm::kSecond, RankSet(lhs.begin(), lhs.end()),
                                     *nonPrime, ViolationReason::kPartOfKey, key};
        break;
      }
    }
  }
  if (!second.violation) {
    second = partialDependency(result.keys.keys, [&](const RankSet& part) {
      const std::uint64_t before = closure_.work();
      closure_.compute(part);
      Derived derived;
      if (!budget.spend(closure_.work() - before + 1)) {
        derived.stopped = true;
        return derived;
      }
      for (Rank a : closure_.members()) {
        if (local_[a] >= 0 && !prime[a] && (!derived.nonPrime || a < *derived.nonPrime)) {
          derived.nonPrime = a;
        }
      }
      return derived;
    });
  }
  if (second.stopped) return false;
  if (second.violation) {
    // The part is no superkey and derives a name in no key: 3NF and BCNF fail on it too.
    breaks.second = second.violation;
    if (!breaks.third) {
      breaks.third = Violation{NormalForm::kThird,
                               second.violation->lhs,
                               second.violation->rhs,
                               ViolationReason::kNotPrime,
                               {}};
    }
    if (!breaks.boyceCodd) {
      breaks.boyceCodd = Violation{NormalForm::kBoyceCodd,
                                   second.violation->lhs,
                                   second.violation->rhs,
                                   ViolationReason::kNotSuperkey,
                                   {}};
    }
    result.normalForm = NormalForm::kFirst;
    return true;
  }
  // In 2NF; with every name in a key, in 3NF too.
  const bool third = result.keys.inNone.empty();
  if (breaks.third || (third && breaks.boyceCodd)) {
    result.normalForm = breaks.third ? NormalForm::kSecond : NormalForm::kThird;
    return true;
  }
  result.normalForm = third ? NormalForm::kThird : NormalForm::kSecond;
  return false;
}

template <std::size_t Words>
bool SchemaAnalyzer::analyzeByKeys(SchemaAnalysis& result, Breaks& breaks, WorkBudget& budget) {
  using Set = SchemaSet<Words>;
  const std::span<const Rank> schema = result.schema;
  std::vector<Set> surely, maybe;
  if (reachKnown_) {
    const auto toSet = [](std::uint64_t bits) {
      Set set;
      for (; bits != 0; bits &= bits - 1) {
        set |= Set::single(static_cast<std::size_t>(std::countr_zero(bits)));
      }
      return set;
    };
    for (std::size_t i = 0; i < schema.size(); ++i) {
      surely.push_back(toSet(surely_[i]));
      maybe.push_back(toSet(maybe_[i]));
    }
  }
  Closer<Words> closer(landmark_, local_, schema, budget, std::move(surely), std::move(maybe));
  if (innerAllowed_) closer.closeInside(this);
  const SchemaKeySearch<Words> search = findSchemaKeys(schema.size(), closer, budget);
  if (!search.keys.empty()) {
    result.keys.keys.clear();
    for (const Set& key : search.keys) result.keys.keys.push_back(ranksOf(key, schema));
    std::sort(result.keys.keys.begin(), result.keys.keys.end());
  }
  Set prime;
  for (const Set& key : search.keys) prime |= key;
  result.keys.prime = ranksOf(prime, schema);
  if (!search.complete) return false;
  const Set everyName = Set::first(schema.size());
  const Set nonPrime = everyName - prime;
  Set inEvery = everyName;
  for (const Set& key : search.keys) inEvery &= key;
  result.keys.complete = true;
  result.keys.inEvery = ranksOf(inEvery, schema);
  result.keys.inNone = ranksOf(nonPrime, schema);
  if (breaks.boyceCoddHolds) return true;

  // A dependency X -> A inside the schema whose left side is not a superkey lies in a maximal
  // non-superkey M (the closure of X is not a superkey), so M less A -> A holds too: the search
  // looks there only, then drops from the left side, in name order, what A does not need.
  const auto reaches = [&](const Set& x, std::size_t a) -> std::optional<bool> {
    if (closureBound(x, search.alone).contains(a)) return true;
    const std::optional<Set> closed = closer.close(x);
    if (!closed) return std::nullopt;
    return closed->contains(a);
  };
  bool outOfBudget = false;
  const auto breakAmong = [&](const Set& candidates, NormalForm form,
                              ViolationReason reason) -> std::optional<Violation> {
    for (const Set& m : search.maximalNonSuperkeys) {
      std::optional<Violation> found;
      (m & candidates).forEach([&](std::size_t a) {
        if (found || outOfBudget) return;
        Set lhs = m - Set::single(a);
        const std::optional<bool> holds = reaches(lhs, a);
        if (!holds || !*holds) {
          outOfBudget = !holds;
          return;
        }
        const Set names = lhs;
        names.forEach([&](std::size_t b) {
          if (outOfBudget) return;
          const std::optional<bool> still = reaches(lhs - Set::single(b), a);
          if (!still) outOfBudget = true;
          if (still && *still) lhs -= Set::single(b);
        });
        if (!outOfBudget) found = Violation{form, ranksOf(lhs, schema), schema[a], reason, {}};
      });
      if (found || outOfBudget) return found;
    }
    return std::nullopt;
  };
  if (!breaks.third) {
    breaks.third = breakAmong(nonPrime, NormalForm::kThird, ViolationReason::kNotPrime);
    if (outOfBudget) return false;
  }
  if (!breaks.boyceCodd && breaks.third) {
    breaks.boyceCodd = *breaks.third;
    breaks.boyceCodd->form = NormalForm::kBoyceCodd;
    breaks.boyceCodd->reason = ViolationReason::kNotSuperkey;
  } else if (!breaks.boyceCodd) {
    breaks.boyceCodd = breakAmong(everyName, NormalForm::kBoyceCodd, ViolationReason::kNotSuperkey);
    if (outOfBudget) return false;
  }
  if (!breaks.boyceCodd) {
    breaks.boyceCoddHolds = true;
    return true;
  }
  if (!breaks.third) {
    result.normalForm = NormalForm::kThird;
    return true;
  }
  const SecondFormTest second = partialDependency(result.keys.keys, [&](const RankSet& ranks) {
    Set part;
    for (Rank a : ranks) part |= Set::single(static_cast<std::size_t>(local_[a]));
    const std::optional<Set> closed = closer.close(part);
    Derived derived;
    if (!closed) {
      derived.stopped = true;
      return derived;
    }
    const Set found = (*closed & nonPrime) - part;
    if (!found.empty()) derived.nonPrime = schema[found.lowest()];
    return derived;
  });
  if (second.stopped) return false;
  breaks.second = second.violation;
  result.normalForm = second.violation ? NormalForm::kFirst : NormalForm::kSecond;
  return true;
}

}  // namespace fdp
