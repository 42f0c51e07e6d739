// The rules of a cover's redundancy pass that must stay whatever it drops before them, found
// together before the pass so that it tests only the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/core/dependency_list.h"

namespace fdp {

/// Per rule of `rules` (one name on every right side), 1 when its right side is outside the
/// closure of its left side under all the other rules. Rules dropped only shrink that closure,
/// so such a rule stays in every order of removals. Proven on the graph with an edge x->a for
/// each name x of a rule's left side (a closure holds no more than that graph reaches), less the
/// rules that need a name only names nothing derives lead to, its reach settled by two
/// topological orders, levels and a short pruned search; a rule it leaves unproven is 0, for
/// the exact closure to decide. `deriving[a]` counts the rules deriving a;
/// rules whose right side only they derive are left 0 (the pass keeps them anyway). Linear in
/// the rules' entries but for a bounded look per rule.
std::vector<char> provablyKept(const DependencyList& rules, std::size_t attributeCount,
                               std::span<const std::uint32_t> deriving);

}  // namespace fdp
