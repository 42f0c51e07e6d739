// Discovery against the brute force over every column set, on thousands of seeded tables with
// few values per column (so that dependencies exist), repeated rows, constant columns and empty
// fields under both ways of comparing them; and a budget stop's complete right sides.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/data/fd_discovery.h"
#include "tests/reference/discovery_reference.h"
#include "tests/support/random_table.h"

namespace fdp {
namespace {

using test_support::RandomTableShape;

NumberedTable numbered(const std::vector<std::vector<std::string>>& rows, std::size_t columns,
                       EmptyFields empty) {
  TableNumbering numbering(columns, empty);
  for (const auto& row : rows) {
    const std::vector<std::string_view> fields(row.begin(), row.end());
    numbering.addRow(fields.data());
  }
  return numbering.take();
}

reference::ReferenceDependencies asPairs(const Discovery& found) {
  reference::ReferenceDependencies out;
  for (const FoundDependency& d : found.dependencies) out.emplace_back(d.lhs, d.rhs);
  return out;
}

void checkTable(std::uint32_t seed, const RandomTableShape& shape, EmptyFields empty) {
  SCOPED_TRACE("seed " + std::to_string(seed) +
               (empty == EmptyFields::kDistinct ? ", nulls distinct" : ""));
  std::mt19937 random(seed);
  const test_support::Table table = test_support::randomTable(random, shape);
  const std::vector<std::vector<std::string>> rows(table.begin() + 1, table.end());
  const std::size_t columns = table[0].size();
  const reference::ReferenceDependencies want =
      reference::referenceMinimalDependencies(rows, columns, empty == EmptyFields::kDistinct);
  const NumberedTable numberedTable = numbered(rows, columns, empty);
  const Discovery found = discoverDependencies(numberedTable, UINT64_MAX);
  ASSERT_TRUE(found.decided);
  ASSERT_EQ(asPairs(found), want);

  // Stopped early: the right sides it calls complete are exactly the reference's.
  const std::uint64_t budget = found.steps / 2 + 1;
  const Discovery part = discoverDependencies(numberedTable, budget);
  reference::ReferenceDependencies completeOnly;
  for (const auto& d : want) {
    if (part.complete[d.second] != 0) completeOnly.push_back(d);
  }
  ASSERT_EQ(asPairs(part), completeOnly);
  if (!part.decided) {
    EXPECT_GT(part.steps, budget);
  }
}

TEST(DiscoveryDifferentialTest, SameSetAsEveryColumnSet) {
  const RandomTableShape shapes[] = {
      {.maxColumns = 4, .maxRows = 12, .maxDistinct = 3},
      {.maxColumns = 6, .maxRows = 20, .maxDistinct = 2},  // long groups, many repeated rows
      {.maxColumns = 8, .maxRows = 16, .maxDistinct = 3},
      {.maxColumns = 8, .maxRows = 40, .maxDistinct = 5},  // rows mostly apart
      // Groups of a hundred rows and more, most keys within them repeated: a candidate's check
      // looks each row up among the group's earlier keys.
      {.maxColumns = 6, .maxRows = 400, .maxDistinct = 4},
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

// Wide tables whose columns are functions of a few others: long left sides, many candidates;
// with many rows, long groups in which most candidates hold.
TEST(DiscoveryDifferentialTest, DerivedColumns) {
  struct Runs {
    std::uint32_t firstSeed, endSeed;
    int maxRows;
    int lastBaseValues;  // column 3 draws from this many: past 256 the values take a word each
  };
  for (const Runs runs :
       {Runs{0, 300, 60, 3}, Runs{300, 400, 1500, 3}, Runs{400, 460, 1500, 600}}) {
    for (std::uint32_t seed = runs.firstSeed; seed < runs.endSeed; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      std::mt19937 random(seed);
      const std::size_t columns = 8;
      const int rowCount = std::uniform_int_distribution<int>(2, runs.maxRows)(random);
      std::vector<std::vector<std::string>> rows;
      for (int r = 0; r < rowCount; ++r) {
        std::vector<std::string> row;
        std::vector<int> v;
        for (std::size_t c = 0; c < columns; ++c) {
          const int x = c < 4 ? std::uniform_int_distribution<int>(
                                    0, c == 3 ? runs.lastBaseValues - 1 : 2)(random)
                              : (v[c - 4] + v[(c - 3) % 4] * 3 + static_cast<int>(c)) % 5;
          v.push_back(x);
          row.push_back(std::to_string(x));
        }
        rows.push_back(std::move(row));
      }
      const auto want = reference::referenceMinimalDependencies(rows, columns, false);
      ASSERT_EQ(
          asPairs(discoverDependencies(numbered(rows, columns, EmptyFields::kEqual), UINT64_MAX)),
          want);
    }
  }
}

}  // namespace
}  // namespace fdp
