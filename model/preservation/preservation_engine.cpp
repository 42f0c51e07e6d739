#include "model/preservation/preservation_engine.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

#include "model/core/dependency_list.h"
#include "model/core/internal/strong_components.h"
#include "model/preservation/step_reach.h"

namespace fdp {
namespace {

constexpr std::uint32_t kNoCluster = SchemaGroups::kNoCluster;

}  // namespace

PreservationEngine::PreservationEngine(const Decomposition& record, std::size_t longClosure,
                                       std::size_t hubSchemas, std::size_t together)
    : record_(record),
      verdict_(record.dependencyCount(), Verdict::kUndecided),
      schemasOf_(schemasByAttribute(record)),
      longClosure_(longClosure),
      hubSchemas_(hubSchemas),
      together_(together),
      stepSet_(record.names().size()) {
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) verdict_[d] = decideQuickly(d);
}

void PreservationEngine::prepareGrowth() {
  if (z_) return;
  z_.emplace(record_);
  leftClosure_.emplace(record_);
  stepClosure_.emplace(record_);
  memo_.resize(record_.names().size());
  remembered_.resize(record_.names().size());
  lastGrowth_.resize(record_.names().size());
  targetSet_.resize(record_.names().size());
  pending_.resize(record_.schemaCount());
  queue_.resize(record_.schemaCount());
  hubRange_.resize(record_.schemaCount());
  leftClosure_->compute({});
  for (AttributeId a : leftClosure_->members()) {
    if (!schemasOf(a).empty()) freeAttributes_.push_back(a);
  }
  groups_.emplace(record_);
  groupFired_.resize(groups_->groupCount());
  clusterFired_.resize(groups_->clusterCount());
  targetsInCluster_.resize(groups_->clusterCount());
}

bool PreservationEngine::insideOneSchema(std::size_t index) {
  const auto lhs = record_.lhsIds(index);
  const auto rhs = record_.rhsIds(index);
  assert((!lhs.empty() || !rhs.empty()) && "an empty dependency lies in every schema");
  // Walk the schemas of the attribute held by the fewest and stop at the first holding the rest.
  AttributeId rarest = lhs.empty() ? rhs[0] : lhs[0];
  for (auto side : {lhs, rhs}) {
    for (AttributeId a : side) {
      if (schemasOf(a).size() < schemasOf(rarest).size()) rarest = a;
    }
  }
  // Schema lists ascend: a binary search in each other attribute's list tells whether it holds s.
  for (std::uint32_t s : schemasOf(rarest)) {
    const auto holds = [&](std::span<const AttributeId> side) {
      return std::all_of(side.begin(), side.end(), [&](AttributeId a) {
        return a == rarest || std::binary_search(schemasOf(a).begin(), schemasOf(a).end(), s);
      });
    };
    if (holds(lhs) && holds(rhs)) {
      firstHolder_ = s;
      return true;
    }
  }
  return false;
}

PreservationEngine::Verdict PreservationEngine::decideQuickly(std::size_t index) {
  stepSet_.clear();
  for (AttributeId a : record_.lhsIds(index)) stepSet_.insert(a);
  bool trivial = true;
  for (AttributeId a : record_.rhsIds(index)) {
    if (stepSet_.contains(a)) continue;
    trivial = false;
    if (schemasOf(a).empty()) return Verdict::kLost;
  }
  if (trivial || insideOneSchema(index)) return Verdict::kPreserved;
  return Verdict::kUndecided;
}

void PreservationEngine::addToZ(AttributeId attribute) {
  if (!z_->insert(attribute)) return;
  if (targetSet_.contains(attribute)) {
    assert(missing_ > 0 && "each target attribute enters Z once");
    --missing_;
    const std::uint32_t cluster = groups_->clusterOf(attribute);
    if (cluster != kNoCluster) --targetsInCluster_.at(cluster);
  }
  if (useRemembered_ && !rememberedFired_ && remembered_.startSet.contains(attribute) &&
      ++rememberedHits_ == remembered_.start.size()) {
    fireRemembered();
  }
  if (useLast_ && !lastFired_ && lastGrowth_.startSet.contains(attribute) &&
      ++lastHits_ == lastGrowth_.start.size()) {
    fireLastGrowth();
  }
}

void PreservationEngine::fireGroups(AttributeId attribute, std::vector<SchemaStep>& steps) {
  const auto z = [this] { return z_->members(); };
  for (std::uint32_t g : groups_->groupsOf(attribute)) {
    if (!groupFired_.insert(g)) continue;
    const std::size_t before = z().size();
    for (AttributeId member : groups_->members(g)) addToZ(member);
    if (z().size() == before) continue;
    std::vector<AttributeId> gained(z().begin() + static_cast<std::ptrdiff_t>(before), z().end());
    std::sort(gained.begin(), gained.end(),
              [this](AttributeId x, AttributeId y) { return record_.names().less(x, y); });
    steps.push_back({groups_->schema(g), {attribute}, std::move(gained)});
  }
}

void PreservationEngine::fireCluster(AttributeId attribute, std::span<const AttributeId> target) {
  const std::uint32_t cluster = groups_->clusterOf(attribute);
  if (cluster == kNoCluster || !clusterFired_.insert(cluster)) return;
  if (targetSize_ != 0 && missing_ != 0 && targetsInCluster_.get(cluster) == missing_) {
    // The cluster ends the growth: add only the targets, not every member.
    for (AttributeId t : target) {
      if (groups_->clusterOf(t) == cluster) addToZ(t);
    }
    assert(targetReached() && "a cluster that ends the growth holds every missing target");
    return;
  }
  for (AttributeId member : groups_->clusterMembers(cluster)) addToZ(member);
}

void PreservationEngine::applyCheapRules(std::span<const AttributeId> target,
                                         std::vector<SchemaStep>* steps, bool useProven) {
  const auto z = [this] { return z_->members(); };
  while (ruled_ < z().size() && !targetReached()) {
    const AttributeId a = z()[ruled_++];
    if (steps != nullptr) {
      fireGroups(a, *steps);
    } else {
      fireCluster(a, target);
    }
    // Every member's dependencies are visited, proven or not, so that each fires exactly once.
    z_->visitCompleted(a, [&](std::uint32_t d) {
      if (!useProven || verdict_[d] != Verdict::kPreserved) return false;
      for (AttributeId b : record_.rhsIds(d)) addToZ(b);
      return targetReached();
    });
  }
}

void PreservationEngine::computeBound(const ClosureEngine* same) {
  // Z never leaves the closure of its start.
  if (same != nullptr) {
    leftClosure_->clear();
    for (AttributeId a : same->members()) leftClosure_->insert(a);
  } else {
    leftClosure_->compute(start_);
  }
  useBound();
}

void PreservationEngine::useBound() {
  boundReady_ = true;
  if (recording_) return;
  // Only the attributes of the bound count as pending from now on.
  pending_.clear();
  for (AttributeId a : leftClosure_->members()) {
    for (std::uint32_t s : schemasOf(a)) ++pending_.at(s);
  }
  const auto z = z_->members();
  for (std::size_t i = 0; i < counted_; ++i) {
    for (std::uint32_t s : schemasOf(z[i])) --pending_.at(s);
  }
}

bool PreservationEngine::smallBound(std::size_t schemaSize) {
  // Worth it only when the bound is far smaller than the schema: then it costs less to walk
  // than the schema it spares.
  constexpr std::size_t kSmaller = 8;
  const std::size_t limit = schemaSize / kSmaller;
  if (boundReady_) return leftClosure_->members().size() <= limit;
  if (boundTried_) return false;
  boundTried_ = true;
  std::size_t walked = 0;
  bool longer = false;
  leftClosure_->computeUntil(start_, [&](AttributeId) {
    longer = ++walked > limit;
    return longer;
  });
  if (longer) return false;
  useBound();
  return true;
}

std::span<const AttributeId> PreservationEngine::stepMembers(std::span<const AttributeId> members) {
  if (StepClosures::fits(members.size()) || !smallBound(members.size())) return members;
  // A step touches only names of the bound: Z, the start of the step and all it may gain.
  const auto less = [this](AttributeId x, AttributeId y) { return record_.names().less(x, y); };
  boundInSchema_.clear();
  for (AttributeId a : leftClosure_->members()) {
    if (std::binary_search(members.begin(), members.end(), a, less)) boundInSchema_.push_back(a);
  }
  std::sort(boundInSchema_.begin(), boundInSchema_.end(), less);
  return boundInSchema_;
}

bool PreservationEngine::inBound(AttributeId attribute) const {
  // Without a bound every attribute of a schema outside Z may be gained.
  return !boundReady_ || leftClosure_->contains(attribute);
}

PreservationEngine::StepStart PreservationEngine::startStep(std::span<const AttributeId> members,
                                                            bool rememberable) {
  stepSet_.clear();
  from_.clear();
  StepStart start;
  start.rememberable = rememberable;
  std::uint32_t upstream = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const AttributeId a = members[i];
    stepSet_.insert(a);
    if (inZ(a)) {
      from_.push_back(a);
      upstream = std::max(upstream, component_[a]);
      if (start.rememberable) start.fromBits |= std::uint64_t{1} << i;
    }
  }
  assert(!from_.empty() && "a schema is stepped only once Z holds one of its attributes");
  // Components number upstream: a name of a component above every one of the start is out of
  // the start's reach in the dependency graph, and so of its closure.
  for (AttributeId a : members) {
    if (!inZ(a) && inBound(a) && component_[a] <= upstream) ++start.wanted;
  }
  return start;
}

void PreservationEngine::gainKnown(std::span<const AttributeId> members, std::uint64_t known,
                                   std::vector<AttributeId>& gained) const {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if ((known >> i & 1) != 0 && !inZ(members[i])) {
      assert(inBound(members[i]) && "the closure of a part of Z stays inside the bound");
      gained.push_back(members[i]);
    }
  }
}

bool PreservationEngine::keepLongClosure(const StepWalk& walk) {
  if (walk.memoAnswered && from_.size() <= memo_.start.size()) {
    // The remembered closure lies in this start's closure too; the smaller start is reached
    // sooner by the next steps.
    memo_.setStart(from_);
  } else if (!walk.memoAnswered && walk.walked > longClosure_) {
    // Long walks are worth a bound: later steps stop once they found what it allows.
    if (!walk.complete) stepClosure_->compute(from_);
    if (!boundReady_) {
      // A schema that holds the start steps from a part of Z holding it: its closure is the bound.
      const bool holdsStart = std::all_of(start_.begin(), start_.end(),
                                          [this](AttributeId a) { return stepSet_.contains(a); });
      computeBound(holdsStart ? &*stepClosure_ : nullptr);
    }
    memo_.setMembers(stepClosure_->members());
    memo_.setStart(from_);
    // The new memo is this start's own closure, now all in stepClosure_.
    return false;
  }
  return walk.memoReached;
}

std::uint64_t PreservationEngine::collectGained(std::span<const AttributeId> members,
                                                const StepStart& start, bool memoReached,
                                                std::vector<AttributeId>& gained) const {
  // The closure of the start meets the schema in the start and in what it gains: the rest of
  // the schema lies outside the bound, or was wanted and not found.
  std::uint64_t closureBits = start.fromBits;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const AttributeId a = members[i];
    if (!inZ(a) && (stepClosure_->contains(a) || (memoReached && memo_.members.contains(a)))) {
      assert(inBound(a) && "the closure of a part of Z stays inside the bound");
      gained.push_back(a);
      if (start.rememberable) closureBits |= std::uint64_t{1} << i;
    }
  }
  assert(gained.size() <= start.wanted && "a step gains only wanted attributes");
  return closureBits;
}

void PreservationEngine::finishStep(std::size_t schema, std::vector<AttributeId> gained,
                                    std::vector<SchemaStep>* steps) {
  for (AttributeId a : gained) addToZ(a);
  if (steps != nullptr && !gained.empty()) steps->push_back({schema, from_, std::move(gained)});
}

void PreservationEngine::stepSchema(std::size_t schema, std::vector<SchemaStep>* steps) {
  const auto schemaIds = record_.schemaIds(schema);
  const bool rememberable = StepClosures::fits(schemaIds.size());
  const auto members = stepMembers(schemaIds);
  const StepStart start = startStep(members, rememberable);
  if (start.wanted == 0) return;
  std::vector<AttributeId> gained;
  // The same start in the same schema gains the same names in every growth that steps it.
  const auto schemaIndex = static_cast<std::uint32_t>(schema);
  if (start.rememberable) {
    if (const std::uint64_t* known = stepClosures_.find(schemaIndex, start.fromBits)) {
      gainKnown(members, *known, gained);
      finishStep(schema, std::move(gained), steps);
      return;
    }
  }
  // Only the attributes of the bound outside Z can be gained; stop once all of them are found,
  // or once the closure holds the remembered start and so the remembered closure: that holds
  // them all, or the start lies inside it and the two closures are equal.
  StepWalk walk;
  std::uint32_t found = 0;
  std::size_t memoHits = 0;
  stepClosure_->computeUntil(from_, [&](AttributeId b) {
    ++walk.walked;
    if (memo_.startSet.contains(b) && ++memoHits == memo_.start.size()) {
      walk.memoReached = true;
      if (std::all_of(from_.begin(), from_.end(),
                      [this](AttributeId a) { return memo_.members.contains(a); })) {
        walk.memoAnswered = true;
        return true;
      }
      std::uint32_t inMemo = 0;
      for (AttributeId a : members) {
        if (!inZ(a) && inBound(a) && memo_.members.contains(a)) ++inMemo;
      }
      if (inMemo == start.wanted) {
        walk.memoAnswered = true;
        return true;
      }
    }
    return stepSet_.contains(b) && !inZ(b) && ++found == start.wanted;
  });
  assert(found <= start.wanted && "only wanted attributes are counted as found");
  walk.complete = !walk.memoAnswered && found != start.wanted;
  const bool memoReached = keepLongClosure(walk);
  const std::uint64_t closureBits = collectGained(members, start, memoReached, gained);
  if (start.rememberable) stepClosures_.remember(schemaIndex, start.fromBits, closureBits);
  finishStep(schema, std::move(gained), steps);
}

void PreservationEngine::numberComponents() {
  // Many inputs are decided without a growth, or lost by the walks of gainable alone.
  if (!component_.empty()) return;
  // Nodes: the attributes, then one per dependency, between its left and its right side.
  component_ = strongComponents(dependencyGraph(record_, record_.names().size()), &discovery_);
  // Only the names' numbers are asked for, all through the growths.
  for (auto* numbers : {&component_, &discovery_}) {
    numbers->resize(record_.names().size());
    numbers->shrink_to_fit();
  }
}

void PreservationEngine::grow(std::span<const AttributeId> start,
                              std::span<const AttributeId> target, std::vector<SchemaStep>* steps,
                              bool useProven) {
  prepareGrowth();
  numberComponents();
  z_->clear();
  for (StampedSet* set : {&targetSet_, &groupFired_, &clusterFired_}) set->clear();
  pending_.clear();
  targetsInCluster_.clear();
  queue_.clear();
  ruled_ = counted_ = 0;
  boundReady_ = boundTried_ = stepping_ = false;
  start_ = start;
  recording_ = steps != nullptr;
  // A remembered growth is no schema step, so a growth that records its steps does without it.
  useRemembered_ = steps == nullptr && !remembered_.start.empty();
  rememberedHits_ = 0;
  rememberedFired_ = false;
  useLast_ = deciding_ && !lastGrowth_.start.empty();
  lastHits_ = 0;
  lastFired_ = false;
  target_ = target;
  targetSize_ = target.size();
  missing_ = target.size();
  for (AttributeId t : target) {
    targetSet_.insert(t);
    const std::uint32_t cluster = groups_->clusterOf(t);
    if (cluster != kNoCluster) ++targetsInCluster_.at(cluster);
  }
  for (AttributeId a : start) addToZ(a);
  if (targetReached()) return;
  // What follows from nothing is gained by any schema that holds it.
  for (AttributeId a : freeAttributes_) {
    if (inZ(a)) continue;
    addToZ(a);
    if (steps != nullptr) steps->push_back({schemasOf(a)[0], {}, {a}});
  }
  if (steps != nullptr) {
    growRecorded(*steps);
    return;
  }
  growFurther(steps, useProven);
  if (rememberedFired_) {
    // The remembered growth lies in this one's too; the smaller start is reached sooner.
    if (start.size() <= remembered_.start.size()) remembered_.setStart(start);
  } else if (stepping_) {
    // This growth had to step schemas: finish it, for later growths that reach its start.
    targetSize_ = 0;
    growFurther(steps, useProven);
    remembered_.setMembers(z_->members());
    rememberedMembers_.assign(z_->members().begin(), z_->members().end());
    remembered_.setStart(start);
  }
  if (deciding_) keepLastGrowth(start);
}

void PreservationEngine::fireLastGrowth() {
  lastFired_ = true;
  std::size_t held = 0;
  for (AttributeId t : target_) held += !inZ(t) && lastGrowth_.members.contains(t) ? 1 : 0;
  // Only an answer counts: adding every member would cost the whole earlier growth again.
  if (held == missing_) {
    for (AttributeId t : target_) addToZ(t);
  }
}

void PreservationEngine::keepLastGrowth(std::span<const AttributeId> start) {
  // A name of no schema never enters a step, so the names of schemas that the growth reached are
  // reached from the rest of its start too; a target of no schema is lost at once.
  window_.clear();
  for (AttributeId a : start) {
    if (!schemasOf(a).empty()) window_.push_back(a);
  }
  if (lastFired_ && targetReached()) {
    // Z holds the kept start, so the kept members lie in this start's final Z too.
    if (window_.size() <= lastGrowth_.start.size()) lastGrowth_.setStart(window_);
    return;
  }
  lastGrowth_.setMembers(z_->members());
  lastGrowth_.setStart(window_);
}

void PreservationEngine::fireRemembered() {
  rememberedFired_ = true;
  if (targetSize_ != 0) {
    std::size_t held = 0;
    for (AttributeId t : target_) held += !inZ(t) && remembered_.members.contains(t) ? 1 : 0;
    if (held == missing_) {
      for (AttributeId t : target_) addToZ(t);
      return;
    }
  }
  for (AttributeId a : rememberedMembers_) addToZ(a);
}

void PreservationEngine::growFurther(std::vector<SchemaStep>* steps, bool useProven) {
  for (;;) {
    applyCheapRules(target_, steps, useProven);
    if (targetReached()) return;
    stepping_ = true;
    const auto z = z_->members();
    while (counted_ < z.size()) {
      const AttributeId a = z[counted_];
      // A name of many schemas would queue them all; with a small bound only those that may
      // still gain are.
      if (constexpr std::size_t kMany = 64;
          !boundReady_ && schemasOf(a).size() >= kMany && smallBound(schemasOf(a).size())) {
        useBound();
      }
      ++counted_;
      assert((!boundReady_ || leftClosure_->contains(a)) && "Z stays inside the left closure");
      for (std::uint32_t s : schemasOf(a)) {
        // Until a bound is known, every attribute of a schema outside Z is pending.
        std::uint32_t& pending =
            boundReady_ ? pending_.at(s)
                        : pending_.at(s, static_cast<std::uint32_t>(record_.schemaIds(s).size()));
        assert(pending > 0 && "each member of Z leaves its schemas' counts once");
        if (--pending != 0) queue_.pushIfNew(s);
      }
    }
    if (queue_.empty()) return;
    const std::uint32_t s = queue_.front();
    queue_.popFront();
    if (pending_.get(s) != 0) stepSchema(s, steps);
  }
}

void PreservationEngine::growRecorded(std::vector<SchemaStep>& steps) {
  // The same queue of schema steps as a bounded growth, so the same steps are taken, without
  // computing the bound: a schema that only the bound would have left out gains nothing when
  // stepped. A certificate then costs the steps it takes, not the closure of its start.
  hubRange_.clear();
  const auto z = [this] { return z_->members(); };
  for (;;) {
    while (ruled_ < z().size() && !targetReached()) fireGroups(z()[ruled_++], steps);
    if (targetReached()) return;
    while (counted_ < z().size()) countRecorded(z()[counted_++]);
    std::uint32_t s = 0;
    if (!popRecorded(s)) return;
    stepSchema(s, &steps);
  }
}

bool PreservationEngine::closureInsideZ(AttributeId attribute) {
  constexpr std::size_t kSmallClosure = 64;
  if (!hubClosure_) hubClosure_.emplace(record_);
  std::size_t walked = 0;
  bool inside = true;
  const AttributeId start[] = {attribute};
  hubClosure_->computeUntil(start, [&](AttributeId a) {
    // What no schema holds is never gained.
    inside = (inZ(a) || schemasOf(a).empty()) && ++walked <= kSmallClosure;
    return !inside;
  });
  return inside;
}

void PreservationEngine::countRecorded(AttributeId attribute) {
  const auto schemas = schemasOf(attribute);
  // A name held by many schemas (a hub) queues them as one range instead of one by one. Those
  // of them that no other member of Z reaches are stepped from the hub alone, whose closure is
  // already in Z, and gain nothing: only the others are stepped, in the range's order.
  if (!hubRange_.used() && schemas.size() >= hubSchemas_ &&
      hubRange_.touchedCount() < schemas.size() && closureInsideZ(attribute)) {
    hubRange_.begin(attribute);
    // Schemas reached before that are not queued take their place in the range.
    for (std::uint32_t s : hubRange_.touchedList()) {
      if (queue_.contains(s)) continue;
      const auto place = std::lower_bound(schemas.begin(), schemas.end(), s);
      if (place == schemas.end() || *place != s) continue;
      hubRange_.add(s, static_cast<std::size_t>(place - schemas.begin()));
    }
    queue_.pushHubRange();
    return;
  }
  for (std::uint32_t s : schemas) touchRecorded(s);
}

void PreservationEngine::touchRecorded(std::uint32_t schema) {
  hubRange_.touch(schema);
  if (queue_.contains(schema) || hubRange_.waits(schema)) return;
  if (hubRange_.active()) {
    // Still waiting in the hub's range when the range has not passed it and it was not reached
    // before the range began (those that were joined it then, unless queued).
    const auto schemas = schemasOf(hubRange_.hub());
    const auto place = std::lower_bound(schemas.begin(), schemas.end(), schema);
    const auto index = static_cast<std::size_t>(place - schemas.begin());
    if (place != schemas.end() && *place == schema && hubRange_.admits(index, schema)) {
      hubRange_.add(schema, index);
      return;
    }
  }
  queue_.push(schema);
}

bool PreservationEngine::popRecorded(std::uint32_t& schema) {
  while (!queue_.empty()) {
    const std::uint32_t entry = queue_.front();
    if (entry != SchemaQueue::kHubRange) {
      queue_.popFront();
      schema = entry;
      return true;
    }
    const auto hubSchemas = schemasOf(hubRange_.hub());
    if (hubRange_.empty()) {
      // The rest of the range would gain nothing.
      hubRange_.close(hubSchemas.size());
      queue_.popFront();
      continue;
    }
    schema = hubRange_.pop(hubSchemas);
    return true;
  }
  return false;
}

std::span<const AttributeId> PreservationEngine::reach(std::span<const AttributeId> start,
                                                       std::span<const AttributeId> target,
                                                       std::vector<SchemaStep>* steps) {
  grow(start, target, steps, steps == nullptr);
  assert(z_ && "a growth builds Z");
  return z_->members();
}

std::optional<std::size_t> PreservationEngine::firstSchemaHolding(std::size_t index) {
  assert(index < record_.dependencyCount() && "no such dependency");
  if (record_.lhsIds(index).empty() && record_.rhsIds(index).empty()) return std::nullopt;
  if (!insideOneSchema(index)) return std::nullopt;
  return firstHolder_;
}

std::vector<std::uint64_t> PreservationEngine::leftSideRanks() {
  numberComponents();
  const std::vector<std::uint32_t>& component = component_;
  const std::vector<std::uint32_t>& discovery = discovery_;
  // Downstream components first; inside one, the names the search met last first, as they lie
  // deeper on the paths from the others.
  // A name of no schema starts no step: where the rest of the left side lies places it.
  std::vector<std::uint64_t> rank(record_.dependencyCount(), 0);
  for (std::size_t d = 0; d < rank.size(); ++d) {
    const auto lhs = record_.lhsIds(d);
    const bool placed = std::any_of(lhs.begin(), lhs.end(),
                                    [this](AttributeId a) { return !schemasOf(a).empty(); });
    std::uint32_t upstream = 0, deepest = 0;
    for (AttributeId a : lhs) {
      if (placed && schemasOf(a).empty()) continue;
      upstream = std::max(upstream, component[a]);
      deepest = std::max(deepest, discovery[a]);
    }
    rank[d] =
        (std::uint64_t{upstream} << 32) | (std::numeric_limits<std::uint32_t>::max() - deepest);
  }
  return rank;
}

bool PreservationEngine::gainable(AttributeId attribute) {
  // A step in schema R gains a only when a lies in the closure of a part of R without a, and so
  // in the closure of all of R without a. The walks share one budget, linear in the input.
  if (gainable_.empty()) {
    gainable_.assign(record_.names().size(), Gain::kUnknown);
    gainBudget_ = record_.names().size() + record_.dependencyCount();
  }
  if (gainable_[attribute] != Gain::kUnknown) return gainable_[attribute] == Gain::kYes;
  if (gainBudget_ == 0) return true;
  const auto schemas = schemasOf(attribute);
  const bool gain = std::any_of(schemas.begin(), schemas.end(),
                                [&](std::uint32_t s) { return gainsIn(attribute, s); });
  gainable_[attribute] = gain ? Gain::kYes : Gain::kNo;
  return gain;
}

bool PreservationEngine::gainsIn(AttributeId attribute, std::uint32_t schema) {
  if (gainBudget_ == 0) return true;
  prepareGrowth();
  from_.clear();
  for (AttributeId b : record_.schemaIds(schema)) {
    if (b != attribute) from_.push_back(b);
  }
  bool found = false;
  std::size_t walked = from_.size();
  leftClosure_->computeUntil(from_, [&](AttributeId b) {
    found = b == attribute;
    return found || ++walked > gainBudget_;
  });
  // Out of budget: not known to be out of reach.
  gainBudget_ -= std::min(walked, gainBudget_);
  return found || gainBudget_ == 0;
}

bool PreservationEngine::rightSideGainable(std::size_t index) {
  const auto lhs = record_.lhsIds(index);
  for (AttributeId a : record_.rhsIds(index)) {
    if (std::find(lhs.begin(), lhs.end(), a) == lhs.end() && !gainable(a)) return false;
  }
  return true;
}

std::vector<std::uint32_t> PreservationEngine::loseUnfed(std::vector<std::uint32_t> open) {
  // A step gains a right-side name a only in a schema R where a lies in the closure of R without
  // a, and only from a name of R that Z holds. Z lies in the closure of the left side, whose
  // names all lead there through the dependencies, from the left side or from what follows from
  // nothing. So when no name of the left side leads to a name of such an R, a is never gained.
  // One backward walk per right-side name; all of them share the budget of gainable.
  prepareGrowth();
  if (!z_->freeRules().empty()) return open;
  const std::size_t names = record_.names().size();
  struct Asked {
    AttributeId name;
    std::uint32_t dependency;
    bool operator<(const Asked& other) const {
      return std::tie(name, dependency) < std::tie(other.name, other.dependency);
    }
  };
  std::vector<Asked> asked;
  for (std::uint32_t d : open) {
    const auto lhs = record_.lhsIds(d);
    for (AttributeId a : record_.rhsIds(d)) {
      if (std::find(lhs.begin(), lhs.end(), a) == lhs.end()) asked.push_back({a, d});
    }
  }
  std::sort(asked.begin(), asked.end());
  const auto givers = CompressedIndex<std::uint32_t>::build(names, [this](auto emit) {
    for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
      for (AttributeId b : record_.rhsIds(d)) emit(b, static_cast<std::uint32_t>(d));
    }
  });
  StampedSet leads(names);  // names that lead to a name of a schema that gains a
  std::vector<AttributeId> queue;
  std::vector<bool> lost(record_.dependencyCount(), false);
  for (std::size_t first = 0, last = 0; first < asked.size() && gainBudget_ != 0; first = last) {
    const AttributeId a = asked[first].name;
    while (last < asked.size() && asked[last].name == a) ++last;
    leads.clear();
    queue.clear();
    for (std::uint32_t s : schemasOf(a)) {
      if (!gainsIn(a, s)) continue;
      for (AttributeId b : record_.schemaIds(s)) {
        if (b != a && leads.insert(b)) queue.push_back(b);
      }
    }
    for (std::size_t next = 0; next < queue.size() && gainBudget_ != 0; ++next) {
      for (std::uint32_t d : givers[queue[next]]) {
        for (AttributeId b : record_.lhsIds(d)) {
          if (leads.insert(b)) queue.push_back(b);
        }
        gainBudget_ -= std::min(record_.lhsIds(d).size() + 1, gainBudget_);
      }
    }
    if (gainBudget_ == 0) break;
    for (std::size_t k = first; k < last; ++k) {
      const auto lhs = record_.lhsIds(asked[k].dependency);
      if (std::none_of(lhs.begin(), lhs.end(), [&](AttributeId b) { return leads.contains(b); })) {
        lost[asked[k].dependency] = true;
      }
    }
  }
  std::vector<std::uint32_t> rest;
  for (std::uint32_t d : open) {
    if (lost[d]) {
      verdict_[d] = Verdict::kLost;
    } else {
      rest.push_back(d);
    }
  }
  return rest;
}

bool PreservationEngine::decideAll(bool stopAtLost) {
  std::vector<std::uint32_t> open;
  bool all = true;
  for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
    if (verdict_[d] == Verdict::kLost) {
      if (stopAtLost) return false;
      all = false;
    }
    if (verdict_[d] == Verdict::kUndecided) open.push_back(static_cast<std::uint32_t>(d));
  }
  if (open.size() >= together_) {
    const std::vector<std::uint32_t> proven = StepReach(record_, schemasOf_).prove(open);
    for (std::uint32_t d : proven) verdict_[d] = Verdict::kPreserved;
    // Both lists ascend.
    std::vector<std::uint32_t> rest;
    std::set_difference(open.begin(), open.end(), proven.begin(), proven.end(),
                        std::back_inserter(rest));
    open = std::move(rest);
  }
  if (!stopAtLost && open.size() >= together_) {
    // Lost without a growth: a right-side name that no schema step ever gains. Only when every
    // dependency is decided: a search for the first lost one mostly stops at a cheap growth,
    // while a name's walks may run through much of the input before it proves anything.
    std::vector<std::uint32_t> rest;
    for (std::uint32_t d : open) {
      if (!rightSideGainable(d)) {
        verdict_[d] = Verdict::kLost;
        all = false;
      } else {
        rest.push_back(d);
      }
    }
    const std::size_t gainable = rest.size();
    open = loseUnfed(std::move(rest));
    if (open.size() != gainable) all = false;
  }
  if (open.empty()) return all;
  // Dependencies with equal left sides share one growth, grown towards all their right sides.
  const auto lhsLess = leftSideLess(record_);
  std::stable_sort(open.begin(), open.end(), lhsLess);
  // Smaller left sides first, and among equal sizes those whose left sides lie downstream in
  // the dependencies: their verdicts then serve as rules for the growths that reach them.
  const std::vector<std::uint64_t> rank = leftSideRanks();
  struct Run {
    std::size_t lhsSize;
    std::uint64_t rank;
    std::uint32_t first, begin, end;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (i == 0 || lhsLess(open[i - 1], open[i])) {
      const std::uint32_t d = open[i];
      runs.push_back({record_.lhsIds(d).size(), rank[d], d, static_cast<std::uint32_t>(i), 0});
    }
    runs.back().end = static_cast<std::uint32_t>(i + 1);
  }
  std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) {
    return std::tie(x.lhsSize, x.rank, x.first) < std::tie(y.lhsSize, y.rank, y.first);
  });
  std::vector<AttributeId> target;
  deciding_ = true;
  for (const Run& run : runs) {
    stepSet_.clear();
    target.clear();
    for (std::size_t i = run.begin; i < run.end; ++i) {
      for (AttributeId a : record_.rhsIds(open[i])) {
        if (stepSet_.insert(a)) target.push_back(a);
      }
    }
    grow(record_.lhsIds(run.first), target, nullptr, true);
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const auto rhs = record_.rhsIds(open[i]);
      const bool preserved =
          std::all_of(rhs.begin(), rhs.end(), [this](AttributeId a) { return inZ(a); });
      verdict_[open[i]] = preserved ? Verdict::kPreserved : Verdict::kLost;
      all = all && preserved;
    }
    if (!all && stopAtLost) break;
  }
  deciding_ = false;
  return all;
}

bool PreservationEngine::preserves(std::size_t index) {
  assert(index < verdict_.size() && "no such dependency");
  if (verdict_[index] == Verdict::kUndecided) decideAll(false);
  assert(verdict_[index] != Verdict::kUndecided && "deciding all leaves none undecided");
  return verdict_[index] == Verdict::kPreserved;
}

bool PreservationEngine::preservesAll() { return decideAll(true); }

}  // namespace fdp
