/*
 * Draws tables whose fields come from small pools of values, so that rows often agree, and
 * dependencies over their columns. Every draw advances the caller's generator, so adding or
 * reordering draws changes what a seed gives.
 */
#include "tests/support/random_table.h"

#include <algorithm>

namespace fdp::test_support {
namespace {

int uniform(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// Shuffling all column numbers and keeping a prefix gives distinct columns, which are then sorted.
// The size is capped: a draw of 2 over a single column yields 1.
std::vector<std::uint32_t> randomColumns(std::mt19937& random, std::size_t columns, int low,
                                         int high) {
  std::vector<std::uint32_t> all(columns);
  for (std::uint32_t c = 0; c < columns; ++c) all[c] = c;
  std::shuffle(all.begin(), all.end(), random);
  const auto size =
      static_cast<std::size_t>(std::min(uniform(random, low, high), static_cast<int>(columns)));
  all.resize(size);
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace

Table randomTable(std::mt19937& random, const RandomTableShape& shape) {
  static const std::vector<std::string> kPlain = {"", "x", "y", "z", "10", "x "};
  static const std::vector<std::string> kOdd = {"",     "a,b", "\"", "say \"hi\"", "l1\nl2",
                                                "\r\n", "x\r", " y", "\xc3\xa9",   ","};
  const std::vector<std::string>& pool = shape.oddValues ? kOdd : kPlain;
  const int columns = uniform(random, 1, shape.maxColumns);
  Table table(1);
  for (int c = 0; c < columns; ++c) table[0].push_back(std::string(1, static_cast<char>('A' + c)));
  std::vector<int> distinct;
  for (int c = 0; c < columns; ++c) {
    distinct.push_back(
        uniform(random, 1, std::min(shape.maxDistinct, static_cast<int>(pool.size()))));
  }
  const int rows = uniform(random, 0, shape.maxRows);
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) {
      // A column uses only the first distinct[c] entries of the pool: 1 makes it constant, and 3
      // from the plain pool never reaches "z".
      row.push_back(pool[static_cast<std::size_t>(uniform(random, 0, distinct[c] - 1))]);
    }
    table.push_back(std::move(row));
  }
  return table;
}

RandomRule randomRule(std::mt19937& random, std::size_t columns) {
  RandomRule rule;
  rule.lhs = randomColumns(random, columns, 0, 2);
  rule.rhs = randomColumns(random, columns, 1, 2);
  return rule;
}

}  // namespace fdp::test_support
