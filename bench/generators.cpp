/*
 * Writes each family as one text: schema lines, an empty line, then dependency lines. Builders
 * with a lost variant add its two lines through shared helpers, the schema just before the empty
 * line and the dependency at the very end. embeddedInput is the one builder that draws random
 * numbers, in a fixed order from one seeded generator, so its text depends on its arguments alone.
 * familyInput maps a name to a builder and raises sizes that are too small for some of them.
 */
#include "bench/generators.h"

#include <algorithm>
#include <random>
#include <vector>

namespace fdp::bench {
namespace {

// Appending rather than `"A" + std::to_string(i)`, which trips a false -Wrestrict in GCC 12.
std::string attribute(int i) {
  std::string name = "A";
  name += std::to_string(i);
  return name;
}

// Draws by modulo rather than through a distribution, whose output the standard leaves to each
// library: the same seed must give the same file everywhere.
int draw(std::mt19937& random, int bound) {
  // bound must be positive, since a remainder by zero is undefined; the result runs from 0 to
  // bound - 1.
  return static_cast<int>(random() % static_cast<std::uint32_t>(bound));
}

void appendList(const std::vector<int>& ids, std::string& text) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i != 0) text += ',';
    text += attribute(ids[i]);
  }
}

// The lost variant's extra schema goes last among the schemas, its dependency last of all.
void appendLostSchema(bool lost, std::string& text) {
  if (lost) text += std::string(kLostName) + "\n";
}

void appendLostDependency(bool lost, const std::string& lhs, std::string& text) {
  if (lost) text += lhs + "->" + kLostName + "\n";
}

}  // namespace

// For n = 3 the schemas are A1,A2 and A2,A3, and the dependencies A2->A3, A1->A2 and A3->A1. No
// schema holds A3 with A1, so the last one is preserved only by going back through both schemas.
std::string cycleInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  // Descending order is the slow case for a closure that passes over the list in turn: starting
  // from A1, one pass adds only A2, since A2->A3 has already gone by.
  for (int i = n - 1; i >= 1; --i) text += attribute(i) + "->" + attribute(i + 1) + "\n";
  text += attribute(n) + "->" + attribute(1) + "\n";
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string hubInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += "B," + attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = n - 1; i >= 1; --i) text += "B," + attribute(i) + "->" + attribute(i + 1) + "\n";
  text += "B," + attribute(n) + "->" + attribute(1) + "\n";
  appendLostDependency(lost, "B," + attribute(1), text);
  return text;
}

std::string hubQueriesInput(int n, int k, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += "B," + attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 1; i < n; ++i) text += "B," + attribute(i) + "->" + attribute(i + 1) + "\n";
  // Each Dj occurs in no schema and is not needed, as B,An alone gives A1. With k = 0 the loop
  // adds nothing.
  for (int j = 0; j < k; ++j) {
    text += "B," + attribute(n) + ",D" + std::to_string(j) + "->" + attribute(1) + "\n";
  }
  text += "B," + attribute(n) + "->" + attribute(1) + "\n";
  appendLostDependency(lost, "B," + attribute(1), text);
  return text;
}

std::string sharedInput(int n, bool lost) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "H,G\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 0; i < n; ++i) text += "H->G\n";
  appendLostDependency(lost, "H", text);
  return text;
}

std::string chainEndInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 1; i < n; ++i) text += attribute(i) + "->" + attribute(i + 1) + "\n";
  // Stops at n - 2 because A(n-1)->An is already in the chain: n = 4 adds A1->A4 and A2->A4.
  for (int i = 1; i <= n - 2; ++i) text += attribute(i) + "->" + attribute(n) + "\n";
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string cycleSkipInput(int n, bool lost) {
  std::string text;
  // Names count from 0 here so that the remainder can close the cycle: with n = 5, A4 is paired
  // with A0.
  for (int i = 0; i < n; ++i) text += attribute(i) + "," + attribute((i + 1) % n) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 0; i < n; ++i) text += attribute(i) + "->" + attribute((i + 1) % n) + "\n";
  for (int i = 0; i < n; ++i) text += attribute(i) + "->" + attribute((i + 2) % n) + "\n";
  appendLostDependency(lost, attribute(0), text);
  return text;
}

std::string hubBackInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += "B," + attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = n - 1; i >= 1; --i) text += "B," + attribute(i) + "->" + attribute(i + 1) + "\n";
  text += "B," + attribute(n) + "->" + attribute(1) + "\n";
  for (int i = 1; i <= n - 2; ++i) text += "B," + attribute(i + 2) + "->" + attribute(i) + "\n";
  appendLostDependency(lost, "B," + attribute(1), text);
  return text;
}

std::string fanInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "K," + attribute(i) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 1; i <= n; ++i) {
    // The two directions make K and each Ai equivalent, so Ai->Ai+1 below follows as Ai->K->Ai+1.
    text += "K->" + attribute(i) + "\n" + attribute(i) + "->K\n";
  }
  for (int i = 1; i < n; ++i) text += attribute(i) + "->" + attribute(i + 1) + "\n";
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string skipTwoInput(int n, bool lost) {
  // Steps of two visit every name only when n is odd. With n = 5 they go A0, A2, A4, A1, A3; with
  // n = 6 they would return to A0 after A4 and split the names into two cycles.
  if (n % 2 == 0) ++n;
  std::string text;
  for (int i = 0; i < n; ++i) text += attribute(i) + "," + attribute((i + 1) % n) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 0; i < n; ++i) text += attribute(i) + "->" + attribute((i + 2) % n) + "\n";
  appendLostDependency(lost, attribute(0), text);
  return text;
}

std::string windowInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 1; i < n; ++i) text += attribute(i) + "->" + attribute(i + 1) + "\n";
  // The name i + 11 must exist, so n = 12 gives one window: A1,...,A10->A12. A11 is jumped over,
  // and the dependency follows through A10->A11->A12.
  for (int i = 1; i + 11 <= n; ++i) {
    std::string line;
    for (int k = 0; k < 10; ++k) {
      if (k != 0) line += ',';
      line += attribute(i + k);
    }
    line += "->";
    line += attribute(i + 11);
    line += '\n';
    text += line + line;
  }
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string embeddedInput(const EmbeddedShape& shape, bool lost) {
  std::mt19937 random(shape.seed);
  std::vector<std::vector<int>> schemas(static_cast<std::size_t>(shape.schemas));
  std::string text;
  for (std::vector<int>& schema : schemas) {
    // Draws again until enough distinct ids are found, so poolSize must be at least
    // namesPerSchema; otherwise the loop never ends.
    while (static_cast<int>(schema.size()) < shape.namesPerSchema) {
      const int id = 1 + draw(random, shape.poolSize);
      bool fresh = true;
      for (int present : schema) fresh = fresh && present != id;
      if (fresh) schema.push_back(id);
    }
    appendList(schema, text);
    text += '\n';
  }
  appendLostSchema(lost, text);
  text += '\n';
  std::vector<int> lhs, rhs;
  for (int d = 0; d < shape.dependencies; ++d) {
    const std::vector<int>& schema = schemas[static_cast<std::size_t>(draw(random, shape.schemas))];
    // Names are drawn with replacement, so a side can repeat a name and the two sides can overlap.
    // Both sides pick from the same schema, which keeps the dependency inside it.
    const auto side = [&](int maxSize, std::vector<int>& out) {
      out.resize(static_cast<std::size_t>(1 + draw(random, maxSize)));
      for (int& id : out) id = schema[static_cast<std::size_t>(draw(random, shape.namesPerSchema))];
    };
    // The left side must be drawn before the right: both take from the same generator, so swapping
    // the calls changes the text for a given seed.
    side(shape.maxLhs, lhs);
    side(shape.maxRhs, rhs);
    appendList(lhs, text);
    text += "->";
    appendList(rhs, text);
    text += '\n';
  }
  // Uses a name known to lie in a schema. A1 stands in when there are no schemas, where schemas[0]
  // would be out of range.
  appendLostDependency(lost, attribute(schemas.empty() ? 1 : schemas[0][0]), text);
  return text;
}

EmbeddedShape wideShape(std::uint32_t seed) {
  return {.dependencies = 100'000,
          .schemas = 10'000,
          .namesPerSchema = 30,
          .poolSize = 100'000,
          .maxLhs = 4,
          .maxRhs = 10,
          .seed = seed};
}

std::string wideInput(std::uint32_t seed, bool lost) {
  return embeddedInput(wideShape(seed), lost);
}

std::string textbookInput() { return "C,A,B,A\nB,D\n\nA->B\nB->D\n"; }

std::string linkedCyclesInput(int n) {
  std::string text;
  for (const char* prefix : {"A", "B"}) {
    for (int i = 1; i < n; ++i) {
      text += prefix + std::to_string(i) + "," + prefix + std::to_string(i + 1) + "\n";
    }
  }
  text += "\n";
  for (const char* prefix : {"A", "B"}) {
    for (int i = 1; i < n; ++i) {
      text += prefix + std::to_string(i) + "->" + prefix + std::to_string(i + 1) + "\n";
    }
    text += prefix + std::to_string(n) + "->" + prefix + "1\n";
  }
  // The link runs one way, so A1 reaches the names of both cycles while B1 reaches only those of
  // its own.
  text += "A1->B1\n";
  return text;
}

std::string familyInput(const std::string& family, int size, bool lost, std::uint32_t seed) {
  if (family == "cycle") return cycleInput(size, lost);
  if (family == "hub") return hubInput(size, lost);
  if (family == "hubq") return hubQueriesInput(size, size, lost);
  if (family == "shared2") return sharedInput(size, lost);
  // Sizes below a family's least are raised rather than refused: window at 5 gives the same text
  // as window at 12.
  if (family == "chainend") return chainEndInput(std::max(size, 3), lost);
  if (family == "cycleskip") return cycleSkipInput(std::max(size, 3), lost);
  if (family == "hubback") return hubBackInput(std::max(size, 3), lost);
  if (family == "fan") return fanInput(size, lost);
  if (family == "skip2") return skipTwoInput(std::max(size, 3), lost);
  if (family == "window") return windowInput(std::max(size, 12), lost);
  if (family == "embedded") {
    EmbeddedShape shape;
    shape.dependencies = size;
    shape.seed = seed;
    return embeddedInput(shape, lost);
  }
  if (family == "wide") return wideInput(seed, lost);
  if (family == "textbook") return textbookInput();
  return {};
}

}  // namespace fdp::bench
