// The engine's shortcuts against the slow reference, dependency by dependency.
#include "model/preservation/preservation_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/line_parser.h"
#include "model/preservation/preservation.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/support/parse_input.h"
#include "tests/support/random_input.h"
#include "tests/support/sized_input.h"

namespace fdp {
namespace {

Decomposition parse(const std::string& input) { return test_support::parseInput(input); }

reference::Names namesOf(const Decomposition& record, std::span<const AttributeId> ids) {
  reference::Names names;
  for (AttributeId id : ids) names.emplace(record.names().name(id));
  return names;
}

// The reference's verdict on each dependency, counted into `lost` and `preserved`.
std::vector<bool> referenceVerdicts(const Decomposition& record, const std::string& input,
                                    int& lost, int& preserved) {
  const reference::ReferenceDecomposition slow = reference::parseInput(input);
  std::vector<bool> verdicts;
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    verdicts.push_back(
        slow.preserves({namesOf(record, record.lhsIds(d)), namesOf(record, record.rhsIds(d))}));
    (verdicts.back() ? preserved : lost) += 1;
  }
  return verdicts;
}

// Shapes that make single-attribute cycles, shared left sides and chains through several
// schemas likely, so that every shortcut is taken often.
const test_support::RandomInputShape kShapes[] = {
    {.attributes = 6, .maxSchemas = 5, .maxDependencies = 10, .maxSideSize = 1},
    {.attributes = 8, .maxSchemas = 7, .maxDependencies = 14, .maxSideSize = 2},
    {.attributes = 7, .maxSchemas = 5, .maxDependencies = 10, .maxSideSize = 3, .oddNames = true},
};

TEST(PreservationEngineTest, VerdictsAndFinalZAgreeWithTheReference) {
  std::mt19937 random(1215);
  int checked = 0;
  for (const auto& shape : kShapes) {
    for (int i = 0; i < 4000; ++i) {
      const std::string input = test_support::randomInput(random, shape);
      SCOPED_TRACE(testing::PrintToString(input));
      const Decomposition record = parse(input);
      const reference::ReferenceDecomposition slow = reference::parseInput(input);
      PreservationEngine bulk(record);
      ASSERT_EQ(bulk.preservesAll(), slow.preservesDependencies());

      // Asking in reverse order makes later dependencies serve as proven rules for earlier ones.
      PreservationEngine single(record);
      for (std::size_t d = record.dependencyCount(); d-- > 0;) {
        const reference::Dependency dependency{namesOf(record, record.lhsIds(d)),
                                               namesOf(record, record.rhsIds(d))};
        ASSERT_EQ(single.preserves(d), slow.preserves(dependency)) << "dependency " << d;
        const auto z = single.reach(record.lhsIds(d), {});
        ASSERT_EQ(namesOf(record, z), slow.reachable(dependency.lhs)) << "dependency " << d;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 50000);
}

// Small inputs in the shapes the engine's shortcuts were built for (hubs with queries, chains
// with shortcuts, cycles with skips, stars, repeated lines), each line kept or dropped at random,
// some right sides widened and the lines shuffled, so that proven rules, clusters and remembered
// closures meet both verdicts and every order of growth.
std::string familyShapedInput(std::mt19937& random) {
  // Lines built by appending: `"B," + std::to_string(i)` trips a false -Wrestrict in GCC 12.
  const auto line = [](std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) text += part;
    return text;
  };
  const auto a = [](int i) {
    std::string text = "A";
    text += std::to_string(i);
    return text;
  };
  const int n = 3 + static_cast<int>(random() % 7);
  const int odd = n | 1;
  std::vector<std::string> schemas, dependencies;
  switch (random() % 6) {
    case 0:  // hub with queries and backward shortcuts
      for (int i = 1; i < n; ++i) {
        schemas.push_back(line({"B,", a(i), ",", a(i + 1)}));
        dependencies.push_back(line({"B,", a(i), "->", a(i + 1)}));
      }
      dependencies.push_back(line({"B,", a(n), "->A1"}));
      for (int j = 0; j < 3; ++j) {
        dependencies.push_back(line({"B,", a(n), ",D", std::to_string(j), "->A1"}));
      }
      for (int i = 1; i + 2 <= n; ++i) dependencies.push_back(line({"B,", a(i + 2), "->", a(i)}));
      break;
    case 1:  // chain with shortcuts to its end
      for (int i = 1; i < n; ++i) {
        schemas.push_back(line({a(i), ",", a(i + 1)}));
        dependencies.push_back(line({a(i), "->", a(i + 1)}));
      }
      for (int i = 1; i + 2 <= n; ++i) dependencies.push_back(line({a(i), "->", a(n)}));
      break;
    case 2:  // cycle with skips of one and two
      for (int i = 0; i < n; ++i) {
        schemas.push_back(line({a(i), ",", a((i + 1) % n)}));
        dependencies.push_back(line({a(i), "->", a((i + 1) % n)}));
        dependencies.push_back(line({a(i), "->", a((i + 2) % n)}));
      }
      break;
    case 3:  // star
      for (int i = 1; i <= n; ++i) {
        schemas.push_back(line({"K,", a(i)}));
        dependencies.push_back(line({"K->", a(i)}));
        dependencies.push_back(line({a(i), "->K"}));
        if (i < n) dependencies.push_back(line({a(i), "->", a(i + 1)}));
      }
      break;
    case 4:  // odd cycle of jumps over one attribute
      for (int i = 0; i < odd; ++i) {
        schemas.push_back(line({a(i), ",", a((i + 1) % odd)}));
        dependencies.push_back(line({a(i), "->", a((i + 2) % odd)}));
      }
      break;
    default:  // repeated schemas and dependencies around a cycle
      for (int i = 0; i < n; ++i) {
        for (int copy = 0; copy < 2; ++copy) {
          schemas.push_back(line({a(i), ",", a((i + 1) % n)}));
          dependencies.push_back(line({a((i + 1) % n), "->", a(i)}));
        }
      }
      dependencies.push_back(line({"A0->", a(n - 1)}));
      break;
  }
  std::string text;
  std::shuffle(schemas.begin(), schemas.end(), random);
  std::shuffle(dependencies.begin(), dependencies.end(), random);
  for (const std::string& schema : schemas) {
    if (random() % 8 != 0) text += schema + "\n";
  }
  text += "\n";
  for (const std::string& dependency : dependencies) {
    if (random() % 8 == 0) continue;
    text += dependency;
    // A second right-side name, often in another cluster or out of reach.
    if (random() % 4 == 0) {
      text += ',';
      text += a(static_cast<int>(random() % static_cast<unsigned>(n)));
    }
    text += "\n";
  }
  return text;
}

TEST(PreservationEngineTest, FamilyShapedInputsAgreeWithTheReference) {
  std::mt19937 random(20261216);
  int lost = 0, preserved = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::string input = familyShapedInput(random);
    SCOPED_TRACE(testing::PrintToString(input));
    const Decomposition record = parse(input);
    const reference::ReferenceDecomposition slow = reference::parseInput(input);
    const bool verdict = slow.preservesDependencies();
    (verdict ? preserved : lost) += 1;
    std::vector<bool> expectedVerdicts;
    std::vector<reference::Names> expectedZ;
    for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
      const reference::Dependency dependency{namesOf(record, record.lhsIds(d)),
                                             namesOf(record, record.rhsIds(d))};
      expectedVerdicts.push_back(slow.preserves(dependency));
      expectedZ.push_back(slow.reachable(dependency.lhs));
    }
    // The default engine, and one that remembers every step closure and answers from it.
    for (std::size_t longClosure : {std::size_t{64}, std::size_t{0}}) {
      SCOPED_TRACE(longClosure);
      ASSERT_EQ(PreservationEngine(record, longClosure).preservesAll(), verdict);
      PreservationEngine engine(record, longClosure);
      for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
        ASSERT_EQ(engine.preserves(d), expectedVerdicts[d]) << "dependency " << d;
      }
      // The same engine then grows whole fixpoints, after every verdict is known.
      for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
        ASSERT_EQ(namesOf(record, engine.reach(record.lhsIds(d), {})), expectedZ[d])
            << "dependency " << d;
      }
    }
  }
  // Dropped lines must make both verdicts common, or the comparison proves little.
  EXPECT_GT(lost, 150);
  EXPECT_GT(preserved, 150);
}

// Many dependencies Ni,X->T along a chain, a random acyclic graph or a grid of one-name steps:
// T is Y, which no step gains unless two nodes leading to W1 and W2 are reached, W1, or
// one of T0..T7 beside N0, whose long closure the search for a gainable name walks again and
// again until its budget runs out; without the T names, the walks back from W1 and W2 decide.
struct LostShape {
  std::string_view graph;  // "chain", "dag" or "grid"
  int nodes;
  std::uint32_t seed;
  bool longWalks = true;  // the T names
};

std::string lostAlongPathsInput(const LostShape& shape) {
  std::mt19937 random(shape.seed);
  const auto draw = [&random](int bound) {
    return static_cast<int>(random() % static_cast<std::uint32_t>(bound));
  };
  // Appending: `"T" + std::to_string(i)` trips a false -Wrestrict in GCC 12.
  const auto named = [](const char* prefix, int i) {
    std::string text = prefix;
    text += std::to_string(i);
    return text;
  };
  const auto n = [&named](int i) { return named("N", i); };
  // Five names: a step from W1 and W2, which no one-name or pair step makes.
  std::string schemas = "X,Y\nW1,W2,Y,U,V\n", dependencies = "W1,W2->Y\n";
  const auto edge = [&](const std::string& from, const std::string& to) {
    schemas += from + "," + to + "\n";
    dependencies += from + "->" + to + "\n";
  };
  const int side = 8;
  const int count = shape.graph == "grid" ? side * side : shape.nodes;
  for (int i = 0; i + 1 < count; ++i) {
    if (shape.graph == "chain") {
      edge(n(i), n(i + 1));
    } else if (shape.graph == "grid") {
      if (i % side + 1 < side) edge(n(i), n(i + 1));
      if (i + side < count) edge(n(i), n(i + side));
    } else {
      for (int e = 1 + draw(2); e > 0; --e) edge(n(i), n(i + 1 + draw(std::min(count - i - 1, 5))));
    }
  }
  edge(n(count / 2 + draw(count / 2)), "W1");
  edge(n(count / 2 + draw(count / 2)), "W2");
  if (shape.longWalks) {
    for (int t = 0; t < 8; ++t) schemas += n(0) + "," + named("T", t) + "\n";
  }
  for (int i = 0; i < count; ++i) {
    const int kind = draw(4);
    const std::string target = kind < 2                       ? "Y"
                               : kind == 2 && shape.longWalks ? named("T", draw(8))
                                                              : "W1";
    dependencies += n(i) + ",X->" + target + "\n";
  }
  return schemas + "\n" + dependencies;
}

TEST(PreservationEngineTest, ManyLostDependenciesAlongPathsAgreeWithTheReference) {
  std::vector<LostShape> shapes;
  std::uint32_t seed = 5150;
  for (std::string_view graph : {"chain", "dag", "grid"}) {
    for (int nodes : {40, 90}) shapes.push_back({graph, nodes, ++seed});
    shapes.push_back({graph, 60, ++seed, false});
  }
  for (const LostShape& shape : shapes) {
    const std::string input = lostAlongPathsInput(shape);
    SCOPED_TRACE(input.substr(0, 200));
    const Decomposition record = parse(input);
    const reference::ReferenceDecomposition slow = reference::parseInput(input);
    int lost = 0;
    // Every dependency sent through the bulk passes, then only once many are left.
    for (std::size_t together : {std::size_t{1}, std::size_t{64}}) {
      PreservationEngine engine(record, 64, 32, together);
      for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
        const bool preserved =
            slow.preserves({namesOf(record, record.lhsIds(d)), namesOf(record, record.rhsIds(d))});
        lost += preserved ? 0 : 1;
        ASSERT_EQ(engine.preserves(d), preserved) << "dependency " << d << " of " << shape.graph;
      }
      ASSERT_EQ(PreservationEngine(record, 64, 32, together).preservesAll(), lost == 0);
    }
    EXPECT_GT(lost, shape.nodes / 2) << shape.graph;
  }
}

// Chains whose steps need the last one to four names, the window sliding by one: schema
// {Aj-m,...,Aj} and Aj-m,...,Aj-1->Aj, some of them held by no schema, made a step through a name
// of a schema of their own, or dropped; then queries from windows of one to five names (one of
// D0..D3, which no schema holds, beside some) to a later name, to an earlier one or to Z, which no
// step gains. Growths from neighbouring windows then answer each other, before and after the
// target.
std::string windowChainInput(std::mt19937& random) {
  const auto draw = [&random](int bound) {
    return static_cast<int>(random() % static_cast<std::uint32_t>(bound));
  };
  // Appending only: `"A" + std::to_string(i)` trips a false -Wrestrict in GCC 12.
  const auto name = [](std::string& text, const char* prefix, int i) {
    text += prefix;
    text += std::to_string(i);
  };
  const auto list = [&name](std::string& text, int from, int to) {
    for (int i = from; i <= to; ++i) {
      if (i != from) text += ',';
      name(text, "A", i);
    }
  };
  const int n = 12 + draw(22);
  const int widest = 1 + draw(4);
  std::string schemas = "Z\n", dependencies;
  for (int j = 1; j < n; ++j) {
    const int m = 1 + draw(std::min(widest, j));
    const int kind = draw(10);
    if (kind == 0) continue;
    // Without the oldest name the schema cannot take the step.
    list(schemas, kind == 2 ? j - m + 1 : j - m, j);
    schemas += '\n';
    list(dependencies, j - m, j - 1);
    dependencies += "->";
    if (kind == 1) {
      // The step goes through B, which only a two-name schema shares with Aj.
      name(dependencies, "B", j);
      dependencies += '\n';
      name(dependencies, "B", j);
      dependencies += "->";
      name(schemas, "B", j);
      schemas += ',';
      name(schemas, "A", j);
      schemas += '\n';
    }
    name(dependencies, "A", j);
    dependencies += '\n';
  }
  for (int q = 0; q < 2 * n; ++q) {
    const int w = 1 + draw(std::min(5, n - 1));
    const int last = w - 1 + draw(n - w);
    const int kind = draw(8);
    if (kind == 0) {
      name(dependencies, "D", draw(4));
      dependencies += ',';
    }
    list(dependencies, last - w + 1, last);
    dependencies += "->";
    if (kind == 1) {
      dependencies += "Z";
    } else {
      name(dependencies, "A", kind == 2 ? draw(last + 1) : std::min(n - 1, last + 1 + draw(n / 2)));
    }
    dependencies += '\n';
  }
  return schemas + "\n" + dependencies;
}

TEST(PreservationEngineTest, WindowChainsAgreeWithTheReference) {
  std::mt19937 random(3303);
  int lost = 0, preserved = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string input = windowChainInput(random);
    SCOPED_TRACE(input);
    const Decomposition record = parse(input);
    const std::vector<bool> expected = referenceVerdicts(record, input, lost, preserved);
    const bool all = std::all_of(expected.begin(), expected.end(), [](bool p) { return p; });
    // Every dependency through the bulk passes first, or only once many are left.
    for (std::size_t together : {std::size_t{1}, std::size_t{64}}) {
      ASSERT_EQ(PreservationEngine(record, 64, 32, together).preservesAll(), all);
      PreservationEngine engine(record, 64, 32, together);
      for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
        ASSERT_EQ(engine.preserves(d), expected[d]) << "dependency " << d << ", " << together;
      }
    }
  }
  EXPECT_GT(lost, 600) << preserved;
  EXPECT_GT(preserved, 600) << lost;
}

// Inputs of some kilobytes over many names: one large strongly connected part of the dependency
// graph that most growths enter, names upstream and downstream of it in the same schemas, and
// thousands of lost dependencies, so that steps skip names their start cannot reach and growths
// take their bound from a step's own closure (every step's with longClosure 0).
TEST(PreservationEngineTest, KilobyteInputsAgreeWithTheReference) {
  std::mt19937 random(4242);
  int lost = 0, preserved = 0;
  for (std::size_t i = 0; i < 60; ++i) {
    const std::string input = test_support::sizedRandomInput(random, 1000 + 150 * (i % 6));
    SCOPED_TRACE(input.substr(0, 200));
    const Decomposition record = parse(input);
    const std::vector<bool> expected = referenceVerdicts(record, input, lost, preserved);
    for (std::size_t longClosure : {std::size_t{0}, std::size_t{64}}) {
      PreservationEngine engine(record, longClosure);
      for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
        ASSERT_EQ(engine.preserves(d), expected[d]) << "dependency " << d << ", " << longClosure;
      }
    }
  }
  EXPECT_GT(lost, 2000) << preserved;
  EXPECT_GT(preserved, 600) << lost;
}

// The steps recorded towards dependency d's right side: each from names of Z inside its schema,
// gaining only names of the schema in their closure, together accounting for Z, and reaching the
// target exactly when the dependency is preserved.
void checkRecordedSteps(const Decomposition& record, PreservationEngine& engine, std::size_t d) {
  std::vector<SchemaStep> steps;
  const auto target = record.rhsIds(d);
  const auto z = engine.reach(record.lhsIds(d), target, &steps);
  reference::Names grown = namesOf(record, record.lhsIds(d));
  for (const SchemaStep& step : steps) {
    const AttributeSet schema = test_support::schemaSet(record, step.schema);
    AttributeSet from;
    for (AttributeId a : step.from) {
      ASSERT_TRUE(grown.count(std::string(record.names().name(a))));
      ASSERT_TRUE(schema.contains(record.names().name(a)));
      from.insert(record.names().name(a));
    }
    const AttributeSet derivable = closure(record, from);
    ASSERT_FALSE(step.gained.empty());
    for (AttributeId a : step.gained) {
      ASSERT_TRUE(schema.contains(record.names().name(a)));
      ASSERT_TRUE(derivable.contains(record.names().name(a)));
      ASSERT_TRUE(grown.emplace(record.names().name(a)).second) << "gained twice";
    }
  }
  ASSERT_EQ(grown, namesOf(record, z)) << "steps do not account for Z";
  bool reached = true;
  for (AttributeId a : target) reached = reached && engine.inZ(a);
  ASSERT_EQ(reached, engine.preserves(d));
}

TEST(PreservationEngineTest, RecordedStepsAreSchemaStepsThatReachTheTarget) {
  std::mt19937 random(99);
  for (const auto& shape : kShapes) {
    for (int i = 0; i < 1500; ++i) {
      const std::string input = test_support::randomInput(random, shape);
      SCOPED_TRACE(testing::PrintToString(input));
      const Decomposition record = parse(input);
      PreservationEngine engine(record);
      for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
        ASSERT_NO_FATAL_FAILURE(checkRecordedSteps(record, engine, d)) << "dependency " << d;
      }
    }
  }
}

// One or two hubs (H, G), each in most of 33 to 60 schemas of one to three other names, and
// random dependencies among all of them: recorded growths then queue a hub's schemas as one
// range, with other members of Z reaching some of them before the range starts, while it waits
// and after it passed them.
std::string hubInput(std::mt19937& random) {
  const auto below = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  const int names = 4 + below(11);
  const int hubs = 1 + below(2);
  std::string text;
  // Appended piece by piece: `"A" + std::to_string(i)` trips a false -Wrestrict in GCC 12.
  const auto name = [&](int i) {
    if (i >= names) {
      text += i == names ? 'H' : 'G';
    } else {
      text += 'A';
      text += std::to_string(i);
    }
  };
  const auto side = [&](int most) {
    for (int k = 1 + below(most); k > 0; --k) {
      name(below(names + hubs));
      if (k > 1) text += ',';
    }
  };
  for (int s = 33 + below(28); s > 0; --s) {
    for (int k = 1 + below(3); k > 0; --k) {
      name(below(names));
      if (k > 1) text += ',';
    }
    for (int h = 0; h < hubs; ++h) {
      if (below(10) == 0) continue;
      text += ',';
      name(names + h);
    }
    text += '\n';
  }
  text += '\n';
  for (int d = 5 + below(36); d > 0; --d) {
    side(3);
    text += "->";
    side(2);
    text += '\n';
  }
  return text;
}

std::string stepsText(const Decomposition& record, const std::vector<SchemaStep>& steps) {
  std::ostringstream out;
  for (const SchemaStep& step : steps) {
    out << "schema " << step.schema + 1 << ": " << reference::namesText(namesOf(record, step.from))
        << " -> " << reference::namesText(namesOf(record, step.gained)) << "\n";
  }
  return out.str();
}

// The steps a recorded growth takes are fixed by its queue of schemas alone: the same with a hub's
// schemas queued one by one or as a range, with or without an early bound, and from an engine
// that remembers earlier growths' steps as from a new one.
TEST(PreservationEngineTest, RecordedStepsDoNotDependOnShortcutsOrHistory) {
  std::mt19937 random(4242);
  int ranged = 0;
  for (int i = 0; i < 3000; ++i) {
    const int kind = i % 3;
    const std::string input = kind == 0   ? hubInput(random)
                              : kind == 1 ? familyShapedInput(random)
                                          : test_support::randomInput(random, kShapes[i % 2 + 1]);
    SCOPED_TRACE(testing::PrintToString(input));
    const Decomposition record = parse(input);
    if (record.dependencyCount() == 0) continue;
    constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
    // Ranges for the first name allowed, for a name of a few schemas, and for the hub only.
    std::vector<PreservationEngine> engines;
    engines.reserve(4);
    for (std::size_t hubSchemas : {std::size_t{1}, std::size_t{3}, std::size_t{32}}) {
      engines.emplace_back(record, 64, hubSchemas);
    }
    engines.emplace_back(record, 0);
    for (PreservationEngine& engine : engines) engine.preserves(0);  // remembers verdicts' steps
    // Each dependency's growth, then the lossless join's: from a whole schema to everything.
    std::vector<AttributeId> everything(record.names().size());
    std::iota(everything.begin(), everything.end(), AttributeId{0});
    for (std::size_t d = 0; d <= record.dependencyCount(); ++d) {
      const bool join = d == record.dependencyCount();
      if (join && record.schemaCount() == 0) break;
      const auto start = join ? record.schemaIds(0) : record.lhsIds(d);
      const auto target = join ? std::span<const AttributeId>(everything) : record.rhsIds(d);
      std::vector<SchemaStep> expected;
      PreservationEngine fresh(record, 64, kNever);
      const auto grown = fresh.reach(start, target, &expected);
      const std::vector<AttributeId> z(grown.begin(), grown.end());
      for (std::size_t e = 0; e < engines.size(); ++e) {
        std::vector<SchemaStep> steps;
        const auto zHere = engines[e].reach(start, target, &steps);
        ASSERT_EQ(stepsText(record, steps), stepsText(record, expected))
            << "dependency " << d << ", engine " << e;
        ASSERT_TRUE(std::equal(z.begin(), z.end(), zHere.begin(), zHere.end()));
      }
      ranged += kind == 0 && expected.size() > 1 ? 1 : 0;
    }
  }
  EXPECT_GT(ranged, 1000);
}

// A schema of 67 to 81 names (A1.., the hub B and a few D names) and maybe a second one of most
// of the A names, beside schemas of two names, with Ai,B->Di, Di->Ci, Ci->B and a few short chains
// among the A names: steps in a large schema start from a few names of Z and gain a few, inside
// a bound far smaller than the schema, and the names of ten and more sort before those of one.
std::string largeSchemaInput(std::mt19937& random) {
  const auto below = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  // Appended piece by piece: `"A" + std::to_string(i)` trips a false -Wrestrict in GCC 12.
  const auto named = [](char prefix, int i) {
    std::string text(1, prefix);
    text += std::to_string(i);
    return text;
  };
  const auto append = [](std::string& text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) text += part;
  };
  const int n = 66 + below(15);
  std::string large = "B", second = "B", small, dependencies;
  for (int i = 1; i <= n; ++i) {
    const std::string a = named('A', i), c = named('C', i), d = named('D', i);
    append(large, {",", a});
    if (below(8) != 0) append(second, {",", a});
    if (below(10) == 0) append(large, {",", d});
    append(small, {c, ",", d, "\nB,", c, "\n"});
    if (below(4) == 0) append(small, {a, ",", d, "\n"});
    append(dependencies, {a, ",B->", d, "\n", d, "->", c, "\n", c, "->B\n"});
    if (below(5) == 0) append(dependencies, {a, "->", named('A', 1 + below(n)), "\n"});
    if (below(8) == 0) append(dependencies, {d, "->", named('A', 1 + below(n)), "\n"});
  }
  std::string text;
  append(text, {large, "\n"});
  if (below(2) == 0 && std::count(second.begin(), second.end(), ',') > 64) {
    append(text, {second, "\n"});
  }
  append(text, {small, "\n", dependencies});
  return text;
}

TEST(PreservationEngineTest, LargeSchemasWithSmallGrowthsAgreeWithTheReference) {
  std::mt19937 random(6401);
  int lost = 0, preserved = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string input = largeSchemaInput(random);
    SCOPED_TRACE(testing::PrintToString(input));
    const Decomposition record = parse(input);
    const reference::ReferenceDecomposition slow = reference::parseInput(input);
    const std::vector<bool> expected = referenceVerdicts(record, input, lost, preserved);
    PreservationEngine engine(record);
    ASSERT_EQ(engine.preservesAll(),
              std::find(expected.begin(), expected.end(), false) == expected.end());
    for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
      ASSERT_EQ(engine.preserves(d), expected[d]) << "dependency " << d;
      ASSERT_EQ(namesOf(record, engine.reach(record.lhsIds(d), {})),
                slow.reachable(namesOf(record, record.lhsIds(d))))
          << "dependency " << d;
      ASSERT_NO_FATAL_FAILURE(checkRecordedSteps(record, engine, d)) << "dependency " << d;
    }
  }
  EXPECT_GT(lost, 100) << preserved;
  EXPECT_GT(preserved, 400) << lost;
}

}  // namespace
}  // namespace fdp
