#include "model/closure/watched_closure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/core/dependency_list.h"
#include "model/core/internal/split_mix64.h"
#include "tests/reference/watched_closure_reference.h"

namespace fdp {
namespace {

struct Shape {
  const char* name;
  std::size_t names;
  std::size_t rules;
  std::size_t lookAhead;
  bool star;  // every left side holds name 0, as in a star's centre
};

// Random rules, budgets and filters against the plain closure: the order each rule fires in, what
// it adds, how the closure ends and the looks left must all agree. Small budgets end closures in
// the middle of a look-ahead, and a star makes many look-aheads that change nothing.
TEST(WatchedClosureTest, MatchesThePlainClosure) {
  const Shape shapes[] = {{"sparse", 40, 60, 16, false},
                          {"dense", 12, 80, 16, false},
                          {"star", 60, 120, 16, true},
                          {"narrow look-ahead", 30, 90, 1, true},
                          {"no look-ahead", 30, 60, 0, false}};
  for (const Shape& shape : shapes) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
      SplitMix64 random(seed * 7919 + shape.names);
      const auto below = [&random](std::size_t n) { return static_cast<Rank>(random.below(n)); };
      DependencyList rules;
      for (std::size_t d = 0; d < shape.rules; ++d) {
        RankSet lhs, rhs;
        if (shape.star) lhs.push_back(0);
        for (std::size_t i = below(3); i-- > 0;) lhs.push_back(below(shape.names));
        for (std::size_t i = 1 + below(2); i-- > 0;) rhs.push_back(below(shape.names));
        std::sort(lhs.begin(), lhs.end());
        lhs.erase(std::unique(lhs.begin(), lhs.end()), lhs.end());
        std::sort(rhs.begin(), rhs.end());
        rhs.erase(std::unique(rhs.begin(), rhs.end()), rhs.end());
        rules.add(lhs, rhs);
      }
      const std::uint64_t salt = random.next();
      const auto allow = [salt](std::uint32_t d) { return SplitMix64(salt ^ d).next() % 5 != 0; };
      const bool rarest = seed % 2 == 0;
      WatchedClosure<DependencyList> closure(
          rules, shape.names, [](std::size_t) { return true; },
          {.start = rarest ? WatchedClosureBase::StartOrder::kRarestName
                           : WatchedClosureBase::StartOrder::kFirstName,
           .lookAhead = shape.lookAhead});
      // Several computations on one closure: nothing may carry over from the one before.
      for (int round = 0; round < 4; ++round) {
        std::vector<Rank> start{shape.star ? Rank{0} : static_cast<Rank>(below(shape.names))};
        start.push_back(static_cast<Rank>(below(shape.names)));
        std::sort(start.begin(), start.end());
        start.erase(std::unique(start.begin(), start.end()), start.end());
        std::vector<Rank> wanted;
        for (std::size_t i = below(3); i-- > 0;) wanted.push_back(below(shape.names));
        const std::uint64_t budget = round == 3 ? WatchedClosureBase::kNoBudget : 1 + below(120);
        const auto want = reference::watchedClosure(rules, shape.names, rarest, shape.lookAhead,
                                                    start, wanted, budget, allow);
        const auto end = closure.compute(start, wanted, budget, allow);
        SCOPED_TRACE(testing::Message() << shape.name << " seed " << seed << " round " << round);
        EXPECT_EQ(end, want.end);
        EXPECT_EQ(std::vector<Rank>(closure.members().begin(), closure.members().end()),
                  want.members);
        std::vector<std::vector<std::uint32_t>> firings;
        for (const WatchedClosureBase::Firing& f : closure.firings()) {
          std::vector<std::uint32_t>& fired = firings.emplace_back(1, f.rule);
          for (std::uint32_t i = f.begin; i < f.end; ++i) fired.push_back(closure.members()[i]);
        }
        EXPECT_EQ(firings, want.firings);
        EXPECT_EQ(closure.budgetLeft(), want.budgetLeft);
      }
    }
  }
}

}  // namespace
}  // namespace fdp
