#include "model/decomposition.h"

#include <algorithm>

namespace fdp {

void Decomposition::appendSorted(std::span<const std::string_view> names,
                                 LargeVector<AttributeId>& out, std::string* echo) {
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
  AttributeId last = 0;
  for (std::size_t i = 0; i < sortScratch_.size(); ++i) {
    if (i != 0 && sortScratch_[i].id == last) continue;
    last = sortScratch_[i].id;
    out.push_back(last);
    if (echo == nullptr) continue;
    // The names just read are still in the cache; the stored copies may not be.
    if (i != 0) *echo += ',';
    *echo += sortScratch_[i].name;
  }
}

void Decomposition::appendSorted(const AttributeSet& set, LargeVector<AttributeId>& out) {
  // Already sorted and free of repeats.
  for (const std::string& name : set) out.push_back(names_.intern(name));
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

void Decomposition::addSchema(const AttributeSet& schema) {
  appendSorted(schema, schemaIds_);
  schemaEnds_.push_back(schemaIds_.size());
}

void Decomposition::addSchema(std::span<const std::string_view> names) {
  appendSorted(names, schemaIds_);
  schemaEnds_.push_back(schemaIds_.size());
}

void Decomposition::addSchema(std::span<const std::string_view> names, std::string& echo) {
  appendSorted(names, schemaIds_, &echo);
  schemaEnds_.push_back(schemaIds_.size());
}

void Decomposition::addDependency(std::span<const std::string_view> lhs,
                                  std::span<const std::string_view> rhs, std::string& echo) {
  appendSorted(lhs, dependencyIds_, &echo);
  lhsEnds_.push_back(dependencyIds_.size());
  echo += "->";
  appendSorted(rhs, dependencyIds_, &echo);
  rhsEnds_.push_back(dependencyIds_.size());
}

void Decomposition::addDependency(const AttributeSet& lhs, const AttributeSet& rhs) {
  appendSorted(lhs, dependencyIds_);
  lhsEnds_.push_back(dependencyIds_.size());
  appendSorted(rhs, dependencyIds_);
  rhsEnds_.push_back(dependencyIds_.size());
}

void Decomposition::addDependency(std::span<const std::string_view> lhs,
                                  std::span<const std::string_view> rhs) {
  appendSorted(lhs, dependencyIds_);
  lhsEnds_.push_back(dependencyIds_.size());
  appendSorted(rhs, dependencyIds_);
  rhsEnds_.push_back(dependencyIds_.size());
}

AttributeSet Decomposition::setOf(std::span<const AttributeId> ids) const {
  std::vector<std::string> names;
  names.reserve(ids.size());
  for (AttributeId id : ids) names.emplace_back(names_.name(id));
  return AttributeSet::fromNames(std::move(names));
}

AttributeSet Decomposition::schema(std::size_t index) const { return setOf(schemaIds(index)); }

FunctionalDependency Decomposition::dependency(std::size_t index) const {
  return {setOf(lhsIds(index)), setOf(rhsIds(index))};
}

std::string Decomposition::attributeSetText(const AttributeSet& set) {
  std::string text;
  for (const std::string& name : set) {
    if (&name != &*set.begin()) text += ',';
    text += name;
  }
  return text;
}

std::string Decomposition::dependencyText(const FunctionalDependency& dependency) {
  return attributeSetText(dependency.lhs) + "->" + attributeSetText(dependency.rhs);
}

void Decomposition::appendIdsText(std::span<const AttributeId> ids, std::string& out) const {
  if (ids.empty()) return;
  std::size_t length = ids.size() - 1;
  for (AttributeId id : ids) length += names_.name(id).size();
  const std::size_t at = out.size();
  out.resize(at + length);
  char* to = out.data() + at;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i != 0) *to++ = ',';
    const std::string_view name = names_.name(ids[i]);
    // Names are mostly short: a plain loop beats a call to memmove for each.
    if (name.size() <= 16) {
      for (char c : name) *to++ = c;
    } else {
      to = std::copy(name.begin(), name.end(), to);
    }
  }
}

void Decomposition::appendSchemaText(std::size_t index, std::string& out) const {
  appendIdsText(schemaIds(index), out);
}

void Decomposition::appendDependencyText(std::size_t index, std::string& out) const {
  appendIdsText(lhsIds(index), out);
  out += "->";
  appendIdsText(rhsIds(index), out);
}

std::string Decomposition::schemasText() const {
  std::string text;
  for (std::size_t i = 0; i < schemaCount(); ++i) {
    appendSchemaText(i, text);
    text += '\n';
  }
  return text;
}

std::string Decomposition::dependenciesText() const {
  std::string text;
  for (std::size_t i = 0; i < dependencyCount(); ++i) {
    appendDependencyText(i, text);
    text += '\n';
  }
  return text;
}

AttributeSet Decomposition::intersection(const AttributeSet& a, const AttributeSet& b) {
  std::vector<std::string> common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  return AttributeSet::fromNames(std::move(common));
}

}  // namespace fdp
