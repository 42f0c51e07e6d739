/*
 * Renders attribute sets, dependencies and a record's whole lists as text. All joining goes
 * through appendJoinedText; entries of a record get there as ids resolved in its name table,
 * free-standing sets as a vector of views. The append functions add to the caller's string and
 * write no line feed, so linesText can use them as callbacks and end each line itself.
 */
#include "app/common/report_text.h"

#include <vector>

namespace fdp {
namespace {

void appendIdsText(const Decomposition& record, std::span<const AttributeId> ids,
                   std::string& out) {
  const NameTable& names = record.names();
  appendJoinedText(
      ids.size(), [&](std::size_t i) { return names.name(ids[i]); }, out);
}

// Each of `count` entries of the record on its own line, as `append` writes one.
std::string linesText(const Decomposition& record, std::size_t count,
                      void (*append)(const Decomposition&, std::size_t, std::string&)) {
  std::string text;
  // With the two dependencies A->B and B->C the result is "A->B\nB->C\n"; a count of 0 gives an
  // empty string.
  for (std::size_t i = 0; i < count; ++i) {
    append(record, i, text);
    text += '\n';
  }
  return text;
}

}  // namespace

void appendNamesText(std::span<const std::string_view> names, std::string& out) {
  appendJoinedText(
      names.size(), [&](std::size_t i) { return names[i]; }, out);
}

void appendSchemaText(const Decomposition& record, std::size_t index, std::string& out) {
  appendIdsText(record, record.schemaIds(index), out);
}

void appendDependencyText(const Decomposition& record, std::size_t index, std::string& out) {
  appendIdsText(record, record.lhsIds(index), out);
  out += "->";
  appendIdsText(record, record.rhsIds(index), out);
}

std::string attributeSetText(const AttributeSet& set) {
  // Holds views, not copies of the characters, so it must not outlive `set`.
  const std::vector<std::string_view> names(set.begin(), set.end());
  std::string text;
  appendNamesText(names, text);
  return text;
}

std::string dependencyText(const FunctionalDependency& dependency) {
  return attributeSetText(dependency.lhs) + "->" + attributeSetText(dependency.rhs);
}

std::string schemasText(const Decomposition& record) {
  return linesText(record, record.schemaCount(), appendSchemaText);
}

std::string dependenciesText(const Decomposition& record) {
  return linesText(record, record.dependencyCount(), appendDependencyText);
}

}  // namespace fdp
