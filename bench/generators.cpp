/*
 * Builds the shared benchmark inputs as text: schema lines, a blank line, then dependency lines.
 * Where a generator takes `lost`, setting it adds one schema after the others and one dependency
 * at the very end, and leaves the rest of the text as it was. The random shapes use a Mersenne
 * Twister seeded by the caller, and the order of their draws fixes the output, so an added or
 * moved draw changes the file for a given seed. familyInput selects a generator by name, raises
 * sizes too small for some shapes, and returns an empty string for an unknown name, which
 * fdp_generate answers with its usage text.
 */
#include "bench/generators.h"

#include <algorithm>
#include <random>
#include <vector>

namespace fdp::bench {
namespace {

// Appending rather than `"A" + std::to_string(i)`, which trips a false -Wrestrict in GCC 12.
std::string named(const char* prefix, int i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

std::string attribute(int i) { return named("A", i); }

// Draws by modulo rather than through a distribution, whose output the standard leaves to each
// library: the same seed must give the same file everywhere.
int draw(std::mt19937& random, int bound) {
  // The result lies in 0 to bound-1. bound must be positive, as 0 would divide by zero, so callers
  // keep their ranges non-empty.
  return static_cast<int>(random() % static_cast<std::uint32_t>(bound));
}

// Writes the ids in the order given, repeats included, and no newline, so a list can be a schema
// or either side of a dependency: 3,1,3 becomes A3,A1,A3. An empty list writes nothing.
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

// Schemas {Ci,Ci+1} for i < n, written by `schemas`, and Ci->Ci+1 by `dependencies`.
void appendChain(int n, std::string& schemas, std::string& dependencies) {
  for (int i = 1; i < n; ++i) {
    schemas += named("C", i) + "," + named("C", i + 1) + "\n";
    dependencies += named("C", i) + "->" + named("C", i + 1) + "\n";
  }
}

// Takes the schemas by value so that a caller can move its string in and the result grows in
// place. The lost schema has to go in before the blank line, which is what separates the two
// halves. lostLhs is used only when lost is set.
std::string joined(std::string schemas, bool lost, const std::string& dependencies,
                   const std::string& lostLhs) {
  appendLostSchema(lost, schemas);
  schemas += "\n";
  schemas += dependencies;
  appendLostDependency(lost, lostLhs, schemas);
  return schemas;
}

}  // namespace

std::string cycleInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  // Written from the far end back, so a single pass down the lines starting from A1 gains just one
  // name: for n = 4 the order is A3->A4, A2->A3, A1->A2, A4->A1. From n = 3 on, no schema holds
  // both names of the closing dependency.
  for (int i = n - 1; i >= 1; --i) text += attribute(i) + "->" + attribute(i + 1) + "\n";
  text += attribute(n) + "->" + attribute(1) + "\n";
  appendLostDependency(lost, attribute(1), text);
  return text;
}

// The cycle of cycleInput with B added to every schema and every left side. B is on no right side,
// so it cannot be derived and the cycle turns only for a left side that has it.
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
  for (int j = 0; j < k; ++j) {
    // The Dj appear in no schema, and B,An->A1 below makes them unneeded. For n = 3 and k = 2 the
    // lines are B,A3,D0->A1 and B,A3,D1->A1, then the plain B,A3->A1.
    text += "B," + attribute(n) + ",D" + std::to_string(j) + "->" + attribute(1) + "\n";
  }
  text += "B," + attribute(n) + "->" + attribute(1) + "\n";
  appendLostDependency(lost, "B," + attribute(1), text);
  return text;
}

// One schema and one dependency, each written n times: the size lies wholly in the duplicates.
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
  // Stops at n-2 because A(n-1)->An is already a chain step. For n = 5 it adds A1->A5, A2->A5 and
  // A3->A5, each of which follows from the chain although no schema holds both its names.
  for (int i = 1; i <= n - 2; ++i) text += attribute(i) + "->" + attribute(n) + "\n";
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string cycleSkipInput(int n, bool lost) {
  std::string text;
  // Names count from 0 here, so that the remainder closes the ring: for n = 5 the last schema is
  // A4,A0.
  for (int i = 0; i < n; ++i) text += attribute(i) + "," + attribute((i + 1) % n) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 0; i < n; ++i) text += attribute(i) + "->" + attribute((i + 1) % n) + "\n";
  // Each skip follows from two ring steps. n must be at least 3: with 2 names, i + 2 wraps round
  // to i and a name would depend on itself.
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
  // Steps back by two, each following from the cycle the long way round. For n = 5 they are
  // B,A3->A1, B,A4->A2 and B,A5->A3, and no schema holds both A names of one.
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
    text += "K->" + attribute(i) + "\n" + attribute(i) + "->K\n";
  }
  // K and the Ai all determine one another through the lines above, so each of these follows by
  // way of K, though no schema holds Ai and Ai+1 together.
  for (int i = 1; i < n; ++i) text += attribute(i) + "->" + attribute(i + 1) + "\n";
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string skipTwoInput(int n, bool lost) {
  // An odd count makes steps of two run through every name in one cycle: with 5 names A0, A2, A4,
  // A1, A3 and back to A0. An even count would split into two cycles, so n = 4 yields 5 names.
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
  // Ten names in a row on the left and the name two past the last on the right, so n = 12 gives
  // one such line, A1,...,A10->A12. The chain derives it through the name in between.
  for (int i = 1; i + 11 <= n; ++i) {
    std::string line;
    for (int k = 0; k < 10; ++k) {
      if (k != 0) line += ',';
      line += attribute(i + k);
    }
    line += "->";
    line += attribute(i + 11);
    line += '\n';
    // Each long line is written twice in a row, giving exact duplicates.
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
    // Draws until the schema has namesPerSchema distinct names. poolSize must be at least that
    // large or the loop cannot end, and each rejected repeat still uses up a draw.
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
    // Both sides are drawn from this one schema, so every dependency lies inside a schema. With
    // dependencies to write there must be at least one schema, since the count is the bound of the
    // draw.
    const std::vector<int>& schema = schemas[static_cast<std::size_t>(draw(random, shape.schemas))];
    const auto side = [&](int maxSize, std::vector<int>& out) {
      out.resize(static_cast<std::size_t>(1 + draw(random, maxSize)));
      // Names are drawn with repetition: a side may list a name twice, and the right side may
      // share names with the left. With maxLhs 4 a left side has 1 to 4 entries, not necessarily
      // that many names.
      for (int& id : out) id = schema[static_cast<std::size_t>(draw(random, shape.namesPerSchema))];
    };
    side(shape.maxLhs, lhs);
    side(shape.maxRhs, rhs);
    appendList(lhs, text);
    text += "->";
    appendList(rhs, text);
    text += '\n';
  }
  // Uses the first name of the first schema, so that the left side is a name the file has, and
  // falls back to A1 when there are no schemas.
  appendLostDependency(lost, attribute(schemas.empty() ? 1 : schemas[0][0]), text);
  return text;
}

EmbeddedShape wideShape(std::uint32_t seed) {
  // 10,000 schemas of 30 names make 300,000 places for a pool of 100,000, so a name lies in three
  // schemas on average. Designated initializers must stay in the order in which the struct
  // declares its members.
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

std::string chainHalfInput(int n, bool fromFarEnd, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 1; i < n; ++i) text += attribute(i) + "->" + attribute(i + 1) + "\n";
  const int h = n / 2;
  for (int k = 1; k <= n - h; ++k) {
    // Both directions write the same dependencies and differ only in order. For n = 6, h is 3:
    // from the near end A1->A4, A2->A5, A3->A6, and from the far end the reverse. i stays within 1
    // to n-h, so i + h does not pass n.
    const int i = fromFarEnd ? n - h + 1 - k : k;
    text += attribute(i) + "->" + attribute(i + h) + "\n";
  }
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string chainPairInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i + 2 <= n; ++i) {
    text += attribute(i) + "," + attribute(i + 1) + "," + attribute(i + 2) + "\n";
  }
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 1; i + 2 <= n; ++i) {
    text += attribute(i) + "," + attribute(i + 1) + "->" + attribute(i + 2) + "\n";
  }
  const int h = n / 2;
  // For n = 8, h is 4 and the lines are A1,A2->A5, A2,A3->A6 and A3,A4->A7. The pairs move along
  // the chain two names at a time, so each follows from the steps above.
  for (int i = 1; i < n - h; ++i) {
    text += attribute(i) + "," + attribute(i + 1) + "->" + attribute(i + h) + "\n";
  }
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string gridInput(int cells, bool lost) {
  // The side is the largest whose square fits into cells, but at least 2: 10 cells give a 3 x 3
  // grid of 9, and 2 or 3 cells give 2 x 2.
  int w = 2;
  while ((w + 1) * (w + 1) <= cells) ++w;
  std::string text;
  for (int r = 0; r < w; ++r) {
    for (int c = 0; c < w; ++c) {
      // Cells are numbered row by row, so the right neighbour is k + 1 and the one below k + w:
      // with w = 3, cell 4 leads to 5 and 7. The dependency loop below must number them the same
      // way to match these schemas.
      const int k = r * w + c;
      if (c + 1 < w) text += attribute(k) + "," + attribute(k + 1) + "\n";
      if (r + 1 < w) text += attribute(k) + "," + attribute(k + w) + "\n";
    }
  }
  appendLostSchema(lost, text);
  text += "\n";
  for (int r = 0; r < w; ++r) {
    for (int c = 0; c < w; ++c) {
      const int k = r * w + c;
      if (c + 1 < w) text += attribute(k) + "->" + attribute(k + 1) + "\n";
      if (r + 1 < w) text += attribute(k) + "->" + attribute(k + w) + "\n";
    }
  }
  const int far = w * w - 1;
  for (int k = 0; k < far; ++k) text += attribute(k) + "->" + attribute(far) + "\n";
  appendLostDependency(lost, attribute(0), text);
  return text;
}

std::string dagInput(int n, std::uint32_t seed, bool lost) {
  std::mt19937 random(seed);
  // Has n + 1 slots so that names index it directly from 1. Slots 0 and n stay empty.
  std::vector<std::vector<int>> next(static_cast<std::size_t>(n + 1));
  for (int i = 1; i < n; ++i) {
    // Both targets are higher than i, so the graph has no cycle, and each name below n gets at
    // least one step. The near one is at most 8 ahead, the far one anywhere up to n; for i = n - 1
    // both bounds are 1 and both give n.
    const int near = i + 1 + draw(random, std::min(8, n - i));
    const int far = i + 1 + draw(random, n - i);
    next[static_cast<std::size_t>(i)].push_back(near);
    if (far != near) next[static_cast<std::size_t>(i)].push_back(far);
  }
  std::string schemas, dependencies;
  for (int i = 1; i < n; ++i) {
    for (int j : next[static_cast<std::size_t>(i)]) {
      schemas += attribute(i) + "," + attribute(j) + "\n";
      dependencies += attribute(i) + "->" + attribute(j) + "\n";
    }
  }
  for (int q = 0; q < n; ++q) {
    // n must be at least 2, or the bound of this draw would be 0.
    const int from = 1 + draw(random, n - 1);
    int to = from;
    // Walks 1 to 64 random steps and stops early at An, the one name without a step on, so the
    // list drawn from is not empty. As the walk follows written dependencies, from->to is derived
    // from them.
    for (int steps = 1 + draw(random, 64); steps > 0 && to < n; --steps) {
      const std::vector<int>& out = next[static_cast<std::size_t>(to)];
      to = out[static_cast<std::size_t>(draw(random, static_cast<int>(out.size())))];
    }
    dependencies += attribute(from) + "->" + attribute(to) + "\n";
  }
  std::string text = std::move(schemas);
  appendLostSchema(lost, text);
  text += "\n";
  text += dependencies;
  appendLostDependency(lost, attribute(1), text);
  return text;
}

std::string chainHubInput(int n, bool lost) {
  std::string text;
  for (int i = 1; i < n; ++i) text += "H," + attribute(i) + "," + attribute(i + 1) + "\n";
  appendLostSchema(lost, text);
  text += "\n";
  for (int i = 1; i < n; ++i) text += "H," + attribute(i) + "->" + attribute(i + 1) + "\n";
  const int h = n / 2;
  for (int i = 1; i <= n - h; ++i) text += "H," + attribute(i) + "->" + attribute(i + h) + "\n";
  appendLostDependency(lost, "H," + attribute(1), text);
  return text;
}

std::string sourcesInput(int n, bool lost) {
  std::string schemas, dependencies;
  appendChain(n, schemas, dependencies);
  for (int j = 0; j < n; ++j) {
    schemas += named("X", j) + "," + named("C", 1) + "\n";
    dependencies += named("X", j) + "->" + named("C", 1) + "\n";
  }
  // A loop of its own, so that these come after every step. Each follows by way of C1 and the
  // whole chain: X0->C1, then C1 to Cn.
  for (int j = 0; j < n; ++j) dependencies += named("X", j) + "->" + named("C", n) + "\n";
  return joined(std::move(schemas), lost, dependencies, named("C", 1));
}

std::string manyPreservedInput(int n, bool lost) {
  std::string schemas, dependencies;
  appendChain(n, schemas, dependencies);
  for (int j = 0; j < n; ++j) {
    // The Dj are in no schema and the chain alone takes C1 to Cn, so each left side differs only
    // by a name that adds nothing.
    dependencies += named("D", j) + "," + named("C", 1) + "->" + named("C", n) + "\n";
  }
  return joined(std::move(schemas), lost, dependencies, named("C", 1));
}

std::string lostChainInput(int n, bool lost) {
  std::string schemas, dependencies;
  appendChain(n, schemas, dependencies);
  schemas += "X,Y\n";
  // Each left side reaches the chain from Ci on, but no schema holds X with a chain name, so the
  // schemas cannot enforce these dependencies.
  for (int i = 1; i <= n; ++i) dependencies += named("C", i) + ",X->Y\n";
  return joined(std::move(schemas), lost, dependencies, named("C", 1));
}

std::string chainStepsInput(int n, int k, bool extraNames, bool lost) {
  std::vector<int> window;
  std::string schemas, dependencies, queries;
  const auto windowAt = [&window, k](int i) {
    window.clear();
    for (int j = 0; j < k; ++j) window.push_back(i + j);
  };
  for (int i = 1; i + k <= n; ++i) {
    windowAt(i);
    // The target joins the window for the schema and is taken off again before the same vector is
    // written as the left side. For k = 3 and i = 1 the schema is A1,A2,A3,A4 and the dependency
    // A1,A2,A3->A4.
    window.push_back(i + k);
    appendList(window, schemas);
    schemas += '\n';
    window.pop_back();
    appendList(window, dependencies);
    dependencies += "->" + attribute(i + k) + "\n";
  }
  // At least k, so the target lies past the window, whose last name is Ai+k-1. For n = 10 and k =
  // 3, h is 5 and the first query is A1,A2,A3->A6.
  const int h = std::max(n / 2, k);
  for (int i = 1; i + h <= n; ++i) {
    windowAt(i);
    // Di is in no schema and no step needs it, so the query holds without it.
    if (extraNames) queries += named("D", i) + ",";
    appendList(window, queries);
    queries += "->" + attribute(i + h) + "\n";
  }
  return joined(std::move(schemas), lost, dependencies + queries, attribute(1));
}

std::string chainMixInput(int n, std::uint32_t seed, bool lost) {
  std::mt19937 random(seed);
  std::vector<int> names;
  std::string schemas, dependencies;
  for (int j = 2; j <= n; ++j) {
    // A step needs the m names just before j, with m from 1 to 3 and no more than exist: for j = 2
    // it is 1. With j = 6 and m = 2 the line is A4,A5->A6 in the schema A4,A5,A6.
    const int m = 1 + draw(random, std::min(3, j - 1));
    names.clear();
    for (int i = j - m; i < j; ++i) names.push_back(i);
    appendList(names, dependencies);
    dependencies += "->" + attribute(j) + "\n";
    names.push_back(j);
    appendList(names, schemas);
    schemas += '\n';
  }
  const int h = n / 2;
  // Three names in a row suffice to go on, as no step looks back further than three, so each query
  // is derived. For n = 8, h is 4 and the queries are A1,A2,A3->A7 and A2,A3,A4->A8.
  for (int j = 4; j - 1 + h <= n; ++j) {
    names = {j - 3, j - 2, j - 1};
    appendList(names, dependencies);
    dependencies += "->" + attribute(j - 1 + h) + "\n";
  }
  return joined(std::move(schemas), lost, dependencies, attribute(1));
}

std::string sourcesStepsInput(int n, bool lost) {
  std::string schemas, dependencies, queries;
  const auto c = [](int i) { return named("C", i); };
  for (int i = 1; i + 3 <= n; ++i) {
    schemas += c(i) + "," + c(i + 1) + "," + c(i + 2) + "," + c(i + 3) + "\n";
    dependencies += c(i) + "," + c(i + 1) + "," + c(i + 2) + "->" + c(i + 3) + "\n";
  }
  for (int j = 0; j < n; ++j) {
    schemas += named("X", j) + ",C1,C2,C3\n";
    // A source has to give all three names at once, because the first step of the chain needs C1,
    // C2 and C3 together.
    dependencies += named("X", j) + "->C1,C2,C3\n";
    queries += named("X", j) + "->" + c(n) + "\n";
  }
  return joined(std::move(schemas), lost, dependencies + queries, c(1));
}

std::string lostGainInput(int n, bool lost) {
  std::string schemas, dependencies;
  appendChain(n, schemas, dependencies);
  // W1,W2->Y lies inside the second schema, while U and V are on no side of a dependency. X shares
  // a schema with Y only, so the Ci,X->Y below lie in none.
  schemas += "X,Y\nW1,W2,Y,U,V\n";
  dependencies += "W1,W2->Y\n";
  for (int i = 1; i <= n; ++i) dependencies += named("C", i) + ",X->Y\n";
  return joined(std::move(schemas), lost, dependencies, named("C", 1));
}

// The first schema names A twice, so this small input also covers a repeated name.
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
  // The one link between the two cycles, and one way only: the A names determine the B names but
  // not the reverse. No schema holds names of both.
  text += "A1->B1\n";
  return text;
}

// seed matters only to dag, embedded, wide and chainmix; wide and textbook ignore size, and
// textbook ignores lost as well. The raised sizes keep the wrapping and skipping shapes
// meaningful: window needs 12 names for its first long line. dag takes size as it is and needs at
// least 2.
std::string familyInput(const std::string& family, int size, bool lost, std::uint32_t seed) {
  if (family == "cycle") return cycleInput(size, lost);
  if (family == "hub") return hubInput(size, lost);
  if (family == "hubq") return hubQueriesInput(size, size, lost);
  if (family == "shared2") return sharedInput(size, lost);
  if (family == "chainend") return chainEndInput(std::max(size, 3), lost);
  if (family == "cycleskip") return cycleSkipInput(std::max(size, 3), lost);
  if (family == "hubback") return hubBackInput(std::max(size, 3), lost);
  if (family == "fan") return fanInput(size, lost);
  if (family == "skip2") return skipTwoInput(std::max(size, 3), lost);
  if (family == "window") return windowInput(std::max(size, 12), lost);
  if (family == "chainhalf") return chainHalfInput(std::max(size, 4), false, lost);
  if (family == "chainfar") return chainHalfInput(std::max(size, 4), true, lost);
  if (family == "chainpair") return chainPairInput(std::max(size, 4), lost);
  if (family == "grid") return gridInput(size, lost);
  if (family == "dag") return dagInput(size, seed, lost);
  if (family == "chainhub") return chainHubInput(std::max(size, 4), lost);
  if (family == "sources") return sourcesInput(size, lost);
  if (family == "manypreserved") return manyPreservedInput(size, lost);
  if (family == "lostchain") return lostChainInput(size, lost);
  if (family == "embedded") {
    EmbeddedShape shape;
    // Only the dependency count and the seed are set. The schemas are drawn first, so for one seed
    // a larger size keeps the same schemas and the same first dependencies and adds more after
    // them.
    shape.dependencies = size;
    shape.seed = seed;
    return embeddedInput(shape, lost);
  }
  if (family == "wide") return wideInput(seed, lost);
  if (family == "textbook") return textbookInput();
  // The smallest sizes of the step chains are twice the window, 6, 8 and 16, so that n/2 is at
  // least k.
  if (family == "chain3") return chainStepsInput(std::max(size, 6), 3, false, lost);
  if (family == "chain4") return chainStepsInput(std::max(size, 8), 4, false, lost);
  if (family == "chain8") return chainStepsInput(std::max(size, 16), 8, false, lost);
  if (family == "chain3d") return chainStepsInput(std::max(size, 6), 3, true, lost);
  if (family == "chainmix") return chainMixInput(std::max(size, 8), seed, lost);
  if (family == "lostgain") return lostGainInput(size, lost);
  if (family == "sources3") return sourcesStepsInput(std::max(size, 4), lost);
  return {};
}

}  // namespace fdp::bench
