#include "model/design/normal_forms.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>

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

std::string budgetText(std::uint64_t limit) { return "work budget of " + std::to_string(limit); }

std::string keysText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " key" : " keys");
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
      landmark_(f, attributeCount),
      local_(attributeCount, -1),
      onLhs_(attributeCount, 0) {
  setComponentLandmark(landmark_, f, attributeCount);
  byFirstLhs_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&f](auto emit) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      if (!f.lhs(d).empty()) emit(f.lhs(d).front(), static_cast<std::uint32_t>(d));
    }
  });
  for (std::size_t d = 0; d < f.size(); ++d) {
    if (f.lhs(d).empty()) emptyLhs_.push_back(static_cast<std::uint32_t>(d));
    for (Rank a : f.lhs(d)) onLhs_[a] = 1;
  }
}

bool SchemaAnalyzer::isSuperkeyUnderF(std::span<const Rank> x, std::span<const Rank> schema) {
  std::size_t inside = 0;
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
  return inside >= schema.size();
}

// The schema's names in closures under F. A closure that did not reach the whole schema ran to
// its end, so the engine still holds it and one more name goes on from there.
template <std::size_t Words>
class SchemaAnalyzer::Closer final : public SchemaClosure<Words> {
 public:
  using Set = SchemaSet<Words>;
  Closer(LandmarkClosure& engine, const std::vector<std::int32_t>& local,
         std::span<const Rank> schema, WorkBudget& budget)
      : engine_(engine),
        local_(local),
        schema_(schema),
        budget_(budget),
        all_(Set::first(schema.size())) {}

 private:
  auto join() {
    return [this](Rank a) {
      if (local_[a] < 0) return false;
      set_ |= Set::single(static_cast<std::size_t>(local_[a]));
      return set_ == all_;
    };
  }
  auto joinLandmark() {
    return [this] {
      set_ = Set{};
      for (std::size_t i = 0; i < schema_.size(); ++i) {
        if (engine_.contains(schema_[i])) set_ |= Set::single(i);
      }
      return set_ == all_;
    };
  }

 public:
  std::optional<Set> close(const Set& x) override {
    ranks_.clear();
    x.forEach([this](std::size_t i) { ranks_.push_back(schema_[i]); });
    const std::uint64_t before = engine_.work();
    set_ = Set{};
    engine_.compute(ranks_, join(), joinLandmark());
    return finish(before);
  }

  std::optional<Set> closeWith(const Set& closed, std::size_t name) override {
    if (!holds_ || held_ != closed) return close(closed | Set::single(name));
    const std::uint64_t before = engine_.work();
    set_ = closed;
    const Rank added[] = {schema_[name]};
    engine_.extend(added, join(), joinLandmark());
    return finish(before);
  }

 private:
  std::optional<Set> finish(std::uint64_t before) {
    holds_ = set_ != all_;
    held_ = set_;
    if (!budget_.spend(engine_.work() - before + 1)) return std::nullopt;
    return set_;
  }

  LandmarkClosure& engine_;
  const std::vector<std::int32_t>& local_;
  std::span<const Rank> schema_;
  WorkBudget& budget_;
  const Set all_;
  RankSet ranks_;
  Set set_;  // the schema's names in the closure so far
  bool holds_ = false;
  Set held_;
};

SchemaAnalysis SchemaAnalyzer::analyze(std::span<const Rank> schema, WorkBudget& budget,
                                       bool project) {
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
  for (std::size_t i = 0; i < schema.size(); ++i) local_[schema[i]] = static_cast<std::int32_t>(i);
  result.projection = project ? projectDependencies(closure_, schema, budget)
                              : Projection::notDecided("not asked for", false);
  if (result.projection.decided) {
    analyzeProjected(result, budget);
  } else {
    analyzeByShortcuts(result, budget);
  }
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
  // 2NF: a proper part of a key that derives a non-prime name; the parts one short suffice.
  std::optional<Violation> secondBreak;
  if (keys.complete && thirdBreak) {
    RankSet part;
    for (const RankSet& key : keys.keys) {
      for (std::size_t i = 0; i < key.size() && !secondBreak; ++i) {
        part = key;
        part.erase(part.begin() + static_cast<std::ptrdiff_t>(i));
        closure.compute(part);
        RankSet derived(closure.members().begin(), closure.members().end());
        std::sort(derived.begin(), derived.end());
        for (Rank a : derived) {
          if (!prime[a]) {
            secondBreak = Violation{NormalForm::kSecond, part, a, ViolationReason::kPartOfKey, key};
            break;
          }
        }
      }
      if (secondBreak) break;
    }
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
    result.undecided = "the " + budgetText(budget.limit) + " ran out in the key search, after " +
                       keysText(keys.keys.size());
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
  const std::uint64_t startWork = landmark_.work();
  const auto spent = [&] { return budget.used + (landmark_.work() - startWork) > budget.limit; };
  // One key under F: the schema less every name it does not need.
  RankSet key = result.schema, without;
  for (std::size_t i = 0; i < key.size() && !spent();) {
    without = key;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    if (isSuperkeyUnderF(without, schema)) {
      key.swap(without);
    } else {
      ++i;
    }
  }
  result.keys.complete = false;
  if (!spent()) {
    result.keys.prime = key;
    result.keys.keys = {key};
  }

  Breaks breaks;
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
    if (!breaks.third && !spent()) consider(d);
  }
  for (Rank a : schema) {
    for (std::uint32_t d : byFirstLhs_[a]) {
      if (breaks.third || spent()) break;
      consider(d);
    }
  }

  if (!breaks.boyceCodd && !spent()) {
    // The pair test: one closure per pair answers for both of its names.
    bool open = false;
    RankSet rest;
    for (std::size_t i = 0; i < schema.size() && !breaks.boyceCodd && !spent(); ++i) {
      for (std::size_t j = i + 1; j < schema.size() && !breaks.boyceCodd; ++j) {
        const Rank y = schema[i], z = schema[j];
        rest.clear();
        for (Rank a : schema) {
          if (a != y && a != z) rest.push_back(a);
        }
        int both = 0;
        landmark_.compute(
            rest, [&](Rank a) { return (a == y || a == z) && ++both == 2; },
            [&] { return landmark_.contains(y) && landmark_.contains(z); });
        const bool hasY = landmark_.contains(y), hasZ = landmark_.contains(z);
        if (hasY && hasZ) open = true;
        if (hasY != hasZ) {
          const Rank derived = hasY ? y : z;
          breaks.boyceCodd =
              Violation{NormalForm::kBoyceCodd, rest, derived, ViolationReason::kNotSuperkey, {}};
          if (!onLhs_[derived]) {
            breaks.third =
                Violation{NormalForm::kThird, rest, derived, ViolationReason::kNotPrime, {}};
          }
        }
        if (spent()) break;
      }
    }
    breaks.boyceCoddHolds = !breaks.boyceCodd && !open && !spent();
  }
  budget.spend(landmark_.work() - startWork);

  // Even where the shortcuts place the schema in BCNF, its keys are worth listing in full.
  bool byKeys = false;
  if (!budget.exhausted() && schema.size() <= kMaxKeyedNames) {
    byKeys = schema.size() < wideFrom_ ? analyzeByKeys<kNarrowWords>(result, breaks, budget)
                                       : analyzeByKeys<kWideWords>(result, breaks, budget);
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
  result.decided = false;
  result.normalForm = NormalForm::kFirst;
  const std::string ranOut = "the " + budgetText(budget.limit) + " ran out";
  if (schema.size() > kMaxKeyedNames && !budget.exhausted()) {
    result.undecided =
        "the shortcut tests leave it open, and keys are searched only in schemas of "
        "up to " +
        std::to_string(kMaxKeyedNames) + " names";
    result.raising = false;
  } else if (result.keys.complete) {
    result.undecided = ranOut + " in the search for violations, after the key search";
  } else {
    result.undecided = ranOut + " in the key search, after " + keysText(result.keys.keys.size());
  }
}

template <std::size_t Words>
bool SchemaAnalyzer::analyzeByKeys(SchemaAnalysis& result, Breaks& breaks, WorkBudget& budget) {
  using Set = SchemaSet<Words>;
  const std::span<const Rank> schema = result.schema;
  Closer<Words> closer(landmark_, local_, schema, budget);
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
  // 2NF: a proper part of a key that derives a non-prime name; the parts one short suffice.
  for (const RankSet& key : result.keys.keys) {
    Set whole;
    for (Rank a : key) {
      whole |= Set::single(static_cast<std::size_t>(local_[a]));
    }
    bool broken = false;
    whole.forEach([&](std::size_t b) {
      if (broken || outOfBudget) return;
      const Set part = whole - Set::single(b);
      const std::optional<Set> closed = closer.close(part);
      if (!closed) {
        outOfBudget = true;
        return;
      }
      const Set derived = (*closed & nonPrime) - part;
      if (derived.empty()) return;
      breaks.second = Violation{NormalForm::kSecond, ranksOf(part, schema),
                                schema[derived.lowest()], ViolationReason::kPartOfKey, key};
      broken = true;
    });
    if (outOfBudget) return false;
    if (broken) {
      result.normalForm = NormalForm::kFirst;
      return true;
    }
  }
  result.normalForm = NormalForm::kSecond;
  return true;
}

}  // namespace fdp
