// Dependencies proven together over one-name steps, against the slow reference, on seeded
// acyclic shapes: chains, grids and random acyclic graphs, with a hub on every left side or
// extra names outside every schema on the queries' left sides.
#include "model/preservation/step_reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "model/preservation/preservation_engine.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/support/parse_input.h"

namespace fdp {
namespace {

enum class Graph { kChain, kGrid, kDag, kPairChain, kTripleChain, kLeaves };

struct Shape {
  Graph graph;
  int nodes;
  bool hub;         // H in every schema and on every left side
  bool extraNames;  // queries also name one of D0..D2, which no schema holds
  std::uint32_t seed;
};

// Appending rather than `"N" + std::to_string(i)`, which trips a false -Wrestrict in GCC 12.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

std::string node(int i) { return cat({"N", std::to_string(i)}); }

// Edges go from lower to higher numbers, so the graph is acyclic; queries pair random nodes in
// that order, reachable or not.
std::string shapeInput(const Shape& shape) {
  std::mt19937 random(shape.seed);
  const auto draw = [&random](int bound) {
    return static_cast<int>(random() % static_cast<std::uint32_t>(bound));
  };
  std::vector<std::pair<int, int>> edges;
  int n = shape.nodes;
  if (shape.graph == Graph::kChain) {
    for (int i = 0; i + 1 < n; ++i) edges.emplace_back(i, i + 1);
  } else if (shape.graph == Graph::kGrid) {
    int w = 2;
    while ((w + 1) * (w + 1) <= n) ++w;
    n = w * w;
    for (int k = 0; k < n; ++k) {
      if (k % w + 1 < w) edges.emplace_back(k, k + 1);
      if (k + w < n) edges.emplace_back(k, k + w);
    }
  } else if (shape.graph == Graph::kLeaves) {
    // A chain N0..Nm-1 with a leaf Nm+i hanging off each Ni.
    const int m = n / 2;
    for (int i = 0; i + 1 < m; ++i) edges.emplace_back(i, i + 1);
    for (int i = 0; i < m; ++i) edges.emplace_back(i, m + i);
  } else if (shape.graph == Graph::kPairChain) {
    // Schemas {Ni,Ni+1,Ni+2} and Ni,Ni+1->Ni+2: every step takes two names.
    for (int i = 0; i + 2 < n; ++i) edges.emplace_back(i, i + 2);
  } else if (shape.graph == Graph::kTripleChain) {
    // Schemas {Ni,...,Ni+3} and Ni,Ni+1,Ni+2->Ni+3: every step takes three names.
    for (int i = 0; i + 3 < n; ++i) edges.emplace_back(i, i + 3);
  } else {
    for (int i = 0; i + 1 < n; ++i) {
      for (int e = draw(3); e > 0; --e) edges.emplace_back(i, i + 1 + draw(std::min(n - i - 1, 6)));
    }
  }
  const std::string hub = shape.hub ? "H," : "";
  std::string schemas, dependencies;
  const bool pairs = shape.graph == Graph::kPairChain;
  const bool triples = shape.graph == Graph::kTripleChain;
  const auto window = [&](int from) {
    return triples ? cat({node(from), ",", node(from + 1), ",", node(from + 2)})
           : pairs ? cat({node(from), ",", node(from + 1)})
                   : node(from);
  };
  for (const auto& [from, to] : edges) {
    const std::string left = window(from);
    schemas += cat({hub, left, ",", node(to), "\n"});
    dependencies += cat({hub, left, "->", node(to), "\n"});
  }
  for (int q = 0; q < 2 * n; ++q) {
    int from = draw(n - 1);
    int to = from + 1 + draw(std::min(n - from - 1, n / 3 + 1));
    if (triples) {
      // From a whole window: a shorter left side lies in one schema with its right side.
      from = draw(n - 3);
      to = from + 3 + draw(std::min(n - from - 3, n / 3 + 1));
    }
    if (shape.graph == Graph::kLeaves) {
      // The leaf just above the start, its own, or one below.
      const int m = n / 2;
      from = 1 + draw(m - 2);
      to = m + from - 1 + draw(3);
    }
    const std::string extra = shape.extraNames ? cat({"D", std::to_string(draw(3)), ","}) : "";
    // Every fifth query asks for Z, which only a schema of its own holds: lost.
    const std::string left = from + (triples ? 2 : pairs ? 1 : 0) < to ? window(from) : node(from);
    dependencies += cat({hub, extra, left, "->", q % 5 == 4 ? "Z" : node(to), "\n"});
  }
  return cat({schemas, "Z\n\n", dependencies});
}

reference::Names namesOf(const Decomposition& record, std::span<const AttributeId> ids) {
  reference::Names names;
  for (AttributeId id : ids) names.emplace(record.names().name(id));
  return names;
}

std::vector<Shape> shapes() {
  std::vector<Shape> result;
  std::uint32_t seed = 71;
  for (Graph graph : {Graph::kChain, Graph::kGrid, Graph::kDag}) {
    for (int nodes : {40, 70}) {
      for (bool hub : {false, true}) {
        for (bool extraNames : {false, true})
          result.push_back({graph, nodes, hub, extraNames, ++seed});
      }
    }
  }
  for (bool hub : {false, true}) result.push_back({Graph::kLeaves, 80, hub, false, ++seed});
  // Two-name steps, without a hub: pairs of names as nodes.
  for (bool extraNames : {false, true})
    result.push_back({Graph::kPairChain, 60, false, extraNames, ++seed});
  // Three-name steps: windows as nodes, with and without a hub on every left side.
  for (bool hub : {false, true}) {
    for (bool extraNames : {false, true})
      result.push_back({Graph::kTripleChain, 40, hub, extraNames, ++seed});
  }
  // More right-side names than one batch holds.
  result.push_back({Graph::kDag, 300, false, false, ++seed});
  return result;
}

// On these shapes every left side is one name, the hub and one name, two names of a small
// schema or a window of three that a small schema holds (the hub beside it), besides names
// outside every schema, so one-name steps (from the hub) and steps from pairs and windows are all
// the steps there are: exactly the dependencies the reference preserves are proven.
TEST(StepReachTest, ProvesExactlyThePreservedDependenciesOfAcyclicShapes) {
  for (const Shape& shape : shapes()) {
    const std::string input = shapeInput(shape);
    SCOPED_TRACE(input.substr(0, 200));
    const Decomposition record = test_support::parseInput(input);
    const reference::ReferenceDecomposition slow = reference::parseInput(input);
    const auto schemasOf = schemasByAttribute(record);
    std::vector<std::uint32_t> open, expected;
    for (std::uint32_t d = 0; d < record.dependencyCount(); ++d) {
      open.push_back(d);
      const reference::Dependency dependency{namesOf(record, record.lhsIds(d)),
                                             namesOf(record, record.rhsIds(d))};
      if (slow.preserves(dependency)) expected.push_back(d);
    }
    ASSERT_LT(expected.size(), open.size()) << "some queries are lost";
    for (auto direction : {StepReach::Direction::kForward, StepReach::Direction::kBackward}) {
      const std::vector<std::uint32_t> proven = StepReach(record, schemasOf, direction).prove(open);
      std::vector<std::uint32_t> missed;
      std::set_symmetric_difference(proven.begin(), proven.end(), expected.begin(), expected.end(),
                                    std::back_inserter(missed));
      EXPECT_TRUE(missed.empty()) << missed.size() << " differ, first dependency "
                                  << (missed.empty() ? 0 : missed[0]) << " of shape "
                                  << static_cast<int>(shape.graph) << " " << shape.nodes
                                  << (direction == StepReach::Direction::kForward ? " forward"
                                                                                  : " backward");
    }

    // The engine that sends every dependency through it agrees dependency by dependency.
    PreservationEngine engine(record, 64, 32, 1);
    for (std::uint32_t d = 0; d < record.dependencyCount(); ++d) {
      const bool preserved = std::binary_search(expected.begin(), expected.end(), d);
      ASSERT_EQ(engine.preserves(d), preserved) << "dependency " << d;
    }
  }
}

// Multi-name left sides that are no hub: what is proven is preserved, and the engine agrees
// with the reference on the rest.
TEST(StepReachTest, ProofsOnWideLeftSidesArePreservedByTheReference) {
  std::mt19937 random(404);
  for (int round = 0; round < 15; ++round) {
    const int n = 20 + static_cast<int>(random() % 40);
    const auto pick = [&random](int bound) {
      return static_cast<int>(random() % static_cast<std::uint32_t>(bound));
    };
    std::string schemas, dependencies;
    for (int i = 0; i + 2 < n; ++i) {
      schemas +=
          cat({node(i), ",", node(i + 1), pick(3) == 0 ? cat({",", node(i + 2)}) : "", "\n"});
      dependencies +=
          cat({node(i), pick(4) == 0 ? cat({",", node(i + 2)}) : "", "->", node(i + 1), "\n"});
    }
    for (int q = 0; q < 2 * n; ++q) {
      dependencies += cat({node(pick(n - 2)), ",", node(pick(n)), "->", node(pick(n)), "\n"});
    }
    const std::string input = cat({schemas, "\n", dependencies});
    SCOPED_TRACE(input);
    const Decomposition record = test_support::parseInput(input);
    const reference::ReferenceDecomposition slow = reference::parseInput(input);
    std::vector<std::uint32_t> open;
    for (std::uint32_t d = 0; d < record.dependencyCount(); ++d) open.push_back(d);
    const auto schemasOf = schemasByAttribute(record);
    const std::vector<std::uint32_t> forward =
        StepReach(record, schemasOf, StepReach::Direction::kForward).prove(open);
    const std::vector<std::uint32_t> backward =
        StepReach(record, schemasOf, StepReach::Direction::kBackward).prove(open);
    EXPECT_EQ(forward, backward);
    PreservationEngine engine(record, 64, 32, 1);
    for (std::uint32_t d = 0; d < record.dependencyCount(); ++d) {
      const reference::Dependency dependency{namesOf(record, record.lhsIds(d)),
                                             namesOf(record, record.rhsIds(d))};
      const bool preserved = slow.preserves(dependency);
      if (std::binary_search(forward.begin(), forward.end(), d)) {
        ASSERT_TRUE(preserved) << "dependency " << d;
      }
      ASSERT_EQ(engine.preserves(d), preserved) << "dependency " << d;
    }
  }
}

}  // namespace
}  // namespace fdp
