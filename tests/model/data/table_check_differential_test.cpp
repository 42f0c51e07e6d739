// The one-pass table check against the definition over every pair of rows, on thousands of
// seeded tables, under both ways of comparing empty fields.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/data/table_check.h"
#include "tests/reference/table_reference.h"
#include "tests/support/random_table.h"

namespace fdp {
namespace {

using test_support::RandomTableShape;
using test_support::Table;

std::vector<std::string_view> valuesOver(const std::vector<std::string>& row,
                                         const ColumnRule& rule) {
  std::vector<std::string_view> values;
  for (std::uint32_t c : rule.lhs) values.push_back(row[c]);
  for (std::uint32_t c : rule.rhs) values.push_back(row[c]);
  return values;
}

void checkTable(std::uint32_t seed, const RandomTableShape& shape, EmptyFields empty) {
  std::mt19937 random(seed);
  const Table table = test_support::randomTable(random, shape);
  const std::vector<std::vector<std::string>> rows(table.begin() + 1, table.end());
  const std::size_t columns = table[0].size();
  std::vector<ColumnRule> rules;
  const int count = std::uniform_int_distribution<int>(1, 4)(random);
  for (int i = 0; i < count; ++i) {
    test_support::RandomRule r = test_support::randomRule(random, columns);
    rules.push_back({r.lhs, r.rhs});
  }
  TableCheck check(columns, rules, empty);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string_view> fields(rows[r].begin(), rows[r].end());
    check.addRow(fields, r + 2);  // the header is line 1
  }
  ASSERT_EQ(check.rows(), rows.size());
  const std::vector<RuleVerdict> verdicts = check.verdicts();
  ASSERT_EQ(verdicts.size(), rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", rule " + std::to_string(i));
    const reference::TableVerdict want = reference::referenceVerdict(
        rows, rules[i].lhs, rules[i].rhs, empty == EmptyFields::kDistinct);
    const RuleVerdict& got = verdicts[i];
    ASSERT_EQ(got.holds, want.holds);
    EXPECT_EQ(got.rowsInvolved, want.rowsInvolved);
    if (want.holds) continue;
    EXPECT_EQ(got.firstLine, want.first + 2);
    EXPECT_EQ(got.secondLine, want.second + 2);
    EXPECT_EQ(got.firstValues, valuesOver(rows[want.first], rules[i]));
    EXPECT_EQ(got.secondValues, valuesOver(rows[want.second], rules[i]));
  }
}

TEST(TableCheckDifferentialTest, AgreesWithEveryPairOfRows) {
  const RandomTableShape shapes[] = {
      {},  // a few values per column: many groups disagree
      {.maxColumns = 3, .maxRows = 20, .maxDistinct = 2},  // long groups
      {.maxColumns = 5, .maxRows = 8, .maxDistinct = 6},   // mostly distinct rows
      {.maxColumns = 4, .maxRows = 12, .maxDistinct = 4, .oddValues = true},
  };
  std::uint32_t seed = 0;
  for (const RandomTableShape& shape : shapes) {
    for (int i = 0; i < 1000; ++i, ++seed) {
      checkTable(seed, shape, EmptyFields::kEqual);
      checkTable(seed, shape, EmptyFields::kDistinct);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Left sides of three columns and more are numbered as whole tuples, hashed: rules over wide
// left sides (and wide right sides), on seeded tables of few values and of many.
TEST(TableCheckDifferentialTest, WideLeftSides) {
  std::uint32_t seed = 50000;
  for (const int maxDistinct : {2, 3, 40}) {
    for (int i = 0; i < 200; ++i, ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      std::mt19937 random(seed);
      const Table table = test_support::randomTable(
          random, {.maxColumns = 7, .maxRows = 150, .maxDistinct = maxDistinct});
      const std::vector<std::vector<std::string>> rows(table.begin() + 1, table.end());
      const auto columns = static_cast<std::uint32_t>(table[0].size());
      std::vector<ColumnRule> rules;
      for (int r = 0; r < 4; ++r) {
        ColumnRule rule;
        for (std::uint32_t c = 0; c < columns; ++c) {
          if (std::uniform_int_distribution<int>(0, 2)(random) != 0) {
            rule.lhs.push_back(c);
          } else {
            rule.rhs.push_back(c);
          }
        }
        if (rule.rhs.empty()) rule.rhs.push_back(rule.lhs.back()), rule.lhs.pop_back();
        rules.push_back(rule);
      }
      for (const EmptyFields empty : {EmptyFields::kEqual, EmptyFields::kDistinct}) {
        TableCheck check(columns, rules, empty);
        for (std::size_t r = 0; r < rows.size(); ++r) {
          const std::vector<std::string_view> fields(rows[r].begin(), rows[r].end());
          check.addRow(fields, r + 2);
        }
        const std::vector<RuleVerdict> verdicts = check.verdicts();
        for (std::size_t k = 0; k < rules.size(); ++k) {
          const reference::TableVerdict want = reference::referenceVerdict(
              rows, rules[k].lhs, rules[k].rhs, empty == EmptyFields::kDistinct);
          ASSERT_EQ(verdicts[k].holds, want.holds) << k;
          EXPECT_EQ(verdicts[k].rowsInvolved, want.rowsInvolved) << k;
          if (want.holds) continue;
          EXPECT_EQ(verdicts[k].firstLine, want.first + 2) << k;
          EXPECT_EQ(verdicts[k].secondLine, want.second + 2) << k;
          EXPECT_EQ(verdicts[k].firstValues, valuesOver(rows[want.first], rules[k])) << k;
          EXPECT_EQ(verdicts[k].secondValues, valuesOver(rows[want.second], rules[k])) << k;
        }
      }
    }
  }
}

// Ids of one column set are numbered from another's prefix; a set past many distinct tuples
// makes the pair table, and the table of a three-column left side, grow several times over, and
// a tuple first seen before the growth must still be found after it.
TEST(TableCheckDifferentialTest, ManyDistinctTuplesKeepTheirGroups) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 600; ++i) {
    rows.push_back({std::to_string(i % 97), std::to_string(i % 89), std::to_string(i % 7),
                    std::to_string(i % 5)});
  }
  // 5,5 and 5,5,0 first came at row 5, whose third field is 5 % 7 = 5.
  rows.push_back({"5", "5", "6", "0"});
  const std::vector<ColumnRule> rules = {
      {{0, 1}, {2}}, {{0}, {1}}, {{}, {2}}, {{0, 1, 3}, {2}}, {{0, 1, 3}, {2, 3}}};
  TableCheck check(4, rules, EmptyFields::kEqual);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string_view> fields(rows[r].begin(), rows[r].end());
    check.addRow(fields, r + 2);
  }
  const std::vector<RuleVerdict> verdicts = check.verdicts();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const reference::TableVerdict want =
        reference::referenceVerdict(rows, rules[i].lhs, rules[i].rhs, false);
    EXPECT_EQ(verdicts[i].holds, want.holds) << i;
    EXPECT_EQ(verdicts[i].rowsInvolved, want.rowsInvolved) << i;
    EXPECT_EQ(verdicts[i].firstLine, want.first + 2) << i;
    EXPECT_EQ(verdicts[i].secondLine, want.second + 2) << i;
  }
}

}  // namespace
}  // namespace fdp
