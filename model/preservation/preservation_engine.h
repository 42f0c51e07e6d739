// Grows Z from a left side through the schemas: the engine behind the preservation test and the
// explanations built on it. Private to model/ and the programs built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/closure/closure_engine.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"
#include "model/decomposition.h"
#include "model/preservation/schema_groups.h"
#include "model/preservation/schema_queue.h"
#include "model/preservation/step_memo.h"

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
/// Before any growth, many dependencies at once are proven by steps from one name or a pair
/// (StepReach, whose worst case, that of a transitive closure, is stated there), and many are
/// found lost by a right-side name that no schema step gains; growths decide the rest.
/// The record must outlive the engine and stay unchanged.
class PreservationEngine {
 public:
  /// A step closure that walks more than `longClosure` attributes without an answer from the
  /// remembered one is remembered in its place; tests pass 0 to send every step through it. A
  /// growth that records its steps queues the schemas of a name held by `hubSchemas` or more as
  /// one range; tests pass 1 to do so wherever it is allowed, or a huge number never to. Once
  /// `together` or more dependencies are left for growths, StepReach first proves those it can
  /// all at once; tests pass 1 to send every one through it, or a huge number never to.
  explicit PreservationEngine(const Decomposition& record, std::size_t longClosure = 64,
                              std::size_t hubSchemas = 32, std::size_t together = 64);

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
  std::vector<std::uint64_t> leftSideRanks();
  /// Whether some schema step may gain the attribute; true when the walks ran out of budget.
  bool gainable(AttributeId attribute);
  /// Whether every right-side name outside the left side of dependency `index` is gainable.
  bool rightSideGainable(std::size_t index);
  /// Whether the step in `schema` from all its other names gains the attribute; spends the walk
  /// on gainBudget_, and is true when that ran out.
  bool gainsIn(AttributeId attribute, std::uint32_t schema);
  /// Decides lost the dependencies of `open` with a right-side name that no step their growth
  /// can take gains; returns the rest.
  std::vector<std::uint32_t> loseUnfed(std::vector<std::uint32_t> open);
  bool insideOneSchema(std::size_t index);
  void prepareGrowth();
  void numberComponents();
  void grow(std::span<const AttributeId> start, std::span<const AttributeId> target,
            std::vector<SchemaStep>* steps, bool useProven);
  void addToZ(AttributeId attribute);
  void growFurther(std::vector<SchemaStep>* steps, bool useProven);
  void fireRemembered();
  void fireLastGrowth();
  void keepLastGrowth(std::span<const AttributeId> start);
  void applyCheapRules(std::span<const AttributeId> target, std::vector<SchemaStep>* steps,
                       bool useProven);
  void fireGroups(AttributeId attribute, std::vector<SchemaStep>& steps);
  void fireCluster(AttributeId attribute, std::span<const AttributeId> target);
  /// The bound: the closure of the start, copied from `same` when that holds it.
  void computeBound(const ClosureEngine* same = nullptr);
  /// The bound once more, for a step in a schema of `schemaSize` names: computed here when it
  /// walks at most a small part of that; false when it is not known.
  bool smallBound(std::size_t schemaSize);
  /// Counts the bound, now in leftClosure_, into the pending counts.
  void useBound();
  /// The names of a schema a step may touch: all of them, or those of the bound when that is
  /// far smaller. Either way in the schema's order.
  std::span<const AttributeId> stepMembers(std::span<const AttributeId> members);
  // One schema step: stepSchema runs these in order.
  struct StepStart {
    std::uint64_t fromBits = 0;  // from_ as bits in the schema's order, when rememberable
    std::uint32_t wanted = 0;    // attributes of the schema outside Z and inside the bound
    bool rememberable = false;   // the schema is small enough for stepClosures_
  };
  struct StepWalk {
    std::size_t walked = 0;     // attributes the step closure walked
    bool complete = false;      // it walked the whole closure of from_
    bool memoReached = false;   // it holds memo_'s start, and so memo_'s members
    bool memoAnswered = false;  // memo_ settled the step and the walk stopped there
  };
  void stepSchema(std::size_t schema, std::vector<SchemaStep>* steps);
  // Inline, though defined in the engine's source only: there they fold back into stepSchema,
  // which runs them once per step, as fast as one function.
  inline bool inBound(AttributeId attribute) const;
  inline StepStart startStep(std::span<const AttributeId> members, bool rememberable);
  inline void gainKnown(std::span<const AttributeId> members, std::uint64_t known,
                        std::vector<AttributeId>& gained) const;
  /// Updates memo_ after a walk; returns whether memo_'s members still count for this step.
  inline bool keepLongClosure(const StepWalk& walk);
  inline std::uint64_t collectGained(std::span<const AttributeId> members, const StepStart& start,
                                     bool memoReached, std::vector<AttributeId>& gained) const;
  inline void finishStep(std::size_t schema, std::vector<AttributeId> gained,
                         std::vector<SchemaStep>* steps);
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
  std::size_t together_;
  enum class Gain : std::uint8_t { kUnknown, kYes, kNo };
  std::vector<Gain> gainable_;  // per attribute, filled on demand
  std::size_t gainBudget_ = 0;  // names the walks of gainable may still visit

  // Built on the first growth: many inputs are decided without one.
  std::optional<ClosureEngine> z_;            // Z itself; its watches fire proven dependencies
  std::optional<ClosureEngine> leftClosure_;  // closure of the left side: a bound on Z
  std::optional<ClosureEngine> stepClosure_;  // closure of Z ∩ R for one schema step
  std::optional<ClosureEngine> hubClosure_;   // closure of a hub, to tell whether it may gain
  std::optional<SchemaGroups> groups_;
  std::vector<AttributeId> freeAttributes_;  // in the closure of nothing and in some schema
  // Per name: its strongly connected component of the dependency graph, numbered upstream, and
  // when the search met it. Numbered before the first growth.
  std::vector<std::uint32_t> component_;
  std::vector<std::uint32_t> discovery_;

  // Memory across steps and growths.
  StepClosures stepClosures_;
  KeptClosure memo_;        // the last long step closure, under all dependencies
  KeptClosure remembered_;  // the last finished growth: the final Z of every start in its place
  std::vector<AttributeId> rememberedMembers_;  // remembered_'s members in the order they entered
  // While deciding: the last growth, finished or not, whose members answer a later growth that
  // reaches its start and asks only for them. Along a path asked downstream first, the growth from
  // one window reaches the next window's start within a step or two.
  KeptClosure lastGrowth_;
  bool deciding_ = false;            // the growths decide dependencies; reach() keeps to the rest
  std::vector<AttributeId> window_;  // the names of schemas of one growth's start

  // Scratch state of one growth.
  std::span<const AttributeId> start_;
  std::span<const AttributeId> target_;
  std::size_t targetSize_ = 0;
  std::size_t missing_ = 0;
  StampedSet targetSet_;
  bool useRemembered_ = false;
  bool rememberedFired_ = false;
  std::size_t rememberedHits_ = 0;
  bool useLast_ = false;
  bool lastFired_ = false;
  std::size_t lastHits_ = 0;
  StampedValues<std::uint32_t> pending_;  // per schema: attributes of the bound not in Z
  StampedSet groupFired_;
  StampedSet clusterFired_;
  StampedValues<std::uint32_t> targetsInCluster_;  // per cluster: target attributes not in Z
  StampedSet stepSet_;                             // attributes of one schema or one dependency
  std::vector<AttributeId> from_;                  // the start of one schema step
  std::vector<AttributeId> boundInSchema_;         // the bound's names of one large schema
  std::size_t ruled_ = 0;                          // members of Z whose cheap rules were applied
  std::size_t counted_ = 0;  // members of Z taken off their schemas' pending counts
  bool boundReady_ = false;  // leftClosure_ holds the closure of start_
  bool boundTried_ = false;  // smallBound found it too long for this growth
  bool stepping_ = false;    // the growth had to step schemas
  bool recording_ = false;   // it records its steps
  SchemaQueue queue_;
  HubRange hubRange_;  // only while recording
};

}  // namespace fdp
