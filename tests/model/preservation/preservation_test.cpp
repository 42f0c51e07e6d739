/*
 * Checks closure and preservesDependencies against answers worked out by hand on tiny inputs. Each
 * record is built by recordOf from a schema list followed by a dependency list. Closures are
 * compared as whole sets, so a surplus name fails just as a missing one does.
 */
#include "model/preservation/preservation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/common/report_text.h"
#include "tests/support/parse_input.h"

namespace fdp {
namespace {

using test_support::recordOf;

TEST(PreservationTest, ClosureDoesNotDependOnListOrder) {
  const AttributeSet all{"A", "B", "C", "D"};
  EXPECT_EQ(closure(recordOf({}, {{{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"C"}, {"D"}}}), {"A"}), all);
  // Listed backwards, one pass in list order from A would gain only B; C and D need the rules
  // tried again.
  EXPECT_EQ(closure(recordOf({}, {{{"C"}, {"D"}}, {{"B"}, {"C"}}, {{"A"}, {"B"}}}), {"A"}), all);
}

TEST(PreservationTest, ClosureEdges) {
  // C and D are in no schema yet are expected from {A,B}: closure follows the dependencies alone.
  const Decomposition d =
      recordOf({{"A", "B"}}, {{{"A", "B"}, {"C"}}, {{"C"}, {"D"}}, {{""}, {"E"}}});
  struct Case {
    AttributeSet x, expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{"A"}, {"A"}},  // half a left side fires nothing
      {{"A", "B"}, {"A", "B", "C", "D"}},
      {{"Unknown"}, {"Unknown"}},
      {{"C", "Unknown"}, {"C", "D", "Unknown"}},
      {{""}, {"", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(attributeSetText(c.x));
    EXPECT_EQ(closure(d, c.x), c.expected);
  }
  // A dependency with an empty left side always fires.
  EXPECT_EQ(closure(recordOf({}, {{{}, {"K"}}}), {}), AttributeSet{"K"});
}

TEST(PreservationTest, PreservationVerdicts) {
  struct Case {
    const char* name;
    std::vector<AttributeSet> schemas;
    std::vector<FunctionalDependency> dependencies;
    bool preserved;
  };
  // In the three-schema row D->A holds stepwise: {C,D} yields C, {B,C} yields B, {A,B} yields A.
  // In "lost", A gains C inside {A,C}, but C alone derives nothing more, so B stays out of reach.
  const Case cases[] = {
      {"no dependencies", {{"A"}}, {}, true},
      {"nothing at all", {}, {}, true},
      {"no schemas", {}, {{{"A"}, {"B"}}}, false},
      {"trivial without schemas", {}, {{{"A", "B"}, {"A"}}}, true},
      {"trivial with schemas", {{"C"}}, {{{"A"}, {"A"}}}, true},
      {"arrowless line", {{"A"}}, {{{""}, {""}}}, true},
      {"right side in no schema", {{"A", "B"}}, {{{"A"}, {"B", "X"}}}, false},
      {"lost", {{"A", "C"}, {"B", "C"}}, {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, false},
      {"reached through three schemas",
       {{"A", "B"}, {"B", "C"}, {"C", "D"}},
       {{{"A"}, {"B"}}, {{"B"}, {"C"}}, {{"C"}, {"D"}}, {{"D"}, {"A"}}},
       true},
      {"lost after preserved ones", {{"A", "B"}, {"C"}}, {{{"A"}, {"B"}}, {{"B"}, {"C"}}}, false},
      {"empty left side held by a schema", {{"K"}}, {{{}, {"K"}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(preservesDependencies(recordOf(c.schemas, c.dependencies)), c.preserved);
  }
}

}  // namespace
}  // namespace fdp
