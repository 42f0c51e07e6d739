/*
 * Prepares the closure engine's index from each attribute to the rules needing it, which run()
 * follows to count down their missing attributes.
 */
#include "model/dependency_closure.h"

namespace fdp {

DependencyClosure::DependencyClosure(const DependencyList& rules, std::size_t attributeCount)
    : rules_(rules), enabled_(rules.size(), 1), missing_(rules.size()), members_(attributeCount) {
  uses_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&rules](auto emit) {
    for (std::size_t d = 0; d < rules.size(); ++d) {
      for (Rank a : rules.lhs(d)) emit(a, static_cast<std::uint32_t>(d));
    }
  });
  // No attribute leads to these rules, so compute() fires them itself.
  for (std::size_t d = 0; d < rules.size(); ++d) {
    if (rules.lhs(d).empty()) freeRules_.push_back(static_cast<std::uint32_t>(d));
  }
}

}  // namespace fdp
