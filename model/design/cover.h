// Minimal covers: the fewest simple dependencies equivalent to a list, chosen by name order
// alone, so that the same dependencies in any order give the same cover.
#pragma once

#include <cstddef>

#include "model/core/dependency_list.h"

namespace fdp {

struct Cover {
  /// One name on every right side, no left-side name that can go, no dependency that follows
  /// from the others; sorted by left side, then right side.
  DependencyList minimal;
  /// The minimal cover with equal left sides merged, in the same order.
  DependencyList canonical;
};

/// Splits right sides and drops trivial parts, reduces each left side (names tried in name
/// order), then drops dependencies that follow from the rest (tried in the sorted order).
/// Polynomial: each test is one closure that stops as soon as it reaches its target.
Cover minimalCover(const DependencyList& f, std::size_t attributeCount);

/// The dependencies sorted by left side then right side, repeats dropped.
void sortDependencies(DependencyList& list);

}  // namespace fdp
