/*
 * Checks a NameTable from name to number and back, and the order it gives to numbered names.
 * Numbers start at 0 and follow first sight, so the first two tests derive the expected ones from
 * their own input order.
 */
#include "model/core/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fdp {
namespace {

TEST(NameTableTest, InternsEachNameOnceWithDenseNumbers) {
  NameTable table;
  const std::string longName(100'000, 'x');
  // The view over one NUL byte has length 1, so it is a name of its own and gets 4, while the
  // second A gets its old number 1 back.
  const std::vector<std::string_view> names = {std::string_view(),        "A", "a", "", longName,
                                               std::string_view("\0", 1), "A"};
  std::vector<AttributeId> ids;
  for (std::string_view name : names) ids.push_back(table.intern(name));
  // The view without a pointer and the empty literal are the same empty name.
  EXPECT_EQ(ids, (std::vector<AttributeId>{0, 1, 2, 0, 3, 4, 1}));
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(table.name(3), longName);
  EXPECT_EQ(table.find("a"), AttributeId{2});
  EXPECT_EQ(table.find("b"), std::nullopt);
}

TEST(NameTableTest, ManyNamesSurviveGrowth) {
  NameTable table;
  for (int i = 0; i < 100'000; ++i) table.intern("name" + std::to_string(i));
  for (int i = 0; i < 100'000; i += 997) {
    const std::string name = "name" + std::to_string(i);
    ASSERT_EQ(table.find(name), AttributeId(i));
    ASSERT_EQ(table.name(AttributeId(i)), name);
  }
}

TEST(NameTableTest, OrdersNamesByUnsignedBytesWithPrefixFirst) {
  NameTable table;
  using namespace std::string_literals;  // names with NUL bytes inside
  // Signed chars would put \x80 (128 unsigned, -128 signed) before A (65). A10 comes before A2
  // because bytes are compared, not numeric values.
  const std::vector<std::string> ascending = {""s,          "\0"s, "A"s,        "A\0"s,
                                              "A10"s,       "A2"s, "AAAAAAAA"s, "AAAAAAAA\0"s,
                                              "AAAAAAAAB"s, "a"s,  "\x80"s,     "\xff\xff"s};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const AttributeId a = table.intern(ascending[i]);
      const AttributeId b = table.intern(ascending[j]);
      // With i == j this also requires that no name is less than itself.
      ASSERT_EQ(table.less(a, b), i < j)
          << testing::PrintToString(ascending[i]) << " vs " << testing::PrintToString(ascending[j]);
    }
  }
}

}  // namespace
}  // namespace fdp
