// Attribute closure over a decomposition's dependencies in time linear in the dependency list.
// Private to model/ and the programs built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/decomposition.h"

namespace fdp {

/// Holds an index of the record's dependencies and scratch state stamped with an epoch, so that
/// a new closure costs nothing to start. The record must outlive the engine and stay unchanged.
class ClosureEngine {
 public:
  explicit ClosureEngine(const Decomposition& record);

  /// Starts a new closure from the given attributes.
  void start(std::span<const AttributeId> attributes) {
    start(attributes, [](AttributeId) { return false; });
  }
  /// Starts a new closure, calling found(a) for each member as it joins; the computation stops
  /// early, leaving a part of the closure, once found returns true.
  template <class Found>
  void start(std::span<const AttributeId> attributes, Found found);
  bool contains(AttributeId attribute) const { return mark_[attribute] == epoch_; }
  /// The members of the current closure in the order they were found.
  std::span<const AttributeId> members() const { return members_; }

  /// The dependencies whose left side holds the attribute, in list order.
  std::span<const std::uint32_t> dependenciesUsing(AttributeId attribute) const {
    return std::span(uses_).subspan(usesBegin_[attribute],
                                    usesBegin_[attribute + 1] - usesBegin_[attribute]);
  }

 private:
  void nextEpoch();
  bool enter(AttributeId attribute) {
    if (mark_[attribute] == epoch_) return false;
    mark_[attribute] = epoch_;
    members_.push_back(attribute);
    return true;
  }

  const Decomposition& record_;
  std::vector<std::size_t> usesBegin_;    // per attribute: where its dependencies start in uses_
  std::vector<std::uint32_t> uses_;       // dependencies whose left side holds the attribute
  std::vector<std::uint32_t> freeRules_;  // dependencies with an empty left side
  struct Counter {
    std::uint32_t epoch = 0;
    std::uint32_t missing = 0;  // left-side attributes not yet reached
  };
  std::vector<std::uint32_t> lhsSize_;  // per dependency
  std::vector<Counter> counters_;       // per dependency
  std::vector<std::uint32_t> mark_;
  std::uint32_t epoch_ = 0;
  std::vector<AttributeId> members_;
};

template <class Found>
void ClosureEngine::start(std::span<const AttributeId> attributes, Found found) {
  nextEpoch();
  members_.clear();
  const auto join = [&](AttributeId a) { return enter(a) && found(a); };
  for (std::uint32_t d : freeRules_) {
    for (AttributeId a : record_.rhsIds(d)) {
      if (join(a)) return;
    }
  }
  for (AttributeId a : attributes) {
    if (join(a)) return;
  }
  // members_ doubles as the queue of attributes whose dependencies are still to be counted.
  for (std::size_t next = 0; next < members_.size(); ++next) {
    for (std::uint32_t d : dependenciesUsing(members_[next])) {
      Counter& counter = counters_[d];
      if (counter.epoch != epoch_) counter = {epoch_, lhsSize_[d]};
      if (--counter.missing != 0) continue;
      for (AttributeId b : record_.rhsIds(d)) {
        if (join(b)) return;
      }
    }
  }
}

}  // namespace fdp
