/*
 * Keeps names in one sorted vector without duplicates, so lookups can use binary search and
 * intersection can merge two sets in a single pass. Construction from a list and intersection both
 * go through fromNames, which establishes that order; insert then preserves it.
 */
#include "model/core/attribute_set.h"

#include <algorithm>
#include <iterator>

namespace fdp {

// std::string compares through char_traits<char>, which orders bytes as unsigned and puts a
// proper prefix first: exactly the order names must have.

AttributeSet::AttributeSet(std::initializer_list<std::string_view> names) {
  std::vector<std::string> copies(names.begin(), names.end());
  *this = fromNames(std::move(copies));
}

AttributeSet AttributeSet::fromNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  AttributeSet set;
  set.names_ = std::move(names);
  return set;
}

void AttributeSet::insert(std::string_view name) {
  // Finds the first name not less than the new one, which is either its duplicate or the place to
  // insert: "b" into {"a", "c"} lands before "c".
  auto at = std::lower_bound(names_.begin(), names_.end(), name,
                             [](const std::string& a, std::string_view b) { return a < b; });
  if (at == names_.end() || *at != name) names_.emplace(at, name);
}

bool AttributeSet::contains(std::string_view name) const {
  return std::binary_search(names_.begin(), names_.end(), name,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

AttributeSet intersection(const AttributeSet& a, const AttributeSet& b) {
  std::vector<std::string> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  return AttributeSet::fromNames(std::move(common));
}

}  // namespace fdp
