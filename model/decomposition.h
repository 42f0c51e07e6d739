// The decomposition record: one input's schemas and dependencies, their report rendering,
// attribute closure and the dependency-preservation test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/attribute_set.h"
#include "model/large_allocator.h"
#include "model/name_table.h"

namespace fdp {

class Decomposition {
 public:
  /// Appends a schema; the same schema added twice is kept twice.
  void addSchema(const AttributeSet& schema);
  /// Appends a schema given as names in any order; repeated names collapse into one.
  void addSchema(std::span<const std::string_view> names);
  void addDependency(const AttributeSet& lhs, const AttributeSet& rhs);
  /// Appends a dependency whose sides are given as names in any order, repeats allowed.
  void addDependency(std::span<const std::string_view> lhs, std::span<const std::string_view> rhs);
  /// As addSchema, and appends the schema's report line (without its line feed) to echo, from
  /// the names at hand.
  void addSchema(std::span<const std::string_view> names, std::string& echo);
  /// As addDependency, and appends the dependency's report line (without its line feed) to echo.
  void addDependency(std::span<const std::string_view> lhs, std::span<const std::string_view> rhs,
                     std::string& echo);

  /// Prepares room for an input of about this many bytes, so that reading it does not move the
  /// lists again and again. Room that stays unused costs address space, not memory.
  void reserveForInput(std::size_t bytes);

  std::size_t schemaCount() const { return schemaEnds_.size(); }
  std::size_t dependencyCount() const { return rhsEnds_.size(); }
  AttributeSet schema(std::size_t index) const;
  FunctionalDependency dependency(std::size_t index) const;

  /// Names in ascending order joined by commas; the empty set and the set of the empty name both
  /// render as the empty text.
  static std::string attributeSetText(const AttributeSet& set);
  /// The left side, "->", then the right side.
  static std::string dependencyText(const FunctionalDependency& dependency);
  /// One line per schema in input order, each ending in a line feed.
  std::string schemasText() const;
  /// One line per dependency in input order, each ending in a line feed.
  std::string dependenciesText() const;
  /// Appends one schema's line (without its line feed) to out.
  void appendSchemaText(std::size_t index, std::string& out) const;
  /// Appends one dependency's line (without its line feed) to out.
  void appendDependencyText(std::size_t index, std::string& out) const;

  static AttributeSet intersection(const AttributeSet& a, const AttributeSet& b);
  /// X extended by everything derivable from it through all dependencies; names that no
  /// dependency or schema mentions stay in the result as they are.
  AttributeSet closure(const AttributeSet& x) const;
  /// True when every dependency follows from the dependencies that hold inside the single
  /// schemas; true for an empty dependency list.
  bool preservesDependencies() const;

  // Numbered view of the record, for the engines built on it. Every range is sorted in name
  // order and holds no repeats.
  const NameTable& names() const { return names_; }
  std::span<const AttributeId> schemaIds(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : schemaEnds_[index - 1];
    return {schemaIds_.data() + begin, schemaEnds_[index] - begin};
  }
  std::span<const AttributeId> lhsIds(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : rhsEnds_[index - 1];
    return {dependencyIds_.data() + begin, lhsEnds_[index] - begin};
  }
  std::span<const AttributeId> rhsIds(std::size_t index) const {
    return {dependencyIds_.data() + lhsEnds_[index], rhsEnds_[index] - lhsEnds_[index]};
  }

 private:
  void appendSorted(std::span<const std::string_view> names, LargeVector<AttributeId>& out,
                    std::string* echo = nullptr);
  void appendSorted(const AttributeSet& set, LargeVector<AttributeId>& out);
  void appendIdsText(std::span<const AttributeId> ids, std::string& out) const;
  AttributeSet setOf(std::span<const AttributeId> ids) const;

  NameTable names_;
  struct Keyed {
    std::uint64_t prefix;
    AttributeId id;
    std::string_view name;
  };
  std::vector<Keyed> sortScratch_;  // reused by every line
  std::vector<AttributeId> idScratch_;
  std::vector<std::uint64_t> prefixScratch_;
  LargeVector<AttributeId> schemaIds_;  // every schema, back to back
  LargeVector<std::size_t> schemaEnds_;
  LargeVector<AttributeId> dependencyIds_;  // left then right side of every dependency
  LargeVector<std::size_t> lhsEnds_;
  LargeVector<std::size_t> rhsEnds_;
};

}  // namespace fdp
