// The lossless join on every generated family and on linked cycles: right by the textbook chase
// where that is small, and decided within a small memory bound at a quarter of a megabyte, where
// a chase's table would fill up (in a cycle with a lost attribute every row gains every other
// attribute).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/generators.h"
#include "model/explain/explanation.h"
#include "model/join/lossless_join.h"
#include "tests/reference/textbook_chase.h"
#include "tests/support/join_certificate.h"
#include "tests/support/parse_input.h"

namespace fdp::bench {
namespace {

struct Family {
  std::string name;
  int small;
  int large;             // about 250 KB of input
  bool lossless = true;  // without the lost schema
};

const Family kFamilies[] = {
    {"cycle", 7, 10000},   {"hub", 7, 10000},      {"hubq", 5, 6000, false}, {"shared2", 4, 30000},
    {"chainend", 7, 7000}, {"cycleskip", 7, 7000}, {"hubback", 6, 6000},     {"fan", 5, 7000},
    {"skip2", 7, 10000},   {"window", 12, 1500},   {"embedded", 30, 15000},
};

TEST(JoinOnFamiliesTest, SmallMembersAgreeWithTheTextbookChase) {
  for (const Family& family : kFamilies) {
    for (bool lost : {false, true}) {
      SCOPED_TRACE(family.name + (lost ? " lost" : ""));
      const std::string input = familyInput(family.name, family.small, lost, 1);
      const reference::ReferenceDecomposition slow = reference::parseInput(input);
      const reference::ChaseResult expected = reference::textbookChase(slow);
      const Explanation e = explain(test_support::parseInput(input));
      ASSERT_TRUE(e.join.test.decided());
      EXPECT_EQ(e.join.test.lossless(), expected.lossless);
      if (!e.join.test.lossless() && e.join.test.method() != JoinMethod::kUnheld) {
        EXPECT_EQ(test_support::lossyCertificateFault(slow, e.joinTable), "");
      }
    }
  }
}

TEST(JoinOnFamiliesTest, LargeMembersAreDecidedWithinASmallBound) {
  constexpr std::size_t kBound = std::size_t{64} << 20;
  for (const Family& family : kFamilies) {
    for (bool lost : {false, true}) {
      SCOPED_TRACE(family.name + " " + std::to_string(family.large) + (lost ? " lost" : ""));
      const JoinTest join = decideLosslessJoin(
          test_support::parseInput(familyInput(family.name, family.large, lost, 1)), kBound);
      EXPECT_TRUE(join.decided());
      // The lost variants add a schema that nothing derives into.
      EXPECT_EQ(join.lossless(), family.lossless && !lost);
    }
  }
}

// Every row of each cycle gains every name of it in a chase: 50 million cells at this size.
TEST(JoinOnFamiliesTest, LinkedCyclesAreDecidedWithinASmallBound) {
  const std::string small = linkedCyclesInput(5);
  const Explanation e = explain(test_support::parseInput(small));
  const reference::ReferenceDecomposition slow = reference::parseInput(small);
  EXPECT_FALSE(reference::textbookChase(slow).lossless);
  ASSERT_TRUE(e.join.test.decided());
  EXPECT_FALSE(e.join.test.lossless());
  EXPECT_EQ(test_support::lossyCertificateFault(slow, e.joinTable), "");

  const JoinTest join =
      decideLosslessJoin(test_support::parseInput(linkedCyclesInput(5000)), std::size_t{64} << 20);
  EXPECT_TRUE(join.decided());
  EXPECT_FALSE(join.lossless());
}

}  // namespace
}  // namespace fdp::bench
