#include "app/common/report_text.h"

#include <algorithm>
#include <vector>

namespace fdp {
namespace {

template <class Names>
void appendJoined(std::size_t count, Names nameAt, std::string& out) {
  if (count == 0) return;
  std::size_t length = count - 1;
  for (std::size_t i = 0; i < count; ++i) length += nameAt(i).size();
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

void appendIdsText(const Decomposition& record, std::span<const AttributeId> ids,
                   std::string& out) {
  const NameTable& names = record.names();
  appendJoined(
      ids.size(), [&](std::size_t i) { return names.name(ids[i]); }, out);
}

}  // namespace

void appendNamesText(std::span<const std::string_view> names, std::string& out) {
  // These names were just read and are still in the cache: one pass is cheapest.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ',';
    out += names[i];
  }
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
  const std::vector<std::string_view> names(set.begin(), set.end());
  std::string text;
  appendNamesText(names, text);
  return text;
}

std::string dependencyText(const FunctionalDependency& dependency) {
  return attributeSetText(dependency.lhs) + "->" + attributeSetText(dependency.rhs);
}

std::string schemasText(const Decomposition& record) {
  std::string text;
  for (std::size_t i = 0; i < record.schemaCount(); ++i) {
    appendSchemaText(record, i, text);
    text += '\n';
  }
  return text;
}

std::string dependenciesText(const Decomposition& record) {
  std::string text;
  for (std::size_t i = 0; i < record.dependencyCount(); ++i) {
    appendDependencyText(record, i, text);
    text += '\n';
  }
  return text;
}

}  // namespace fdp
