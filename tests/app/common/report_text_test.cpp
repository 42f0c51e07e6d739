#include "app/common/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace fdp {
namespace {

TEST(ReportTextTest, RendersSetsAndDependencies) {
  struct Case {
    AttributeSet set;
    std::string text;
  };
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

// The joiner makes its room up front: what was in the buffer stays, and names on either side of
// the short-name copy (16 bytes) land where they belong.
TEST(ReportTextTest, JoinsAfterWhatIsThere) {
  const std::string longName(40, 'x');
  struct Case {
    std::string before;
    std::vector<std::string_view> names;
    std::string text;
  };
  const Case cases[] = {
      {"", {}, ""},
      {"head:", {}, "head:"},
      {"head:", {"", ""}, "head:,"},
      {"{", {"A", longName, "B"}, "{A," + longName + ",B"},
      {"{", {"0123456789abcdef", "0123456789abcdefg"}, "{0123456789abcdef,0123456789abcdefg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = c.before;
    appendJoinedText(
        c.names.size(), [&](std::size_t i) { return c.names[i]; }, out);
    EXPECT_EQ(out, c.text);
  }
}

}  // namespace
}  // namespace fdp
