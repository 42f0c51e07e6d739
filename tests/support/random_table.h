// Seeded random tables of a few columns and rows, for the table checks and the CSV reader.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fdp::test_support {

struct RandomTableShape {
  int maxColumns = 4;
  int maxRows = 12;
  int maxDistinct = 3;     // values a column draws from, the empty field among them
  bool oddValues = false;  // commas, quotes, carriage returns and line feeds inside values
};

/// Rows of strings: the header (distinct column names) first, then the rows.
using Table = std::vector<std::vector<std::string>>;

Table randomTable(std::mt19937& random, const RandomTableShape& shape);

/// A dependency over the table's columns: a random left side of up to two columns (possibly
/// none) and a right side of one or two, each ascending.
struct RandomRule {
  std::vector<std::uint32_t> lhs;
  std::vector<std::uint32_t> rhs;
};
RandomRule randomRule(std::mt19937& random, std::size_t columns);

}  // namespace fdp::test_support
