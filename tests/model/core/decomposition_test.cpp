/*
 * Records schemas and dependencies in a Decomposition and compares its text, and the sorted names
 * that the add calls hand back, with literal values.
 */
#include "model/decomposition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/common/report_text.h"
#include "tests/support/parse_input.h"

namespace fdp {
namespace {

using test_support::recordOf;

TEST(DecompositionTest, ListsKeepInputOrderAndDuplicates) {
  const Decomposition d =
      recordOf({{"B", "A"}, {"C"}, {"B", "A"}}, {{{"A"}, {"B"}}, {{"A"}, {"B"}}});
  // Names are sorted inside a schema, so {B, A} prints as A,B, but the list itself is neither
  // sorted nor thinned out: the third schema repeats the first and keeps index 2.
  EXPECT_EQ(schemasText(d), "A,B\nC\nA,B\n");
  EXPECT_EQ(dependenciesText(d), "A->B\nA->B\n");
  EXPECT_EQ(test_support::schemaSet(d, 2), (AttributeSet{"A", "B"}));
  EXPECT_EQ(test_support::dependencySets(d, 1), (FunctionalDependency{{"A"}, {"B"}}));
  EXPECT_EQ(schemasText(Decomposition()), "");
  EXPECT_EQ(dependenciesText(Decomposition()), "");
}

TEST(DecompositionTest, NamesGivenInAnyOrderAreSortedOnce) {
  Decomposition d;
  const std::vector<std::string_view> schema{"C", "A", "B", "A"};
  const std::vector<std::string_view> lhs{"b", "B", "b"};
  // One empty name, not an empty side: the returned side must still hold one element, though
  // nothing is printed after the arrow.
  const std::vector<std::string_view> rhs{""};
  const std::span<const std::string_view> added = d.addSchema(schema);
  EXPECT_EQ(std::vector<std::string_view>(added.begin(), added.end()),
            (std::vector<std::string_view>{"A", "B", "C"}));
  const Decomposition::SortedSides sides = d.addDependency(lhs, rhs);
  EXPECT_EQ(std::vector<std::string_view>(sides.lhs.begin(), sides.lhs.end()),
            (std::vector<std::string_view>{"B", "b"}));
  EXPECT_EQ(std::vector<std::string_view>(sides.rhs.begin(), sides.rhs.end()),
            (std::vector<std::string_view>{""}));
  EXPECT_EQ(schemasText(d), "A,B,C\n");
  EXPECT_EQ(dependenciesText(d), "B,b->\n");
}

}  // namespace
}  // namespace fdp
