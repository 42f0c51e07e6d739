/*
 * Converts between sets of names, which tests write and compare, and the id-based records of the
 * model. Building passes views of the names to the record; inspecting looks each id up in the
 * record's name table and gathers the names into a set.
 */
#include "tests/support/parse_input.h"

#include <span>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"

namespace fdp::test_support {
namespace {

// The views own no text, so they must be used while the set is alive. The callers here pass them
// straight into the record's add calls.
std::vector<std::string_view> viewsOf(const AttributeSet& set) { return {set.begin(), set.end()}; }

AttributeSet setOf(const Decomposition& record, std::span<const AttributeId> ids) {
  std::vector<std::string> names;
  // Names are copied into strings of their own before they form the set.
  for (AttributeId id : ids) names.emplace_back(record.names().name(id));
  return AttributeSet::fromNames(std::move(names));
}

}  // namespace

Decomposition parseInput(const std::string& input) { return readInputText(input); }

Decomposition recordOf(const std::vector<AttributeSet>& schemas,
                       const std::vector<FunctionalDependency>& dependencies) {
  Decomposition record;
  // All schemas go in before the first dependency, as in an input text.
  for (const AttributeSet& s : schemas) addSchema(record, s);
  for (const FunctionalDependency& f : dependencies) addDependency(record, f.lhs, f.rhs);
  return record;
}

void addSchema(Decomposition& record, const AttributeSet& schema) {
  record.addSchema(viewsOf(schema));
}

void addDependency(Decomposition& record, const AttributeSet& lhs, const AttributeSet& rhs) {
  record.addDependency(viewsOf(lhs), viewsOf(rhs));
}

AttributeSet schemaSet(const Decomposition& record, std::size_t index) {
  return setOf(record, record.schemaIds(index));
}

FunctionalDependency dependencySets(const Decomposition& record, std::size_t index) {
  return {setOf(record, record.lhsIds(index)), setOf(record, record.rhsIds(index))};
}

}  // namespace fdp::test_support
