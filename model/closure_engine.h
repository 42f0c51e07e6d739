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
  void start(std::span<const AttributeId> attributes);
  /// Adds one attribute to the current closure and everything that follows from it.
  void add(AttributeId attribute);
  bool contains(AttributeId attribute) const { return mark_[attribute] == epoch_; }
  /// The members of the current closure in the order they were found.
  std::span<const AttributeId> members() const { return members_; }

 private:
  void nextEpoch();
  void enter(AttributeId attribute);
  void drain();

  const Decomposition& record_;
  std::vector<std::size_t> usesBegin_;    // per attribute: where its dependencies start in uses_
  std::vector<std::uint32_t> uses_;       // dependencies whose left side holds the attribute
  std::vector<std::uint32_t> freeRules_;  // dependencies with an empty left side
  std::vector<std::uint32_t> missing_;    // per dependency: left-side attributes not yet reached
  std::vector<std::uint32_t> missingEpoch_;
  std::vector<std::uint32_t> mark_;
  std::uint32_t epoch_ = 0;
  std::vector<AttributeId> members_;
  std::size_t drained_ = 0;
};

}  // namespace fdp
