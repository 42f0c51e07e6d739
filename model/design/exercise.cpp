/*
 * Draws small random relations from a seed and keeps the first that suits the kind asked for.
 * drawExercise seeds one generator and then alternates two steps: drawCandidate fills in
 * dependencies, schemas and start set, and meetsCriteria hands the candidate to the predicate of
 * its kind. Rejected candidates advance the generator too, so one random number more or less in
 * drawCandidate changes the exercises that existing seeds give.
 */
#include "model/design/exercise.h"

#include <algorithm>
#include <cassert>
#include <functional>

#include "model/closure/dependency_closure.h"
#include "model/core/internal/word_table.h"
#include "model/design/cover.h"
#include "model/design/keys.h"
#include "model/design/normal_forms.h"
#include "model/design/synthesis.h"

namespace fdp {
namespace {

// Read in both directions, from kind to word and back; kExerciseKindNames in the header repeats
// the words by hand and has to follow a change.
constexpr Word<ExerciseKind> kKindWords[] = {{ExerciseKind::kClosure, "closure"},
                                             {ExerciseKind::kKeys, "keys"},
                                             {ExerciseKind::kCover, "cover"},
                                             {ExerciseKind::kCanonicalCover, "canonical-cover"},
                                             {ExerciseKind::kEquivalent, "equivalent"},
                                             {ExerciseKind::kNormalForms, "normal-forms"},
                                             {ExerciseKind::kDecomposition, "decomposition"}};

// Small sets keep the exercises readable: the budgets never bind on them.
constexpr std::uint64_t kBudget = 1'000'000;

// A number below `bound`, as a size: the page's sizes have 32 bits, the draws 64.
std::size_t pick(SplitMix64& random, std::size_t bound) {
  return static_cast<std::size_t>(random.below(bound));
}

// `count` distinct ranks of 0 .. names-1, ascending, none of `outside`.
RankSet drawSet(SplitMix64& random, std::size_t names, std::size_t count,
                std::span<const Rank> outside = {}) {
  // Draws without putting back, so no name comes twice. A pool smaller than `count` gives a
  // shorter set: 3 names less a left side of 2 leave one name for a right side of 2.
  RankSet pool;
  for (Rank r = 0; r < names; ++r) {
    if (std::find(outside.begin(), outside.end(), r) == outside.end()) pool.push_back(r);
  }
  RankSet set;
  while (set.size() < count && !pool.empty()) {
    const std::size_t at = pick(random, pool.size());
    set.push_back(pool[at]);
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
  }
  std::sort(set.begin(), set.end());
  return set;
}

Exercise drawCandidate(ExerciseKind kind, std::size_t names, SplitMix64& random) {
  Exercise exercise;
  exercise.kind = kind;
  exercise.names = names;
  const std::size_t count = names - 1 + pick(random, names / 2 + 2);
  for (std::size_t d = 0; d < count; ++d) {
    // One to three names, or at most two when there are 4 names or fewer, so that a name is left
    // for the right side.
    const std::size_t lhsSize = 1 + pick(random, names > 4 ? 3 : 2);
    const RankSet lhs = drawSet(random, names, lhsSize);
    const RankSet rhs = drawSet(random, names, 1 + pick(random, 2), lhs);
    if (!rhs.empty()) exercise.dependencies.add(lhs, rhs);
  }
  RankSet all(names);
  for (Rank r = 0; r < names; ++r) all[r] = r;
  if (kind == ExerciseKind::kNormalForms) {
    // Sizes run from 2 to `names`. Schemas that coincide or together miss a name of U are turned
    // down later, in formsDiffer.
    for (int s = 0; s < 3; ++s) {
      exercise.schemas.push_back(drawSet(random, names, 2 + pick(random, names - 1)));
    }
  } else {
    exercise.schemas.push_back(all);
  }
  if (kind == ExerciseKind::kClosure) exercise.start = drawSet(random, names, 1 + pick(random, 2));
  return exercise;
}

// Rounds of firing every dependency whose left side the set holds, until nothing is added.
bool closureTakesSteps(const Exercise& exercise) {
  const DependencyList& f = exercise.dependencies;
  std::vector<char> in(exercise.names, 0);
  for (Rank r : exercise.start) in[r] = 1;
  std::size_t rounds = 0;
  // Reads `in` and writes `next`, so a name added in one round fires nothing before the following
  // one and `rounds` measures depth: with A->B, B->C, C->D and start A it is 3. The last pass,
  // which adds nothing, leaves before the count goes up.
  for (std::vector<char> next = in;; in = next, ++rounds) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      if (!std::all_of(f.lhs(d).begin(), f.lhs(d).end(), [&](Rank r) { return in[r] != 0; })) {
        continue;
      }
      for (Rank r : f.rhs(d)) next[r] = 1;
    }
    if (next == in) break;
  }
  const bool allOfU = std::find(in.begin(), in.end(), 0) == in.end();
  // From one start name and with one name left out, n names allow at most n - 2 rounds, hence 2
  // for 4 names and 1 for 3.
  return rounds >= std::min<std::size_t>(3, exercise.names - 2) && !allOfU;
}

bool hasSeveralKeys(const Exercise& exercise) {
  DependencyClosure closure(exercise.dependencies, exercise.names);
  WorkBudget budget{kBudget};
  const KeyList keys = findKeys(exercise.dependencies, closure, exercise.schemas.front(), budget);
  // A search cut short is refused even with enough keys, since its list may lack some.
  return keys.complete && keys.keys.size() >= (exercise.names > 3 ? 3U : 2U);
}

// A left-side name that can go, and a dependency that the others imply, both in F as given.
bool wastesBothWays(const Exercise& exercise) {
  const DependencyList& f = exercise.dependencies;
  DependencyClosure closure(f, exercise.names);
  bool extraneous = false;
  bool redundant = false;
  RankSet smaller;
  for (std::size_t d = 0; d < f.size(); ++d) {
    for (std::size_t drop = 0; drop < f.lhs(d).size() && !extraneous; ++drop) {
      smaller.assign(f.lhs(d).begin(), f.lhs(d).end());
      smaller.erase(smaller.begin() + static_cast<std::ptrdiff_t>(drop));
      // Dependency d itself stays enabled here: a name can go when the rest of the left side still
      // reaches the whole right side under all of F.
      closure.compute(smaller);
      extraneous = std::all_of(f.rhs(d).begin(), f.rhs(d).end(),
                               [&](Rank a) { return closure.contains(a); });
    }
    // Switched off so that it cannot derive itself, and on again below, or later tests would run
    // under fewer dependencies. With B->C and AB->C, the second shows both kinds of waste: A can
    // go, and B->C implies it.
    closure.setEnabled(d, false);
    closure.compute(f.lhs(d));
    redundant = redundant || std::all_of(f.rhs(d).begin(), f.rhs(d).end(),
                                         [&](Rank a) { return closure.contains(a); });
    closure.setEnabled(d, true);
  }
  return extraneous && redundant;
}

bool formsDiffer(const Exercise& exercise) {
  RankSet covered;
  for (const RankSet& schema : exercise.schemas) {
    covered.insert(covered.end(), schema.begin(), schema.end());
  }
  std::sort(covered.begin(), covered.end());
  covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
  if (covered.size() != exercise.names) return false;
  std::vector<RankSet> distinct = exercise.schemas;
  std::sort(distinct.begin(), distinct.end());
  if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end()) return false;
  SchemaAnalyzer analyzer(exercise.dependencies, exercise.names);
  std::vector<NormalForm> forms;
  for (const RankSet& schema : exercise.schemas) {
    WorkBudget budget{kBudget};
    const SchemaAnalysis analysis = analyzer.analyze(schema, budget);
    if (!analysis.decided) return false;
    if (std::find(forms.begin(), forms.end(), analysis.normalForm) == forms.end()) {
      forms.push_back(analysis.normalForm);
    }
  }
  return forms.size() >= (exercise.names > 4 ? 3U : 2U);
}

bool boyceCoddLoses(const Exercise& exercise) {
  const Synthesis synthesis = synthesizeBoyceCodd(exercise.dependencies, exercise.names, kBudget);
  return synthesis.decided && !synthesis.lost.empty();
}

}  // namespace

const char* exerciseKindName(ExerciseKind kind) { return wordOf(kKindWords, kind); }

std::optional<ExerciseKind> exerciseKindNamed(std::string_view name) {
  return valueOf(kKindWords, name, std::equal_to<std::string_view>());
}

bool meetsCriteria(const Exercise& exercise) {
  switch (exercise.kind) {
    case ExerciseKind::kClosure:
      return closureTakesSteps(exercise);
    case ExerciseKind::kKeys:
      return hasSeveralKeys(exercise);
    case ExerciseKind::kCover:
    case ExerciseKind::kEquivalent:
      return wastesBothWays(exercise);
    case ExerciseKind::kCanonicalCover: {
      if (!wastesBothWays(exercise)) return false;
      const Cover cover = minimalCover(exercise.dependencies, exercise.names);
      // A->B and A->C count as two in the minimal cover but merge into one, A->BC, in the
      // canonical cover.
      return cover.canonical.size() < cover.minimal.size();
    }
    case ExerciseKind::kNormalForms:
      return formsDiffer(exercise);
    case ExerciseKind::kDecomposition:
      return boyceCoddLoses(exercise);
  }
  return false;
}

Exercise drawExercise(ExerciseKind kind, std::size_t names, std::uint64_t seed, std::size_t tries) {
  assert(names >= kMinExerciseNames && names <= kMaxExerciseNames && "a size in the range");
  // Each kind its own draws, so one seed does not give the same relation to every kind.
  SplitMix64 random(seed ^ (0xd1b54a32d192ed03ULL * (static_cast<std::uint64_t>(kind) + 1)));
  for (std::size_t draw = 1; draw <= tries; ++draw) {
    Exercise exercise = drawCandidate(kind, names, random);
    if (meetsCriteria(exercise)) {
      exercise.draw = draw;
      return exercise;
    }
  }
  // `draw` keeps its 0 and the lists stay empty, so a caller has to look at `draw` before using
  // the rest.
  Exercise none;
  none.kind = kind;
  none.names = names;
  return none;
}

}  // namespace fdp
