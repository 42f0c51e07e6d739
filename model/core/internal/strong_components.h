// Strongly connected components of a graph given as lists of successors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/core/internal/compressed_index.h"

namespace fdp {

/// The component of each node, numbered from 0. A component gets its number only after every
/// component it reaches, so numbers grow upstream. Writes the order in which the search met the
/// nodes to `discovery` when given.
std::vector<std::uint32_t> strongComponents(const CompressedIndex<std::uint32_t>& edges,
                                            std::vector<std::uint32_t>* discovery = nullptr);

/// The one-name graph of `rules` (a DependencyList or a record): an edge a -> b for every
/// dependency whose left side is the one name a and whose right side holds b. Members of one
/// strong component of it have the same closure.
template <class Rules>
CompressedIndex<std::uint32_t> unitGraph(const Rules& rules, std::size_t attributeCount) {
  return CompressedIndex<std::uint32_t>::build(attributeCount, [&rules](auto emit) {
    for (std::size_t d = 0; d < dependencyCount(rules); ++d) {
      const auto lhs = leftSide(rules, d);
      if (lhs.size() != 1) continue;
      for (std::uint32_t b : rightSide(rules, d)) emit(lhs.front(), b);
    }
  });
}

/// The graph from left side through dependency to right side: nodes 0 .. attributeCount-1 are
/// the attributes, attributeCount + d is dependency d, with an edge from each left-side name to
/// d and from d to each right-side name. Its components order the dependencies upstream to
/// downstream.
template <class Rules>
CompressedIndex<std::uint32_t> dependencyGraph(const Rules& rules, std::size_t attributeCount) {
  return CompressedIndex<std::uint32_t>::build(
      attributeCount + dependencyCount(rules), [&rules, attributeCount](auto emit) {
        for (std::size_t d = 0; d < dependencyCount(rules); ++d) {
          const auto node = static_cast<std::uint32_t>(attributeCount + d);
          for (std::uint32_t a : leftSide(rules, d)) emit(a, node);
          for (std::uint32_t b : rightSide(rules, d)) emit(node, b);
        }
      });
}

/// The nodes of the largest component in `component` (as strongComponents numbers them),
/// ascending; among components of equal size, the one holding the smallest node. Empty without
/// nodes.
std::vector<std::uint32_t> largestComponent(std::span<const std::uint32_t> component);

}  // namespace fdp
