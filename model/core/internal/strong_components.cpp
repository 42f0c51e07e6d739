/*
 * Finds strongly connected components in one depth-first pass and picks the largest from such a
 * numbering. The search keeps two stacks: `calls` stands in for recursion, while `stack` holds the
 * met nodes whose component is still open. With edges 0->1, 1->0 and 1->2, node 2 closes first as
 * component 0, then 1 and 0 together become component 1.
 */
#include "model/core/internal/strong_components.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

namespace fdp {

// Tarjan's algorithm with an explicit call stack, so that a long chain cannot overflow the stack.
std::vector<std::uint32_t> strongComponents(const CompressedIndex<std::uint32_t>& edges,
                                            std::vector<std::uint32_t>* discovery) {
  const std::size_t n = edges.keyCount();
  constexpr std::uint32_t kUnvisited = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> order(n, kUnvisited), low(n, 0), component(n, kUnvisited);
  std::vector<std::uint32_t> stack;
  std::vector<std::pair<std::uint32_t, std::size_t>> calls;  // node and the place of its next edge
  std::uint32_t counter = 0, count = 0;
  for (std::uint32_t root = 0; root < n; ++root) {
    if (order[root] != kUnvisited) continue;
    calls.push_back({root, 0});
    order[root] = low[root] = counter++;
    stack.push_back(root);
    while (!calls.empty()) {
      auto& [node, next] = calls.back();
      if (next < edges[node].size()) {
        const std::uint32_t to = edges[node][next++];
        if (order[to] == kUnvisited) {
          order[to] = low[to] = counter++;
          stack.push_back(to);
          // May move the storage `node` and `next` refer to, so neither is used again before the
          // next round.
          calls.push_back({to, 0});
        } else if (component[to] == kUnvisited) {
          // Only nodes still on `stack` count; a numbered component cannot lead back here.
          low[node] = std::min(low[node], order[to]);
        }
        continue;
      }
      const std::uint32_t done = node;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      // A smaller `low` means an earlier open node is reachable, so `done` stays on `stack` for
      // that node's component.
      if (low[done] != order[done]) continue;
      for (std::uint32_t member = kUnvisited; member != done;) {
        member = stack.back();
        stack.pop_back();
        component[member] = count;
      }
      ++count;
    }
  }
  if (discovery != nullptr) *discovery = std::move(order);
  return component;
}

std::vector<std::uint32_t> largestComponent(std::span<const std::uint32_t> component) {
  std::vector<std::uint32_t> size(component.size(), 0);
  for (std::uint32_t c : component) {
    assert(c < size.size() && "component numbers stay below the node count");
    ++size[c];
  }
  std::uint32_t best = 0;
  // The strict comparison keeps the smallest node on ties; without nodes, `best` is never used as
  // an index.
  for (std::uint32_t node = 0; node < component.size(); ++node) {
    if (size[component[node]] > size[component[best]]) best = node;
  }
  std::vector<std::uint32_t> members;
  for (std::uint32_t node = 0; node < component.size(); ++node) {
    if (component[node] == component[best]) members.push_back(node);
  }
  return members;
}

}  // namespace fdp
