/*
 * Checks that an attribute set keeps its names sorted and free of repeats whatever the order of
 * insertion, and that the intersection of two sets holds their common names.
 */
#include "model/core/attribute_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/common/report_text.h"

namespace fdp {
namespace {

TEST(AttributeSetTest, OrdersByUnsignedBytesWithPrefixFirst) {
  // Each pair must come out in this order whichever is inserted first.
  const std::pair<std::string, std::string> ordered[] = {
      {"B", "a"},       {"A", "AB"},  {"A10", "A2"},
      {"", "A"},        {" Z", "A"},  {"z", "\x80"},
      {"\x7f", "\xff"}, {"A", "A\r"}, {std::string(1, '\0'), "\x01"},
  };
  // Bytes compare as unsigned: with signed chars 0x80 would come before z. Digits are plain bytes
  // too, so A10 precedes A2.
  for (const auto& [first, second] : ordered) {
    SCOPED_TRACE(testing::PrintToString(first) + " before " + testing::PrintToString(second));
    AttributeSet set;
    // The later name goes in first, so a set that merely kept insertion order would fail.
    set.insert(second);
    set.insert(first);
    EXPECT_EQ(set.names(), (std::vector<std::string>{first, second}));
  }
}

TEST(AttributeSetTest, RepeatedInsertionsCollapse) {
  AttributeSet set;
  for (const char* name : {"C", "A", "B", "A", "C"}) set.insert(name);
  EXPECT_EQ(set.names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(set.contains("B"));
  EXPECT_FALSE(set.contains("D"));
  EXPECT_EQ(set, AttributeSet::fromNames({"B", "C", "A", "B"}));
}

TEST(AttributeSetTest, IntersectionKeepsCommonNames) {
  struct Case {
    AttributeSet a, b, expected;
  };
  // The empty name is a real member: it survives as {""}, which differs from the empty set.
  const Case cases[] = {
      {{"A", "B", "C"}, {"B", "C", "D"}, {"B", "C"}},
      {{}, {"A"}, {}},
      {{"A"}, {}, {}},
      {{"", "A"}, {""}, {""}},
      {{"A", "AB"}, {"AB", "B"}, {"AB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(attributeSetText(c.a) + " & " + attributeSetText(c.b));
    EXPECT_EQ(intersection(c.a, c.b), c.expected);
  }
}

}  // namespace
}  // namespace fdp
