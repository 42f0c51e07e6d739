// The report's rendering of sets, dependencies and whole lists: names in ascending order joined
// by commas, a dependency as its left side, "->" and its right side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "model/core/attribute_set.h"
#include "model/decomposition.h"

namespace fdp {

/// Appends nameAt(0) up to nameAt(count - 1) joined by commas, in that order; nameAt(i) returns
/// a std::string_view and is called twice per name, since the room is made once up front.
template <class NameAt>
void appendJoinedText(std::size_t count, NameAt nameAt, std::string& out) {
  if (count == 0) return;
  std::size_t length = count - 1;
  for (std::size_t i = 0; i < count; ++i) length += std::string_view(nameAt(i)).size();
  const std::size_t at = out.size();
  out.resize(at + length);
  char* to = out.data() + at;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) *to++ = ',';
    const std::string_view name = nameAt(i);
    // Names are mostly short: a plain loop beats a call to memmove for each.
    if (name.size() <= 16) {
      for (char c : name) *to++ = c;
    } else {
      to = std::copy(name.begin(), name.end(), to);
    }
  }
}

/// Appends the names, already in ascending order, joined by commas. The set of the empty name
/// and the empty set both render as nothing.
void appendNamesText(std::span<const std::string_view> names, std::string& out);
/// Appends schema `index` of the record (without a line feed).
void appendSchemaText(const Decomposition& record, std::size_t index, std::string& out);
/// Appends dependency `index` of the record (without a line feed).
void appendDependencyText(const Decomposition& record, std::size_t index, std::string& out);

std::string attributeSetText(const AttributeSet& set);
std::string dependencyText(const FunctionalDependency& dependency);
/// One line per schema in input order, each ending in a line feed.
std::string schemasText(const Decomposition& record);
/// One line per dependency in input order, each ending in a line feed.
std::string dependenciesText(const Decomposition& record);

}  // namespace fdp
