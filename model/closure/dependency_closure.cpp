/*
 * Builds the tables behind two closure engines over a dependency list and keeps up the landmark, a
 * closed set that one of them adds whole. The constructors flatten the rules into per-attribute
 * indexes and left-side counts, which the walks in the header read. For a landmark, setLandmark
 * marks the changeable rules and buildLandmark closes the seed under the steady ones through grow,
 * which counts left sides down in outside_. Later, fix turns a changeable rule steady and extends
 * the same state. The last two functions choose a seed from the one-name left sides.
 */
#include "model/closure/dependency_closure.h"

#include <algorithm>
#include <cassert>

#include "model/core/internal/strong_components.h"

namespace fdp {

DependencyClosure::DependencyClosure(const DependencyList& rules, std::size_t attributeCount)
    : missing_(rules.size()), members_(attributeCount), order_(attributeCount + 1) {
  rule_.reserve(rules.size());
  for (std::size_t d = 0; d < rules.size(); ++d) {
    const auto rhs = rules.rhs(d);
    const auto begin = static_cast<std::uint32_t>(rhsData_.size());
    rhsData_.insert(rhsData_.end(), rhs.begin(), rhs.end());
    // The size shares its word with kOff in the top bit, so a rule starts switched on. Right sides
    // {3, 5} and {2} get the ranges [0, 2) and [2, 3).
    rule_.push_back({static_cast<std::uint32_t>(rules.lhs(d).size()), begin,
                     static_cast<std::uint32_t>(rhsData_.size())});
  }
  uses_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&rules](auto emit) {
    for (std::size_t d = 0; d < rules.size(); ++d) {
      for (Rank a : rules.lhs(d)) emit(a, static_cast<std::uint32_t>(d));
    }
  });
  // These rules appear under no attribute in uses_, so the walk would never meet them; compute
  // fires them itself.
  for (std::size_t d = 0; d < rules.size(); ++d) {
    if (rules.lhs(d).empty()) freeRules_.push_back(static_cast<std::uint32_t>(d));
  }
}

LandmarkClosure::LandmarkClosure(const DependencyList& rules, std::size_t attributeCount)
    : rules_(rules),
      groupOf_(rules.size(), 0),
      position_(rules.size(), 0),
      flags_(rules.size(), kOn),
      landmark_(attributeCount),
      entries_(attributeCount),
      seed_(attributeCount),
      members_(attributeCount) {
  std::vector<std::uint32_t> byLhs(rules.size());
  for (std::size_t d = 0; d < rules.size(); ++d) byLhs[d] = static_cast<std::uint32_t>(d);
  const auto lhsLess = leftSideLess(rules);
  // A list sorted by left side, as covers are, needs no sorting.
  if (!std::is_sorted(byLhs.begin(), byLhs.end(), lhsLess)) {
    std::stable_sort(byLhs.begin(), byLhs.end(), lhsLess);
  }
  std::vector<std::uint32_t> first;  // per group: its first rule
  for (std::size_t i = 0; i < byLhs.size(); ++i) {
    // In sorted order, a neighbour that is not less has an equal left side. Left sides {1}, {1},
    // {2} give groups 0, 0, 1.
    if (i == 0 || lhsLess(byLhs[i - 1], byLhs[i])) first.push_back(byLhs[i]);
    groupOf_[byLhs[i]] = static_cast<std::uint32_t>(first.size() - 1);
  }
  rhsBegin_.push_back(0);
  for (std::size_t at = 0; at < byLhs.size(); ++at) {
    const std::uint32_t d = byLhs[at];
    position_[d] = static_cast<std::uint32_t>(at);
    if (at == 0 || groupOf_[d] != groupOf_[byLhs[at - 1]]) {
      groupBegin_.push_back(static_cast<std::uint32_t>(at));
    }
    rhsData_.insert(rhsData_.end(), rules.rhs(d).begin(), rules.rhs(d).end());
    rhsBegin_.push_back(static_cast<std::uint32_t>(rhsData_.size()));
  }
  // Closes the last group, so that groupBegin_[g + 1] can be read for every g. Groups of two rules
  // and one rule give 0, 2, 3.
  groupBegin_.push_back(static_cast<std::uint32_t>(byLhs.size()));
  for (std::uint32_t d : first) {
    groupSize_.push_back(static_cast<std::uint32_t>(rules.lhs(d).size()));
    if (rules.lhs(d).empty()) freeGroups_.push_back(groupOf_[d]);
  }
  // A group is entered once per name, through its first rule, however many rules share the left
  // side; the countdowns rely on that.
  uses_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::size_t g = 0; g < first.size(); ++g) {
      for (Rank a : rules.lhs(first[g])) emit(a, static_cast<std::uint32_t>(g));
    }
  });
  unitDeriving_ = CompressedIndex<std::uint32_t>::build(attributeCount, [&rules](auto emit) {
    for (std::size_t d = 0; d < rules.size(); ++d) {
      if (rules.lhs(d).size() != 1) continue;
      for (Rank a : rules.rhs(d)) emit(a, static_cast<std::uint32_t>(d));
    }
  });
  outside_.assign(first.size(), 0);
  missing_.resize(first.size());
}

bool LandmarkClosure::setLandmark(std::span<const Rank> seed,
                                  std::span<const std::uint32_t> changeable,
                                  std::size_t minimumSize) {
  // The old marks go first: changeableRules_ is the only list of them and is overwritten next.
  for (std::uint32_t d : changeableRules_) setChangeable(d, false);
  changeableRules_.assign(changeable.begin(), changeable.end());
  for (std::uint32_t d : changeableRules_) {
    assert(d < rules_.size() && "no such dependency");
    setChangeable(d, true);
  }
  return buildLandmark(seed, minimumSize);
}

void LandmarkClosure::clearLandmark() {
  // Unlike forgetLandmark alone, this also drops the changeable marks. buildLandmark starts with
  // forgetLandmark because the marks just set must survive.
  forgetLandmark();
  for (std::uint32_t d : changeableRules_) setChangeable(d, false);
  changeableRules_.clear();
}

void LandmarkClosure::forgetLandmark() {
  landmark_.clear();
  entries_.clear();
  seed_.clear();
  landmarkSize_ = 0;
  seedSize_ = 0;
  entryCount_ = 0;
  pending_.clear();
}

bool LandmarkClosure::inLandmark(std::span<const Rank> attributes) const {
  return std::all_of(attributes.begin(), attributes.end(),
                     [this](Rank a) { return landmark_.contains(a); });
}

// The caller has already put the names of `found` into landmark_. The vector is both the queue and
// the tally added to landmarkSize_, so it may hold only names that were new.
void LandmarkClosure::grow(std::vector<Rank>& found) {
  // A group whose left side the landmark now holds fires its steady rules; its changeable ones
  // that would add something wait in pending_.
  const auto add = [&](std::span<const Rank> attributes) {
    work_ += attributes.size();
    for (Rank a : attributes) {
      if (landmark_.insert(a)) found.push_back(a);
    }
  };
  for (std::size_t next = 0; next < found.size(); ++next) {
    for (std::uint32_t g : uses_[found[next]]) {
      ++work_;
      assert(outside_[g] != 0 && "a group's left side enters the landmark once per name");
      if (--outside_[g] != 0) continue;
      for (std::uint32_t at = groupBegin_[g]; at < groupBegin_[g + 1]; ++at) {
        ++work_;
        // Flags of exactly kOn mean on and not changeable. A changeable rule waits even while
        // switched off, since it may be switched on under this landmark; a steady rule that is off
        // is dropped.
        if (flags_[at] == kOn) {
          add(rhsAt(at));
        } else if ((flags_[at] & kChangeable) && !inLandmark(rhsAt(at))) {
          pending_.push_back(at);
        }
      }
    }
  }
  landmarkSize_ += found.size();
}

bool LandmarkClosure::buildLandmark(std::span<const Rank> seed, std::size_t minimumSize) {
  forgetLandmark();
  for (Rank a : seed) {
    assert(a < seed_.size() && "seed outside the engine's range");
    // Repeated names count once: seed {4, 4} has size 1, so seedReached_ can still match it.
    seedSize_ += seed_.insert(a) ? 1 : 0;
  }
  for (std::size_t g = 0; g < groupSize_.size(); ++g) outside_[g] = groupSize_[g];
  work_ += groupSize_.size();
  std::vector<Rank> found;
  for (Rank a : seed) {
    if (landmark_.insert(a)) found.push_back(a);
  }
  // Groups with an empty left side are in no uses_ list, so grow cannot reach them.
  for (std::uint32_t g : freeGroups_) {
    for (std::uint32_t at = groupBegin_[g]; at < groupBegin_[g + 1]; ++at) {
      if (flags_[at] != kOn) continue;
      for (Rank a : rhsAt(at)) {
        if (landmark_.insert(a)) found.push_back(a);
      }
    }
  }
  grow(found);
  // Size 0 stands for having no landmark, so an empty closure is refused even when minimumSize is
  // 0.
  if (landmarkSize_ < minimumSize || landmarkSize_ == 0) {
    clearLandmark();
    return false;
  }
  // Changeable rules of the empty left side.
  for (std::uint32_t g : freeGroups_) {
    for (std::uint32_t at = groupBegin_[g]; at < groupBegin_[g + 1]; ++at) {
      if ((flags_[at] & kChangeable) && !inLandmark(rhsAt(at))) pending_.push_back(at);
    }
  }
  // Entries: backwards from a one-name seed along one-name left sides.
  if (seedSize_ == 1) addEntry(seed.front());
  return true;
}

// Walks rules backwards: with entry 5 and steady rules 3 -> 5 and 7 -> 3, first 3 and then 7
// become entries. Changeable or switched-off rules are passed over, as an entry must bring the
// landmark whatever is switched later.
void LandmarkClosure::addEntry(Rank attribute) {
  if (!entries_.insert(attribute)) return;
  ++entryCount_;
  std::vector<Rank> queue{attribute};
  for (std::size_t next = 0; next < queue.size(); ++next) {
    for (std::uint32_t d : unitDeriving_[queue[next]]) {
      ++work_;
      const Rank from = rules_.lhs(d).front();
      if (isSteady(d) && entries_.insert(from)) {
        ++entryCount_;
        queue.push_back(from);
      }
    }
  }
}

void LandmarkClosure::fix(std::size_t rule) {
  assert(rule < rules_.size() && "no such dependency");
  if (!isChangeable(rule) || !isEnabled(rule)) return;
  // Must come before addEntry and grow, which follow or fire a rule only when it is steady.
  setChangeable(rule, false);
  if (landmarkSize_ == 0) return;
  const auto lhs = rules_.lhs(rule);
  if (seedSize_ == 1 && lhs.size() == 1) {
    const auto rhs = rules_.rhs(rule);
    // A right side that gives an entry makes the one name on the left an entry too, along with
    // whatever leads to it.
    if (std::any_of(rhs.begin(), rhs.end(), [this](Rank a) { return entries_.contains(a); })) {
      addEntry(lhs.front());
    }
  }
  // Part of the left side is still outside the landmark. Should a later grow bring the count to 0,
  // the rule fires there as a steady one.
  if (outside_[groupOf_[rule]] != 0) return;
  std::vector<Rank> found;
  for (Rank a : rules_.rhs(rule)) {
    if (landmark_.insert(a)) found.push_back(a);
  }
  grow(found);
}

bool setComponentLandmark(LandmarkClosure& closure, const DependencyList& rules,
                          std::size_t attributeCount) {
  const RankSet seeds = largestUnitComponent(rules, attributeCount);
  // Returning here leaves an earlier landmark standing, whereas a closure that setLandmark finds
  // too small clears it.
  if (seeds.empty()) return false;
  const Rank seed[] = {seeds.front()};
  return closure.setLandmark(seed, std::span<const std::uint32_t>(), kMinLandmarkSize);
}

RankSet largestUnitComponent(const DependencyList& rules, std::size_t attributeCount) {
  const auto edges = unitGraph(rules, attributeCount);
  if (edges.size() == 0) return {};
  return largestComponent(strongComponents(edges));
}

}  // namespace fdp
