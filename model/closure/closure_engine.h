// Attribute closure over a decomposition's dependencies in time linear in the dependency list.
// Private to model/ and the programs built on it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "model/core/internal/stamped_set.h"
#include "model/decomposition.h"

namespace fdp {

/// A set of attributes closed, on request, under the record's dependencies. Each dependency
/// watches one attribute of its left side and is looked at only when that attribute enters the
/// set; it then moves on to a missing attribute or fires. The watches stay valid when the set is
/// emptied, so a closure costs what its own members' dependencies cost, however many closures
/// came before: a name on every left side (a hub) is not walked again and again. The record must
/// outlive the engine and stay unchanged.
class ClosureEngine {
 public:
  explicit ClosureEngine(const Decomposition& record);

  /// Computes the closure of the given attributes, replacing the previous set.
  void compute(std::span<const AttributeId> attributes) {
    computeUntil(attributes, [](AttributeId) { return false; });
  }
  /// As compute, calling found(a) for each member as it is added; the computation stops early,
  /// leaving a part of the closure, once found returns true.
  template <class Found>
  void computeUntil(std::span<const AttributeId> attributes, Found found);

  bool contains(AttributeId attribute) const { return set_.contains(attribute); }
  /// The members of the current set in the order they were added.
  std::span<const AttributeId> members() const { return order_; }

  // Step by step, for a set that the caller grows by its own rules as well.
  /// Empties the set.
  void clear() {
    set_.clear();
    order_.clear();
  }
  /// Adds the attribute; false when it was in the set already.
  bool insert(AttributeId attribute) {
    assert(attribute < set_.size() && "no such attribute in the record");
    if (!set_.insert(attribute)) return false;
    order_.push_back(attribute);
    return true;
  }
  /// Calls fire(d) for each dependency d whose left side holds `member`, a member of the set,
  /// and lies wholly in the set now; fire returns true to stop early. Visiting every member once
  /// after it was added fires every dependency whose left side is in the set exactly once.
  /// Returns true when fire stopped the visit.
  template <class Fire>
  bool visitCompleted(AttributeId member, Fire fire);
  /// The dependencies with an empty left side: they fire for every set.
  std::span<const std::uint32_t> freeRules() const { return freeRules_; }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  /// A left-side attribute of d outside the set, other than its watch; kNone when there is none.
  std::uint32_t nextMissing(std::uint32_t d);
  void watch(std::uint32_t d, std::uint32_t place) {
    assert(place < record_.lhsIds(d).size() && "a watch lies on the left side");
    const AttributeId a = record_.lhsIds(d)[place];
    place_[d] = place;
    next_[d] = head_[a];
    head_[a] = d;
  }

  const Decomposition& record_;
  std::vector<std::uint32_t> freeRules_;
  // Per attribute, a list linked through next_ of the dependencies watching it; place_[d] is the
  // position of d's watch on its left side.
  std::vector<std::uint32_t> head_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> place_;
  StampedSet set_;
  std::vector<AttributeId> order_;
};

template <class Fire>
bool ClosureEngine::visitCompleted(AttributeId member, Fire fire) {
  assert(set_.contains(member) && "only a member's dependencies are visited");
  std::uint32_t d = head_[member];
  head_[member] = kNone;
  std::uint32_t keptLast = kNone;  // the first one kept again ends the rebuilt list
  while (d != kNone) {
    const std::uint32_t after = next_[d];
    const std::uint32_t missing = nextMissing(d);
    if (missing != kNone) {
      watch(d, missing);
    } else {
      // Fired dependencies keep their watch: the set will be emptied before it matters again.
      next_[d] = head_[member];
      head_[member] = d;
      if (keptLast == kNone) keptLast = d;
      if (fire(d)) {
        // The rest of the list stays as it was, behind the ones kept.
        next_[keptLast] = after;
        return true;
      }
    }
    d = after;
  }
  return false;
}

template <class Found>
void ClosureEngine::computeUntil(std::span<const AttributeId> attributes, Found found) {
  clear();
  const auto add = [&](AttributeId a) { return insert(a) && found(a); };
  for (std::uint32_t d : freeRules_) {
    for (AttributeId a : record_.rhsIds(d)) {
      if (add(a)) return;
    }
  }
  for (AttributeId a : attributes) {
    if (add(a)) return;
  }
  // order_ doubles as the queue of members whose dependencies are still to be looked at.
  for (std::size_t next = 0; next < order_.size(); ++next) {
    const bool stopped = visitCompleted(order_[next], [&](std::uint32_t d) {
      for (AttributeId b : record_.rhsIds(d)) {
        if (add(b)) return true;
      }
      return false;
    });
    if (stopped) return;
  }
}

}  // namespace fdp
