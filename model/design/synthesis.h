// Decompositions built from the dependencies: 3NF by synthesis from a minimal cover, BCNF by
// splitting the 3NF schemas further.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/decomposition.h"

namespace fdp {

struct Synthesis {
  /// False when the budget ran out (BCNF only); then `schemas` is empty.
  bool decided = true;
  std::string undecided;
  std::vector<RankSet> schemas;
};

/// One schema per left side of the canonical cover (its left and right sides), in the cover's
/// order; a schema inside another is dropped; when no schema holds a key of U, a key found by
/// shrinking U is added last. Lossless and dependency-preserving, every schema in 3NF;
/// polynomial, and the same for the dependencies in any order.
Synthesis synthesizeThirdNormalForm(const DependencyList& f, std::size_t attributeCount);

/// Starts from the 3NF schemas and splits each until no pair y, z of a schema has y in the
/// closure of the schema without y and z, which proves BCNF. A split takes such a pair's y and
/// keeps a smallest part Y that still holds one, then replaces the schema by Y and the schema
/// without y: lossless, since Y without y determines y. Polynomial; the budget bounds its
/// closures all the same.
Synthesis synthesizeBoyceCodd(const DependencyList& f, std::size_t attributeCount,
                              std::uint64_t budget);

/// The record a synthesis stands for: its schemas named by `names` (by rank) and the input's
/// dependencies, in input order.
Decomposition synthesizedRecord(const Decomposition& input,
                                const std::vector<std::string_view>& names,
                                const std::vector<RankSet>& schemas);

/// The indices of the record's dependencies that its schemas do not preserve, ascending.
std::vector<std::size_t> lostDependencies(const Decomposition& record);

}  // namespace fdp
