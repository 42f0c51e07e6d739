/*
 * Translates a record from attribute ids to ranks, so that later work can compare and merge sides
 * as ascending numbers. rankRecord sorts the ids by name, inverts that order into rankOf, then
 * maps schemas and dependencies through it; the dependencies are appended to a flat
 * DependencyList.
 */
#include "model/core/dependency_list.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <numeric>

namespace fdp {

void DependencyList::add(std::span<const Rank> lhs, std::span<const Rank> rhs) {
  // greater_equal makes adjacent_find stop at equal neighbours as well as descending ones.
  assert(std::adjacent_find(lhs.begin(), lhs.end(), std::greater_equal<>()) == lhs.end() &&
         "a left side ascends without repeats");
  assert(std::adjacent_find(rhs.begin(), rhs.end(), std::greater_equal<>()) == rhs.end() &&
         "a right side ascends without repeats");
  // Ends are recorded after each append, so a side starts where the previous one stops. Adding {0,
  // 2} -> {1} and {1} -> {3} gives ranks_ 0 2 1 1 3, lhsEnds_ {2, 4} and rhsEnds_ {3, 5}.
  ranks_.insert(ranks_.end(), lhs.begin(), lhs.end());
  lhsEnds_.push_back(ranks_.size());
  ranks_.insert(ranks_.end(), rhs.begin(), rhs.end());
  rhsEnds_.push_back(ranks_.size());
}

RankedRecord rankRecord(const Decomposition& record) {
  const NameTable& table = record.names();
  RankedRecord ranked;
  std::vector<AttributeId>& byRank = ranked.idOf;
  byRank.resize(table.size());
  std::iota(byRank.begin(), byRank.end(), AttributeId{0});
  std::sort(byRank.begin(), byRank.end(),
            [&table](AttributeId a, AttributeId b) { return table.less(a, b); });
  std::vector<Rank>& rankOf = ranked.rankOf;
  rankOf.resize(table.size());
  ranked.names.reserve(table.size());
  for (std::size_t r = 0; r < byRank.size(); ++r) {
    // Inverts idOf: for ids 0, 1, 2 named C, A, B, idOf is {1, 2, 0} and rankOf {2, 0, 1}.
    rankOf[byRank[r]] = static_cast<Rank>(r);
    ranked.names.push_back(table.name(byRank[r]));
  }
  // The record's sides are in name order already, so their ranks come out ascending.
  const auto translate = [&rankOf](std::span<const AttributeId> ids, RankSet& out) {
    out.clear();
    for (AttributeId id : ids) out.push_back(rankOf[id]);
    assert(std::is_sorted(out.begin(), out.end()) && "record sides are in name order");
  };
  ranked.schemas.resize(record.schemaCount());
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    translate(record.schemaIds(s), ranked.schemas[s]);
  }
  RankSet lhs, rhs;
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    translate(record.lhsIds(d), lhs);
    translate(record.rhsIds(d), rhs);
    ranked.dependencies.add(lhs, rhs);
  }
  return ranked;
}

bool isSubset(std::span<const Rank> part, std::span<const Rank> whole) {
  // A linear merge that relies on both inputs ascending; an empty part is a subset of anything.
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

}  // namespace fdp
