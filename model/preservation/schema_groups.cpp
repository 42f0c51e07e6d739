/*
 * Finds, per schema, the attributes that determine each other, and joins groups that share an
 * attribute into clusters. The constructor does all the work: it collects groups as (group,
 * member) pairs in one list, then derives the member index, the reverse index and the clusters
 * from that list. A union-find serves only to number the clusters.
 */
#include "model/preservation/schema_groups.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "model/core/dependency_list.h"
#include "model/core/internal/strong_components.h"
#include "model/core/internal/union_find.h"

namespace fdp {

SchemaGroups::SchemaGroups(const Decomposition& record) {
  const std::size_t names = record.names().size();
  const std::vector<std::uint32_t> component = strongComponents(unitGraph(record, names));
  std::vector<std::uint32_t> componentSize(names, 0);
  for (std::uint32_t c : component) ++componentSize[c];
  std::vector<std::pair<std::uint32_t, AttributeId>> members;
  std::vector<std::pair<std::uint32_t, AttributeId>> entries;  // group and member
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    members.clear();
    for (AttributeId a : record.schemaIds(s)) {
      if (componentSize[component[a]] > 1) members.push_back({component[a], a});
    }
    // Sorting by component first puts the members of one component side by side, so each run below
    // is one candidate group, in ascending attribute order.
    std::sort(members.begin(), members.end());
    for (std::size_t i = 0; i < members.size();) {
      std::size_t j = i;
      while (j < members.size() && members[j].first == members[i].first) ++j;
      // A component with a single attribute in this schema brings nothing else in through it, so
      // it forms no group.
      if (j - i > 1) {
        const auto group = static_cast<std::uint32_t>(schema_.size());
        for (std::size_t k = i; k < j; ++k) entries.push_back({group, members[k].second});
        schema_.push_back(static_cast<std::uint32_t>(s));
      }
      i = j;
    }
  }
  members_ = CompressedIndex<AttributeId>::build(schema_.size(), [&entries](auto emit) {
    for (const auto& [group, member] : entries) emit(group, member);
  });
  groupsOf_ = CompressedIndex<std::uint32_t>::build(names, [&entries](auto emit) {
    for (const auto& [group, member] : entries) emit(member, group);
  });

  // Groups that share a member fall into one cluster.
  UnionFind linked(names);
  for (std::size_t g = 0; g < schema_.size(); ++g) {
    const auto group = members_[g];
    assert(group.size() > 1 && "a group has two members or more");
    // With groups {1, 2} and {2, 5}, joining 2 to 1 and 5 to 2 leaves one cluster {1, 2, 5}.
    for (AttributeId m : group.subspan(1)) linked.join(m, group[0]);
  }
  clusterOf_.assign(names, kNoCluster);
  std::uint32_t clusters = 0;
  // Numbers the roots first, in order of appearance. A root is itself a group member, since only
  // members were joined, and the next pass copies its number to the others.
  for (const auto& [group, member] : entries) {
    const std::uint32_t root = linked.find(member);
    if (clusterOf_[root] == kNoCluster) clusterOf_[root] = clusters++;
  }
  for (const auto& [group, member] : entries) clusterOf_[member] = clusterOf_[linked.find(member)];
  clusterMembers_ = CompressedIndex<AttributeId>::build(clusters, [this](auto emit) {
    for (AttributeId a = 0; a < clusterOf_.size(); ++a) {
      if (clusterOf_[a] != kNoCluster) emit(clusterOf_[a], a);
    }
  });
  assert(
      std::all_of(entries.begin(), entries.end(),
                  [this](const auto& entry) { return clusterOf_[entry.second] != kNoCluster; }) &&
      "every member of a group lies in a cluster");
}

}  // namespace fdp
