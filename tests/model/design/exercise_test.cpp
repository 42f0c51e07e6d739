// Every drawn exercise meets its kind's criteria, judged by the definitions over every subset.
#include "model/design/exercise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "model/design/synthesis.h"
#include "tests/reference/design_reference.h"

namespace fdp {
namespace {

using reference::BitRule;
using reference::Bits;
using reference::closureUnder;
using reference::DesignReference;

// Draws exercises of each kind for several sizes and seeds, then rechecks them with a bitset
// reference model instead of trusting the generator. referenceOf turns an exercise into that
// model, with rank r as bit r throughout, so sets from either side compare as plain integers.
// expectCriteria then switches on the kind and tests what that kind promises. The remaining tests
// cover repeatable draws, the limit on tries, the random sequence and the kind names.
Bits bitsOf(std::span<const Rank> ranks) {
  Bits bits = 0;
  for (Rank r : ranks) bits |= Bits{1} << r;
  return bits;
}

DesignReference referenceOf(const Exercise& exercise) {
  DesignReference ref;
  for (std::size_t r = 0; r < exercise.names; ++r)
    ref.universe.push_back(std::string(1, 'A' + static_cast<char>(r)));
  for (const RankSet& schema : exercise.schemas) ref.schemas.push_back(bitsOf(schema));
  for (std::size_t d = 0; d < exercise.dependencies.size(); ++d) {
    ref.dependencies.push_back(
        {bitsOf(exercise.dependencies.lhs(d)), bitsOf(exercise.dependencies.rhs(d))});
  }
  return ref;
}

// The two flags are independent: one dependency may supply the extraneous attribute and another
// the redundancy.
bool hasExtraneousAndRedundant(const DesignReference& ref) {
  bool extraneous = false;
  bool redundant = false;
  for (std::size_t d = 0; d < ref.dependencies.size(); ++d) {
    const BitRule rule = ref.dependencies[d];
    // Visits the left side one attribute at a time, lowest bit first. For lhs 0b101, rest & -rest
    // is 0b001 and leaves 0b100; then rest becomes 0b100 and leaves 0b001.
    for (Bits rest = rule.lhs; rest != 0; rest &= rest - 1) {
      const Bits without = rule.lhs & ~(rest & -rest);
      extraneous = extraneous || (ref.closure(without) & rule.rhs) == rule.rhs;
    }
    // The rule must be taken out of a copy first, since any set containing it implies it. A
    // dependency listed twice therefore counts as redundant.
    std::vector<BitRule> others = ref.dependencies;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(d));
    redundant = redundant || DesignReference::implies(others, rule);
  }
  return extraneous && redundant;
}

void expectCriteria(const Exercise& exercise) {
  const DesignReference ref = referenceOf(exercise);
  const std::size_t n = exercise.names;
  switch (exercise.kind) {
    case ExerciseKind::kClosure: {
      // Not all of U, and reached in rounds, each firing every dependency its set allows.
      Bits set = bitsOf(exercise.start);
      std::size_t rounds = 0;
      // set stays fixed during a pass, so an attribute gained now can enable other dependencies
      // only in the next round. With A->B and B->C from A, the rounds give AB, then ABC; the third
      // pass adds nothing and breaks before the increment, leaving rounds at 2.
      for (Bits next = set;; set = next, ++rounds) {
        for (const BitRule& rule : ref.dependencies) {
          if ((rule.lhs & ~set) == 0) next |= rule.rhs;
        }
        if (next == set) break;
      }
      EXPECT_EQ(set, ref.closure(bitsOf(exercise.start)));
      EXPECT_NE(set, ref.all());
      // Gives 1 for three names, 2 for four and 3 from five up. A closure short of U that starts
      // from one attribute can grow at most n - 2 times. The subtraction is unsigned, so n must be
      // at least 2.
      EXPECT_GE(rounds, std::min<std::size_t>(3, n - 2));
      break;
    }
    case ExerciseKind::kKeys:
      EXPECT_GE(ref.keys(ref.all()).size(), n > 3 ? 3U : 2U);
      break;
    case ExerciseKind::kCanonicalCover: {
      const Cover cover = reference::sequentialMinimalCover(exercise.dependencies, n);
      std::vector<RankSet> lefts;
      for (std::size_t d = 0; d < cover.minimal.size(); ++d) {
        lefts.emplace_back(cover.minimal.lhs(d).begin(), cover.minimal.lhs(d).end());
      }
      // unique drops only neighbouring repeats, hence the sort. A shorter result means two minimal
      // dependencies share a left side and can be merged.
      std::sort(lefts.begin(), lefts.end());
      EXPECT_NE(std::unique(lefts.begin(), lefts.end()), lefts.end()) << "nothing to merge";
      EXPECT_TRUE(hasExtraneousAndRedundant(ref));
      break;
    }
    case ExerciseKind::kCover:
    case ExerciseKind::kEquivalent:
      EXPECT_TRUE(hasExtraneousAndRedundant(ref));
      break;
    case ExerciseKind::kNormalForms: {
      std::vector<int> forms;
      Bits covered = 0;
      for (Bits schema : ref.schemas) {
        forms.push_back(ref.normalForm(schema));
        covered |= schema;
      }
      EXPECT_EQ(covered, ref.all());
      std::vector<Bits> schemas = ref.schemas;
      std::sort(schemas.begin(), schemas.end());
      EXPECT_EQ(std::adjacent_find(schemas.begin(), schemas.end()), schemas.end()) << "a repeat";
      std::sort(forms.begin(), forms.end());
      // Counts different normal forms, not schemas: forms 1, 3, 3, 4 give 3.
      const auto distinct = std::unique(forms.begin(), forms.end()) - forms.begin();
      EXPECT_GE(distinct, n > 4 ? 3 : 2);
      break;
    }
    case ExerciseKind::kDecomposition: {
      // The synthesis is a lossless BCNF decomposition, and its projections miss a dependency.
      const Synthesis synthesis = synthesizeBoyceCodd(exercise.dependencies, n, kDefaultBudget);
      // A failed ASSERT returns from this function only, so the calling test goes on to its next
      // exercise.
      ASSERT_TRUE(synthesis.decided);
      std::vector<Bits> schemas;
      std::vector<BitRule> projected;
      for (const RankSet& schema : synthesis.schemas) {
        schemas.push_back(bitsOf(schema));
        EXPECT_EQ(ref.normalForm(schemas.back()), 4);
        const std::vector<BitRule> inside = ref.projection(schemas.back());
        projected.insert(projected.end(), inside.begin(), inside.end());
      }
      EXPECT_TRUE(ref.lossless(schemas));
      // Implication is tested against the projections of all schemas pooled, because a dependency
      // that fits in no single schema may still follow from them together.
      EXPECT_TRUE(std::any_of(ref.dependencies.begin(), ref.dependencies.end(), [&](BitRule rule) {
        return !DesignReference::implies(projected, rule);
      }));
      break;
    }
  }
}

TEST(Exercise, EveryDrawMeetsItsKindsCriteria) {
  // Relies on the kinds being numbered from 0 without gaps and on kDecomposition being last; a
  // kind added after it would go untested.
  for (int k = 0; k <= static_cast<int>(ExerciseKind::kDecomposition); ++k) {
    const auto kind = static_cast<ExerciseKind>(k);
    for (std::size_t names :
         {std::size_t{3}, std::size_t{4}, std::size_t{6}, std::size_t{9}, std::size_t{12}}) {
      for (std::uint64_t seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE(std::string(exerciseKindName(kind)) + " names " + std::to_string(names) +
                     " seed " + std::to_string(seed));
        const Exercise exercise = drawExercise(kind, names, seed);
        // Draw 0 means that no try qualified, so there is no exercise to judge.
        ASSERT_NE(exercise.draw, 0U);
        expectCriteria(exercise);
        const Exercise again = drawExercise(kind, names, seed);
        EXPECT_EQ(again.draw, exercise.draw);
        EXPECT_EQ(again.schemas, exercise.schemas);
      }
    }
  }
}

// Fewer tries than the draw that qualifies make nothing; the same tries and more make that draw.
TEST(Exercise, NoneWhenNoDrawWithinTheTriesQualifies) {
  std::size_t checked = 0;
  for (std::uint64_t seed = 0; seed < 200 && checked < 5; ++seed) {
    const Exercise found = drawExercise(ExerciseKind::kDecomposition, 6, seed);
    ASSERT_NE(found.draw, 0U);
    // A seed that qualifies at once has no smaller nonzero number of tries to check.
    if (found.draw == 1) continue;
    ++checked;
    // If the fourth draw qualifies, a limit of 3 must yield 0 and a limit of 4 must yield draw 4
    // again.
    EXPECT_EQ(drawExercise(ExerciseKind::kDecomposition, 6, seed, found.draw - 1).draw, 0U);
    const Exercise again = drawExercise(ExerciseKind::kDecomposition, 6, seed, found.draw);
    EXPECT_EQ(again.draw, found.draw);
    EXPECT_EQ(again.schemas, found.schemas);
  }
  // Keeps the test from passing with few or no seeds checked when the loop runs out of them.
  EXPECT_EQ(checked, 5U) << "too few seeds whose first draw does not qualify";
}

// The fixed arithmetic: the generator's first outputs for seed 0, as published with it.
TEST(Exercise, SplitMixGivesItsKnownSequence) {
  SplitMix64 random(0);
  // Each call advances the generator, so the order of these three checks matters.
  EXPECT_EQ(random.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(random.next(), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(random.next(), 0x06c45d188009454fULL);
}

TEST(Exercise, KindsByName) {
  for (int k = 0; k <= static_cast<int>(ExerciseKind::kDecomposition); ++k) {
    const auto kind = static_cast<ExerciseKind>(k);
    EXPECT_EQ(exerciseKindNamed(exerciseKindName(kind)), kind);
  }
  // An unknown name must give an empty result, not some default kind.
  EXPECT_FALSE(exerciseKindNamed("Keys"));
}

}  // namespace
}  // namespace fdp
