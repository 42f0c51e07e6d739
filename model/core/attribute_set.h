// Value types of the dependency model: attribute sets and functional dependencies.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fdp {

/// An ordered set of attribute names. Names are arbitrary byte strings (the empty name included),
/// ordered by unsigned byte-wise comparison with a proper prefix first, without duplicates.
class AttributeSet {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;

  AttributeSet() = default;
  AttributeSet(std::initializer_list<std::string_view> names);

  /// Builds a set from names in any order; repeated names collapse into one.
  static AttributeSet fromNames(std::vector<std::string> names);

  /// Inserting a name that is already present leaves the set unchanged.
  void insert(std::string_view name);
  bool contains(std::string_view name) const;

  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const_iterator begin() const { return names_.begin(); }
  const_iterator end() const { return names_.end(); }
  /// The names in ascending order.
  const std::vector<std::string>& names() const { return names_; }

  friend bool operator==(const AttributeSet&, const AttributeSet&) = default;

 private:
  std::vector<std::string> names_;
};

/// The names present in both sets.
AttributeSet intersection(const AttributeSet& a, const AttributeSet& b);

struct FunctionalDependency {
  AttributeSet lhs;
  AttributeSet rhs;

  friend bool operator==(const FunctionalDependency&, const FunctionalDependency&) = default;
};

}  // namespace fdp
