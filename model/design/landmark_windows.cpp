#include "model/design/landmark_windows.h"

#include <algorithm>
#include <cassert>

#include "model/core/internal/strong_components.h"

namespace fdp {
namespace {

constexpr std::size_t kMinWindow = 16;
constexpr std::size_t kWindows = 64;
constexpr std::size_t kSeedTries = 2;

}  // namespace

LandmarkWindows::LandmarkWindows(LandmarkClosure& closure, const DependencyList& rules,
                                 std::size_t attributeCount)
    : closure_(closure),
      rules_(rules),
      attributeCount_(attributeCount),
      seeds_(largestUnitComponent(rules, attributeCount)),
      fullWindow_(std::max<std::size_t>(kMinWindow, rules.size() / kWindows)),
      window_(fullWindow_) {}

// Whether the rules of the one-name left side `a` start inside the window from d: a seed of
// those would lose its landmark at once.
bool LandmarkWindows::startsWindowRule(Rank a, std::size_t d) const {
  const Rank side[] = {a};
  const auto below = [this](std::size_t r, std::span<const Rank> x) {
    const auto lhs = rules_.lhs(r);
    return std::lexicographical_compare(lhs.begin(), lhs.end(), x.begin(), x.end());
  };
  std::size_t low = 0, high = rules_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (below(mid, side)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (low == rules_.size()) return false;
  const auto lhs = rules_.lhs(low);
  return lhs.size() == 1 && lhs.front() == a && low >= d && low < windowEnd_;
}

// Tries up to kSeedTries seeds from the cursor on, round the list, skipping those that start a
// rule of the window, and keeps the first landmark as large as `wanted` in members and entries,
// or else the one with the most of both. Leaves the cursor on the seed kept.
LandmarkWindows::Size LandmarkWindows::choose(std::size_t d, Size wanted) {
  std::size_t best = seeds_.size(), tries = 0;
  Size bestSize;
  const auto score = [](Size s) { return s.members * s.entries; };
  for (std::size_t i = 0; i < seeds_.size() && tries < kSeedTries; ++i) {
    const std::size_t at = (cursor_ + i) % seeds_.size();
    if (startsWindowRule(seeds_[at], d)) continue;
    ++tries;
    const Rank start[] = {seeds_[at]};
    if (!closure_.setLandmark(start, std::span<const std::uint32_t>(changeable_), kMinLandmarkSize))
      continue;
    const Size size{closure_.landmarkSize(), closure_.entryCount()};
    if (best == seeds_.size() || score(size) > score(bestSize)) best = at, bestSize = size;
    if (size.covers(wanted)) break;
  }
  if (best == seeds_.size()) {
    closure_.clearLandmark();
    return {};
  }
  if (closure_.landmarkSize() != bestSize.members || closure_.entryCount() != bestSize.entries) {
    const Rank start[] = {seeds_[best]};
    closure_.setLandmark(start, std::span<const std::uint32_t>(changeable_), kMinLandmarkSize);
  }
  cursor_ = best;
  assert(closure_.landmarkSize() == bestSize.members && "the landmark kept is the one chosen");
  return bestSize;
}

void LandmarkWindows::prepare(std::size_t d, std::span<const char> kept,
                              std::span<const std::uint32_t> deriving) {
  assert(d >= tested_ && d < rules_.size() && "the rules are tested in order");
  assert(kept.size() == rules_.size() && deriving.size() == attributeCount_ &&
         "a flag per rule and a count per name");
  tested_ = d;
  // Tests that cost more than twice the landmark end its window at once.
  const std::uint64_t testWork = closure_.work() - built_;
  const bool costly = windowEnd_ != 0 && testWork > 2 * buildWork_;
  if (seeds_.empty() || (d < windowEnd_ && !costly)) return;
  if (costly && window_ > kMinWindow) {
    window_ /= 2;
  } else if (windowEnd_ != 0 && 2 * testWork < buildWork_ && window_ < fullWindow_) {
    window_ *= 2;
  }
  assert(window_ != 0 && "a window holds a rule");
  windowEnd_ = d + window_;
  const std::uint64_t before = closure_.work();
  changeable_.clear();
  for (std::size_t r = d; r < std::min(windowEnd_, rules_.size()); ++r) {
    if (deriving[rhsOf(r)] > 1) changeable_.push_back(static_cast<std::uint32_t>(r));
  }
  const auto mayChange = [&, d](std::size_t r) {
    return r >= d && r < windowEnd_ && deriving[rhsOf(r)] > 1;
  };
  const bool reseed = seeded_ && 2 * previous_.entries < seededEntries_;
  if (reseed) {
    // The largest component of the one-name rules that stand now and stay while the landmark
    // does: names that reach each other, so each brings the landmark of any.
    RankSet current =
        largestComponent(strongComponents(unitGraph(rules_, attributeCount_, [&](std::size_t r) {
          return r < d ? kept[r] != 0 : !mayChange(r);
        })));
    if (!current.empty()) seeds_.swap(current), cursor_ = 0;
  }
  previous_ = choose(d, {previous_.members / 2, previous_.entries / 2});
  if (!seeded_ || reseed) seededEntries_ = previous_.entries, seeded_ = true;
  built_ = closure_.work();
  buildWork_ = built_ - before;
  assert((previous_.members == 0 || previous_.members >= kMinLandmarkSize) &&
         "a landmark pays for its upkeep");
}

}  // namespace fdp
