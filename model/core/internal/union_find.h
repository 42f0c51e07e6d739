// Disjoint sets of small numbers with path halving: the classes the preservation engine's schema
// groups form, and the rows the stuck growth merges.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace fdp {

/// Numbers 0 .. size()-1, each in a class of its own until joined. Without union by rank: the
/// caller decides which root stays, as the stuck growth keeps the larger row.
class UnionFind {
 public:
  UnionFind() = default;
  explicit UnionFind(std::size_t size) : parent_(size) {
    for (std::size_t i = 0; i < size; ++i) parent_[i] = static_cast<std::uint32_t>(i);
  }

  std::size_t size() const { return parent_.size(); }
  /// A new number in a class of its own.
  std::uint32_t add() {
    const auto fresh = static_cast<std::uint32_t>(parent_.size());
    parent_.push_back(fresh);
    return fresh;
  }
  /// The root of `x`'s class; halves the path on the way.
  std::uint32_t find(std::uint32_t x) {
    assert(x < parent_.size() && "number outside the sets");
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  /// Joins the classes of `x` and `y`; `y`'s root stays the root.
  void join(std::uint32_t x, std::uint32_t y) { parent_[find(x)] = find(y); }
  bool isRoot(std::uint32_t x) const {
    assert(x < parent_.size() && "number outside the sets");
    return parent_[x] == x;
  }

 private:
  std::vector<std::uint32_t> parent_;
};

}  // namespace fdp
