/*
 * Checks how one line of input becomes names: a dependency line is cut into two sides, and a side
 * is split at its commas. Names are taken byte for byte, so blanks, carriage returns and nul bytes
 * stay in them.
 */
#include "app/common/line_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fdp {
namespace {

TEST(LineParserTest, SidesAreCutAtTheFirstArrow) {
  struct Case {
    std::string line;
    std::string left;
    std::string right;
  };
  // Without "->" both sides are empty, even for "A - > B". In "A-->B" the first arrow starts at
  // the second dash, so the left side is "A-".
  const Case cases[] = {
      {"A,B->C", "A,B", "C"}, {"A->B->C", "A", "B->C"}, {"->B", "", "B"},
      {"A->", "A", ""},       {"AB", "", ""},           {"", "", ""},
      {"A-->B", "A-", "B"},   {"A - > B", "", ""},      {"A ->\r", "A ", "\r"},
  };
  const LineParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parser.leftSide(c.line), c.left);
    EXPECT_EQ(parser.rightSide(c.line), c.right);
  }
}

TEST(LineParserTest, SplitsAtEveryCommaKeepingBlanksAndEmptyNames) {
  struct Case {
    std::string text;
    AttributeSet expected;
  };
  // The empty text is one empty name, and "," is two that the set merges into one.
  const Case cases[] = {
      {"C,A,B,A", {"A", "B", "C"}},
      {"", {""}},
      {",", {""}},
      {"A,", {"", "A"}},
      {",,A,,", {"", "A"}},
      {"A , B", {"A ", " B"}},
      {"   ", {"   "}},
      {"A\r", {"A\r"}},
      {"\xff,\x80,a", {"a", "\x80", "\xff"}},
      {std::string("N\0UL,x", 6), {std::string_view("N\0UL", 4), "x"}},
  };
  const LineParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parser.splitAttributes(c.text), c.expected);
  }
}

TEST(LineParserTest, SplitNamesKeepsTextOrderAndRepeats) {
  // The old entry must be gone afterwards: the call replaces the contents.
  std::vector<std::string_view> names{"stale"};
  LineParser().splitNames("B,A,,B", names);
  EXPECT_EQ(names, (std::vector<std::string_view>{"B", "A", "", "B"}));
}

}  // namespace
}  // namespace fdp
