#include "model/decomposition.h"

#include <algorithm>
#include <cassert>

namespace fdp {

void Decomposition::appendSorted(std::span<const std::string_view> names,
                                 LargeVector<AttributeId>& out,
                                 std::vector<std::string_view>& sorted) {
  assert(shared_ == nullptr && "a record over another's names is added to by number");
  // Sorting on prefixes computed from the names at hand touches no table memory; the rare ties
  // of eight equal leading bytes fall back to the full names.
  idScratch_.resize(names.size());
  prefixScratch_.resize(names.size());
  names_.internAll(names, idScratch_, prefixScratch_);
  sortScratch_.clear();
  for (std::size_t i = 0; i < names.size(); ++i) {
    sortScratch_.push_back({prefixScratch_[i], idScratch_[i], names[i]});
  }
  std::sort(sortScratch_.begin(), sortScratch_.end(), [](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return a.id != b.id && a.name < b.name;
  });
  sorted.clear();
  for (std::size_t i = 0; i < sortScratch_.size(); ++i) {
    if (i != 0 && sortScratch_[i].id == sortScratch_[i - 1].id) continue;
    out.push_back(sortScratch_[i].id);
    // The caller's names are still in the cache; the stored copies may not be.
    sorted.push_back(sortScratch_[i].name);
  }
}

void Decomposition::reserveForInput(std::size_t bytes) {
  // Typical names take several bytes with their comma and lines a dozen or more; a larger input
  // of unusual shape only grows the lists as usual.
  const std::size_t cap = std::size_t{1} << 28;
  const std::size_t names = std::min(bytes / 4, cap);
  const std::size_t lines = std::min(bytes / 16, cap);
  schemaIds_.reserve(names);
  dependencyIds_.reserve(names);
  schemaEnds_.reserve(lines);
  lhsEnds_.reserve(lines);
  rhsEnds_.reserve(lines);
}

std::span<const std::string_view> Decomposition::addSchema(
    std::span<const std::string_view> names) {
  appendSorted(names, schemaIds_, sortedLhs_);
  schemaEnds_.push_back(schemaIds_.size());
  return sortedLhs_;
}

namespace {

// Whether ids ascend in the table's name order without repeats.
[[maybe_unused]] bool inNameOrder(const NameTable& names, std::span<const AttributeId> ids) {
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (!names.less(ids[i - 1], ids[i])) return false;
  }
  return std::all_of(ids.begin(), ids.end(), [&names](AttributeId a) { return a < names.size(); });
}

}  // namespace

void Decomposition::addSchemaIds(std::span<const AttributeId> ids) {
  assert(inNameOrder(names(), ids) && "a schema's numbers ascend in name order");
  schemaIds_.insert(schemaIds_.end(), ids.begin(), ids.end());
  schemaEnds_.push_back(schemaIds_.size());
}

void Decomposition::addDependencyIds(std::span<const AttributeId> lhs,
                                     std::span<const AttributeId> rhs) {
  assert(inNameOrder(names(), lhs) && inNameOrder(names(), rhs) &&
         "a dependency's sides ascend in name order");
  dependencyIds_.insert(dependencyIds_.end(), lhs.begin(), lhs.end());
  lhsEnds_.push_back(dependencyIds_.size());
  dependencyIds_.insert(dependencyIds_.end(), rhs.begin(), rhs.end());
  rhsEnds_.push_back(dependencyIds_.size());
}

Decomposition::SortedSides Decomposition::addDependency(std::span<const std::string_view> lhs,
                                                        std::span<const std::string_view> rhs) {
  appendSorted(lhs, dependencyIds_, sortedLhs_);
  lhsEnds_.push_back(dependencyIds_.size());
  appendSorted(rhs, dependencyIds_, sortedRhs_);
  rhsEnds_.push_back(dependencyIds_.size());
  return {sortedLhs_, sortedRhs_};
}

}  // namespace fdp
