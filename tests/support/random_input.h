// Seeded random inputs over a few attributes, for differential tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fdp::test_support {

struct RandomInputShape {
  int attributes = 5;  // size of the name pool drawn from
  int maxSchemas = 4;
  int maxDependencies = 5;
  int maxSideSize = 3;
  bool oddNames = false;  // blanks, carriage returns, high bytes, the empty name
};

/// A whole input text: schema lines, an empty line, dependency lines. Names never hold a comma,
/// a line feed or an arrow, so the text reads back as the same sets.
std::string randomInput(std::mt19937& random, const RandomInputShape& shape);

/// The names that random inputs draw from.
std::vector<std::string> namePool(const RandomInputShape& shape);

}  // namespace fdp::test_support
