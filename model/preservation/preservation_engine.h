// Grows Z from a left side through the schemas: the engine behind the preservation test and the
// explanations built on it. Private to model/ and the programs built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "model/closure/closure_engine.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"
#include "model/decomposition.h"

namespace fdp {

/// One schema step: inside `schema`, the attributes `from` (all in Z and in the schema) derive
/// `gained` (in the schema, new to Z, in the closure of `from`).
struct SchemaStep {
  std::size_t schema = 0;
  std::vector<AttributeId> from;
  std::vector<AttributeId> gained;
};

/// The final Z of a dependency is the least set above its left side that no schema step changes,
/// whatever the order of the steps. The engine reaches it with cheap exact shortcuts first:
/// dependencies already proven serve as rules, attributes that determine each other through
/// single-attribute dependencies and share schemas enter Z together, a growth remembered from an
/// earlier left side joins once Z holds that left side, and the growth stops as soon as the
/// target is in Z. Only then does it step schemas, each one only when Z gained one of its
/// attributes and the closure of the left side still holds some attribute of it outside Z; a
/// step's closure stops once it found all of those, and the last long closure is remembered, so
/// that a later step whose closure reaches its start takes its result without walking it again.
/// The record must outlive the engine and stay unchanged.
class PreservationEngine {
 public:
  /// A step closure that walks more than `longClosure` attributes without an answer from the
  /// remembered one is remembered in its place; tests pass 0 to send every step through it. A
  /// growth that records its steps queues the schemas of a name held by `hubSchemas` or more as
  /// one range; tests pass 1 to do so wherever it is allowed, or a huge number never to.
  explicit PreservationEngine(const Decomposition& record, std::size_t longClosure = 64,
                              std::size_t hubSchemas = 32);

  /// Whether dependency `index` follows from the dependencies that hold inside single schemas.
  /// The first call decides every dependency.
  bool preserves(std::size_t index);
  /// Whether every dependency is preserved; stops at the first one found lost.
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
  bool inZ(AttributeId attribute) const { return z_ && z_->contains(attribute); }

 private:
  enum class Verdict { kPreserved, kLost, kUndecided };
  Verdict decideQuickly(std::size_t index);
  /// Decides every undecided dependency; with stopAtLost, returns false at the first lost one.
  bool decideAll(bool stopAtLost);
  std::vector<std::uint64_t> leftSideRanks() const;
  bool insideOneSchema(std::size_t index);
  void prepareGrowth();
  void buildGroups();
  void grow(std::span<const AttributeId> start, std::span<const AttributeId> target,
            std::vector<SchemaStep>* steps, bool useProven);
  void addToZ(AttributeId attribute);
  void growFurther(std::vector<SchemaStep>* steps, bool useProven);
  void rememberStart(std::span<const AttributeId> start);
  void fireRemembered();
  void applyCheapRules(std::span<const AttributeId> target, std::vector<SchemaStep>* steps,
                       bool useProven);
  void fireGroups(AttributeId attribute, std::vector<SchemaStep>& steps);
  void fireCluster(AttributeId attribute, std::span<const AttributeId> target);
  void computeBound();
  void stepSchema(std::size_t schema, std::vector<SchemaStep>* steps);
  void growRecorded(std::vector<SchemaStep>& steps);
  bool closureInsideZ(AttributeId attribute);
  void countRecorded(AttributeId attribute);
  void touchRecorded(std::uint32_t schema);
  bool popRecorded(std::uint32_t& schema);
  bool targetReached() const { return targetSize_ != 0 && missing_ == 0; }
  std::span<const std::uint32_t> schemasOf(AttributeId a) const { return schemasOf_[a]; }

  const Decomposition& record_;
  std::vector<Verdict> verdict_;              // per dependency, as far as known
  CompressedIndex<std::uint32_t> schemasOf_;  // per attribute: the schemas holding it, ascending
  std::size_t firstHolder_ = 0;               // the schema insideOneSchema found
  std::size_t longClosure_;
  std::size_t hubSchemas_;

  // Built on the first growth: many inputs are decided without one.
  std::optional<ClosureEngine> z_;            // Z itself; its watches fire proven dependencies
  std::optional<ClosureEngine> leftClosure_;  // closure of the left side: a bound on Z
  std::optional<ClosureEngine> stepClosure_;  // closure of Z ∩ R for one schema step
  // Per schema, groups of its attributes that determine each other through single-attribute
  // dependencies; any member in Z brings the rest.
  bool groupsBuilt_ = false;
  CompressedIndex<AttributeId> groupMembers_;  // per group
  std::vector<std::uint32_t> groupSchema_;     // per group
  CompressedIndex<std::uint32_t> groupsOf_;    // per attribute: the groups holding it
  // Groups that share a member, joined: any member in Z brings all of them. Growths without
  // recorded steps use these.
  std::vector<std::uint32_t> clusterOf_;         // per attribute; kNoCluster outside groups
  CompressedIndex<AttributeId> clusterMembers_;  // per cluster
  std::vector<AttributeId> freeAttributes_;      // in the closure of nothing and in some schema

  // The remembered closure: memo_ is the closure of memoStart_ under all dependencies.
  std::vector<AttributeId> memoStart_;
  StampedSet memoStartSet_;
  StampedSet memo_;

  // The remembered growth: remembered_ is the final Z of every start in rememberedStart_'s
  // place, so it joins any Z that holds that start.
  std::vector<AttributeId> rememberedStart_;
  StampedSet rememberedStartSet_;
  StampedSet remembered_;
  std::vector<AttributeId> rememberedMembers_;

  // Scratch state of one growth.
  std::span<const AttributeId> target_;
  bool useRemembered_ = false;
  bool rememberedFired_ = false;
  std::size_t rememberedHits_ = 0;
  StampedSet targetSet_;
  StampedValues<std::uint32_t> pending_;  // per schema: attributes of the bound not in Z
  StampedSet queued_;                     // schemas in queue_
  StampedSet groupFired_;
  StampedSet clusterFired_;
  StampedValues<std::uint32_t> targetsInCluster_;  // per cluster: target attributes not in Z
  StampedSet stepSet_;                             // attributes of one schema or one dependency
  std::size_t ruled_ = 0;                          // members of Z whose cheap rules were applied
  std::size_t counted_ = 0;  // members of Z taken off their schemas' pending counts
  bool boundReady_ = false;  // leftClosure_ holds the closure of start_
  bool stepping_ = false;    // the growth had to step schemas
  bool recording_ = false;   // it records its steps
  std::span<const AttributeId> start_;
  std::size_t targetSize_ = 0;
  std::size_t missing_ = 0;
  std::deque<std::uint32_t> queue_;
  std::vector<AttributeId> from_;

  // Per schema of at most kStepBits names and start inside it (bits in the schema's order): the
  // names of the schema in the closure of that start. Growths step the same few starts again and
  // again; kRememberedSteps bounds the memory.
  static constexpr std::size_t kStepBits = 64;
  static constexpr std::size_t kRememberedSteps = std::size_t{1} << 18;
  struct StepKey {
    std::uint64_t from;
    std::uint32_t schema;
    friend bool operator==(const StepKey&, const StepKey&) = default;
  };
  struct StepKeyHash {
    std::size_t operator()(const StepKey& key) const {
      return std::hash<std::uint64_t>{}(key.from * 0x9e3779b97f4a7c15u ^ key.schema);
    }
  };
  std::unordered_map<StepKey, std::uint64_t, StepKeyHash> stepClosures_;

  // A growth that records its steps queues the schemas of one hub as a range: queue_ holds
  // kHubRange in its place, and hubHeap_ the places in the hub's schema list of those that
  // wait in it and may gain, the least first.
  static constexpr std::uint32_t kHubRange = std::numeric_limits<std::uint32_t>::max();
  std::optional<ClosureEngine> hubClosure_;
  StampedSet touched_;                       // schemas holding a counted member of Z
  StampedValues<std::uint32_t> touchOrder_;  // when each was first touched, from 1
  std::vector<std::uint32_t> touchedList_;
  std::size_t touchedCount_ = 0;
  bool hubUsed_ = false, hubActive_ = false;
  AttributeId hub_ = 0;
  std::size_t hubNext_ = 0;     // the range's places before this one are done
  std::size_t hubTouched_ = 0;  // schemas touched when the range began
  std::vector<std::uint32_t> hubHeap_;
  StampedSet inHubRange_;  // schemas in hubHeap_
};

}  // namespace fdp
