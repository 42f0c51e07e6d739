#include "model/core/dependency_list.h"

#include <algorithm>
#include <numeric>

namespace fdp {

void DependencyList::add(std::span<const Rank> lhs, std::span<const Rank> rhs) {
  ranks_.insert(ranks_.end(), lhs.begin(), lhs.end());
  lhsEnds_.push_back(ranks_.size());
  ranks_.insert(ranks_.end(), rhs.begin(), rhs.end());
  rhsEnds_.push_back(ranks_.size());
}

RankedRecord rankRecord(const Decomposition& record) {
  const NameTable& table = record.names();
  std::vector<AttributeId> byRank(table.size());
  std::iota(byRank.begin(), byRank.end(), AttributeId{0});
  std::sort(byRank.begin(), byRank.end(),
            [&table](AttributeId a, AttributeId b) { return table.less(a, b); });
  std::vector<Rank> rankOf(table.size());
  RankedRecord ranked;
  ranked.names.reserve(table.size());
  for (std::size_t r = 0; r < byRank.size(); ++r) {
    rankOf[byRank[r]] = static_cast<Rank>(r);
    ranked.names.push_back(table.name(byRank[r]));
  }
  // The record's sides are in name order already, so their ranks come out ascending.
  const auto translate = [&rankOf](std::span<const AttributeId> ids, RankSet& out) {
    out.clear();
    for (AttributeId id : ids) out.push_back(rankOf[id]);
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
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

}  // namespace fdp
