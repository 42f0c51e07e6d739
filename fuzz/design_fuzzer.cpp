// Fuzz target: a whole input text through the design analyses. Every input checks invariants
// that need no reference (keys are superkeys none of whose parts is one, the cover is equivalent
// to F, every synthesis covers U, the program's own answers graded right: covers, keys, closures,
// forms, projections; each generator of an Armstrong table is a closed set that one name leaves
// every larger closed set for); inputs of at most eight names are compared with the definitions
// over every subset.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "fuzz/fuzz_check.h"
#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"
#include "model/design/armstrong.h"
#include "model/design/cover.h"
#include "model/design/grading.h"
#include "model/design/keys.h"
#include "model/design/normal_forms.h"
#include "model/design/projection.h"
#include "model/design/synthesis.h"
#include "tests/reference/design_reference.h"

namespace {

namespace ref = fdp::reference;
using fdp::Rank;
using fdp::RankSet;

// Gates checkAgainstDefinitions: eight names have 2^8 = 256 subsets, few enough to try every one
// on each input.
constexpr std::size_t kSmall = 8;
// Small budgets keep long inputs fast; the searches must still say the truth about stopping.
constexpr std::uint64_t kBudget = 200'000;

// Packs ranks into one word, rank r as bit r, so ranks 0 and 2 give 1 | 4 = 5. Each rank must be
// below the width of Bits; only checkAgainstDefinitions calls this, where ranks stay under kSmall.
ref::Bits bitsOf(std::span<const Rank> ranks) {
  ref::Bits b = 0;
  for (Rank r : ranks) b |= ref::Bits{1} << r;
  return b;
}

// Compares rule by rule in list order, so the same rules in another order count as different. The
// size test comes first because the loop indexes b by a's positions.
bool sameRules(const fdp::DependencyList& a, const fdp::DependencyList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t d = 0; d < a.size(); ++d) {
    if (!std::ranges::equal(a.lhs(d), b.lhs(d)) || !std::ranges::equal(a.rhs(d), b.rhs(d))) {
      return false;
    }
  }
  return true;
}

// Recomputes the shared closure from scratch, so whatever it held before the call is gone
// afterwards. An empty right side is reached from anything.
bool reaches(fdp::DependencyClosure& closure, std::span<const Rank> from,
             std::span<const Rank> to) {
  closure.compute(from);
  return std::all_of(to.begin(), to.end(), [&closure](Rank a) { return closure.contains(a); });
}

void checkWithoutReference(const fdp::RankedRecord& input, const RankSet& universe) {
  const fdp::DependencyList& f = input.dependencies;
  fdp::DependencyClosure closure(f, universe.size());
  // The search for keys may run out of this budget; keys.complete then turns false and the list
  // may lack some keys, which the checks below allow for.
  fdp::WorkBudget budget{kBudget, 0};
  const fdp::KeyList keys = fdp::findKeys(f, closure, universe, budget);
  // Every set of names has at least one key, so an empty list is acceptable only from a search
  // that stopped early.
  FDP_FUZZ_CHECK(!keys.keys.empty() || !keys.complete);
  for (const RankSet& key : keys.keys) {
    FDP_FUZZ_CHECK(reaches(closure, key, universe));
    // Leaving out one name at a time is enough: closures only grow with their input, so if any
    // smaller part reached the universe, a part with just one name less would too. For the key {0,
    // 3} the parts are {3} and {0}.
    for (std::size_t i = 0; i < key.size(); ++i) {
      RankSet part = key;
      part.erase(part.begin() + static_cast<std::ptrdiff_t>(i));
      FDP_FUZZ_CHECK(!reaches(closure, part, universe));
    }
  }
  const fdp::Cover cover = fdp::minimalCover(f, universe.size());
  {
    // Recording the steps changes nothing.
    fdp::CoverSteps steps;
    const fdp::Cover recorded = fdp::minimalCover(f, universe.size(), &steps);
    FDP_FUZZ_CHECK(sameRules(recorded.minimal, cover.minimal));
    FDP_FUZZ_CHECK(sameRules(recorded.canonical, cover.canonical));
  }
  // Equivalence takes both directions: the first loop derives each rule of F from the cover, the
  // second derives each rule of the cover from F.
  fdp::DependencyClosure coverClosure(cover.minimal, universe.size());
  for (std::size_t d = 0; d < f.size(); ++d) {
    FDP_FUZZ_CHECK(reaches(coverClosure, f.lhs(d), f.rhs(d)));
  }
  for (std::size_t d = 0; d < cover.minimal.size(); ++d) {
    FDP_FUZZ_CHECK(cover.minimal.rhs(d).size() == 1);
    FDP_FUZZ_CHECK(reaches(closure, cover.minimal.lhs(d), cover.minimal.rhs(d)));
  }
  // Graded, the program's own answers earn full marks, and F is equivalent to itself.
  const std::size_t n = universe.size();
  FDP_FUZZ_CHECK(
      fdp::gradeDependencies(fdp::DependencyKind::kCover, f, n, cover.minimal).summary.allRight());
  FDP_FUZZ_CHECK(fdp::gradeDependencies(fdp::DependencyKind::kCanonical, f, n, cover.canonical)
                     .summary.allRight());
  FDP_FUZZ_CHECK(
      fdp::gradeDependencies(fdp::DependencyKind::kEquivalent, f, n, f).summary.allRight());
  // The equality works both ways: a complete key list must earn full marks, and a list cut short
  // by the budget must not.
  FDP_FUZZ_CHECK(fdp::gradeKeys(f, n, keys.keys, keys).summary.allRight() == keys.complete);
  if (!keys.keys.empty()) {
    // The closure of a key is the whole universe, so the universe is the right answer here.
    FDP_FUZZ_CHECK(fdp::gradeClosure(f, n, keys.keys.front(), universe).summary.allRight());
  }
  for (bool boyceCodd : {false, true}) {
    const fdp::Synthesis s = boyceCodd ? fdp::synthesizeBoyceCodd(f, universe.size(), kBudget)
                                       : fdp::synthesizeThirdNormalForm(f, universe.size());
    fdp::ThirdNormalFormSteps thirdSteps;
    fdp::BoyceCoddSteps bcnfSteps;
    const fdp::Synthesis recorded =
        boyceCodd ? fdp::synthesizeBoyceCodd(f, universe.size(), kBudget, &bcnfSteps)
                  : fdp::synthesizeThirdNormalForm(f, universe.size(), &thirdSteps);
    // Compared even when undecided: with the same budget, recording must not change where the
    // search stops either.
    FDP_FUZZ_CHECK(recorded.decided == s.decided && recorded.schemas == s.schemas);
    // Only the Boyce-Codd synthesis is given a budget; when it stops undecided, its schemas are
    // not held to covering the universe.
    if (!s.decided) continue;
    std::vector<char> covered(universe.size(), 0);
    for (const RankSet& schema : s.schemas) {
      for (Rank a : schema) covered[a] = 1;
    }
    FDP_FUZZ_CHECK(std::all_of(covered.begin(), covered.end(), [](char c) { return c != 0; }));
  }
  fdp::WorkBudget tableBudget{kBudget, 0};
  const fdp::ArmstrongTable table = fdp::findArmstrongTable(f, universe.size(), tableBudget);
  for (const RankSet& g : table.generators) {
    closure.compute(g);
    // A closure contains the set it starts from, so equal sizes mean that g is closed.
    FDP_FUZZ_CHECK(closure.members().size() == g.size());
    // Some name outside g joins the closure of g and any one more name: g is maximal without it.
    RankSet joinsEvery;
    for (Rank a : universe) {
      if (!std::binary_search(g.begin(), g.end(), a)) joinsEvery.push_back(a);
    }
    // Empty here would mean g is the whole universe, which has no larger closed set and cannot be
    // a generator.
    FDP_FUZZ_CHECK(!joinsEvery.empty());
    // Walks a copy, since the loop erases from joinsEvery. Names already erased must still take
    // their turn as b, because a survivor has to join for every b. With g = {0}, names 1 and 2
    // outside and the rule 1->2, b = 1 keeps both, b = 2 drops 1, and 2 survives.
    for (Rank b : RankSet(joinsEvery)) {
      RankSet more = g;
      more.insert(std::upper_bound(more.begin(), more.end(), b), b);
      closure.compute(more);
      std::erase_if(joinsEvery, [&](Rank a) { return a != b && !closure.contains(a); });
    }
    FDP_FUZZ_CHECK(!joinsEvery.empty());
  }

  // Each schema's own form and projection, graded, earn full marks where they are decided, and
  // are never wrong where they are not.
  fdp::SchemaAnalyzer analyzer(f, n);
  std::vector<fdp::SchemaAnalysis> analyses;
  std::vector<fdp::NormalForm> forms;
  bool everyDecided = true;
  for (const RankSet& schema : input.schemas) {
    fdp::WorkBudget work{kBudget, 0};
    analyses.push_back(analyzer.analyze(schema, work));
    forms.push_back(analyses.back().normalForm);
    // One undecided schema is enough to deny full marks to the whole list of forms graded after
    // the loop.
    everyDecided = everyDecided && analyses.back().decided;
    const fdp::Projection& projection = analyses.back().projection;
    fdp::DependencyList answer;
    for (std::size_t d = 0; d < projection.cover.size(); ++d) {
      // The projection's cover numbers names within the schema, while grading expects ranks of the
      // whole universe, so both sides are translated first.
      answer.add(fdp::globalRanks(projection.cover.lhs(d), schema),
                 fdp::globalRanks(projection.cover.rhs(d), schema));
    }
    const fdp::GradeSummary graded =
        fdp::gradeProjection(f, n, schema, projection, answer).grade.summary;
    FDP_FUZZ_CHECK(graded.wrong == 0 && graded.missing == 0);
    FDP_FUZZ_CHECK(graded.allRight() == projection.decided);
  }
  const fdp::GradeSummary graded = fdp::gradeNormalForms(f, n, analyses, forms).summary;
  FDP_FUZZ_CHECK(graded.wrong == 0 && graded.missing == 0);
  FDP_FUZZ_CHECK(graded.allRight() == everyDecided);
}

// Parses the text a second time with the reference's own reader. The bit sets are comparable only
// if both sides number the names alike.
void checkAgainstDefinitions(const fdp::RankedRecord& input, const RankSet& universe,
                             const std::string& text) {
  const ref::DesignReference reference = ref::DesignReference::fromInput(text);
  FDP_FUZZ_CHECK(reference.universe.size() == universe.size());
  const fdp::DependencyList& f = input.dependencies;
  fdp::DependencyClosure closure(f, universe.size());
  fdp::WorkBudget budget{fdp::kDefaultBudget, 0};
  const fdp::KeyList keys = fdp::findKeys(f, closure, universe, budget);
  std::vector<ref::Bits> found;
  for (const RankSet& key : keys.keys) found.push_back(bitsOf(key));
  // Vectors compare in order, so the keys are sorted by bit value: {0, 1} is 3 and comes before
  // {2}, which is 4.
  std::sort(found.begin(), found.end());
  FDP_FUZZ_CHECK(keys.complete && found == reference.keys(reference.all()));

  fdp::SchemaAnalyzer analyzer(f, universe.size()), wide(f, universe.size());
  // From 0 on, every schema counts as wide, so that search is exercised even on these small
  // inputs.
  wide.setWideFrom(0);
  for (const RankSet& schema : input.schemas) {
    fdp::WorkBudget ample{fdp::kDefaultBudget, 0};
    const fdp::SchemaAnalysis analysis = analyzer.analyze(schema, ample);
    FDP_FUZZ_CHECK(analysis.decided);
    // The enum counts from 0 and the reference from 1, hence the added one.
    FDP_FUZZ_CHECK(static_cast<int>(analysis.normalForm) + 1 ==
                   reference.normalForm(bitsOf(schema)));
    // Without the projection, the keys and maximal non-superkeys must give the same answers.
    fdp::WorkBudget again{fdp::kDefaultBudget, 0};
    const fdp::SchemaAnalysis byKeys = analyzer.analyze(schema, again, /*project=*/false);
    FDP_FUZZ_CHECK(byKeys.decided && byKeys.normalForm == analysis.normalForm);
    FDP_FUZZ_CHECK(byKeys.keys.complete && byKeys.keys.keys == analysis.keys.keys);
    FDP_FUZZ_CHECK(byKeys.violations.size() == analysis.violations.size());
    for (const fdp::Violation& v : byKeys.violations) {
      const ref::Bits lhs = bitsOf(v.lhs), closed = reference.closure(lhs);
      // A violation's left side must determine its right side without determining the whole
      // schema. With schema 0b111 and closure 0b110, right side 2 passes: its bit is set, and
      // 0b110 differs from 0b111.
      FDP_FUZZ_CHECK((closed >> v.rhs & 1) && (closed & bitsOf(schema)) != bitsOf(schema));
    }
    // The wide sets' search answers the same.
    fdp::WorkBudget wideBudget{fdp::kDefaultBudget, 0};
    const fdp::SchemaAnalysis byWideKeys = wide.analyze(schema, wideBudget, /*project=*/false);
    FDP_FUZZ_CHECK(byWideKeys.normalForm == byKeys.normalForm &&
                   byWideKeys.keys.keys == byKeys.keys.keys &&
                   byWideKeys.violations.size() == byKeys.violations.size());
  }
  const fdp::Synthesis third = fdp::synthesizeThirdNormalForm(f, universe.size());
  std::vector<ref::Bits> schemas;
  for (const RankSet& schema : third.schemas) {
    schemas.push_back(bitsOf(schema));
    // On the reference's scale 3 is third normal form, so a schema in a stricter form passes as
    // well.
    FDP_FUZZ_CHECK(reference.normalForm(schemas.back()) >= 3);
  }
  FDP_FUZZ_CHECK(universe.empty() || reference.lossless(schemas));

  fdp::WorkBudget tableBudget{fdp::kDefaultBudget, 0};
  const fdp::ArmstrongTable table = fdp::findArmstrongTable(f, universe.size(), tableBudget);
  std::vector<ref::Bits> generators;
  for (const RankSet& g : table.generators) generators.push_back(bitsOf(g));
  std::sort(generators.begin(), generators.end());
  FDP_FUZZ_CHECK(table.complete && generators == reference.meetIrreducibles());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fdp::Decomposition record = fdp::readInputText(text);
  const fdp::RankedRecord input = fdp::rankRecord(record);
  RankSet universe(input.names.size());
  // Ranks in rising order; the binary searches over sets of ranks rely on such sorting.
  for (std::size_t r = 0; r < universe.size(); ++r) universe[r] = static_cast<Rank>(r);
  checkWithoutReference(input, universe);
  if (universe.size() <= kSmall) checkAgainstDefinitions(input, universe, text);
  return 0;
}
