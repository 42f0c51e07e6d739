// closure() and preservesDependencies() on the generated families.
// Every case checks its answer after the timed loop, so a wrong result cannot post a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/common/input_reader.h"
#include "bench/generators.h"
#include "model/decomposition.h"
#include "model/preservation/preservation.h"
#include "tests/reference/reference_decomposition.h"

namespace fdp::bench {
namespace {

Decomposition parse(std::string_view text) { return readInputText(text); }

// Google Benchmark exits with status 0 after SkipWithError; this makes a wrong answer fail the run.
bool anyWrongAnswer = false;

void wrongAnswer(benchmark::State& state, const char* what) {
  anyWrongAnswer = true;
  state.SkipWithError(what);
}

struct Input {
  std::string text;
  Decomposition record;
  std::optional<AttributeSet> expectedClosure;  // of the first left side, once computed
};

// Inputs are built once per process: the wide one takes a second to generate and read.
Input& input(const std::string& family, int size, bool lost) {
  static std::map<std::tuple<std::string, int, bool>, std::unique_ptr<Input>> cache;
  auto& slot = cache[{family, size, lost}];
  if (!slot) {
    slot = std::make_unique<Input>();
    slot->text = familyInput(family, size, lost, 1);
    slot->record = parse(slot->text);
  }
  return *slot;
}

AttributeSet firstLeftSide(const Decomposition& record) {
  std::vector<std::string> names;
  for (AttributeId id : record.lhsIds(0)) names.emplace_back(record.names().name(id));
  return AttributeSet::fromNames(std::move(names));
}

// The closure the slow model computes, as the known answer for the random families.
const AttributeSet& referenceClosure(Input& in, const AttributeSet& x) {
  if (!in.expectedClosure) {
    const reference::ReferenceDecomposition slow = reference::parseInput(in.text);
    const reference::Names closure = slow.closure(reference::Names(x.begin(), x.end()));
    in.expectedClosure =
        AttributeSet::fromNames(std::vector<std::string>(closure.begin(), closure.end()));
  }
  return *in.expectedClosure;
}

// chainExtra: for a cycle (0) or hub (1), the closure of any left side is the n attributes and
// the hub; negative for the random families, checked against the slow model.
void closureCase(benchmark::State& state, const std::string& family, int chainExtra) {
  const int size = static_cast<int>(state.range(0));
  Input& in = input(family, size, false);
  const AttributeSet x = firstLeftSide(in.record);
  AttributeSet result;
  for (auto _ : state) {
    result = closure(in.record, x);
    benchmark::DoNotOptimize(result);
  }
  const bool right = chainExtra >= 0 ? result.size() == static_cast<std::size_t>(size + chainExtra)
                                     : result == referenceClosure(in, x);
  if (!right) wrongAnswer(state, "wrong closure");
  state.counters["attributes"] = static_cast<double>(result.size());
}

void preservesCase(benchmark::State& state, const std::string& family) {
  const int size = static_cast<int>(state.range(0));
  const bool lost = state.range(1) != 0;
  const Input& in = input(family, size, lost);
  bool verdict = false;
  for (auto _ : state) {
    verdict = preservesDependencies(in.record);
    benchmark::DoNotOptimize(verdict);
  }
  if (verdict == lost) wrongAnswer(state, "wrong verdict");
  state.counters["dependencies"] = static_cast<double>(in.record.dependencyCount());
}

void BM_ClosureCycle(benchmark::State& state) { closureCase(state, "cycle", 0); }
void BM_ClosureHub(benchmark::State& state) { closureCase(state, "hub", 1); }
void BM_ClosureEmbedded(benchmark::State& state) { closureCase(state, "embedded", -1); }
void BM_PreservesCycle(benchmark::State& state) { preservesCase(state, "cycle"); }
void BM_PreservesHub(benchmark::State& state) { preservesCase(state, "hub"); }
void BM_PreservesEmbedded(benchmark::State& state) { preservesCase(state, "embedded"); }
void BM_PreservesHubQueries(benchmark::State& state) { preservesCase(state, "hubq"); }
void BM_PreservesShared(benchmark::State& state) { preservesCase(state, "shared2"); }
void BM_PreservesChainEnd(benchmark::State& state) { preservesCase(state, "chainend"); }
void BM_PreservesCycleSkip(benchmark::State& state) { preservesCase(state, "cycleskip"); }
void BM_PreservesHubBack(benchmark::State& state) { preservesCase(state, "hubback"); }
void BM_PreservesFan(benchmark::State& state) { preservesCase(state, "fan"); }
void BM_PreservesSkipTwo(benchmark::State& state) { preservesCase(state, "skip2"); }
void BM_PreservesWindow(benchmark::State& state) { preservesCase(state, "window"); }

// The smoke test runs the smallest of each (8 and 64). 60 and 40 are the sizes where the slow
// reference still finishes; the largest show how the cost grows.
BENCHMARK(BM_ClosureCycle)->RangeMultiplier(8)->Range(8, 32768);
BENCHMARK(BM_ClosureHub)->RangeMultiplier(8)->Range(8, 32768);
BENCHMARK(BM_ClosureEmbedded)->RangeMultiplier(4)->Range(64, 4096);
BENCHMARK(BM_PreservesCycle)
    ->ArgsProduct({{8, 60, 2500, 5000, 10000, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesHub)
    ->ArgsProduct({{8, 40, 2500, 5000, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesEmbedded)
    ->ArgsProduct({{64, 256, 1000, 4096}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
// Shapes that once cost quadratic or cubic time, at sizes 4x apart: 4x the size should cost
// about 4x the time.
BENCHMARK(BM_PreservesHubQueries)
    ->ArgsProduct({{8, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesShared)
    ->ArgsProduct({{8, 30000, 120000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesChainEnd)
    ->ArgsProduct({{8, 6000, 24000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesCycleSkip)
    ->ArgsProduct({{8, 6000, 24000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesHubBack)
    ->ArgsProduct({{8, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesFan)->ArgsProduct({{8, 6000, 24000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesWindow)
    ->ArgsProduct({{64, 2000, 8000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreservesSkipTwo)
    ->ArgsProduct({{8, 9000, 36000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

void BM_ClosureWide(benchmark::State& state) { closureCase(state, "wide", -1); }
void BM_PreservesWide(benchmark::State& state) { preservesCase(state, "wide"); }

}  // namespace fdp::bench

BENCHMARK(fdp::bench::BM_ClosureWide)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(fdp::bench::BM_PreservesWide)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return fdp::bench::anyWrongAnswer ? 1 : 0;
}
