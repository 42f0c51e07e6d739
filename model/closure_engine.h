// Attribute closure over a decomposition's dependencies in time linear in the dependency list.
// Private to model/ and the programs built on it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/compressed_index.h"
#include "model/decomposition.h"
#include "model/stamped_set.h"

namespace fdp {

/// Holds an index of the record's dependencies and scratch state stamped with a generation, so
/// that a new closure costs nothing to start. The record must outlive the engine and stay
/// unchanged.
class ClosureEngine {
 public:
  explicit ClosureEngine(const Decomposition& record);

  /// Computes the closure of the given attributes, replacing the previous one.
  void compute(std::span<const AttributeId> attributes) {
    computeUntil(attributes, [](AttributeId) { return false; });
  }
  /// As compute, calling found(a) for each member as it is added; the computation stops early,
  /// leaving a part of the closure, once found returns true.
  template <class Found>
  void computeUntil(std::span<const AttributeId> attributes, Found found);
  bool contains(AttributeId attribute) const { return members_.contains(attribute); }
  /// The members of the current closure in the order they were found.
  std::span<const AttributeId> members() const { return order_; }

  /// The dependencies whose left side holds the attribute, in list order.
  std::span<const std::uint32_t> dependenciesUsing(AttributeId attribute) const {
    return uses_[attribute];
  }

 private:
  bool add(AttributeId attribute) {
    if (!members_.insert(attribute)) return false;
    order_.push_back(attribute);
    return true;
  }

  const Decomposition& record_;
  CompressedIndex<std::uint32_t> uses_;   // per attribute: dependencies whose left side holds it
  std::vector<std::uint32_t> freeRules_;  // dependencies with an empty left side
  std::vector<std::uint32_t> lhsSize_;    // per dependency
  StampedValues<std::uint32_t> missing_;  // per dependency: left-side attributes not yet reached
  StampedSet members_;
  std::vector<AttributeId> order_;
};

template <class Found>
void ClosureEngine::computeUntil(std::span<const AttributeId> attributes, Found found) {
  members_.clear();
  missing_.clear();
  order_.clear();
  const auto addFound = [&](AttributeId a) { return add(a) && found(a); };
  for (std::uint32_t d : freeRules_) {
    for (AttributeId a : record_.rhsIds(d)) {
      if (addFound(a)) return;
    }
  }
  for (AttributeId a : attributes) {
    if (addFound(a)) return;
  }
  // order_ doubles as the queue of attributes whose dependencies are still to be counted.
  for (std::size_t next = 0; next < order_.size(); ++next) {
    for (std::uint32_t d : dependenciesUsing(order_[next])) {
      std::uint32_t& missing = missing_.at(d, lhsSize_[d]);
      assert(missing > 0);
      if (--missing != 0) continue;
      for (AttributeId b : record_.rhsIds(d)) {
        if (addFound(b)) return;
      }
    }
  }
}

}  // namespace fdp
