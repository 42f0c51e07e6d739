// Minimal covers: the fewest simple dependencies equivalent to a list, chosen by name order
// alone, so that the same dependencies in any order give the same cover.
#pragma once

#include <cstddef>
#include <vector>

#include "model/core/dependency_list.h"

namespace fdp {

struct Cover {
  /// One name on every right side, no left-side name that can go, no dependency that follows
  /// from the others; sorted by left side, then right side.
  DependencyList minimal;
  /// The minimal cover with equal left sides merged, in the same order.
  DependencyList canonical;
};

/// What minimalCover did, when asked to record it: every rule is one name on the right.
struct CoverSteps {
  struct Rule {
    RankSet lhs;
    Rank rhs = 0;
  };
  /// The rules after splitting right sides and dropping trivial parts, sorted, no repeats.
  std::vector<Rule> split;
  /// Each left-side name dropped, in order: `rule` (its left side before the drop) still holds
  /// with `dropped` gone, under all of F.
  struct Drop {
    Rule rule;
    Rank dropped = 0;
  };
  std::vector<Drop> drops;
  /// The rules once every left side is reduced, sorted, no repeats: those the removals test.
  std::vector<Rule> reduced;
  /// Each rule removed, in order: the rules of `reduced` still standing, itself left out,
  /// derive it.
  std::vector<Rule> removed;
};

/// Splits right sides and drops trivial parts, reduces each left side (names tried in name
/// order), then drops dependencies that follow from the rest (tried in the sorted order).
/// Polynomial: each test is one closure that stops as soon as it reaches its target. With
/// `steps`, records each of those steps there.
Cover minimalCover(const DependencyList& f, std::size_t attributeCount,
                   CoverSteps* steps = nullptr);

/// The dependencies sorted by left side then right side, repeats dropped.
void sortDependencies(DependencyList& list);

}  // namespace fdp
