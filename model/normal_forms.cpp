/*
 * Works out the highest normal form a schema satisfies and gives a violating dependency for the
 * forms it finds broken. The dependencies are first projected onto the schema. If that succeeds,
 * the cover is analyzed in local numbers, positions within the schema, and the results are
 * translated back to global ranks. Otherwise cheaper tests run in global ranks against the full
 * dependency list; these can prove BCNF or find violations, but leave other outcomes undecided.
 * Both routes draw on one work budget and reuse one closure object, whose contents last only until
 * its next computation.
 */
#include "model/normal_forms.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace fdp {
namespace {

// A local rank is an index into the schema: with schema {2, 5, 7}, the local set {0, 2} becomes
// {2, 7}.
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

// Each dependency is filed under the first name of its left side only, so a walk over a schema's
// names meets it at most once, and surely meets it when the whole left side lies in the schema.
// Empty left sides have no first name and are kept apart.
SchemaAnalyzer::SchemaAnalyzer(const DependencyList& f, std::size_t attributeCount)
    : f_(f), closure_(f, attributeCount), onLhs_(attributeCount, 0) {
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

// Counts the schema's names as the closure reaches them and signals a stop at the last one, so
// closure_ need not hold the full closure afterwards. The schema must be sorted for the binary
// search. The final comparison also makes an empty schema come out true.
bool SchemaAnalyzer::isSuperkeyUnderF(std::span<const Rank> x, std::span<const Rank> schema) {
  std::size_t inside = 0;
  closure_.compute(x, [&](Rank a) {
    inside += std::binary_search(schema.begin(), schema.end(), a) ? 1 : 0;
    return inside == schema.size();
  });
  return inside >= schema.size();
}

SchemaAnalysis SchemaAnalyzer::analyze(std::span<const Rank> schema, WorkBudget& budget) {
  SchemaAnalysis result;
  result.schema.assign(schema.begin(), schema.end());
  result.projection = projectDependencies(closure_, schema, budget);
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
    // With an incomplete key search, a name absent from the keys found so far may still be prime.
    // Only names known to be in no key count as a break then; the others are remembered as open.
    if (keys.complete ? !prime[a] : knownNonPrime[a]) {
      if (!thirdBreak) thirdBreak = d;
    } else if (!prime[a] && !thirdOpen) {
      thirdOpen = d;
    }
  }
  // 2NF: a proper part of a key that derives a non-prime name; the parts one short suffice.
  std::optional<Violation> secondBreak;
  // A 2NF break is also a 3NF break, so without the latter there is nothing to look for. Example:
  // with key {0, 1} and 1 -> 2, dropping 0 leaves {1}, whose closure holds the non-prime 2.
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
    // Even with keys missing, 3NF is settled once every breaking right side is known to be prime.
    result.normalForm = NormalForm::kThird;
  } else if (keys.complete) {
    result.normalForm = secondBreak ? NormalForm::kFirst : NormalForm::kSecond;
  } else {
    result.decided = false;
    result.normalForm = NormalForm::kFirst;
    result.undecided = "the " + budgetText(budget.limit) + " ran out in the key search, after " +
                       std::to_string(keys.keys.size()) + " keys";
  }
  // Translation comes last because the tests above index their flags by local rank.
  keysToGlobal(keys, schema);
  result.keys = std::move(keys);
}

void SchemaAnalyzer::analyzeByShortcuts(SchemaAnalysis& result, WorkBudget& budget) {
  const std::span<const Rank> schema = result.schema;
  const std::uint64_t startWork = closure_.work();
  // The closure's work counter is cumulative and is charged to the budget only after the tests, so
  // until then the difference must be added by hand.
  const auto spent = [&] { return budget.used + (closure_.work() - startWork) > budget.limit; };
  // One key under F: the schema less every name it does not need.
  RankSet key = result.schema, without;
  // After a successful removal the next name slides into position i, so i advances only past names
  // that are needed. If the budget runs out midway, the key may not be minimal and is not
  // reported.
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

  std::optional<Violation> bcnfBreak, thirdBreak;
  const auto consider = [&](std::uint32_t d) {
    const auto lhs = f_.lhs(d);
    if (!isSubset(lhs, schema)) return;
    std::optional<Rank> any, nonPrime;
    for (Rank a : f_.rhs(d)) {
      if (std::binary_search(lhs.begin(), lhs.end(), a)) continue;
      if (!std::binary_search(schema.begin(), schema.end(), a)) continue;
      if (!any) any = a;
      // On no left side of F and derivable from the rest of the schema: in no key.
      if (!onLhs_[a] && !nonPrime) nonPrime = a;
    }
    // Once a BCNF break is known, another closure is worth its cost only if it could also show a
    // 3NF break.
    if (!any || (bcnfBreak && !nonPrime)) return;
    if (isSuperkeyUnderF(lhs, schema)) return;
    const RankSet left(lhs.begin(), lhs.end());
    if (!bcnfBreak)
      bcnfBreak = Violation{NormalForm::kBoyceCodd, left, *any, ViolationReason::kNotSuperkey, {}};
    if (nonPrime) {
      thirdBreak = Violation{NormalForm::kThird, left, *nonPrime, ViolationReason::kNotPrime, {}};
    }
  };
  for (std::uint32_t d : emptyLhs_) {
    if (!thirdBreak && !spent()) consider(d);
  }
  for (Rank a : schema) {
    for (std::uint32_t d : byFirstLhs_[a]) {
      if (thirdBreak || spent()) break;
      consider(d);
    }
  }

  bool bcnfHolds = false;
  // This catches dependencies that pass through names outside the schema. With schema {0, 1, 2}
  // and 1 -> 3, 3 -> 2, the loop above finds nothing, but the pair (0, 2) leaves {1}, which
  // derives 2 and not 0. Deriving both names proves nothing either way. If no pair derives either
  // name, BCNF holds, since a violation X -> A with B outside the closure of X would show up at
  // the pair (A, B).
  if (!bcnfBreak && !spent()) {
    // The pair test: one closure per pair answers for both of its names.
    bool open = false;
    RankSet rest;
    for (std::size_t i = 0; i < schema.size() && !bcnfBreak && !spent(); ++i) {
      for (std::size_t j = i + 1; j < schema.size() && !bcnfBreak; ++j) {
        const Rank y = schema[i], z = schema[j];
        rest.clear();
        for (Rank a : schema) {
          if (a != y && a != z) rest.push_back(a);
        }
        int both = 0;
        closure_.compute(rest, [&](Rank a) { return (a == y || a == z) && ++both == 2; });
        const bool hasY = closure_.contains(y), hasZ = closure_.contains(z);
        if (hasY && hasZ) open = true;
        if (hasY != hasZ) {
          const Rank derived = hasY ? y : z;
          bcnfBreak =
              Violation{NormalForm::kBoyceCodd, rest, derived, ViolationReason::kNotSuperkey, {}};
          if (!onLhs_[derived]) {
            thirdBreak =
                Violation{NormalForm::kThird, rest, derived, ViolationReason::kNotPrime, {}};
          }
        }
        if (spent()) break;
      }
    }
    // Running out of budget may leave pairs untested, so silence then is no proof.
    bcnfHolds = !bcnfBreak && !open && !spent();
  }
  budget.spend(closure_.work() - startWork);

  if (thirdBreak) result.violations.push_back(*thirdBreak);
  if (bcnfBreak) result.violations.push_back(*bcnfBreak);
  if (bcnfHolds) {
    result.normalForm = NormalForm::kBoyceCodd;
    return;
  }
  // The form set here is only a floor, even when violations were found.
  result.decided = false;
  result.normalForm = NormalForm::kFirst;
  const std::string size = std::to_string(schema.size());
  if (budget.exhausted()) {
    result.undecided = "the " + budgetText(budget.limit) + " ran out";
  } else {
    result.undecided = "the projection onto " + size + " names needs 2^" + size +
                       " subsets, more than the " + budgetText(budget.limit) +
                       " allows, and the shortcut tests leave it open";
  }
}

}  // namespace fdp
