// The landmark under the closure that tests a cover's rules for redundancy, kept one window of
// rules at a time: the strategy that makes those tests cheap, apart from the cover's own loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/core/dependency_list.h"

namespace fdp {

/// The rules are tested in order, each with itself switched off; a landmark stands for a window
/// of them, and only the droppable rules of that window may be switched while it does. A
/// window's length follows its cost: where its tests cost more than building its landmark (past
/// most drops the rest is sparse, and a long window cuts the landmark short) it ends early and
/// the next is shorter; where the building costs more, the next is longer. Both the closure and
/// the rules must outlive it.
class LandmarkWindows {
 public:
  /// `rules`: the list `closure` was built over, one name on every right side, sorted by left
  /// side then right side.
  LandmarkWindows(LandmarkClosure& closure, const DependencyList& rules,
                  std::size_t attributeCount);

  /// Called before rule `d` is tested, for ascending d: when the window has ended, or its tests
  /// cost too much, sets the landmark of the next window, which starts at d. `kept` tells, per
  /// rule before d, whether it stayed; `deriving`, per name, how many rules not dropped derive
  /// it: a rule is droppable while its right side has more than one.
  void prepare(std::size_t d, std::span<const char> kept, std::span<const std::uint32_t> deriving);

 private:
  struct Size {
    std::size_t members = 0;
    std::size_t entries = 0;
    bool covers(const Size& wanted) const {
      return members >= wanted.members && entries >= wanted.entries;
    }
  };

  Rank rhsOf(std::size_t r) const { return rules_.rhs(r).front(); }
  bool startsWindowRule(Rank a, std::size_t d) const;
  Size choose(std::size_t d, Size wanted);

  LandmarkClosure& closure_;
  const DependencyList& rules_;
  std::size_t attributeCount_;
  RankSet seeds_;
  std::size_t cursor_ = 0;  // the seed of the last landmark, likely to serve the next window too
  // Drops thin out the one-name rules the seeds' component was made of, and then few names
  // still lead to a seed: once the landmark's entries fall to half of those after the last
  // seeding, the seeds come again from the rules as they stand.
  std::size_t seededEntries_ = 0;
  bool seeded_ = false;
  std::size_t fullWindow_;
  std::size_t window_;
  std::size_t windowEnd_ = 0;
  std::size_t tested_ = 0;   // the last rule prepared for
  std::uint64_t built_ = 0;  // the closure's work when the landmark was built
  std::uint64_t buildWork_ = 0;
  Size previous_;
  std::vector<std::uint32_t> changeable_;  // the droppable rules of the window
};

}  // namespace fdp
