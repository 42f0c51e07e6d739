// The one-pass table check against the definition over every pair of rows, on thousands of
// seeded tables, under both ways of comparing empty fields.
#include <gtest/gtest.h>

#include <algorithm>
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

// Each rule's verdict by the definition over every pair of rows.
std::vector<reference::TableVerdict> referenceVerdicts(
    const std::vector<std::vector<std::string>>& rows, const std::vector<ColumnRule>& rules,
    EmptyFields empty) {
  std::vector<reference::TableVerdict> wants;
  wants.reserve(rules.size());
  for (const ColumnRule& rule : rules) {
    wants.push_back(
        reference::referenceVerdict(rows, rule.lhs, rule.rhs, empty == EmptyFields::kDistinct));
  }
  return wants;
}

// Each rule's verdict against `wants`, the reference's, the header being line 1.
void expectVerdicts(const std::vector<RuleVerdict>& verdicts,
                    const std::vector<reference::TableVerdict>& wants,
                    const std::vector<std::vector<std::string>>& rows,
                    const std::vector<ColumnRule>& rules) {
  ASSERT_EQ(verdicts.size(), rules.size());
  for (std::size_t k = 0; k < rules.size(); ++k) {
    const reference::TableVerdict& want = wants[k];
    ASSERT_EQ(verdicts[k].holds, want.holds) << k;
    EXPECT_EQ(verdicts[k].rowsInvolved, want.rowsInvolved) << k;
    if (want.holds) continue;
    EXPECT_EQ(verdicts[k].firstLine, want.first + 2) << k;
    EXPECT_EQ(verdicts[k].secondLine, want.second + 2) << k;
    EXPECT_EQ(verdicts[k].firstValues, valuesOver(rows[want.first], rules[k])) << k;
    EXPECT_EQ(verdicts[k].secondValues, valuesOver(rows[want.second], rules[k])) << k;
  }
}

// Feeds the rows to `check` through `values` in batches of 1 to `most` rows, the header being
// line 1.
void addInBatches(const std::vector<std::vector<std::string>>& rows, TableValues& values,
                  TableCheck& check, std::mt19937& random, int most) {
  const std::size_t columns = values.columns();
  for (std::size_t begin = 0; begin < rows.size();) {
    const std::size_t count = std::min<std::size_t>(
        rows.size() - begin,
        static_cast<std::size_t>(std::uniform_int_distribution<int>(1, most)(random)));
    std::vector<std::uint32_t> numbers(count * columns);
    std::vector<char> isEmpty(count * columns);
    std::vector<std::uint64_t> lines;
    for (std::size_t r = begin; r < begin + count; ++r) lines.push_back(r + 2);
    for (std::uint32_t c = 0; c < columns; ++c) {
      std::vector<std::string_view> fields;
      for (std::size_t r = begin; r < begin + count; ++r) fields.push_back(rows[r][c]);
      values.numberColumn(c, fields, numbers.data(), isEmpty.data());
    }
    check.addNumberedRows(numbers.data(), isEmpty.data(), lines);
    begin += count;
  }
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
        expectVerdicts(check.verdicts(), referenceVerdicts(rows, rules, empty), rows, rules);
      }
    }
  }
}

// A left side of three columns and more is packed, each column in as many bits as its numbers
// need so far, and packed again as they outgrow them. Seeded tables whose rows copy most of an
// earlier row (so wide tuples come again, also after a repacking) while some columns gain new
// values all along, fed through shared values in batches of every size and as single rows: the
// verdicts, and the values the answers unpack from the tuples kept, against every pair of rows.
TEST(TableCheckDifferentialTest, PackedTuplesSurviveGrowingValues) {
  for (std::uint32_t seed = 60000; seed < 60060; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto uniform = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto columns = static_cast<std::uint32_t>(uniform(4, 8));
    const int rowCount = uniform(50, 500);
    // Per column: how many values a fresh field draws from; 0 is a new value each time.
    std::vector<int> distinct(columns);
    const int counts[] = {0, 0, 2, 6, 90, 3000};
    for (int& d : distinct) d = counts[uniform(0, 5)];
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < rowCount; ++r) {
      const std::vector<std::string>* copied =
          r == 0 ? nullptr : &rows[static_cast<std::size_t>(uniform(0, r - 1))];
      std::vector<std::string> row(columns);
      for (std::uint32_t c = 0; c < columns; ++c) {
        if (copied != nullptr && uniform(0, 9) < 8) {
          row[c] = (*copied)[c];
        } else if (uniform(0, 29) == 0) {
          row[c] = "";
        } else {
          row[c] = std::to_string(distinct[c] == 0 ? r : uniform(0, distinct[c] - 1));
        }
      }
      rows.push_back(std::move(row));
    }
    std::vector<ColumnRule> rules;
    for (int k = 0; k < 4; ++k) {
      ColumnRule rule;
      while (rule.lhs.size() < 3 || rule.rhs.empty()) {
        rule = {};
        for (std::uint32_t c = 0; c < columns; ++c) {
          (uniform(0, 3) != 0 ? rule.lhs : rule.rhs).push_back(c);
        }
      }
      rules.push_back(rule);
    }
    for (const EmptyFields empty : {EmptyFields::kEqual, EmptyFields::kDistinct}) {
      TableValues values(columns);
      TableCheck numbered(values, rules, empty);
      TableCheck single(columns, rules, empty);
      addInBatches(rows, values, numbered, random, 200);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string_view> fields(rows[r].begin(), rows[r].end());
        single.addRow(fields, r + 2);
      }
      const std::vector<reference::TableVerdict> wants = referenceVerdicts(rows, rules, empty);
      for (TableCheck* check : {&numbered, &single}) {
        expectVerdicts(check->verdicts(), wants, rows, rules);
      }
    }
  }
}

// Ids of one column set are numbered from another's prefix; a set past many distinct tuples
// makes the pair table, and the table of a three-column left side, grow several times over, and
// a tuple first seen before the growth must still be found after it.
TEST(TableCheckDifferentialTest, ManyDistinctTuplesKeepTheirGroups) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(601);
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

// Told how many rows to expect, a short table's tables are sized once after its first rows for
// the tuples those promise. Estimates right, low, high and past a short table, on near-keys of
// two columns and of many, left sides of a few tuples, and a column that gains values all along,
// so that tables sized early still grow and wide tuples are packed again after the sizing; rows
// as fields and numbered in batches, against every pair of rows.
TEST(TableCheckDifferentialTest, TablesSizedFromExpectedRows) {
  const std::vector<ColumnRule> rules = {{{0, 1}, {4}},       {{0, 1, 2}, {3}}, {{1, 3}, {4}},
                                         {{0, 2, 3, 4}, {1}}, {{2}, {1}},       {{1, 3, 4}, {0}}};
  for (std::uint32_t seed = 70000; seed < 70016; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto uniform = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    const int rowCount = uniform(130, 700);
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < rowCount; ++r) {
      // Now and then a row comes again, so that near-keys fail too.
      if (r > 0 && uniform(0, 49) == 0) {
        rows.push_back(rows[static_cast<std::size_t>(uniform(0, r - 1))]);
        rows.back()[static_cast<std::size_t>(uniform(0, 4))] += "x";
        continue;
      }
      rows.push_back({std::to_string(uniform(0, 4 * rowCount)), std::to_string(uniform(0, 3)),
                      std::to_string(r / 3), std::to_string(uniform(0, 5)),
                      uniform(0, 19) == 0 ? "" : std::to_string(uniform(0, 1))});
    }
    const std::uint64_t n = rows.size();
    for (const EmptyFields empty : {EmptyFields::kEqual, EmptyFields::kDistinct}) {
      const std::vector<reference::TableVerdict> wants = referenceVerdicts(rows, rules, empty);
      for (const std::uint64_t expected : {n, n / 2, 3 * n, n / 40, std::uint64_t{1} << 20}) {
        SCOPED_TRACE("expected " + std::to_string(expected));
        TableValues values(5);
        TableCheck numbered(values, rules, empty);
        TableCheck single(5, rules, empty);
        numbered.expectRows(expected);
        single.expectRows(expected);
        addInBatches(rows, values, numbered, random, 300);
        for (std::size_t r = 0; r < rows.size(); ++r) {
          const std::vector<std::string_view> fields(rows[r].begin(), rows[r].end());
          single.addRow(fields, r + 2);
        }
        for (TableCheck* check : {&numbered, &single}) {
          expectVerdicts(check->verdicts(), wants, rows, rules);
        }
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace fdp
