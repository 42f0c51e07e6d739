// The report's rendering of sets, dependencies and whole lists: names in ascending order joined
// by commas, a dependency as its left side, "->" and its right side.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "model/core/attribute_set.h"
#include "model/decomposition.h"

namespace fdp {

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
