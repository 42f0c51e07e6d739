// Tests read inputs through the programs' own reader, and build or inspect records by names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/core/attribute_set.h"
#include "model/decomposition.h"

namespace fdp::test_support {

/// The record fdpreserv builds from this input text.
Decomposition parseInput(const std::string& input);

/// A record of these schemas and dependencies, in this order.
Decomposition recordOf(const std::vector<AttributeSet>& schemas,
                       const std::vector<FunctionalDependency>& dependencies);

/// Appends a schema or a dependency given as sets of names.
void addSchema(Decomposition& record, const AttributeSet& schema);
void addDependency(Decomposition& record, const AttributeSet& lhs, const AttributeSet& rhs);

/// Schema `index` and dependency `index` of the record as sets of names.
AttributeSet schemaSet(const Decomposition& record, std::size_t index);
FunctionalDependency dependencySets(const Decomposition& record, std::size_t index);

}  // namespace fdp::test_support
