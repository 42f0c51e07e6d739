/*
 * Generates whole input texts by drawing names with repetition from a small fixed pool. The shape
 * alone decides the pool, while the caller's generator decides the counts and the draws, so a seed
 * and a shape together fix the text.
 */
#include "tests/support/random_input.h"

namespace fdp::test_support {
namespace {

int uniform(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// The pool must not be empty, or the index range would run from 0 to -1. Repeats are possible, so
// a list may hold fewer distinct names than draws.
std::string randomList(std::mt19937& random, const std::vector<std::string>& pool, int maxSize) {
  std::string text;
  const int size = uniform(random, 1, maxSize);
  for (int i = 0; i < size; ++i) {
    if (i != 0) text += ',';
    text += pool[static_cast<std::size_t>(uniform(random, 0, static_cast<int>(pool.size()) - 1))];
  }
  return text;
}

}  // namespace

std::vector<std::string> namePool(const RandomInputShape& shape) {
  static const std::vector<std::string> kOdd = {"",     " A",       "A ",  "a", "A10", "A2",
                                                "\xff", "\xc3\xa9", "B\r", "-", ">",   "\t"};
  std::vector<std::string> pool;
  for (int i = 0; static_cast<int>(pool.size()) < shape.attributes; ++i) {
    // Odd positions take odd names until these run out. Five attributes give the letters A, C and
    // E at 0, 2 and 4, and the first two odd names at 1 and 3.
    if (shape.oddNames && i % 2 == 1 && static_cast<std::size_t>(i / 2) < kOdd.size()) {
      pool.push_back(kOdd[static_cast<std::size_t>(i / 2)]);
    } else {
      pool.push_back(std::string(1, static_cast<char>('A' + i)));
    }
  }
  return pool;
}

std::string randomInput(std::mt19937& random, const RandomInputShape& shape) {
  const std::vector<std::string> pool = namePool(shape);
  std::string text;
  // Zero schemas are allowed; the text then starts with the separating empty line.
  const int schemas = uniform(random, 0, shape.maxSchemas);
  for (int i = 0; i < schemas; ++i) {
    std::string line = randomList(random, pool, shape.maxSideSize + 1);
    // An empty line would end the schema section early.
    if (line.empty()) line = pool.back() + ",";
    text += line + "\n";
  }
  text += "\n";
  const int dependencies = uniform(random, 0, shape.maxDependencies);
  for (int i = 0; i < dependencies; ++i) {
    // The arrow keeps a dependency line from ever being empty, so it needs no guard like the one
    // for schemas.
    text += randomList(random, pool, shape.maxSideSize) + "->" +
            randomList(random, pool, shape.maxSideSize) + "\n";
  }
  return text;
}

}  // namespace fdp::test_support
