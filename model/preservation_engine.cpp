/*
 * Decides whether dependencies survive a split into schemas, by growing a set Z from a left side
 * until it holds the right side or no schema adds to it. The constructor settles the cheap cases,
 * and the rest go through grow, which bounds Z by a closure, then alternates settleAdded, which
 * applies the consequences of new attributes, with stepSchema, which computes one closure inside a
 * schema. Verdicts are kept, and proven dependencies serve as rules in later growths. Growths
 * share one set of scratch members, so each overwrites the Z of the one before.
 */
#include "model/preservation_engine.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

namespace fdp {
namespace {

// Strongly connected components of the graph with an edge a -> b for every dependency whose left
// side is the single attribute a and whose right side holds b. Returns the component of each
// attribute; members of one component all have the same closure.
std::vector<std::uint32_t> singleAttributeComponents(const Decomposition& record) {
  const std::size_t n = record.names().size();
  const auto edges = CompressedIndex<AttributeId>::build(n, [&record](auto emit) {
    for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
      if (record.lhsIds(d).size() != 1) continue;
      for (AttributeId b : record.rhsIds(d)) emit(record.lhsIds(d)[0], b);
    }
  });

  // Tarjan's algorithm with an explicit call stack.
  constexpr std::uint32_t kUnvisited = std::numeric_limits<std::uint32_t>::max();
  // low is the smallest visiting order known to be reachable from a node within its open
  // component. A set component also means the node has left the stack.
  std::vector<std::uint32_t> order(n, kUnvisited), low(n, 0), component(n, kUnvisited);
  std::vector<AttributeId> stack;
  std::vector<std::pair<AttributeId, std::size_t>> calls;  // node and the place of its next edge
  std::uint32_t counter = 0, components = 0;
  for (AttributeId root = 0; root < n; ++root) {
    if (order[root] != kUnvisited) continue;
    calls.push_back({root, 0});
    order[root] = low[root] = counter++;
    stack.push_back(root);
    while (!calls.empty()) {
      auto& [node, next] = calls.back();
      if (next < edges[node].size()) {
        const AttributeId to = edges[node][next++];
        if (order[to] == kUnvisited) {
          order[to] = low[to] = counter++;
          stack.push_back(to);
          // This push may reallocate calls and leave node and next dangling, so nothing reads them
          // before the next round binds them again.
          calls.push_back({to, 0});
        } else if (component[to] == kUnvisited) {
          // Only a node still on the stack can share a component with this one; an edge into a
          // finished component must not lower low.
          low[node] = std::min(low[node], order[to]);
        }
        continue;
      }
      const AttributeId done = node;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      // A node that reaches nothing older is the root of its component, and everything above it on
      // the stack belongs to it. With edges 0 -> 1, 1 -> 0 and 1 -> 2, node 2 closes component 0
      // alone; node 1 has low 0 and order 1, so it waits, and node 0 then pops 1 and 0 as
      // component 1.
      if (low[done] != order[done]) continue;
      for (AttributeId member = kUnvisited; member != done;) {
        member = stack.back();
        stack.pop_back();
        component[member] = components;
      }
      ++components;
    }
  }
  return component;
}

}  // namespace

PreservationEngine::PreservationEngine(const Decomposition& record)
    : record_(record),
      verdict_(record.dependencyCount(), Verdict::kUndecided),
      schemasOf_(CompressedIndex<std::uint32_t>::build(record.names().size(),
                                                       [&record](auto emit) {
                                                         for (std::size_t s = 0;
                                                              s < record.schemaCount(); ++s) {
                                                           for (AttributeId a : record.schemaIds(s))
                                                             emit(a, static_cast<std::uint32_t>(s));
                                                         }
                                                       })),
      zMark_(record.names().size()),
      targetMark_(record.names().size()),
      stepMark_(record.names().size()) {
  // The schema lists of a dependency's attributes lie anywhere in memory: ask for those of the
  // dependencies a little ahead while deciding this one.
  constexpr std::size_t kAhead = 8;
  const auto prefetch = [&](std::size_t d) {
    for (auto side : {record.lhsIds(d), record.rhsIds(d)}) {
      for (AttributeId a : side) __builtin_prefetch(schemasOf_[a].data());
    }
  };
  const std::size_t count = record.dependencyCount();
  for (std::size_t d = 0; d < count; ++d) {
    // With kAhead at 8, the lists of dependency 10 are requested while dependency 6 is decided.
    if (d + kAhead / 2 < count) prefetch(d + kAhead / 2);
    verdict_[d] = decideQuickly(d);
  }
}

void PreservationEngine::prepareGrowth() {
  // leftClosure_ doubles as the flag that this setup has run.
  if (leftClosure_) return;
  leftClosure_.emplace(record_);
  stepClosure_.emplace(record_);
  provenMissing_.resize(record_.dependencyCount());
  pending_.resize(record_.schemaCount());
  queued_.resize(record_.schemaCount());
  // The closure of the empty set gives the attributes that hold without any left side. They are
  // copied out here because grow reuses this engine for its own start.
  leftClosure_->compute({});
  for (AttributeId a : leftClosure_->members()) {
    // An attribute in no schema can never be gained by a step, and grow reads the first schema of
    // each one kept here.
    if (!schemasOf(a).empty()) freeAttributes_.push_back(a);
  }
}

// Runs once, as it appends to groupSchema_ without clearing it. A group may rest on a route
// outside its schema: if A, B and C form a cycle and a schema holds only A and C, these two still
// form a group, because a schema step uses the closure under all dependencies.
void PreservationEngine::buildGroups() {
  const std::vector<std::uint32_t> component = singleAttributeComponents(record_);
  std::vector<std::uint32_t> componentSize(record_.names().size(), 0);
  for (std::uint32_t c : component) ++componentSize[c];
  std::vector<std::pair<std::uint32_t, AttributeId>> members;
  std::vector<std::pair<std::uint32_t, AttributeId>> entries;  // group and member
  for (std::size_t s = 0; s < record_.schemaCount(); ++s) {
    members.clear();
    for (AttributeId a : record_.schemaIds(s)) {
      if (componentSize[component[a]] > 1) members.push_back({component[a], a});
    }
    std::sort(members.begin(), members.end());
    for (std::size_t i = 0; i < members.size();) {
      std::size_t j = i;
      while (j < members.size() && members[j].first == members[i].first) ++j;
      if (j - i > 1) {
        const auto group = static_cast<std::uint32_t>(groupSchema_.size());
        for (std::size_t k = i; k < j; ++k) entries.push_back({group, members[k].second});
        groupSchema_.push_back(static_cast<std::uint32_t>(s));
      }
      i = j;
    }
  }
  groupMembers_ = CompressedIndex<AttributeId>::build(groupSchema_.size(), [&entries](auto emit) {
    for (const auto& [group, member] : entries) emit(group, member);
  });
  groupsOf_ = CompressedIndex<std::uint32_t>::build(record_.names().size(), [&entries](auto emit) {
    for (const auto& [group, member] : entries) emit(member, group);
  });
  groupFired_.resize(groupSchema_.size());
  groupsBuilt_ = true;
}

// Intersects the schema lists of all attributes on both sides and leaves the result, ascending, in
// candidates_, where firstSchemaHolding reads it. At least one side must have an attribute, since
// the search needs one to start from.
bool PreservationEngine::insideOneSchema(std::size_t index) {
  const auto lhs = record_.lhsIds(index);
  const auto rhs = record_.rhsIds(index);
  assert(!lhs.empty() || !rhs.empty());
  // Start from the schemas of the attribute held by the fewest and keep those holding the rest.
  AttributeId rarest = lhs.empty() ? rhs[0] : lhs[0];
  for (auto side : {lhs, rhs}) {
    for (AttributeId a : side) {
      if (schemasOf(a).size() < schemasOf(rarest).size()) rarest = a;
    }
  }
  candidates_.assign(schemasOf(rarest).begin(), schemasOf(rarest).end());
  for (auto side : {lhs, rhs}) {
    for (AttributeId a : side) {
      if (a == rarest || candidates_.empty()) continue;
      const auto list = schemasOf(a);
      // Binary search pays off against a much longer list: with 3 candidates, a list of 25 is
      // searched and one of 24 is merged.
      if (list.size() > 8 * candidates_.size()) {
        std::erase_if(candidates_, [list](std::uint32_t s) {
          return !std::binary_search(list.begin(), list.end(), s);
        });
      } else {
        // Both lists ascend: one merge keeps the common schemas.
        auto kept = candidates_.begin();
        // The survivors are written over the front of the vector being read. That works because
        // kept never passes the read position: candidates 2, 5, 9 against 5, 7, 9 become 5, 9.
        auto other = list.begin();
        for (std::uint32_t s : candidates_) {
          while (other != list.end() && *other < s) ++other;
          if (other == list.end()) break;
          if (*other == s) *kept++ = s;
        }
        candidates_.erase(kept, candidates_.end());
      }
    }
  }
  return !candidates_.empty();
}

// Needs no growth. A right side within the left is preserved, even if empty; an attribute outside
// the left that no schema holds can never enter Z, so the dependency is lost; one schema holding
// both sides preserves it. What remains is left to grow.
PreservationEngine::Verdict PreservationEngine::decideQuickly(std::size_t index) {
  stepMark_.clear();
  for (AttributeId a : record_.lhsIds(index)) stepMark_.insert(a);
  bool trivial = true;
  for (AttributeId a : record_.rhsIds(index)) {
    if (stepMark_.contains(a)) continue;
    trivial = false;
    if (schemasOf(a).empty()) return Verdict::kLost;
  }
  if (trivial || insideOneSchema(index)) return Verdict::kPreserved;
  return Verdict::kUndecided;
}

// The mark keeps each attribute in z_ once, which the countdowns in settleAdded depend on. z_ is
// both the result and the work list: entries from settled_ on still have consequences to apply.
void PreservationEngine::addToZ(AttributeId attribute) {
  if (!zMark_.insert(attribute)) return;
  z_.push_back(attribute);
  if (targetMark_.contains(attribute)) {
    assert(missing_ > 0);
    --missing_;
  }
}

void PreservationEngine::settleAdded(std::vector<SchemaStep>* steps, bool useProven) {
  while (settled_ < z_.size() && !targetReached()) {
    // Copied, not referenced, because addToZ below may reallocate z_.
    const AttributeId a = z_[settled_++];
    // Z stays inside the closure of its start, where every schema holding it counted it.
    assert(leftClosure_->contains(a));
    for (std::uint32_t s : schemasOf(a)) {
      assert(pending_.get(s) > 0);
      // Counts this attribute off in each schema holding it and queues the schema only while it
      // can still gain. A schema with three attributes in the bound is queued when the first
      // enters, stays queued once at the second, and is not queued again at the third, when its
      // count is 0.
      if (--pending_.at(s) != 0 && queued_.insert(s)) queue_.push_back(s);
    }
    for (std::uint32_t g : groupsOf_[a]) {
      // One firing puts all members into Z, so the other members need not fire the group again.
      if (!groupFired_.insert(g)) continue;
      const std::size_t before = z_.size();
      for (AttributeId member : groupMembers_[g]) addToZ(member);
      if (steps != nullptr && z_.size() != before) {
        // Whatever addToZ appended since before is new to Z through this group; members already
        // there are left out of the recorded step.
        std::vector<AttributeId> gained(z_.begin() + static_cast<std::ptrdiff_t>(before), z_.end());
        std::sort(gained.begin(), gained.end(),
                  [this](AttributeId x, AttributeId y) { return record_.names().less(x, y); });
        steps->push_back({groupSchema_[g], {a}, std::move(gained)});
      }
    }
    if (!useProven) continue;
    for (std::uint32_t d : leftClosure_->dependenciesUsing(a)) {
      if (verdict_[d] != Verdict::kPreserved) continue;
      // The count starts at the size of the left side when its first attribute is settled, and the
      // right side enters at zero. For a left side of two attributes it goes 2, 1, 0. Verdicts do
      // not change during a growth, so a count never starts midway.
      std::uint32_t& missing =
          provenMissing_.at(d, static_cast<std::uint32_t>(record_.lhsIds(d).size()));
      assert(missing > 0);
      if (--missing == 0) {
        for (AttributeId b : record_.rhsIds(d)) addToZ(b);
      }
    }
  }
}

// Takes the closure of Z within the schema under all dependencies and keeps what lies in the
// schema. Every attribute of Z must be settled first, so that pending_ is exactly the number of
// attributes left to gain here.
void PreservationEngine::stepSchema(std::size_t schema, std::vector<SchemaStep>* steps) {
  const auto members = record_.schemaIds(schema);
  stepMark_.clear();
  from_.clear();
  for (AttributeId a : members) {
    stepMark_.insert(a);
    if (inZ(a)) from_.push_back(a);
  }
  // Only the attributes of the bound outside Z can be gained; stop once all of them are found.
  const std::uint32_t wanted = pending_.get(schema);
  assert(wanted > 0);
  std::uint32_t found = 0;
  // The search may stop before the closure is complete, but by then it holds each attribute that
  // this schema could still gain.
  stepClosure_->computeUntil(
      from_, [&](AttributeId b) { return stepMark_.contains(b) && !inZ(b) && ++found == wanted; });
  std::vector<AttributeId> gained;
  for (AttributeId a : members) {
    if (!inZ(a) && stepClosure_->contains(a)) gained.push_back(a);
  }
  // Must precede the recording, which moves gained away.
  for (AttributeId a : gained) addToZ(a);
  if (steps != nullptr && !gained.empty()) steps->push_back({schema, from_, std::move(gained)});
}

// Grows Z until the target is inside or nothing more can enter. An empty target never counts as
// reached, so such a growth runs to the end. With useProven, preserved dependencies act as rules
// too.
void PreservationEngine::grow(std::span<const AttributeId> start,
                              std::span<const AttributeId> target, std::vector<SchemaStep>* steps,
                              bool useProven) {
  prepareGrowth();
  for (auto* set : {&zMark_, &targetMark_, &queued_, &groupFired_}) set->clear();
  pending_.clear();
  provenMissing_.clear();
  z_.clear();
  settled_ = 0;
  queue_.clear();
  targetSize_ = target.size();
  // Drops by one per distinct attribute entering Z, so early stopping relies on a target that
  // lists each attribute once.
  missing_ = target.size();
  for (AttributeId t : target) targetMark_.insert(t);
  for (AttributeId a : start) addToZ(a);
  // Comes before the closure and the groups are computed, so a start that already covers the
  // target costs little.
  if (targetReached()) return;

  // Z never leaves the closure of its start.
  leftClosure_->compute(start);
  // Only a growth that goes on needs the groups.
  if (!groupsBuilt_) buildGroups();
  // Counts the start's attributes too; settleAdded takes them off again as it works through z_.
  // The counts must therefore be complete before the first settling.
  for (AttributeId a : leftClosure_->members()) {
    for (std::uint32_t s : schemasOf(a)) ++pending_.at(s);
  }
  // What follows from nothing is gained by any schema that holds it.
  for (AttributeId a : freeAttributes_) {
    // A schema is queued only when one of its attributes enters Z, so one with none in Z is never
    // stepped. Adding these attributes up front covers all that such a schema could gain.
    if (inZ(a)) continue;
    addToZ(a);
    if (steps != nullptr) steps->push_back({schemasOf(a)[0], {}, {a}});
  }
  for (;;) {
    settleAdded(steps, useProven);
    // An empty queue means no schema can add to Z: each has either no attribute in Z or nothing
    // left to gain, or was stepped after its last gain from elsewhere.
    if (targetReached() || queue_.empty()) return;
    const std::uint32_t s = queue_.front();
    queue_.pop_front();
    queued_.erase(s);
    // Other rules may have brought in the rest of the schema while it waited, and stepSchema
    // requires something left to gain.
    if (pending_.get(s) != 0) stepSchema(s, steps);
  }
}

std::span<const AttributeId> PreservationEngine::reach(std::span<const AttributeId> start,
                                                       std::span<const AttributeId> target,
                                                       std::vector<SchemaStep>* steps) {
  // Proven dependencies are switched off while recording, because their attributes may span
  // several schemas and would enter Z without a schema step to show for it.
  grow(start, target, steps, steps == nullptr);
  return z_;
}

std::optional<std::size_t> PreservationEngine::firstSchemaHolding(std::size_t index) {
  // Two empty sides would leave insideOneSchema without an attribute to start from.
  if (record_.lhsIds(index).empty() && record_.rhsIds(index).empty()) return std::nullopt;
  // The candidates ascend, so the first one left is the first schema.
  if (!insideOneSchema(index)) return std::nullopt;
  return candidates_.front();
}

// Grows only for an undecided dependency and stores the answer. If the growth ends without the
// whole right side, Z can grow no further, so the missing attribute proves the loss.
bool PreservationEngine::preserves(std::size_t index) {
  if (verdict_[index] != Verdict::kUndecided) return verdict_[index] == Verdict::kPreserved;
  const auto rhs = record_.rhsIds(index);
  grow(record_.lhsIds(index), rhs, nullptr, true);
  const bool preserved =
      std::all_of(rhs.begin(), rhs.end(), [this](AttributeId a) { return inZ(a); });
  verdict_[index] = preserved ? Verdict::kPreserved : Verdict::kLost;
  return preserved;
}

// Looks for a known loss before growing anything. On the first failure it returns at once, and
// dependencies not yet examined stay undecided for later calls.
bool PreservationEngine::preservesAll() {
  std::vector<std::uint32_t> open;
  for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
    if (verdict_[d] == Verdict::kLost) return false;
    if (verdict_[d] == Verdict::kUndecided) open.push_back(static_cast<std::uint32_t>(d));
  }
  // Dependencies with equal left sides share one Z, grown towards all their right sides.
  const auto lhsLess = [this](std::uint32_t x, std::uint32_t y) {
    const auto a = record_.lhsIds(x);
    const auto b = record_.lhsIds(y);
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  };
  // Stability keeps indices ascending within a run of equal left sides, so the first entry of a
  // run is its smallest index.
  std::stable_sort(open.begin(), open.end(), lhsLess);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> groups;  // first index, run begin
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (i == 0 || lhsLess(open[i - 1], open[i])) {
      groups.push_back({open[i], static_cast<std::uint32_t>(i)});
    }
  }
  // Visits runs by their earliest dependency instead of by left side. If dependencies 3, 5 and 7
  // have left sides B, A and B, the sorted order is 5, 3, 7 with runs (5, 0) and (3, 1), and run
  // (3, 1) now comes first.
  std::sort(groups.begin(), groups.end());
  std::vector<AttributeId> target;
  for (const auto& [first, begin] : groups) {
    // The end is searched for again because the next entry of groups need not be the next run in
    // open.
    std::size_t end = begin;
    while (end < open.size() && !lhsLess(open[begin], open[end])) ++end;
    stepMark_.clear();
    target.clear();
    for (std::size_t i = begin; i < end; ++i) {
      for (AttributeId a : record_.rhsIds(open[i])) {
        // The mark drops attributes shared by several right sides, so missing_ can reach zero.
        // grow reuses stepMark_, so the target must be complete before the call.
        if (stepMark_.insert(a)) target.push_back(a);
      }
    }
    grow(record_.lhsIds(first), target, nullptr, true);
    for (std::size_t i = begin; i < end; ++i) {
      const auto rhs = record_.rhsIds(open[i]);
      // If the joint target was not reached, the growth ran to the end, so this test is exact for
      // each dependency by itself.
      if (!std::all_of(rhs.begin(), rhs.end(), [this](AttributeId a) { return inZ(a); })) {
        verdict_[open[i]] = Verdict::kLost;
        return false;
      }
      // From here on, this dependency is a rule for the growths of the remaining runs.
      verdict_[open[i]] = Verdict::kPreserved;
    }
  }
  return true;
}

}  // namespace fdp
