// Random inputs of a chosen size over names A0, A1, ...
#include "tests/support/sized_input.h"

#include <vector>

namespace fdp::test_support {

// Builds the text in two phases: comma-separated name lists until about half the size or the drawn
// schema count is reached, a blank line, then dependency lines up to the full size. Every draw
// comes from the caller's generator, so the order of draws is part of what a seed reproduces.
std::string sizedRandomInput(std::mt19937& random, std::size_t bytes) {
  const auto pick = [&random](auto... choices) {
    const int values[] = {choices...};
    return values[std::uniform_int_distribution<std::size_t>(0, sizeof...(choices) - 1)(random)];
  };
  const auto uniform = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const int pool = pick(20, 50, 100, 300, 1000, 3000);
  const int schemas = pick(5, 20, 100, 500, 2000);
  const int width = pick(2, 3, 5, 10, 30);
  const int side = pick(1, 2, 3, 4);
  const bool covered = uniform(0, 9) < 7;
  std::vector<int> used;
  std::string text;
  for (int s = 0; s < schemas && text.size() < bytes / 2; ++s) {
    const int size = uniform(1, width);
    for (int i = 0; i < size; ++i) {
      const int name = uniform(0, pool - 1);
      // Repeats stay in, so a name held by many schemas is drawn more often later.
      used.push_back(name);
      text += (i == 0 ? "A" : ",A") + std::to_string(name);
    }
    text += '\n';
  }
  text += '\n';
  const auto name = [&]() {
    return covered ? used[static_cast<std::size_t>(uniform(0, static_cast<int>(used.size()) - 1))]
                   : uniform(0, pool - 1);
  };
  // The size is tested only between lines, so the last line may run past it.
  while (text.size() < bytes) {
    for (int part = 0; part < 2; ++part) {
      const int size = uniform(1, side);
      for (int i = 0; i < size; ++i) text += (i == 0 ? "A" : ",A") + std::to_string(name());
      text += part == 0 ? "->" : "\n";
    }
  }
  return text;
}

}  // namespace fdp::test_support
