// Dependencies over attributes numbered in name order, the form every design analysis works on,
// and the record translated into it.
// model/core: names, the record's pieces, this one rule list, its name-order numbering (Rank)
// and the work budget; its building blocks are in model/core/internal/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/core/internal/compressed_index.h"
#include "model/decomposition.h"

namespace fdp {

/// An attribute's position among all names of the input in ascending byte order, so that sorting
/// numbers sorts names and the numbering does not depend on the order of the input's lines.
using Rank = std::uint32_t;
using RankSet = std::vector<Rank>;  // ascending, no repeats

/// A list of dependencies stored back to back; each side ascending without repeats.
class DependencyList {
 public:
  /// Appends a dependency; both sides must be ascending without repeats.
  void add(std::span<const Rank> lhs, std::span<const Rank> rhs);
  std::size_t size() const { return lhsEnds_.size(); }
  bool empty() const { return lhsEnds_.empty(); }
  std::span<const Rank> lhs(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : rhsEnds_[i - 1];
    return {ranks_.data() + begin, lhsEnds_[i] - begin};
  }
  std::span<const Rank> rhs(std::size_t i) const {
    return {ranks_.data() + lhsEnds_[i], rhsEnds_[i] - lhsEnds_[i]};
  }
  /// The number of side entries over all dependencies: the size a closure is linear in.
  std::size_t entryCount() const { return ranks_.size(); }
  /// Whether every name on a side is below `count`: the list lies in U of that many names.
  bool namesBelow(std::size_t count) const {
    return std::all_of(ranks_.begin(), ranks_.end(), [count](Rank a) { return a < count; });
  }

 private:
  std::vector<Rank> ranks_;
  std::vector<std::size_t> lhsEnds_;
  std::vector<std::size_t> rhsEnds_;
};

/// The count and the sides of dependency `d` under one name for the ranked list and the record, so
/// that the helpers below serve both.
inline std::size_t dependencyCount(const DependencyList& rules) { return rules.size(); }
inline std::size_t dependencyCount(const Decomposition& record) { return record.dependencyCount(); }
inline std::span<const Rank> leftSide(const DependencyList& rules, std::size_t d) {
  return rules.lhs(d);
}
inline std::span<const Rank> rightSide(const DependencyList& rules, std::size_t d) {
  return rules.rhs(d);
}
inline std::span<const AttributeId> leftSide(const Decomposition& record, std::size_t d) {
  return record.lhsIds(d);
}
inline std::span<const AttributeId> rightSide(const Decomposition& record, std::size_t d) {
  return record.rhsIds(d);
}

/// Orders dependency numbers of `rules` by left side, lexicographically, so that sorting puts
/// equal left sides next to each other. `rules` must outlive the comparator.
template <class Rules>
auto leftSideLess(const Rules& rules) {
  return [&rules](std::uint32_t x, std::uint32_t y) {
    const auto a = leftSide(rules, x);
    const auto b = leftSide(rules, y);
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  };
}

/// The record with every name replaced by its rank: U is 0 .. names.size()-1.
struct RankedRecord {
  std::vector<std::string_view> names;  // by rank; views into the record's name table
  std::vector<RankSet> schemas;         // in input order
  DependencyList dependencies;          // F, in input order
  std::vector<Rank> rankOf;             // by attribute id: the way in from the record
  std::vector<AttributeId> idOf;        // by rank: the way back
};

/// The whole record in ranks, by nameOrder below.
RankedRecord rankRecord(const Decomposition& record);

/// The one place the name order is computed; every analysis and renderer numbers by it. Alone,
/// for a caller that ranks only the pieces it needs when it needs them.
struct NameOrder {
  std::vector<std::string_view> names;  // by rank; views into the record's name table
  std::vector<Rank> rankOf;             // by attribute id
};
NameOrder nameOrder(const NameTable& table);
/// The ranks of ids in name order (a schema or side of the record, or part of one): ascending.
void rankInto(std::span<const AttributeId> ids, std::span<const Rank> rankOf, RankSet& out);

/// True when every member of `part` is in `whole` (both ascending).
bool isSubset(std::span<const Rank> part, std::span<const Rank> whole);

/// A count of elementary steps that a search may spend before it gives up: the same input
/// always stops at the same point, whatever the machine.
struct WorkBudget {
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
  /// Adds `work`; false once the total exceeds the limit.
  bool spend(std::uint64_t work) {
    used += work;
    return used <= limit;
  }
  bool exhausted() const { return used > limit; }
};

inline constexpr std::uint64_t kDefaultBudget = 20'000'000;

/// The one-name graph of `rules` (a DependencyList or a record): an edge a -> b for every
/// dependency whose left side is the one name a and whose right side holds b, of those that
/// `selected(d)` keeps. Members of one strong component of it have the same closure.
template <class Rules, class Selected>
CompressedIndex<std::uint32_t> unitGraph(const Rules& rules, std::size_t attributeCount,
                                         Selected selected) {
  return CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::size_t d = 0; d < dependencyCount(rules); ++d) {
      const auto lhs = leftSide(rules, d);
      if (lhs.size() != 1 || !selected(d)) continue;
      for (std::uint32_t b : rightSide(rules, d)) emit(lhs.front(), b);
    }
  });
}

template <class Rules>
CompressedIndex<std::uint32_t> unitGraph(const Rules& rules, std::size_t attributeCount) {
  return unitGraph(rules, attributeCount, [](std::size_t) { return true; });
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

}  // namespace fdp
