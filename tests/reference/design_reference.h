// The design analyses by their definitions, over every subset of a small relation (at most 20
// names): slow and obviously correct, to test the fast ones against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/design/cover.h"
#include "tests/reference/reference_decomposition.h"

namespace fdp::reference {

/// A set of names as bits: bit i is the i-th name of U in ascending byte order.
using Bits = std::uint32_t;

struct BitRule {
  Bits lhs = 0;
  Bits rhs = 0;
};

struct DesignReference {
  std::vector<std::string> universe;  // every name of the schemas and dependencies, ascending
  std::vector<Bits> schemas;
  std::vector<BitRule> dependencies;

  static DesignReference fromInput(const std::string& input);

  Bits all() const { return universe.size() == 32 ? ~Bits{0} : (Bits{1} << universe.size()) - 1; }
  Bits closure(Bits x) const;
  /// Minimal subsets of `relation` whose closure holds it, ascending as numbers.
  std::vector<Bits> keys(Bits relation) const;
  /// Every X -> closure(X) ∩ relation for X inside the relation.
  std::vector<BitRule> projection(Bits relation) const;
  /// The highest of 1 (1NF) to 4 (BCNF) that `relation` satisfies under the projected closure.
  int normalForm(Bits relation) const;
  /// The left side a student splits `relation` on first, when a dependency of F shows it is not
  /// in BCNF: of the dependencies inside it that give one of its names outside their left side
  /// and whose left side is no superkey of it, the lowest left side, read as a list of names in
  /// name order; 0 when there is none (the relation may still break BCNF by a derived one).
  std::optional<Bits> firstViolatingLeftSide(Bits relation) const;
  /// The chase over U with one row per schema.
  bool lossless(const std::vector<Bits>& schemas) const;
  /// The closed sets that are not the intersection of the closed sets strictly above them (U,
  /// above which lies none, is not), ascending as numbers.
  std::vector<Bits> meetIrreducibles() const;
  /// Whether rule follows from rules.
  static bool implies(const std::vector<BitRule>& rules, BitRule rule);
};

Bits closureUnder(const std::vector<BitRule>& rules, Bits x);

/// The minimal cover by its definition, one full closure per test: right sides split, each
/// left-side name tried in name order, then each dependency in sorted order dropped when the
/// rest still give it. The fast cover must equal it exactly.
Cover sequentialMinimalCover(const DependencyList& f, std::size_t attributeCount);

}  // namespace fdp::reference
