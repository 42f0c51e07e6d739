// The BCNF synthesis that splits every schema holding a pair y, z with y in the closure of the
// schema without both, BCNF or not: lossless and in BCNF, but it splits schemas that need no
// split and so loses dependencies it could keep. Kept as the floor the real synthesis must reach.
#pragma once

#include <cstddef>
#include <vector>

#include "model/core/dependency_list.h"

namespace fdp::reference {

/// The 3NF schemas split pair by pair until no pair holds a name of its own; schemas inside
/// others dropped. Polynomial, no budget.
std::vector<RankSet> overSplittingBoyceCodd(const DependencyList& f, std::size_t attributeCount);

}  // namespace fdp::reference
