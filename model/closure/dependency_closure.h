// Attribute closure over any list of dependencies in time linear in the list, with dependencies
// that can be switched off, an early stop, and a record of which dependency added what; and
// closures that take one large closed set whole instead of walking it each time.
// model/closure: attribute closure over a record (closure_engine.h) or over any rule list (here).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"

namespace fdp {

/// The engine keeps its own copy of what it reads of the list. A new closure costs nothing to
/// start.
class DependencyClosure {
 public:
  DependencyClosure(const DependencyList& rules, std::size_t attributeCount);

  /// Starts a new closure of `start`. `stop(a)` is asked after each dependency (and after the
  /// start) for every attribute that joined; once it returns true the computation pauses with a
  /// part of the closure, which resume() can finish.
  template <class Stop>
  void compute(std::span<const Rank> start, Stop stop);
  void compute(std::span<const Rank> start) {
    compute(start, [](Rank) { return false; });
  }
  /// Continues a paused closure, or adds `attribute` to a finished one and closes again.
  template <class Stop>
  void extend(std::span<const Rank> attributes, Stop stop);
  void extend(std::span<const Rank> attributes) {
    extend(attributes, [](Rank) { return false; });
  }

  bool contains(Rank attribute) const { return members_.contains(attribute); }
  /// The members in the order they joined.
  std::span<const Rank> members() const { return {order_.data(), joined_}; }

  /// A switched-off dependency never fires; all start switched on.
  void setEnabled(std::size_t rule, bool enabled) {
    assert(rule < rule_.size() && "no such dependency");
    std::uint32_t& need = rule_[rule].need;
    need = enabled ? need & ~kOff : need | kOff;
  }

  /// A dependency that fired and the members it added: members()[begin, end).
  struct Firing {
    std::size_t rule = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  /// Kept only while recording is on; cleared by compute.
  void recordFirings(bool on) { recording_ = on; }
  std::span<const Firing> firings() const { return firings_; }

  /// Elementary steps taken by every computation so far: the unit work budgets count in.
  std::uint64_t work() const { return work_; }

 private:
  template <class Stop>
  void run(Stop stop);
  template <class Stop>
  bool enter(std::span<const Rank> attributes, Stop stop, std::size_t rule);

  // Per rule, in one place so that the walk reads it at once: its left side's size, with kOff
  // set while it is switched off, and where its right side lies in rhsData_.
  static constexpr std::uint32_t kOff = std::uint32_t{1} << 31;
  struct Rule {
    std::uint32_t need = 0;
    std::uint32_t rhsBegin = 0;
    std::uint32_t rhsEnd = 0;
  };
  std::span<const Rank> rhsOf(const Rule& rule) const {
    return {rhsData_.data() + rule.rhsBegin, rule.rhsEnd - rule.rhsBegin};
  }
  std::vector<Rule> rule_;
  std::vector<Rank> rhsData_;
  CompressedIndex<std::uint32_t> uses_;   // per attribute: the rules whose left side holds it
  std::vector<std::uint32_t> freeRules_;  // rules with an empty left side
  StampedValues<std::uint32_t> missing_;  // per rule: left-side attributes not yet reached
  StampedSet members_;
  // Room for every attribute and one more, so that a name is written before the test: members_
  // decides whether the count joined_ moves past it.
  std::vector<Rank> order_;
  std::size_t joined_ = 0;
  std::size_t next_ = 0;  // order_[next_..joined_) still have their rules to count
  std::vector<Firing> firings_;
  bool recording_ = false;
  bool stopped_ = false;
  std::uint64_t work_ = 0;
};

template <class Stop>
bool DependencyClosure::enter(std::span<const Rank> attributes, Stop stop, std::size_t rule) {
  const std::size_t begin = joined_;
  work_ += attributes.size();
  Rank* const order = order_.data();
  std::size_t joined = joined_;
  for (Rank a : attributes) {
    assert(a < members_.size() && "attribute outside the engine's range");
    // Whether a name is new follows no pattern on many inputs: no branch to guess.
    order[joined] = a;
    joined += members_.add(a);
  }
  joined_ = joined;
  if (recording_ && rule != static_cast<std::size_t>(-1) && joined != begin) {
    firings_.push_back({rule, begin, joined});
  }
  for (std::size_t i = begin; i < joined; ++i) {
    if (stop(order[i])) stopped_ = true;
  }
  return stopped_;
}

template <class Stop>
void DependencyClosure::run(Stop stop) {
  stopped_ = false;
  while (next_ < joined_) {
    const Rank a = order_[next_++];
    for (std::uint32_t d : uses_[a]) {
      ++work_;
      const Rule& rule = rule_[d];
      const std::uint32_t need = rule.need;
      if (need & kOff) continue;
      // Each member is walked once, so a one-name left side is complete when its name is.
      if (need != 1) {
        std::uint32_t& left = missing_.at(d, need);
        assert(left != 0 && "a rule counts each left-side member once");
        if (--left != 0) continue;
      }
      if (enter(rhsOf(rule), stop, d)) return;
    }
  }
}

template <class Stop>
void DependencyClosure::compute(std::span<const Rank> start, Stop stop) {
  members_.clear();
  missing_.clear();
  joined_ = 0;
  firings_.clear();
  next_ = 0;
  stopped_ = false;
  const auto never = [](Rank) { return false; };
  for (std::uint32_t d : freeRules_) {
    if (!(rule_[d].need & kOff)) enter(rhsOf(rule_[d]), never, d);
  }
  enter(start, never, static_cast<std::size_t>(-1));
  for (Rank a : members()) stopped_ = stop(a) || stopped_;
  if (!stopped_) run(stop);
}

template <class Stop>
void DependencyClosure::extend(std::span<const Rank> attributes, Stop stop) {
  stopped_ = false;
  if (enter(attributes, stop, static_cast<std::size_t>(-1))) return;
  run(stop);
}

/// Closures that take a landmark whole: the closure of a seed set, computed once. A closure that
/// comes to hold the seed holds the whole landmark, so it adds it at once and goes on only among
/// the attributes outside it. On inputs where most closures end in one large set this turns each
/// closure from a walk of the whole list into a walk of what lies outside that set. Dependencies
/// with equal left sides share one count, so splitting right sides costs the walk nothing.
/// The list must outlive the engine and stay unchanged.
class LandmarkClosure {
 public:
  LandmarkClosure(const DependencyList& rules, std::size_t attributeCount);

  /// All dependencies start switched on. While a landmark stands only changeable ones may be
  /// switched: the landmark holds what the others gave when it was built.
  void setEnabled(std::size_t rule, bool enabled) {
    assert(rule < position_.size() && "no such dependency");
    assert((landmarkSize_ == 0 || isChangeable(rule) || isEnabled(rule) == enabled) &&
           "only changeable dependencies may be switched while a landmark stands");
    char& flags = flags_[position_[rule]];
    flags = static_cast<char>(enabled ? flags | kOn : flags & ~kOn);
  }
  bool isEnabled(std::size_t rule) const {
    assert(rule < position_.size() && "no such dependency");
    return (flags_[position_[rule]] & kOn) != 0;
  }

  /// Makes the closure of `seed` the landmark, under the dependencies switched on now except
  /// those for which `mayChange(rule)` holds; until the next call only those may be switched on
  /// or off. An attribute that reaches a one-name seed through dependencies with one-name left
  /// sides (none of them changeable) brings the landmark with it, as does the whole seed. A
  /// closure of fewer than `minimumSize` attributes would not pay for its upkeep: then there is
  /// no landmark, and the result is false.
  template <class MayChange>
  bool setLandmark(std::span<const Rank> seed, MayChange mayChange, std::size_t minimumSize = 0);
  /// The same with the changeable dependencies listed, in time that does not grow with the list
  /// of all dependencies.
  bool setLandmark(std::span<const Rank> seed, std::span<const std::uint32_t> changeable,
                   std::size_t minimumSize = 0);
  void clearLandmark();
  std::size_t landmarkSize() const { return landmarkSize_; }
  /// The attributes that bring the landmark with them (the seed's own included).
  std::size_t entryCount() const { return entryCount_; }
  bool inLandmark(Rank attribute) const {
    return landmarkSize_ != 0 && landmark_.contains(attribute);
  }
  /// A changeable dependency that is switched on stays on from now: the landmark takes in what
  /// it adds. Ends the closure computed last.
  void fix(std::size_t rule);

  /// Starts a new closure of `start`. `join(a)` is told of each attribute the first time it
  /// joins, `joinLandmark()` once when the landmark joins (its attributes that had not joined
  /// yet are not told one by one); once either returns true the computation pauses.
  template <class Join, class JoinLandmark>
  void compute(std::span<const Rank> start, Join join, JoinLandmark joinLandmark);
  void compute(std::span<const Rank> start) {
    compute(
        start, [](Rank) { return false; }, [] { return false; });
  }
  /// Continues a paused closure, or adds `attributes` to a finished one and closes again.
  template <class Join, class JoinLandmark>
  void extend(std::span<const Rank> attributes, Join join, JoinLandmark joinLandmark);
  void extend(std::span<const Rank> attributes) {
    extend(
        attributes, [](Rank) { return false; }, [] { return false; });
  }
  /// Whether the closure of `start` holds `target`; stops as soon as it does.
  bool reaches(std::span<const Rank> start, Rank target) {
    compute(
        start, [target](Rank a) { return a == target; },
        [this, target] { return contains(target); });
    return contains(target);
  }

  bool contains(Rank attribute) const {
    return members_.contains(attribute) || (based_ && landmark_.contains(attribute));
  }
  /// The number of members.
  std::size_t size() const { return order_.size() + (based_ ? landmarkSize_ : 0); }
  /// Whether the landmark has joined.
  bool holdsLandmark() const { return based_; }

  /// Elementary steps taken so far, building landmarks included.
  std::uint64_t work() const { return work_; }

 private:
  template <class Join, class JoinLandmark>
  void run(Join join, JoinLandmark joinLandmark);
  template <class Join>
  void enter(std::span<const Rank> attributes, Join join);
  template <class Join>
  void fire(std::uint32_t group, Join join);
  template <class Join, class JoinLandmark>
  bool takeLandmark(Join join, JoinLandmark joinLandmark);
  bool buildLandmark(std::span<const Rank> seed, std::size_t minimumSize);
  void grow(std::vector<Rank>& found);
  void forgetLandmark();
  void addEntry(Rank attribute);
  bool inLandmark(std::span<const Rank> attributes) const;
  bool isSteady(std::size_t rule) const { return flags_[position_[rule]] == kOn; }
  bool isChangeable(std::size_t rule) const { return (flags_[position_[rule]] & kChangeable) != 0; }
  void setChangeable(std::size_t rule, bool changeable) {
    char& flags = flags_[position_[rule]];
    flags = static_cast<char>(changeable ? flags | kChangeable : flags & ~kChangeable);
  }
  std::span<const Rank> rhsAt(std::uint32_t at) const {
    return {rhsData_.data() + rhsBegin_[at], rhsBegin_[at + 1] - rhsBegin_[at]};
  }

  const DependencyList& rules_;
  // Rules with one left side form a group, counted once: its left side, its rules. The rules lie
  // group by group, so that a group's switches and right sides are read in one sweep: the rule
  // at place p is switched by flags_[p] and adds rhsData_[rhsBegin_[p], rhsBegin_[p + 1]).
  static constexpr char kOn = 1;
  static constexpr char kChangeable = 2;
  std::vector<std::uint32_t> groupOf_;
  std::vector<std::uint32_t> groupBegin_;  // per group: its first place; one more at the end
  std::vector<std::uint32_t> position_;    // per rule: its place
  std::vector<std::uint32_t> rhsBegin_;
  std::vector<Rank> rhsData_;
  std::vector<char> flags_;
  std::vector<std::uint32_t> groupSize_;  // names on the group's left side
  CompressedIndex<std::uint32_t> uses_;   // per attribute: the groups whose left side holds it
  CompressedIndex<std::uint32_t> unitDeriving_;  // per attribute: one-name left sides giving it
  std::vector<std::uint32_t> freeGroups_;        // with an empty left side: none or one
  std::vector<std::uint32_t> changeableRules_;   // those that may change while the landmark stands

  StampedSet landmark_;
  std::size_t landmarkSize_ = 0;
  StampedSet entries_;  // attributes whose closure holds the landmark
  std::size_t entryCount_ = 0;
  StampedSet seed_;
  std::size_t seedSize_ = 0;
  std::vector<std::uint32_t> outside_;  // per group: left-side attributes outside the landmark
  // The places of changeable rules whose left side is in the landmark and right side is not.
  std::vector<std::uint32_t> pending_;

  StampedValues<std::uint32_t> missing_;  // per group: left-side attributes not yet reached
  StampedSet members_;                    // outside the landmark once it has joined
  std::vector<Rank> order_;
  std::size_t next_ = 0;
  std::size_t seedReached_ = 0;
  bool based_ = false;      // the landmark has joined
  bool switching_ = false;  // an attribute that brings the landmark joined
  bool stopped_ = false;
  std::uint64_t work_ = 0;
};

template <class MayChange>
bool LandmarkClosure::setLandmark(std::span<const Rank> seed, MayChange mayChange,
                                  std::size_t minimumSize) {
  changeableRules_.clear();
  for (std::size_t d = 0; d < rules_.size(); ++d) {
    setChangeable(d, mayChange(d));
    if (isChangeable(d)) changeableRules_.push_back(static_cast<std::uint32_t>(d));
  }
  return buildLandmark(seed, minimumSize);
}

template <class Join>
void LandmarkClosure::enter(std::span<const Rank> attributes, Join join) {
  work_ += attributes.size();
  for (Rank a : attributes) {
    assert(a < members_.size() && "attribute outside the engine's range");
    if (based_ && landmark_.contains(a)) continue;
    if (!members_.insert(a)) continue;
    order_.push_back(a);
    if (join(a)) stopped_ = true;
    if (!based_ && landmarkSize_ != 0 &&
        (entries_.contains(a) || (seed_.contains(a) && ++seedReached_ == seedSize_))) {
      switching_ = true;
    }
  }
}

template <class Join>
void LandmarkClosure::fire(std::uint32_t group, Join join) {
  for (std::uint32_t at = groupBegin_[group]; at < groupBegin_[group + 1]; ++at) {
    ++work_;
    if (flags_[at] & kOn) enter(rhsAt(at), join);
  }
}

template <class Join, class JoinLandmark>
bool LandmarkClosure::takeLandmark(Join join, JoinLandmark joinLandmark) {
  // Restart the count above the landmark: members outside it are walked again against the
  // landmark's own counts, and the changeable rules it would have fired fire now.
  assert(!based_ && landmarkSize_ != 0 && "the landmark joins a closure once");
  switching_ = false;
  based_ = true;
  std::size_t kept = 0;
  for (Rank a : order_) {
    if (!landmark_.contains(a)) order_[kept++] = a;
  }
  order_.resize(kept);
  members_.clear();
  missing_.clear();
  for (Rank a : order_) members_.insert(a);
  work_ += kept;
  next_ = 0;
  if (joinLandmark()) {
    stopped_ = true;
    return true;
  }
  for (std::uint32_t at : pending_) {
    ++work_;
    if (flags_[at] & kOn) enter(rhsAt(at), join);
  }
  return stopped_;
}

template <class Join, class JoinLandmark>
void LandmarkClosure::run(Join join, JoinLandmark joinLandmark) {
  if (switching_ && takeLandmark(join, joinLandmark)) return;
  if (stopped_) return;
  while (next_ < order_.size()) {
    const Rank a = order_[next_++];
    for (std::uint32_t g : uses_[a]) {
      ++work_;
      std::uint32_t& left = missing_.at(g, based_ ? outside_[g] : groupSize_[g]);
      assert(left != 0 && "a group counts each left-side member once");
      if (--left != 0) continue;
      fire(g, join);
      if (switching_) {
        if (takeLandmark(join, joinLandmark)) return;
        break;  // every member is walked again above the landmark
      }
      if (stopped_) return;
    }
  }
}

template <class Join, class JoinLandmark>
void LandmarkClosure::compute(std::span<const Rank> start, Join join, JoinLandmark joinLandmark) {
  members_.clear();
  missing_.clear();
  order_.clear();
  next_ = 0;
  seedReached_ = 0;
  based_ = false;
  stopped_ = false;
  // An empty seed's landmark is part of every closure.
  switching_ = landmarkSize_ != 0 && seedSize_ == 0;
  for (std::uint32_t g : freeGroups_) fire(g, join);
  enter(start, join);
  run(join, joinLandmark);
}

template <class Join, class JoinLandmark>
void LandmarkClosure::extend(std::span<const Rank> attributes, Join join,
                             JoinLandmark joinLandmark) {
  stopped_ = false;
  enter(attributes, join);
  run(join, joinLandmark);
}

/// The attributes most others reach through one-name left sides, ascending: the largest strongly
/// connected part of the graph a -> b over the dependencies a -> ..b... Good landmark seeds.
RankSet largestUnitComponent(const DependencyList& rules, std::size_t attributeCount);

/// A landmark smaller than this saves less than its upkeep costs.
inline constexpr std::size_t kMinLandmarkSize = 16;

/// Makes the closure of the largest one-name strongly connected part of `rules` (the list
/// `closure` was built over) the landmark, with no dependency changeable; every name of that part
/// has the same closure, so any of them seeds it. False when there is none of kMinLandmarkSize.
bool setComponentLandmark(LandmarkClosure& closure, const DependencyList& rules,
                          std::size_t attributeCount);

}  // namespace fdp
