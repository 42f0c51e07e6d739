/*
 * Builds random schema and dependency texts from one seeded generator, and reorders the lines of
 * such a text. All draws go through the caller's generator, so the order and number of draws
 * decide what a given seed produces.
 */
#include "tests/support/design_inputs.h"

#include <algorithm>
#include <vector>

namespace fdp::test_support {
namespace {

int uniform(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// Names count up from 'A', so they stay capital letters for at most 26 names.
std::string nameOf(int i) { return std::string(1, static_cast<char>('A' + i)); }

// maxSize bounds the draws, not the distinct names: the same name can be drawn twice in one list.
std::string randomSide(std::mt19937& random, int names, int maxSize) {
  std::string text;
  const int size = uniform(random, 1, maxSize);
  for (int i = 0; i < size; ++i) {
    if (i != 0) text += ',';
    text += nameOf(uniform(random, 0, names - 1));
  }
  return text;
}

}  // namespace

std::string designInput(std::mt19937& random, int names) {
  std::string schemas, dependencies;
  const int schemaCount = uniform(random, 1, 3);
  for (int s = 0; s < schemaCount; ++s) schemas += randomSide(random, names, names) + "\n";
  // The kind is drawn once, so one input keeps one shape throughout. Values 2 and 3 both reach the
  // default case, giving random sides half the weight.
  const int kind = uniform(random, 0, 3);
  const int count = uniform(random, 0, names + 1);
  for (int d = 0; d < count; ++d) {
    // Drawn for every kind, even where unused; a and b may be equal, which gives a trivial
    // dependency.
    const int a = uniform(random, 0, names - 1), b = uniform(random, 0, names - 1);
    switch (kind) {
      case 0:  // pairs that determine each other: keys multiply
        dependencies += nameOf(a) + "->" + nameOf(b) + "\n" + nameOf(b) + "->" + nameOf(a) + "\n";
        break;
      case 1:  // a chain that may close into a cycle
        // With 3 names, three rounds give A->B, B->C, C->A and close the cycle. A fourth repeats
        // A->B.
        dependencies += nameOf(d % names) + "->" + nameOf((d + 1) % names) + "\n";
        break;
      default:
        dependencies += randomSide(random, names, 3) + "->" + randomSide(random, names, 2) + "\n";
    }
  }
  return schemas + "\n" + dependencies;
}

std::string shuffledLines(const std::string& input, std::mt19937& random, bool schemasToo) {
  std::vector<std::string> schemas, dependencies;
  bool inDependencies = false;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    // A last line without a line feed is still taken, and it gains one in the result.
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    start = end + 1;
    // Only the first empty line separates the sections; later ones are kept as dependency lines.
    if (!inDependencies && line.empty()) {
      inDependencies = true;
    } else {
      (inDependencies ? dependencies : schemas).push_back(line);
    }
  }
  // Without this shuffle the schemas keep their positions, so schema numbers still match the
  // input.
  if (schemasToo) std::shuffle(schemas.begin(), schemas.end(), random);
  std::shuffle(dependencies.begin(), dependencies.end(), random);
  std::string text;
  for (const std::string& line : schemas) text += line + "\n";
  text += "\n";
  for (const std::string& line : dependencies) text += line + "\n";
  return text;
}

}  // namespace fdp::test_support
