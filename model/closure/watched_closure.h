// Attribute closure, breadth first, in which each rule waits on one missing name of its left
// side: for searches that want a few names and not the whole closure, and whose answer depends
// on which rule gains a name first. With a rule filter, a choice of the name each rule waits on
// first, a look-ahead at the rules giving a wanted name, a budget of looks at rules, a stop once
// the wanted names are reached, and a record of what each fired rule added.
// model/closure: attribute closure over a record (closure_engine.h) or over any rule list.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"

namespace fdp {

/// The kinds shared by every WatchedClosure.
struct WatchedClosureBase {
  /// The name of its left side a rule waits on until the closure first looks at it.
  enum class StartOrder : std::uint8_t {
    kFirstName,   // the first, in the list's order
    kRarestName,  // the one fewest left sides of the rules hold (the first of those)
  };
  struct Options {
    StartOrder start = StartOrder::kFirstName;
    /// Look at the rules giving a missing wanted name, without waiting, when at most this many
    /// give it: a name that many rules give would spend the budget on rules far away. 0: none.
    std::size_t lookAhead = 0;
  };
  enum class End : std::uint8_t {
    kWantedReached,  // every wanted name is a member (there was at least one)
    kClosed,         // the set is closed under the rules allowed, some wanted name outside it
    kOutOfBudget,    // the budget ran out first, even if nothing was left to look at
  };
  /// A rule that fired and the members it added: members()[begin, end), in its right side's
  /// order. A rule that would add nothing is not recorded.
  struct Firing {
    std::uint32_t rule = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  static constexpr std::uint64_t kNoBudget = std::numeric_limits<std::uint64_t>::max();
};

/// Over a DependencyList (attributes are ranks) or a record (attribute ids): see leftSide and
/// rightSide in dependency_list.h. The order is fixed by the rules, the options and the
/// arguments of compute alone: members join breadth first, and when a member is taken from the
/// queue the closure looks, in this order, at the look-ahead rules of each wanted name still
/// missing, at the rules that start on the member, and at the rules that wait on it. A rule
/// looked at fires when its whole left side is reached; otherwise it waits on the first name of
/// its left side still missing. The rules must outlive the closure and stay unchanged.
template <class Rules>
class WatchedClosure : public WatchedClosureBase {
 public:
  using Attribute = std::uint32_t;

  /// Over the rules for which include(d) holds; the others never fire.
  template <class Include>
  WatchedClosure(const Rules& rules, std::size_t attributeCount, Include include, Options options);
  /// Over every rule, each starting on its first name, with no look-ahead.
  WatchedClosure(const Rules& rules, std::size_t attributeCount)
      : WatchedClosure(
            rules, attributeCount, [](std::size_t) { return true; }, Options{}) {}

  /// Starts a new closure of `start`, stopping once every name of `wanted` is a member (never
  /// when `wanted` is empty). Each look at a rule spends one unit of `budget`, then asks
  /// allow(d): a rule not allowed is passed over, this time. allow gives one answer per rule
  /// throughout a computation. The start joins in its own order.
  template <class Allow>
  End compute(std::span<const Attribute> start, std::span<const Attribute> wanted,
              std::uint64_t budget, Allow allow);
  End compute(std::span<const Attribute> start) {
    return compute(start, {}, kNoBudget, [](std::uint32_t) { return true; });
  }

  bool contains(Attribute attribute) const { return members_.contains(attribute); }
  /// The members in the order they joined.
  std::span<const Attribute> members() const { return order_; }
  std::span<const Firing> firings() const { return firings_; }
  /// Looks at rules the last computation did not spend.
  std::uint64_t budgetLeft() const { return budget_; }

 private:
  void add(Attribute attribute);
  // With nothing wanted, `missing_` never reaches 0: the closure runs to its end.
  bool done() const { return budget_ == 0 || missing_ == 0; }
  // Looks at `rule`: fires it, or lets it wait on a missing name, or (not `wait`) leaves it.
  // Without `wait`, a rule left is not allowed (kAllMissing) or misses the name returned.
  template <class Allow>
  Attribute look(std::uint32_t rule, bool wait, Allow& allow);
  // The look-ahead of one turn of the queue.
  template <class Allow>
  void lookAhead(std::span<const Attribute> wanted, Allow& allow);
  static constexpr Attribute kAllMissing = std::numeric_limits<Attribute>::max();
  static constexpr Attribute kFired = kAllMissing - 1;

  const Rules& rules_;
  std::size_t lookAhead_;
  // Per attribute the rules that start on it; rules with an empty left side under the last key.
  CompressedIndex<std::uint32_t> startingOn_;
  CompressedIndex<std::uint32_t> giving_;  // per attribute: the rules giving it (look-ahead only)
  StampedSet members_;
  std::vector<Attribute> order_;  // also the queue
  StampedSet wanted_;
  bool wantedSome_ = false;
  std::size_t missing_ = 0;  // wanted names not yet members
  std::uint64_t budget_ = 0;
  // Per attribute, a chain of the rules waiting on it through waits_ (rule, next); 0 ends it.
  StampedValues<std::uint32_t> waitHead_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> waits_;
  std::vector<Firing> firings_;
  // A look-ahead that changed nothing changes nothing again until a name it missed or a wanted
  // name joins: the next ones only spend its looks (a star's centre would look at its thousands
  // of rules on every turn of the queue).
  StampedSet aheadMissed_;
  std::vector<std::uint32_t> aheadRules_;  // the rules the last full look-ahead looked at
  bool aheadQuiet_ = false;
};

template <class Rules>
template <class Include>
WatchedClosure<Rules>::WatchedClosure(const Rules& rules, std::size_t attributeCount,
                                      Include include, Options options)
    : rules_(rules),
      lookAhead_(options.lookAhead),
      members_(attributeCount),
      wanted_(attributeCount),
      waitHead_(attributeCount),
      aheadMissed_(options.lookAhead != 0 ? attributeCount : 0) {
  const std::size_t count = dependencyCount(rules);
  std::vector<char> included(count, 0);
  std::vector<std::uint32_t> uses;  // per attribute: the included left sides holding it
  if (options.start == StartOrder::kRarestName) uses.assign(attributeCount, 0);
  for (std::size_t d = 0; d < count; ++d) {
    if (!include(d)) continue;
    included[d] = 1;
    if (!uses.empty()) {
      for (Attribute a : leftSide(rules, d)) ++uses[a];
    }
  }
  const auto startOf = [&](std::size_t d) -> std::size_t {
    const auto lhs = leftSide(rules, d);
    if (lhs.empty()) return attributeCount;
    Attribute best = lhs.front();
    if (!uses.empty()) {
      for (Attribute a : lhs) {
        if (uses[a] < uses[best]) best = a;
      }
    }
    return best;
  };
  startingOn_ = CompressedIndex<std::uint32_t>::build(attributeCount + 1, [&](auto emit) {
    for (std::size_t d = 0; d < count; ++d) {
      if (included[d]) emit(startOf(d), static_cast<std::uint32_t>(d));
    }
  });
  if (lookAhead_ != 0) {
    giving_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
      for (std::size_t d = 0; d < count; ++d) {
        if (!included[d]) continue;
        for (Attribute b : rightSide(rules, d)) emit(b, static_cast<std::uint32_t>(d));
      }
    });
  }
}

// Inline: called for every name a rule gives, where a call costs as much as the work.
template <class Rules>
inline void WatchedClosure<Rules>::add(Attribute attribute) {
  assert(attribute < members_.size() && "attribute outside the closure's range");
  if (!members_.insert(attribute)) return;
  order_.push_back(attribute);
  if (wanted_.contains(attribute)) {
    assert(missing_ > 0 && "each wanted name joins once");
    --missing_;
    aheadQuiet_ = false;
  }
  if (aheadQuiet_ && aheadMissed_.contains(attribute)) aheadQuiet_ = false;
}

template <class Rules>
template <class Allow>
auto WatchedClosure<Rules>::look(std::uint32_t rule, bool wait, Allow& allow) -> Attribute {
  if (done()) return kFired;
  assert(budget_ > 0 && "a look spends budget that is left");
  --budget_;
  if (!allow(rule)) return kAllMissing;
  for (Attribute a : leftSide(rules_, rule)) {
    if (members_.contains(a)) continue;
    if (!wait) return a;
    // A member's chain is walked once, when it leaves the queue: a rule waits on a name still
    // missing, so that it is looked at again once that name joins.
    waits_.push_back({rule, waitHead_.get(a)});
    waitHead_.set(a, static_cast<std::uint32_t>(waits_.size()));
    return a;
  }
  const auto begin = static_cast<std::uint32_t>(order_.size());
  for (Attribute b : rightSide(rules_, rule)) add(b);
  if (order_.size() != begin) {
    firings_.push_back({rule, begin, static_cast<std::uint32_t>(order_.size())});
  }
  return kFired;
}

template <class Rules>
template <class Allow>
void WatchedClosure<Rules>::lookAhead(std::span<const Attribute> wanted, Allow& allow) {
  if (aheadQuiet_) {
    // Each look still spends its unit and asks the filter; only the left side is not read again.
    for (std::uint32_t rule : aheadRules_) {
      if (budget_ == 0) return;
      --budget_;
      allow(rule);
    }
    return;
  }
  aheadMissed_.clear();
  aheadRules_.clear();
  bool quiet = true;
  for (Attribute t : wanted) {
    if (members_.contains(t) || giving_[t].size() > lookAhead_) continue;
    for (std::uint32_t rule : giving_[t]) {
      if (done()) return;
      const Attribute missed = look(rule, false, allow);
      aheadRules_.push_back(rule);
      if (missed == kFired) {
        quiet = false;
      } else if (missed != kAllMissing) {
        aheadMissed_.insert(missed);
      }
    }
  }
  // Set last: the names a firing adds must not end a quiet spell before it starts.
  aheadQuiet_ = quiet;
}

template <class Rules>
template <class Allow>
typename WatchedClosure<Rules>::End WatchedClosure<Rules>::compute(
    std::span<const Attribute> start, std::span<const Attribute> wanted, std::uint64_t budget,
    Allow allow) {
  members_.clear();
  order_.clear();
  wanted_.clear();
  waitHead_.clear();
  waits_.clear();
  firings_.clear();
  aheadQuiet_ = false;
  missing_ = 0;
  for (Attribute a : wanted) {
    assert(a < wanted_.size() && "wanted name outside the closure's range");
    missing_ += wanted_.insert(a) ? 1 : 0;
  }
  wantedSome_ = missing_ != 0;
  if (!wantedSome_) missing_ = SIZE_MAX;
  for (Attribute a : start) add(a);
  budget_ = budget;
  const std::size_t free = startingOn_.keyCount() - 1;
  for (std::uint32_t rule : startingOn_[free]) look(rule, true, allow);
  for (std::size_t k = 0; k < order_.size() && !done(); ++k) {
    if (lookAhead_ != 0) lookAhead(wanted, allow);
    const Attribute a = order_[k];
    for (std::uint32_t rule : startingOn_[a]) {
      if (done()) break;
      look(rule, true, allow);
    }
    for (std::uint32_t w = waitHead_.get(a); w != 0 && !done();) {
      const auto [rule, next] = waits_[w - 1];
      look(rule, true, allow);
      w = next;
    }
  }
  if (wantedSome_ && missing_ == 0) return End::kWantedReached;
  return budget_ == 0 ? End::kOutOfBudget : End::kClosed;
}

}  // namespace fdp
