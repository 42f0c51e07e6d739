// Attribute closure over any list of dependencies in time linear in the list, with dependencies
// that can be switched off, an early stop, and a record of which dependency added what.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/compressed_index.h"
#include "model/dependency_list.h"
#include "model/stamped_set.h"

namespace fdp {

/// The list must outlive the engine and stay unchanged. A new closure costs nothing to start.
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
  std::span<const Rank> members() const { return order_; }

  /// A switched-off dependency never fires; all start switched on.
  void setEnabled(std::size_t rule, bool enabled) { enabled_[rule] = enabled ? 1 : 0; }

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

  const DependencyList& rules_;
  CompressedIndex<std::uint32_t> uses_;   // per attribute: the rules whose left side holds it
  std::vector<std::uint32_t> freeRules_;  // rules with an empty left side
  std::vector<char> enabled_;
  StampedValues<std::uint32_t> missing_;  // per rule: left-side attributes not yet reached
  StampedSet members_;
  std::vector<Rank> order_;
  std::size_t next_ = 0;  // order_[next_..] still have their rules to count
  std::vector<Firing> firings_;
  bool recording_ = false;
  bool stopped_ = false;
  std::uint64_t work_ = 0;
};

template <class Stop>
bool DependencyClosure::enter(std::span<const Rank> attributes, Stop stop, std::size_t rule) {
  const std::size_t begin = order_.size();
  work_ += attributes.size();
  for (Rank a : attributes) {
    if (members_.insert(a)) order_.push_back(a);
  }
  if (recording_ && rule != static_cast<std::size_t>(-1) && order_.size() != begin) {
    firings_.push_back({rule, begin, order_.size()});
  }
  for (std::size_t i = begin; i < order_.size(); ++i) {
    if (stop(order_[i])) stopped_ = true;
  }
  return stopped_;
}

template <class Stop>
void DependencyClosure::run(Stop stop) {
  stopped_ = false;
  while (next_ < order_.size()) {
    const Rank a = order_[next_++];
    for (std::uint32_t d : uses_[a]) {
      ++work_;
      if (!enabled_[d]) continue;
      std::uint32_t& left = missing_.at(d, static_cast<std::uint32_t>(rules_.lhs(d).size()));
      if (--left != 0) continue;
      if (enter(rules_.rhs(d), stop, d)) return;
    }
  }
}

template <class Stop>
void DependencyClosure::compute(std::span<const Rank> start, Stop stop) {
  members_.clear();
  missing_.clear();
  order_.clear();
  firings_.clear();
  next_ = 0;
  stopped_ = false;
  const auto never = [](Rank) { return false; };
  for (std::uint32_t d : freeRules_) {
    if (enabled_[d]) enter(rules_.rhs(d), never, d);
  }
  enter(start, never, static_cast<std::size_t>(-1));
  for (Rank a : order_) stopped_ = stop(a) || stopped_;
  if (!stopped_) run(stop);
}

template <class Stop>
void DependencyClosure::extend(std::span<const Rank> attributes, Stop stop) {
  stopped_ = false;
  if (enter(attributes, stop, static_cast<std::size_t>(-1))) return;
  run(stop);
}

}  // namespace fdp
