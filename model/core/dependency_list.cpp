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
  ranks_.insert(ranks_.end(), lhs.begin(), lhs.end());
  lhsEnds_.push_back(ranks_.size());
  ranks_.insert(ranks_.end(), rhs.begin(), rhs.end());
  rhsEnds_.push_back(ranks_.size());
}

NameOrder nameOrder(const NameTable& table) {
  NameOrder order;
  std::vector<AttributeId>& byRank = order.idOf;
  byRank.resize(table.size());
  std::iota(byRank.begin(), byRank.end(), AttributeId{0});
  std::sort(byRank.begin(), byRank.end(),
            [&table](AttributeId a, AttributeId b) { return table.less(a, b); });
  order.rankOf.resize(table.size());
  order.names.reserve(table.size());
  for (std::size_t r = 0; r < byRank.size(); ++r) {
    order.rankOf[byRank[r]] = static_cast<Rank>(r);
    order.names.push_back(table.name(byRank[r]));
  }
  return order;
}

void rankInto(std::span<const AttributeId> ids, std::span<const Rank> rankOf, RankSet& out) {
  out.clear();
  for (AttributeId id : ids) out.push_back(rankOf[id]);
  assert(std::is_sorted(out.begin(), out.end()) && "record sides are in name order");
}

DependencyList rankDependencies(const Decomposition& record, std::span<const Rank> rankOf) {
  DependencyList ranked;
  RankSet lhs, rhs;
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    rankInto(record.lhsIds(d), rankOf, lhs);
    rankInto(record.rhsIds(d), rankOf, rhs);
    ranked.add(lhs, rhs);
  }
  return ranked;
}

RankedRecord rankRecord(const Decomposition& record) {
  NameOrder order = nameOrder(record.names());
  RankedRecord ranked;
  ranked.schemas.resize(record.schemaCount());
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    rankInto(record.schemaIds(s), order.rankOf, ranked.schemas[s]);
  }
  ranked.dependencies = rankDependencies(record, order.rankOf);
  ranked.names = std::move(order.names);
  ranked.rankOf = std::move(order.rankOf);
  ranked.idOf = std::move(order.idOf);
  return ranked;
}

bool isSubset(std::span<const Rank> part, std::span<const Rank> whole) {
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

}  // namespace fdp
