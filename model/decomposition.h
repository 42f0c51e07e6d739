// The decomposition record: one input's schemas and dependencies, numbered for the engines.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/core/internal/large_allocator.h"
#include "model/core/name_table.h"

namespace fdp {

/// The record of one input: its schemas and dependencies in input order, duplicates kept, every
/// name stored once and numbered. Nothing is ever removed or reordered.
class Decomposition {
 public:
  Decomposition() = default;
  /// A record over the names of `names` (which must outlive it), shared rather than copied: its
  /// schemas and dependencies are added by number.
  explicit Decomposition(const NameTable& names) : shared_(&names) {}

  /// A dependency's sides as added: distinct names in ascending order.
  struct SortedSides {
    std::span<const std::string_view> lhs;
    std::span<const std::string_view> rhs;
  };

  /// Appends a schema given as names in any order, repeats allowed. Returns its distinct names in
  /// ascending order, viewing the caller's texts; valid until the next add.
  std::span<const std::string_view> addSchema(std::span<const std::string_view> names);
  /// Appends a dependency whose sides are given as names in any order, repeats allowed. Returns
  /// both sides as stored, viewing the caller's texts; valid until the next add.
  SortedSides addDependency(std::span<const std::string_view> lhs,
                            std::span<const std::string_view> rhs);
  /// The same by the numbers of the names, each range ascending in name order without repeats.
  void addSchemaIds(std::span<const AttributeId> ids);
  void addDependencyIds(std::span<const AttributeId> lhs, std::span<const AttributeId> rhs);

  /// Prepares room for an input of about this many bytes, so that reading it does not move the
  /// lists again and again.
  void reserveForInput(std::size_t bytes);

  std::size_t schemaCount() const { return schemaEnds_.size(); }
  std::size_t dependencyCount() const { return rhsEnds_.size(); }

  // Numbered view of the record, for the engines built on it. Every range is sorted in name
  // order and holds no repeats.
  const NameTable& names() const { return shared_ != nullptr ? *shared_ : names_; }
  std::span<const AttributeId> schemaIds(std::size_t index) const {
    assert(index < schemaCount() && "a schema of the record");
    const std::size_t begin = index == 0 ? 0 : schemaEnds_[index - 1];
    return {schemaIds_.data() + begin, schemaEnds_[index] - begin};
  }
  std::span<const AttributeId> lhsIds(std::size_t index) const {
    assert(index < dependencyCount() && "a dependency of the record");
    const std::size_t begin = index == 0 ? 0 : rhsEnds_[index - 1];
    return {dependencyIds_.data() + begin, lhsEnds_[index] - begin};
  }
  std::span<const AttributeId> rhsIds(std::size_t index) const {
    assert(index < dependencyCount() && "a dependency of the record");
    return {dependencyIds_.data() + lhsEnds_[index], rhsEnds_[index] - lhsEnds_[index]};
  }

 private:
  void appendSorted(std::span<const std::string_view> names, LargeVector<AttributeId>& out,
                    std::vector<std::string_view>& sorted);

  NameTable names_;
  const NameTable* shared_ = nullptr;  // the table of another record, when built over it
  struct Keyed {
    std::uint64_t prefix;
    AttributeId id;
    std::string_view name;
  };
  std::vector<Keyed> sortScratch_;           // reused by every line
  std::vector<std::string_view> sortedLhs_;  // the names of the last add, as stored
  std::vector<std::string_view> sortedRhs_;
  std::vector<AttributeId> idScratch_;
  std::vector<std::uint64_t> prefixScratch_;
  LargeVector<AttributeId> schemaIds_;  // every schema, back to back
  LargeVector<std::size_t> schemaEnds_;
  LargeVector<AttributeId> dependencyIds_;  // left then right side of every dependency
  LargeVector<std::size_t> lhsEnds_;
  LargeVector<std::size_t> rhsEnds_;
};

}  // namespace fdp
