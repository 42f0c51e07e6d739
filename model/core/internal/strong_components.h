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

/// The nodes of the largest component in `component` (as strongComponents numbers them),
/// ascending; among components of equal size, the one holding the smallest node. Empty without
/// nodes.
std::vector<std::uint32_t> largestComponent(std::span<const std::uint32_t> component);

}  // namespace fdp
