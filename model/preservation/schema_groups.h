// Per schema, the groups of its attributes that determine each other through single-attribute
// dependencies, and the clusters of groups that share a member: the cheap rules of a growth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "model/core/internal/compressed_index.h"
#include "model/decomposition.h"

namespace fdp {

/// Any member of a group in Z brings the rest of the group through its schema; any member of a
/// cluster in Z brings the whole cluster. Every group has two members or more, all in its schema;
/// every member of a group lies in exactly one cluster.
class SchemaGroups {
 public:
  static constexpr std::uint32_t kNoCluster = std::numeric_limits<std::uint32_t>::max();

  /// Linear in the schemas' sizes and the dependencies, after one strong-component search.
  explicit SchemaGroups(const Decomposition& record);

  std::size_t groupCount() const { return schema_.size(); }
  /// In the order the schema lists them within each component.
  std::span<const AttributeId> members(std::uint32_t group) const { return members_[group]; }
  std::uint32_t schema(std::uint32_t group) const { return schema_[group]; }
  /// The groups holding the attribute, ascending; empty outside every group.
  std::span<const std::uint32_t> groupsOf(AttributeId attribute) const {
    return groupsOf_[attribute];
  }

  std::size_t clusterCount() const { return clusterMembers_.keyCount(); }
  /// kNoCluster for an attribute in no group.
  std::uint32_t clusterOf(AttributeId attribute) const { return clusterOf_[attribute]; }
  /// Ascending.
  std::span<const AttributeId> clusterMembers(std::uint32_t cluster) const {
    return clusterMembers_[cluster];
  }

 private:
  CompressedIndex<AttributeId> members_;     // per group
  std::vector<std::uint32_t> schema_;        // per group
  CompressedIndex<std::uint32_t> groupsOf_;  // per attribute
  std::vector<std::uint32_t> clusterOf_;     // per attribute
  CompressedIndex<AttributeId> clusterMembers_;
};

}  // namespace fdp
