/*
 * Checks how attribute sets and dependencies are written as text: names sorted and joined by
 * commas, sides joined by an arrow.
 */
#include "app/common/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fdp {
namespace {

TEST(ReportTextTest, RendersSetsAndDependencies) {
  struct Case {
    AttributeSet set;
    std::string text;
  };
  // The empty set and the set holding only the empty name both print as nothing.
  const Case sets[] = {
      {{}, ""},
      {{""}, ""},
      {{"", "A"}, ",A"},
      {{"A"}, "A"},
      {{"C", "A", "B"}, "A,B,C"},
      {{"A ", " B"}, " B,A "},
  };
  for (const Case& c : sets) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(attributeSetText(c.set), c.text);
  }
  EXPECT_EQ(dependencyText({{""}, {""}}), "->");
  EXPECT_EQ(dependencyText({{"A"}, {""}}), "A->");
  EXPECT_EQ(dependencyText({{"B", "A"}, {"C"}}), "A,B->C");
}

}  // namespace
}  // namespace fdp
