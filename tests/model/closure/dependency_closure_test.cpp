#include "model/closure/dependency_closure.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "model/core/dependency_list.h"

namespace fdp {
namespace {

// Misuse that silently gave wrong closures before the check.
TEST(LandmarkClosureDeathTest, OnlyChangeableRulesSwitchWhileALandmarkStands) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is an assertion, off in this build";
#else
  DependencyList list;
  const std::vector<std::pair<RankSet, RankSet> > rules = {{{0}, {1}}, {{1}, {0}}, {{1}, {2}}};
  for (const auto& [lhs, rhs] : rules) list.add(lhs, rhs);
  LandmarkClosure closure(list, 3);
  const Rank seed[] = {0};
  ASSERT_TRUE(closure.setLandmark(seed, [](std::size_t d) { return d == 2; }));
  closure.setEnabled(2, false);  // changeable
  closure.setEnabled(0, true);   // already on: no switch
  EXPECT_DEATH(closure.setEnabled(0, false), "only changeable dependencies");
  closure.clearLandmark();
  closure.setEnabled(0, false);  // no landmark stands
  closure.compute(seed);
  EXPECT_FALSE(closure.contains(2));
#endif
}

}  // namespace
}  // namespace fdp
