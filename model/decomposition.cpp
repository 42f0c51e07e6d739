#include "model/decomposition.h"

#include <algorithm>

namespace fdp {

void Decomposition::appendSorted(std::span<const std::string_view> names,
                                 std::vector<AttributeId>& out) {
  const std::size_t start = out.size();
  for (std::string_view name : names) out.push_back(names_.intern(name));
  auto first = out.begin() + static_cast<std::ptrdiff_t>(start);
  std::sort(first, out.end(), [this](AttributeId a, AttributeId b) { return names_.less(a, b); });
  out.erase(std::unique(first, out.end()), out.end());
}

void Decomposition::appendSorted(const AttributeSet& set, std::vector<AttributeId>& out) {
  // Already sorted and free of repeats.
  for (const std::string& name : set) out.push_back(names_.intern(name));
}

void Decomposition::addSchema(const AttributeSet& schema) {
  appendSorted(schema, schemaIds_);
  schemaEnds_.push_back(schemaIds_.size());
}

void Decomposition::addSchema(std::span<const std::string_view> names) {
  appendSorted(names, schemaIds_);
  schemaEnds_.push_back(schemaIds_.size());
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
    to = std::copy(name.begin(), name.end(), to);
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
