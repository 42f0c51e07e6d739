/*
 * Translates a record's attribute ids into ranks and appends dependencies to the flat list.
 * rankRecord has nameOrder sort the table once, then rankInto maps each schema and side through
 * rankOf. A smaller rank means a smaller name, so ids given in name order come out ascending, as
 * add asserts and isSubset needs.
 */
#include "model/core/dependency_list.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <numeric>
#include <utility>

namespace fdp {

void DependencyList::add(std::span<const Rank> lhs, std::span<const Rank> rhs) {
  assert(std::adjacent_find(lhs.begin(), lhs.end(), std::greater_equal<>()) == lhs.end() &&
         "a left side ascends without repeats");
  assert(std::adjacent_find(rhs.begin(), rhs.end(), std::greater_equal<>()) == rhs.end() &&
         "a right side ascends without repeats");
  // Each end is taken right after its side is appended: {0,2} -> {1} on an empty list leaves
  // ranks_ 0 2 1, lhsEnds_ 2 and rhsEnds_ 3. Neither span may point into ranks_, which can
  // reallocate here.
  ranks_.insert(ranks_.end(), lhs.begin(), lhs.end());
  lhsEnds_.push_back(ranks_.size());
  ranks_.insert(ranks_.end(), rhs.begin(), rhs.end());
  rhsEnds_.push_back(ranks_.size());
}

NameOrder nameOrder(const NameTable& table) {
  std::vector<AttributeId> byRank(table.size());
  std::iota(byRank.begin(), byRank.end(), AttributeId{0});
  std::sort(byRank.begin(), byRank.end(),
            [&table](AttributeId a, AttributeId b) { return table.less(a, b); });
  NameOrder order;
  order.rankOf.resize(table.size());
  order.names.reserve(table.size());
  for (std::size_t r = 0; r < byRank.size(); ++r) {
    // Inverts the permutation: names b, a under ids 0, 1 sort to byRank 1, 0, giving rankOf[1] = 0
    // and rankOf[0] = 1.
    order.rankOf[byRank[r]] = static_cast<Rank>(r);
    order.names.push_back(table.name(byRank[r]));
  }
  return order;
}

void rankInto(std::span<const AttributeId> ids, std::span<const Rank> rankOf, RankSet& out) {
  out.clear();
  for (AttributeId id : ids) out.push_back(rankOf[id]);
  assert(std::is_sorted(out.begin(), out.end()) && "ids in name order");
}

RankedRecord rankRecord(const Decomposition& record) {
  NameOrder order = nameOrder(record.names());
  RankedRecord ranked;
  ranked.idOf.resize(order.rankOf.size());
  for (std::size_t a = 0; a < order.rankOf.size(); ++a) {
    ranked.idOf[order.rankOf[a]] = static_cast<AttributeId>(a);
  }
  ranked.schemas.resize(record.schemaCount());
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    rankInto(record.schemaIds(s), order.rankOf, ranked.schemas[s]);
  }
  // Reused for every dependency: rankInto clears them and add copies their contents.
  RankSet lhs, rhs;
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    rankInto(record.lhsIds(d), order.rankOf, lhs);
    rankInto(record.rhsIds(d), order.rankOf, rhs);
    ranked.dependencies.add(lhs, rhs);
  }
  // Moved only now, since the loops above still read rankOf.
  ranked.names = std::move(order.names);
  ranked.rankOf = std::move(order.rankOf);
  return ranked;
}

bool isSubset(std::span<const Rank> part, std::span<const Rank> whole) {
  // A single merge pass over both ranges; an empty part gives true.
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

}  // namespace fdp
