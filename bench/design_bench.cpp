// The design analyses on generated families, each answer checked after the timed loop against
// the family's known one: the cycle (every name a key, a cover of N dependencies, N two-name
// schemas all in BCNF) and the pairs (2^n keys).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/common/input_reader.h"
#include "bench/design_generators.h"
#include "bench/generators.h"
#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"
#include "model/design/cover.h"
#include "model/design/keys.h"
#include "model/design/normal_forms.h"
#include "model/design/synthesis.h"

namespace {

// Called after the timed loop, so the check adds nothing to the measured time; a false holds turns
// the result into a reported error with what as its message.
void expect(benchmark::State& state, bool holds, const char* what) {
  if (!holds) state.SkipWithError(what);
}

// Holds the parsed input and its ranked form, both built before timing starts. record must stay
// declared before input, because members are initialised in declaration order and input is ranked
// from record.
struct Prepared {
  explicit Prepared(const std::string& text)
      : record(fdp::readInputText(text)), input(fdp::rankRecord(record)) {
    for (std::size_t r = 0; r < input.names.size(); ++r)
      universe.push_back(static_cast<fdp::Rank>(r));
  }
  fdp::Decomposition record;
  fdp::RankedRecord input;
  fdp::RankSet universe;
};

void BM_Closure(benchmark::State& state) {
  const Prepared p(fdp::bench::cycleInput(static_cast<int>(state.range(0)), false));
  // One closure object serves all iterations, so its construction stays outside the measurement
  // and the loop times compute. The last result is still there for the check below.
  fdp::DependencyClosure closure(p.input.dependencies, p.universe.size());
  const fdp::Rank start[] = {0};
  for (auto _ : state) {
    closure.compute(start);
    benchmark::DoNotOptimize(closure.members().size());
  }
  expect(state, closure.members().size() == p.universe.size(), "closure is not every name");
}
BENCHMARK(BM_Closure)->Range(8, 1 << 16);

void BM_KeysOfCycle(benchmark::State& state) {
  const Prepared p(fdp::bench::cycleInput(static_cast<int>(state.range(0)), false));
  fdp::KeyList keys;
  for (auto _ : state) {
    // Unlike in BM_Closure, the closure is built inside the loop, so its construction counts
    // towards the time. The budget is new each time too, so each iteration searches under the same
    // limit.
    fdp::DependencyClosure closure(p.input.dependencies, p.universe.size());
    fdp::WorkBudget budget{fdp::kDefaultBudget * 1000, 0};
    keys = fdp::findKeys(p.input.dependencies, closure, p.universe, budget);
    benchmark::DoNotOptimize(keys.keys.size());
  }
  // In a cycle each single name determines the rest, so 8 names give 8 one-name keys. complete is
  // tested as well, since a count from a search cut short would prove little.
  expect(state, keys.complete && keys.keys.size() == p.universe.size(), "not one key per name");
}
BENCHMARK(BM_KeysOfCycle)->Range(8, 512);

void BM_KeysOfPairs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Prepared p(fdp::bench::pairsInput(n));
  fdp::KeyList keys;
  for (auto _ : state) {
    fdp::DependencyClosure closure(p.input.dependencies, p.universe.size());
    fdp::WorkBudget budget{std::uint64_t{1} << 40, 0};
    keys = fdp::findKeys(p.input.dependencies, closure, p.universe, budget);
    benchmark::DoNotOptimize(keys.keys.size());
  }
  expect(state, keys.complete && keys.keys.size() == (std::size_t{1} << n), "not 2^n keys");
}
BENCHMARK(BM_KeysOfPairs)->DenseRange(8, 14, 2);

// At n = 40 the search must stop at its default budget and say so.
void BM_KeysOfPairsAtTheBudget(benchmark::State& state) {
  // Forty pairs have 2^40 keys, more than a million million, so a complete answer is out of reach.
  const Prepared p(fdp::bench::pairsInput(40));
  fdp::KeyList keys;
  for (auto _ : state) {
    fdp::DependencyClosure closure(p.input.dependencies, p.universe.size());
    fdp::WorkBudget budget{fdp::kDefaultBudget, 0};
    keys = fdp::findKeys(p.input.dependencies, closure, p.universe, budget);
    benchmark::DoNotOptimize(keys.keys.size());
  }
  // Running out of budget must show as complete being false, and the keys found up to then must
  // still be returned.
  expect(state, !keys.complete && !keys.keys.empty(), "the search did not stop");
}
BENCHMARK(BM_KeysOfPairsAtTheBudget)->Unit(benchmark::kMillisecond);

void BM_Cover(benchmark::State& state) {
  const Prepared p(fdp::bench::cycleInput(static_cast<int>(state.range(0)), false));
  fdp::Cover cover;
  for (auto _ : state) {
    cover = fdp::minimalCover(p.input.dependencies, p.universe.size());
    benchmark::DoNotOptimize(cover.minimal.size());
  }
  // The cycle is its own minimal cover: drop any one dependency and its left side no longer
  // reaches its right side, so all N must remain.
  expect(state, cover.minimal.size() == p.universe.size(), "not N dependencies");
}
BENCHMARK(BM_Cover)->Range(8, 1 << 14);

void BM_CoverEmbedded(benchmark::State& state) {
  const Prepared p(fdp::bench::familyInput("embedded", static_cast<int>(state.range(0)), false, 1));
  fdp::Cover cover;
  for (auto _ : state) {
    cover = fdp::minimalCover(p.input.dependencies, p.universe.size());
    benchmark::DoNotOptimize(cover.minimal.size());
  }
  // Each dependency of the cover must follow from F.
  fdp::DependencyClosure closure(p.input.dependencies, p.universe.size());
  bool follows = true;
  for (std::size_t d = 0; d < cover.minimal.size(); ++d) {
    closure.compute(cover.minimal.lhs(d));
    // Only the first name on the right is looked up, which settles the dependency where right
    // sides hold one name. Once follows is false the lookup is skipped.
    follows = follows && closure.contains(cover.minimal.rhs(d)[0]);
  }
  expect(state, follows && !cover.minimal.empty(), "a cover dependency does not follow");
}
BENCHMARK(BM_CoverEmbedded)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_SynthesizeThirdNormalForm(benchmark::State& state) {
  const Prepared p(fdp::bench::cycleInput(static_cast<int>(state.range(0)), false));
  fdp::Synthesis synthesis;
  for (auto _ : state) {
    synthesis = fdp::synthesizeThirdNormalForm(p.input.dependencies, p.universe.size());
    benchmark::DoNotOptimize(synthesis.schemas.size());
  }
  // Each of the N dependencies has its own left side and is expected to yield its own schema. Each
  // name is a key of the whole, so no further schema is needed to hold one.
  expect(state, synthesis.schemas.size() == p.universe.size(), "not N schemas");
}
BENCHMARK(BM_SynthesizeThirdNormalForm)->Range(8, 1 << 14);

void BM_NormalForms(benchmark::State& state) {
  const Prepared p(fdp::bench::cycleInput(static_cast<int>(state.range(0)), false));
  bool allBoyceCodd = false;
  for (auto _ : state) {
    fdp::SchemaAnalyzer analyzer(p.input.dependencies, p.universe.size());
    // Each two-name schema needs a closure around the whole cycle: quadratic in all.
    fdp::WorkBudget budget{fdp::kDefaultBudget * 100, 0};
    // Set again in each iteration, so the check after the loop judges the last pass. An undecided
    // schema counts as a failure, whatever normal form it reports.
    allBoyceCodd = true;
    for (const fdp::RankSet& schema : p.input.schemas) {
      const fdp::SchemaAnalysis a = analyzer.analyze(schema, budget);
      allBoyceCodd = allBoyceCodd && a.decided && a.normalForm == fdp::NormalForm::kBoyceCodd;
    }
    benchmark::DoNotOptimize(allBoyceCodd);
  }
  // The two names of a cycle's schema each determine the other, so both are keys of it and BCNF
  // holds.
  expect(state, allBoyceCodd, "a schema is not decided BCNF");
}
BENCHMARK(BM_NormalForms)->Range(8, 1 << 12);

}  // namespace

BENCHMARK_MAIN();
