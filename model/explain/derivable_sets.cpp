// Derivable sets of lost dependencies, grown on top of one another along a stack of layers.
#include "model/explain/derivable_sets.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "model/core/internal/strong_components.h"
#include "model/preservation/step_reach.h"

namespace fdp {

namespace {

// A derivable set of this many names or more may cite another's instead of listing it again.
constexpr std::size_t kShortestCitedSet = 16;
// Citing costs about as much as a few names: the cited set must hold at least this many.
constexpr std::size_t kShortestCited = kShortestCitedSet / 2;

}  // namespace

std::vector<std::uint32_t> dependencyComponents(const Decomposition& record) {
  const std::size_t names = record.names().size();
  const std::size_t dependencies = record.dependencyCount();
  // Names, then one node per dependency between its left side and its right side.
  const auto graph = CompressedIndex<std::uint32_t>::build(names + dependencies, [&](auto emit) {
    for (std::size_t d = 0; d < dependencies; ++d) {
      const auto node = static_cast<std::uint32_t>(names + d);
      for (AttributeId a : record.lhsIds(d)) emit(a, node);
      for (AttributeId b : record.rhsIds(d)) emit(node, b);
    }
  });
  std::vector<std::uint32_t> component = strongComponents(graph);
  component.resize(names);
  return component;
}

DerivableSets::DerivableSets(const Decomposition& record, std::span<const char> asked,
                             std::span<const Rank> rankOf,
                             std::span<const std::uint32_t> components)
    : record_(record),
      rankOf_(rankOf),
      schemasOf_(schemasByAttribute(record)),
      component_(components),
      closure_(record),
      reached_(record),
      state_(record.dependencyCount(), State::kNotAsked),
      stored_(record.dependencyCount()),
      layerOf_(record.names().size(), 0),
      layerFor_(record.dependencyCount(), 0),
      grown_(record.names().size()),
      queued_(record.schemaCount()),
      wanted_(record.names().size()) {
  const std::size_t names = record.names().size();
  const std::size_t dependencies = record.dependencyCount();
  closure_.compute({});
  for (AttributeId a : closure_.members()) {
    if (!schemasOf_[a].empty()) free_.push_back(a);
  }
  idOf_.resize(names);
  for (AttributeId a = 0; a < names; ++a) idOf_[rankOf[a]] = a;
  std::vector<std::uint32_t> work;
  for (std::size_t d = 0; d < dependencies; ++d) {
    if (!asked[d]) continue;
    state_[d] = State::kWaiting;
  }
  for (std::size_t d = 0; d < dependencies; ++d) {
    if (state_[d] != State::kWaiting) continue;
    work.push_back(static_cast<std::uint32_t>(d));
    state_[d] = State::kGrowing;
    // A dependency on the work list waits for the one above it, then grows on top of it.
    bool onTop = false;
    while (!work.empty()) {
      const std::uint32_t u = work.back();
      const Outcome outcome = grow(u, onTop);
      switch (outcome.kind) {
        case Outcome::Kind::kGrown:
          store(u, onTop);
          state_[u] = State::kGrown;
          work.pop_back();
          onTop = true;
          break;
        case Outcome::Kind::kGiveWay:
          work.push_back(outcome.which);
          state_[outcome.which] = State::kGrowing;
          onTop = false;
          break;
        case Outcome::Kind::kOnTop:
          restore(outcome.which);
          onTop = true;
          break;
      }
    }
  }
}

// Grows the set of `dependency`, on top of the stack's last layer when `onTop`. Gives way to a
// waiting dependency whose left side it reaches, and, not yet on top, starts again on top of a
// set on the stack whose left side it reaches.
DerivableSets::Outcome DerivableSets::grow(std::uint32_t dependency, bool onTop) {
  grown_.clear();
  added_.clear();
  queued_.clear();
  queue_.clear();
  reached_.clear();
  std::optional<Outcome> stop;
  // Counts `a` towards the left sides holding it; true to stop.
  const auto arrive = [&](AttributeId a) {
    reached_.insert(a);
    return reached_.visitCompleted(a, [&](std::uint32_t other) {
      if (other == dependency) return false;
      if (state_[other] == State::kWaiting) {
        stop = Outcome{Outcome::Kind::kGiveWay, other};
        return true;
      }
      // A grown set not on the stack, with much more than the one this grows on: on top of
      // it instead. Each switch at least doubles the base, so there are few.
      if (state_[other] == State::kGrown &&
          (!onTop || (layerFor_[other] == 0 && stored_[other].size > 2 * stack_.back().size))) {
        stop = Outcome{Outcome::Kind::kOnTop, other};
        return true;
      }
      return false;
    });
  };
  const auto add = [&](AttributeId a) {
    if (inSet(a, onTop)) return false;
    grown_.insert(a);
    added_.push_back(a);
    for (std::uint32_t s : schemasOf_[a]) {
      if (queued_.insert(s)) queue_.push_back(s);
    }
    return arrive(a);
  };
  for (AttributeId a : record_.lhsIds(dependency)) {
    if (inSet(a, onTop) ? arrive(a) : add(a)) return *stop;
  }
  if (!onTop) {
    for (AttributeId a : free_) {
      if (add(a)) return *stop;
    }
  }
  for (std::size_t next = 0; next < queue_.size(); ++next) {
    const std::uint32_t schema = queue_[next];
    queued_.erase(schema);
    step(schema, onTop);
    for (AttributeId a : gained_) {
      if (add(a)) return *stop;
    }
  }
  return {};
}

// One schema step: the names of the schema outside the set that the closure of those inside it
// holds, into gained_. A name no name inside reaches in the dependency graph is not looked for.
void DerivableSets::step(std::uint32_t schema, bool onTop) {
  gained_.clear();
  from_.clear();
  std::uint32_t highest = 0;
  const auto names = record_.schemaIds(schema);
  for (AttributeId a : names) {
    if (!inSet(a, onTop)) continue;
    from_.push_back(a);
    highest = std::max(highest, component_[a]);
  }
  if (from_.empty()) return;
  const bool small = StepClosures::fits(names.size());
  std::uint64_t fromBits = 0;
  if (small) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (inSet(names[i], onTop)) fromBits |= std::uint64_t{1} << i;
    }
    if (const std::uint64_t* known = stepClosures_.find(schema, fromBits)) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if ((*known & ~fromBits) >> i & 1) gained_.push_back(names[i]);
      }
      return;
    }
  }
  wanted_.clear();
  std::size_t wanted = 0;
  for (AttributeId a : names) {
    if (inSet(a, onTop) || component_[a] > highest) continue;
    wanted += wanted_.insert(a) ? 1 : 0;
  }
  if (wanted == 0) return;
  closure_.computeUntil(from_, [&](AttributeId a) {
    if (!wanted_.contains(a)) return false;
    gained_.push_back(a);
    return --wanted == 0;
  });
  // Whatever was not looked for lies outside the closure: what it gained is all of it.
  if (small) {
    std::uint64_t bits = fromBits;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (std::find(gained_.begin(), gained_.end(), names[i]) != gained_.end()) {
        bits |= std::uint64_t{1} << i;
      }
    }
    stepClosures_.remember(schema, fromBits, bits);
  }
}

void DerivableSets::store(std::uint32_t dependency, bool onTop) {
  Stored& out = stored_[dependency];
  const std::size_t below = onTop ? stack_.back().size : 0;
  const std::size_t size = below + added_.size();
  out.size = static_cast<std::uint32_t>(size);
  out.listed = pool_.size();
  const bool cites = onTop && below >= kShortestCited && size >= kShortestCitedSet;
  if (cites) out.of = stack_.back().dependency;
  for (AttributeId a : added_) pool_.push_back(rankOf_[a]);
  if (onTop && !cites) {
    for (AttributeId a : layerNames_) pool_.push_back(rankOf_[a]);
  }
  std::sort(pool_.begin() + static_cast<std::ptrdiff_t>(out.listed), pool_.end());
  out.unreachable = pool_.size();
  // Right sides are in name order: what is left out ascends in rank.
  for (AttributeId a : record_.rhsIds(dependency)) {
    if (!inSet(a, onTop)) pool_.push_back(rankOf_[a]);
  }
  out.end = pool_.size();
  // A set grown from scratch starts the stack again.
  if (!onTop) truncate(0);
  stack_.push_back({dependency, layerNames_.size(), size});
  const auto layer = static_cast<std::uint32_t>(stack_.size());
  layerFor_[dependency] = layer;
  for (AttributeId a : added_) {
    layerNames_.push_back(a);
    layerOf_[a] = layer;
  }
}

void DerivableSets::truncate(std::size_t layers) {
  while (stack_.size() > layers) {
    const Layer& top = stack_.back();
    for (std::size_t i = top.begin; i < layerNames_.size(); ++i) layerOf_[layerNames_[i]] = 0;
    layerNames_.resize(top.begin);
    layerFor_[top.dependency] = 0;
    stack_.pop_back();
  }
}

void DerivableSets::restore(std::uint32_t dependency) {
  if (layerFor_[dependency] != 0) {
    truncate(layerFor_[dependency]);
    return;
  }
  truncate(0);
  std::vector<std::uint32_t> chain;
  for (std::uint32_t d = dependency; d != kNone; d = stored_[d].of) chain.push_back(d);
  for (std::size_t i = chain.size(); i-- > 0;) {
    const Stored& s = stored_[chain[i]];
    stack_.push_back({chain[i], layerNames_.size(), s.size});
    const auto layer = static_cast<std::uint32_t>(stack_.size());
    layerFor_[chain[i]] = layer;
    for (std::size_t p = s.listed; p < s.unreachable; ++p) {
      const AttributeId a = idOf_[pool_[p]];
      layerNames_.push_back(a);
      layerOf_[a] = layer;
    }
  }
}

DerivableSets::Set DerivableSets::operator[](std::size_t dependency) const {
  const Stored& s = stored_[dependency];
  Set out;
  if (s.of != kNone) out.of = s.of;
  out.listed = {pool_.data() + s.listed, s.unreachable - s.listed};
  out.unreachable = {pool_.data() + s.unreachable, s.end - s.unreachable};
  out.size = s.size;
  return out;
}

RankSet DerivableSets::whole(std::size_t dependency) const {
  RankSet out;
  for (std::optional<std::size_t> d = dependency; d;) {
    const Set set = (*this)[*d];
    out.insert(out.end(), set.listed.begin(), set.listed.end());
    d = set.of;
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace fdp
