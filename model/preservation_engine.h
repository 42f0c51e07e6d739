// Grows Z from a left side through the schemas: the engine behind the preservation test and the
// explanations built on it. Private to model/ and the programs built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "model/closure_engine.h"
#include "model/compressed_index.h"
#include "model/decomposition.h"
#include "model/stamped_set.h"

namespace fdp {

/// One schema step: inside `schema`, the attributes `from` (all in Z and in the schema) derive
/// `gained` (in the schema, new to Z, in the closure of `from`).
struct SchemaStep {
  std::size_t schema = 0;
  std::vector<AttributeId> from;
  std::vector<AttributeId> gained;
};

/// The final Z of a dependency is the least set above its left side that no schema step changes,
/// whatever the order of the steps. The engine reaches it with cheap exact shortcuts: dependencies
/// inside one schema and dependencies already proven serve as rules, attributes of one schema
/// that determine each other through single-attribute dependencies enter Z together, and a schema
/// is stepped only when Z gained one of its attributes and the closure of the left side still holds
/// some attribute of it outside Z. The record must outlive the engine and stay unchanged.
class PreservationEngine {
 public:
  explicit PreservationEngine(const Decomposition& record);

  /// Whether dependency `index` follows from the dependencies that hold inside single schemas.
  bool preserves(std::size_t index);
  /// Whether every dependency is preserved; stops at the first one that is not.
  bool preservesAll();
  /// The first schema holding every attribute of both sides of dependency `index`, if any.
  std::optional<std::size_t> firstSchemaHolding(std::size_t index);

  /// Grows Z from `start` by schema steps: until every attribute of `target` is in Z, or to the
  /// least set that no schema step changes when the target is out of reach (or empty). Records
  /// the steps taken, in order, when `steps` is given. The result stays valid until the next
  /// call; its order is the order the attributes entered Z.
  std::span<const AttributeId> reach(std::span<const AttributeId> start,
                                     std::span<const AttributeId> target,
                                     std::vector<SchemaStep>* steps = nullptr);

  /// Whether the attribute is in the Z of the last reach.
  bool inZ(AttributeId attribute) const { return zMark_.contains(attribute); }

 private:
  enum class Verdict { kPreserved, kLost, kUndecided };
  Verdict decideQuickly(std::size_t index);
  bool insideOneSchema(std::size_t index);
  void buildGroups();
  void grow(std::span<const AttributeId> start, std::span<const AttributeId> target,
            std::vector<SchemaStep>* steps, bool useProven);
  void addToZ(AttributeId attribute);
  void settleAdded(std::vector<SchemaStep>* steps, bool useProven);
  void stepSchema(std::size_t schema, std::vector<SchemaStep>* steps);
  bool targetReached() const { return targetSize_ != 0 && missing_ == 0; }
  std::span<const std::uint32_t> schemasOf(AttributeId a) const { return schemasOf_[a]; }

  const Decomposition& record_;
  // Built on the first growth: many inputs are decided without one.
  void prepareGrowth();
  std::optional<ClosureEngine> leftClosure_;  // closure of the left side: a bound on Z
  std::optional<ClosureEngine> stepClosure_;  // closure of Z ∩ R for one schema step
  std::vector<Verdict> verdict_;              // per dependency, as far as known
  CompressedIndex<std::uint32_t> schemasOf_;  // per attribute: the schemas holding it, ascending
  // Per schema, groups of its attributes that determine each other through single-attribute
  // dependencies; any member in Z brings the rest.
  bool groupsBuilt_ = false;
  CompressedIndex<AttributeId> groupMembers_;  // per group
  std::vector<std::uint32_t> groupSchema_;     // per group
  CompressedIndex<std::uint32_t> groupsOf_;    // per attribute: the groups holding it
  std::vector<AttributeId> freeAttributes_;    // in the closure of nothing and in some schema

  // Scratch state of one reach.
  StampedSet zMark_;
  StampedSet targetMark_;
  StampedValues<std::uint32_t> pending_;  // per schema: attributes of the bound not in Z
  StampedSet queued_;                     // schemas in queue_
  StampedSet groupFired_;
  StampedValues<std::uint32_t> provenMissing_;  // per proven dependency: left side not in Z
  StampedSet stepMark_;                         // attributes of one schema or one dependency
  std::vector<AttributeId> z_;
  std::size_t settled_ = 0;
  std::size_t targetSize_ = 0;
  std::size_t missing_ = 0;
  std::deque<std::uint32_t> queue_;
  std::vector<AttributeId> from_;
  std::vector<std::uint32_t> candidates_;
};

}  // namespace fdp
