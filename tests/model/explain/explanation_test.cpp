// Certificates are checked, not trusted: every derivation step is replayed with the slow
// reference's closure and every citation followed, every counterexample is checked against every
// subset of every schema, and the lossless-join test is compared with a plain full-table chase and
// with the two-schema rule, its certificates checked on their own.
#include "model/explain/explanation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/common/line_parser.h"
#include "model/core/internal/split_mix64.h"
#include "model/preservation/preservation.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/reference/textbook_chase.h"
#include "tests/support/derivation_certificate.h"
#include "tests/support/join_certificate.h"
#include "tests/support/parse_input.h"
#include "tests/support/random_input.h"
#include "tests/support/sized_input.h"

namespace fdp {
namespace {

Decomposition parse(const std::string& input) { return test_support::parseInput(input); }

using Names = reference::Names;

Names namesOf(const Explanation& e, std::span<const Rank> set) {
  Names names;
  for (Rank a : set) names.insert(std::string(e.attributes.at(a)));
  return names;
}

bool contains(const Names& outer, const Names& inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

using test_support::CertificateStep;
using test_support::ClaimedCertificate;

std::vector<CertificateStep> claimedSteps(const Explanation& e,
                                          const std::vector<DerivationStep>& steps) {
  std::vector<CertificateStep> out;
  for (const DerivationStep& step : steps) {
    CertificateStep& claim = out.emplace_back();
    claim.by = step.cited   ? CertificateStep::By::kDependency
               : step.lemma ? CertificateStep::By::kLemma
                            : CertificateStep::By::kSchema;
    claim.number = step.cited ? *step.cited : step.lemma ? *step.lemma : step.schema;
    claim.from = namesOf(e, step.from);
    claim.gained = namesOf(e, step.gained);
  }
  return out;
}

// What the explanation claims, in names, for the independent checker.
struct Claims {
  std::vector<ClaimedCertificate> dependencies, lemmas;
};

Claims claimsOf(const Explanation& e) {
  Claims out;
  for (const DependencyExplanation& d : e.dependencies) {
    ClaimedCertificate& claim = out.dependencies.emplace_back();
    claim.lhs = namesOf(e, d.lhs);
    claim.rhs = namesOf(e, d.rhs);
    if (d.certificate == Certificate::kDerived) {
      claim.kind = ClaimedCertificate::Kind::kDerived;
      claim.steps = claimedSteps(e, d.steps);
    } else if (d.certificate == Certificate::kLost) {
      claim.kind = ClaimedCertificate::Kind::kLost;
      claim.derivable = namesOf(e, d.derivableOf ? d.derivableMore : d.derivable);
      claim.derivableOf = d.derivableOf;
    }
  }
  for (const Lemma& lemma : e.lemmas) {
    out.lemmas.push_back({ClaimedCertificate::Kind::kDerived,
                          namesOf(e, lemma.lhs),
                          namesOf(e, lemma.rhs),
                          claimedSteps(e, lemma.steps),
                          {},
                          std::nullopt});
  }
  return out;
}

std::string certificatesFault(const reference::ReferenceDecomposition& slow, const Claims& c) {
  return test_support::certificatesFault(slow, c.dependencies, c.lemmas);
}

// The join's answer against the textbook chase, and its certificate on its own.
void checkJoin(const Explanation& e, const reference::ReferenceDecomposition& slow) {
  const JoinTest& test = e.join.test;
  ASSERT_TRUE(test.decided());
  const reference::ChaseResult expected = reference::textbookChase(slow);
  ASSERT_EQ(test.lossless(), expected.lossless);
  if (const std::optional<std::size_t> full = test.fullRow()) {
    ASSERT_LT(*full, expected.table.size());
    const auto& row = expected.table[*full];
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](std::uint32_t s) { return s == 0; }));
    if (test.method() == JoinMethod::kGrowth) {
      std::vector<test_support::GrowthStep> steps;
      for (const DerivationStep& step : e.join.steps) {
        EXPECT_FALSE(step.cited);
        steps.push_back({step.schema, namesOf(e, step.from), namesOf(e, step.gained)});
      }
      EXPECT_EQ(test_support::growthCertificateFault(slow, *full, steps), "");
    } else {
      EXPECT_EQ(test.method(), JoinMethod::kChase);
    }
    return;
  }
  switch (test.method()) {
    case JoinMethod::kNoSchemas:
      EXPECT_TRUE(slow.schemas.empty());
      break;
    case JoinMethod::kUnheld: {
      const std::string name(e.attributes.at(e.join.unheld));
      for (const Names& schema : slow.schemas) EXPECT_EQ(schema.count(name), 0u) << name;
      break;
    }
    case JoinMethod::kClosures:
    case JoinMethod::kStuckGrowth:
    case JoinMethod::kChase:
      EXPECT_EQ(test_support::lossyCertificateFault(slow, e.joinTable), "");
      // The chase's final table is the textbook one, whatever the order of the merges.
      if (test.method() == JoinMethod::kChase) {
        EXPECT_EQ(e.joinTable, expected.table);
      }
      break;
    default:
      ADD_FAILURE() << "lossy by an unexpected method";
  }
}

// Attribute sets as bit masks, for brute force over subsets.
using Mask = std::uint32_t;

// Two rows that agree exactly on Z satisfy every dependency holding inside a schema when, for
// every schema R and every S inside both R and Z, the closure of S meets R inside Z.
void checkCounterexample(const reference::ReferenceDecomposition& slow, const Names& z,
                         const Names& lhs, const Names& rhs) {
  EXPECT_TRUE(contains(z, lhs));
  EXPECT_FALSE(contains(z, rhs));
  for (std::size_t s = 0; s < slow.schemas.size(); ++s) {
    const std::vector<std::string> r(slow.schemas[s].begin(), slow.schemas[s].end());
    ASSERT_LT(r.size(), 20u);
    for (Mask bits = 0; bits < (Mask{1} << r.size()); ++bits) {
      Names subset;
      for (std::size_t i = 0; i < r.size(); ++i) {
        if (bits & (Mask{1} << i)) subset.insert(r[i]);
      }
      if (!contains(z, subset)) continue;
      const Names implied = reference::intersection(slow.closure(subset), slow.schemas[s]);
      EXPECT_TRUE(contains(z, implied))
          << "schema " << s + 1 << " from " << reference::namesText(subset);
    }
  }
}

struct Tally {
  int trivial = 0, inside = 0, derived = 0, lost = 0, multiStep = 0, cited = 0, lemmas = 0,
      citedSets = 0;
};

void checkExplanation(const std::string& input, Tally& tally) {
  const Decomposition record = parse(input);
  const reference::ReferenceDecomposition slow = reference::parseInput(input);
  const Explanation e = explain(record);
  ASSERT_EQ(e.dependencies.size(), slow.dependencies.size());
  ASSERT_EQ(e.schemas.size(), slow.schemas.size());
  ASSERT_TRUE(std::is_sorted(e.attributes.begin(), e.attributes.end()));
  Names held, named;
  for (std::size_t s = 0; s < slow.schemas.size(); ++s) {
    EXPECT_EQ(namesOf(e, e.schemas[s]), slow.schemas[s]);
    held.insert(slow.schemas[s].begin(), slow.schemas[s].end());
  }
  bool all = true;
  for (std::size_t i = 0; i < e.dependencies.size(); ++i) {
    SCOPED_TRACE("dependency " + std::to_string(i + 1));
    const DependencyExplanation& d = e.dependencies[i];
    const reference::Dependency& expected = slow.dependencies[i];
    const Names lhs = namesOf(e, d.lhs), rhs = namesOf(e, d.rhs);
    ASSERT_EQ(lhs, expected.lhs);
    ASSERT_EQ(rhs, expected.rhs);
    named.insert(lhs.begin(), lhs.end());
    named.insert(rhs.begin(), rhs.end());
    ASSERT_EQ(d.preserved, slow.preserves(expected));
    all = all && d.preserved;
    if (d.preserved) {
      // Nothing of a lost dependency explained before it may stay behind.
      EXPECT_FALSE(d.derivableOf.has_value());
      EXPECT_TRUE(d.derivable.empty());
      EXPECT_TRUE(d.derivableMore.empty());
      EXPECT_TRUE(d.unreachable.empty());
    }
    switch (d.certificate) {
      case Certificate::kTrivial:
        EXPECT_TRUE(d.preserved);
        EXPECT_TRUE(contains(lhs, rhs));
        ++tally.trivial;
        break;
      case Certificate::kInsideSchema: {
        EXPECT_TRUE(d.preserved);
        ASSERT_LT(d.schema, slow.schemas.size());
        Names both = lhs;
        both.insert(rhs.begin(), rhs.end());
        EXPECT_TRUE(contains(slow.schemas[d.schema], both));
        ++tally.inside;
        break;
      }
      case Certificate::kDerived:
        EXPECT_TRUE(d.preserved);
        ++tally.derived;
        tally.multiStep += d.steps.size() > 1 ? 1 : 0;
        tally.cited += std::any_of(d.steps.begin(), d.steps.end(),
                                   [](const DerivationStep& step) { return step.cited; })
                           ? 1
                           : 0;
        break;
      case Certificate::kLost: {
        EXPECT_FALSE(d.preserved);
        const Names z = namesOf(e, d.derivable);
        EXPECT_EQ(z, slow.reachable(lhs));
        Names out;
        std::set_difference(rhs.begin(), rhs.end(), z.begin(), z.end(),
                            std::inserter(out, out.end()));
        EXPECT_EQ(namesOf(e, d.unreachable), out);
        checkCounterexample(slow, z, lhs, rhs);
        ++tally.lost;
        break;
      }
    }
  }
  EXPECT_EQ(e.preserved, all);
  EXPECT_EQ(e.preserved, preservesDependencies(record));
  Names unheld;
  std::set_difference(named.begin(), named.end(), held.begin(), held.end(),
                      std::inserter(unheld, unheld.end()));
  EXPECT_EQ(namesOf(e, e.unheld), unheld);
  EXPECT_EQ(certificatesFault(slow, claimsOf(e)), "");
  tally.lemmas += static_cast<int>(e.lemmas.size());
  tally.citedSets += static_cast<int>(
      std::count_if(e.dependencies.begin(), e.dependencies.end(),
                    [](const DependencyExplanation& d) { return d.derivableOf.has_value(); }));
  checkJoin(e, slow);
}

TEST(ExplanationTest, CertificatesHoldOnRandomInputs) {
  const test_support::RandomInputShape shapes[] = {
      {.attributes = 4, .maxSchemas = 3, .maxDependencies = 4, .maxSideSize = 2},
      {.attributes = 4, .maxSchemas = 8, .maxDependencies = 8, .maxSideSize = 1},
      {.attributes = 5, .maxSchemas = 8, .maxDependencies = 10, .maxSideSize = 1},
      {.attributes = 7, .maxSchemas = 6, .maxDependencies = 8, .maxSideSize = 3},
      {.attributes = 6, .maxSchemas = 5, .maxDependencies = 6, .maxSideSize = 2, .oddNames = true},
  };
  std::mt19937 random(20261216);
  Tally tally;
  int inputs = 0;
  for (const auto& shape : shapes) {
    for (int i = 0; i < 2000; ++i, ++inputs) {
      const std::string input = test_support::randomInput(random, shape);
      SCOPED_TRACE(testing::PrintToString(input));
      ASSERT_NO_FATAL_FAILURE(checkExplanation(input, tally));
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(inputs, 10000);
  // Every kind of certificate must be well represented, or the checks prove little.
  EXPECT_GT(tally.trivial, 2000);
  EXPECT_GT(tally.inside, 2000);
  EXPECT_GT(tally.derived, 400);
  EXPECT_GT(tally.multiStep, 200);
  EXPECT_GT(tally.lost, 5000);
  EXPECT_GT(tally.cited, 0) << "derived " << tally.derived;
}

TEST(ExplanationTest, CertificatesOfKnownInputs) {
  struct Case {
    std::string name;
    std::string input;
    std::vector<Certificate> certificates;
    std::vector<std::size_t> stepCounts;  // per dependency, for derived ones
    std::vector<std::size_t> citations;   // per dependency: its steps that cite another
  };
  using C = Certificate;
  const Case cases[] = {
      {"through three schemas",
       "A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nD->A\n",
       {C::kInsideSchema, C::kInsideSchema, C::kInsideSchema, C::kDerived},
       {0, 0, 0, 3},
       {0, 0, 0, 0}},
      {"lost", "A,C\nB,C\n\nA->B\nB->C\n", {C::kLost, C::kInsideSchema}, {0, 0}, {0, 0}},
      {"trivial without schemas", "\nA,B->A\nA->B\n", {C::kTrivial, C::kLost}, {0, 0}, {0, 0}},
      {"arrowless line", "A\n\nX\n", {C::kTrivial}, {0}, {0}},
      // The detour through D is taken but not needed for C.
      {"pruned step",
       "A,B\nA,D\nB,C\n\nA->B\nA->D\nB->C\n\nA->C\n",
       {C::kInsideSchema, C::kInsideSchema, C::kInsideSchema, C::kTrivial, C::kDerived},
       {0, 0, 0, 0, 2},
       {0, 0, 0, 0, 0}},
      // Each shortcut to the end cites the next one instead of walking the whole chain.
      {"chain with shortcuts to its end",
       "A1,A2\nA2,A3\nA3,A4\nA4,A5\n\nA1->A2\nA2->A3\nA3->A4\nA4->A5\nA1->A5\nA2->A5\nA3->A5\n",
       {C::kInsideSchema, C::kInsideSchema, C::kInsideSchema, C::kInsideSchema, C::kDerived,
        C::kDerived, C::kDerived},
       {0, 0, 0, 0, 2, 2, 2},
       {0, 0, 0, 0, 1, 1, 0}},
      // A larger left side cites the smaller one it holds, even when that comes later.
      {"larger left side cites a later smaller one",
       "B,A1,A2\nB,A2,A3\n\nB,A3,D->A1\nB,A3->A1\nB,A1->A2\nB,A2->A3\n",
       {C::kDerived, C::kDerived, C::kInsideSchema, C::kInsideSchema},
       {1, 2, 0, 0},
       {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Explanation e = explain(parse(c.input));
    ASSERT_EQ(e.dependencies.size(), c.certificates.size());
    for (std::size_t d = 0; d < c.certificates.size(); ++d) {
      SCOPED_TRACE(d + 1);
      EXPECT_EQ(e.dependencies[d].certificate, c.certificates[d]);
      EXPECT_EQ(e.dependencies[d].steps.size(), c.stepCounts[d]);
      const auto& steps = e.dependencies[d].steps;
      EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                    steps.begin(), steps.end(), [](const DerivationStep& s) { return s.cited; })),
                c.citations[d]);
    }
    Tally tally;
    checkExplanation(c.input, tally);
  }
}

// Inputs whose derivations walk long acyclic paths, many of them asked, where certificates share
// their parts through lemmas and lost ones cite each other's derivable sets.
std::string pathShape(const std::string& shape, int n, std::mt19937& random) {
  std::string schemas, dependencies;
  // Names are appended piece by piece: GCC 12 at -O3 warns falsely on chained concatenation.
  const auto name = [](std::string& out, char prefix, int i) {
    out += prefix;
    out += std::to_string(i);
  };
  // side,li->rj as a dependency (between "->") or a schema (",").
  const auto line = [&](std::string& out, std::string_view between, std::string_view side, char l,
                        int i, char r, int j) {
    out += side;
    name(out, l, i);
    out += between;
    name(out, r, j);
    out += '\n';
  };
  const auto dependency = [&](std::string_view side, char l, int i, char r, int j) {
    line(dependencies, "->", side, l, i, r, j);
  };
  const auto both = [&](std::string_view side, char l, int i, char r, int j) {
    line(schemas, ",", side, l, i, r, j);
    dependency(side, l, i, r, j);
  };
  const auto below = [&random](int bound) { return static_cast<int>(random() % unsigned(bound)); };
  const int h = n / 2;
  if (shape == "window" || shape == "far" || shape == "hub" || shape == "widehub") {
    const std::string_view hub = shape == "window" || shape == "far" ? "" : "H,";
    // widehub: a name of its own in each schema besides the hub: no chain forms, and no step
    // from one name.
    for (int i = 1; i < n; ++i) {
      if (shape == "widehub") {
        name(schemas, 'W', i);
        schemas += ',';
      }
      both(hub, 'A', i, 'A', i + 1);
    }
    for (int i = 1; i + h <= n; ++i) dependency(hub, 'A', i, 'A', shape == "far" ? n : i + h);
  } else if (shape == "sources") {
    for (int i = 1; i < n; ++i) both("", 'A', i, 'A', i + 1);
    for (int j = 1; j <= n / 4; ++j) {
      both("", 'X', j, 'A', 1);
      dependency("", 'X', j, 'A', n);
    }
  } else if (shape == "lost") {
    for (int i = 1; i < n; ++i) both("", 'A', i, 'A', i + 1);
    schemas += "X,Y\n";
    for (int i = 1; i < n; ++i) {
      name(dependencies, 'A', i);
      dependencies += ",X->Y\n";
    }
  } else if (shape == "lostback" || shape == "lostcycle") {
    // The lost chain asked from its far end first, or round a cycle: sets that nest, or equal.
    for (int i = 1; i < n; ++i) both("", 'A', i, 'A', i + 1);
    if (shape == "lostcycle") both("", 'A', n, 'A', 1);
    schemas += "X,Y\n";
    for (int i = n - 1; i >= 1; --i) {
      name(dependencies, 'A', shape == "lostback" ? i : (i * 7) % n + 1);
      dependencies += ",X->Y\n";
    }
  } else if (shape == "lostcores") {
    // Two cycles, each reached from sources outside it, asked in turn from a source of each.
    for (char core : {'B', 'C'}) {
      for (int i = 1; i < n; ++i) both("", core, i, core, i + 1);
      both("", core, n, core, 1);
    }
    schemas += "X,Y\n";
    for (int j = 1; j <= n; ++j) {
      both("", 'S', j, j % 2 == 0 ? 'B' : 'C', 1 + below(n));
      name(dependencies, 'S', j);
      dependencies += ",X->Y\n";
    }
    for (char core : {'B', 'C'}) {
      name(dependencies, core, 1);
      dependencies += ",X->Y\n";
    }
  } else if (shape == "dag") {
    // Each name steps to one or two later ones; queries between random pairs, many lost.
    for (int i = 1; i < n; ++i) {
      both("", 'A', i, 'A', i + 1 + below(2) * below(3));
      if (below(3) == 0) both("", 'A', i, 'A', std::min(n, i + 2 + below(5)));
    }
    for (int q = 0; q < n; ++q) {
      const int from = 1 + below(n / 2);
      dependency("", 'A', from, 'A', from + 10 + below(n / 2 - 10));
    }
  }
  return schemas + "\n" + dependencies;
}

TEST(ExplanationTest, CertificatesWithLemmasHoldOnLongPaths) {
  struct Case {
    std::string shape;
    int n;
    bool lemmas, citedSets;
    bool hops = false;  // certificates that start from a lemma: paths not walked again
  };
  const Case cases[] = {
      {"window", 40, true, false},
      {"window", 67, true, false},
      {"far", 50, false, false},
      {"hub", 48, true, false},
      {"sources", 60, true, false},
      {"lost", 50, false, true},
      {"lostback", 50, false, true},
      {"lostcycle", 50, false, true},
      {"lostcores", 40, false, true},
      {"dag", 60, true, true},
      {"dag", 80, true, true},
      {"window", 160, true, false},  // along the chain: no lemma to hop from first
      {"hub", 160, true, false},     // along the hub's chain
      {"widehub", 160, true, false, true},
      {"sources", 160, true, false},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    const std::string input = pathShape(c.shape, c.n, random);
    SCOPED_TRACE(c.shape + " " + std::to_string(c.n));
    Tally tally;
    ASSERT_NO_FATAL_FAILURE(checkExplanation(input, tally));
    EXPECT_EQ(tally.lemmas > 0, c.lemmas) << tally.lemmas;
    EXPECT_EQ(tally.citedSets > 0, c.citedSets) << tally.citedSets;
    // Shared parts keep the certificates near the input's size: no long path is written out
    // for every dependency.
    const Explanation e = explain(parse(input));
    std::size_t steps = 0, written = 0;
    for (const DependencyExplanation& d : e.dependencies) {
      steps += d.steps.size();
      written += d.derivableOf ? d.derivableMore.size() : d.derivable.size();
    }
    for (const Lemma& lemma : e.lemmas) steps += lemma.steps.size();
    EXPECT_EQ(std::any_of(e.dependencies.begin(), e.dependencies.end(),
                          [](const DependencyExplanation& d) {
                            return !d.steps.empty() && d.steps.front().lemma;
                          }),
              c.hops);
    const std::size_t pieces = e.schemas.size() + e.dependencies.size();
    EXPECT_LE(steps, 8 * pieces);
    EXPECT_LE(written, 8 * pieces);
  }
}

// Chains whose steps start from several names, each a window of the names gained just before:
// windows of one width (with a name of its own on each asked left side, or not), of widths drawn
// per step, and one window reached from many sources. Asked across half the chain, each a long
// derivation.
std::string windowShape(const std::string& shape, int n, int width, std::mt19937& random) {
  std::string schemas, dependencies;
  // Names are appended piece by piece: GCC 12 at -O3 warns falsely on chained concatenation.
  const auto name = [](std::string& out, char prefix, int i) {
    out += prefix;
    out += std::to_string(i);
  };
  const auto list = [&name](std::string& out, int from, int to) {  // A<from>..A<to>
    for (int i = from; i <= to; ++i) {
      if (i != from) out += ',';
      name(out, 'A', i);
    }
  };
  // The step from A<from>..A<to-1> to A<to>.
  const auto step = [&](int from, int to) {
    list(schemas, from, to);
    schemas += '\n';
    list(dependencies, from, to - 1);
    dependencies += "->";
    name(dependencies, 'A', to);
    dependencies += '\n';
  };
  const int h = n / 2;
  if (shape == "mixed") {
    for (int j = 2; j <= n; ++j)
      step(j - 1 - static_cast<int>(random() % unsigned(std::min(3, j - 1))), j);
  } else {
    for (int j = width + 1; j <= n; ++j) step(j - width, j);
  }
  if (shape == "sources") {
    for (int x = 1; x <= n / 4; ++x) {
      std::string source;
      name(source, 'X', x);
      schemas += source;
      schemas += ',';
      list(schemas, 1, width);
      schemas += '\n';
      dependencies += source;
      dependencies += "->";
      list(dependencies, 1, width);
      dependencies += '\n';
      dependencies += source;
      dependencies += "->";
      name(dependencies, 'A', n);
      dependencies += '\n';
    }
  } else {
    const int w = shape == "mixed" ? 3 : width;
    for (int i = 1; i + w - 1 + h <= n; ++i) {
      if (shape == "sided") {
        name(dependencies, 'D', i);
        dependencies += ',';
      }
      list(dependencies, i, i + w - 1);
      dependencies += "->";
      name(dependencies, 'A', i + w - 1 + h);
      dependencies += '\n';
    }
  }
  return schemas + "\n" + dependencies;
}

TEST(ExplanationTest, CertificatesAlongSeveralNameStepsHoldAndStaySmall) {
  struct Case {
    std::string shape;
    int n, width;
  };
  const Case cases[] = {
      {"windows", 150, 3}, {"windows", 160, 8}, {"sided", 150, 4},
      {"mixed", 150, 0},   {"sources", 150, 3},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    const std::string input = windowShape(c.shape, c.n, c.width, random);
    SCOPED_TRACE(c.shape + " " + std::to_string(c.n) + " " + std::to_string(c.width));
    Tally tally;
    ASSERT_NO_FATAL_FAILURE(checkExplanation(input, tally));
    EXPECT_GT(tally.lemmas, 0);
    // Names written by the certificates against names in the input: written out in full, every
    // asked dependency would cost its half of the chain.
    const Explanation e = explain(parse(input));
    const auto namesIn = [](const std::vector<DerivationStep>& steps) {
      std::size_t names = 0;
      for (const DerivationStep& step : steps) names += step.from.size() + step.gained.size();
      return names;
    };
    std::size_t written = 0, given = 0;
    for (const DependencyExplanation& d : e.dependencies) {
      written += namesIn(d.steps);
      given += d.lhs.size() + d.rhs.size();
    }
    for (const Lemma& lemma : e.lemmas) written += namesIn(lemma.steps);
    for (const RankSet& schema : e.schemas) given += schema.size();
    EXPECT_LE(written, 12 * given) << written << " names written for " << given;
  }
}

// Levels come from a hash of each name's rank, and the input orders the names: a chain through
// 100,000 names of the lowest level only, asked twice across its length, climbs one name at a
// time. That must not be as deep a recursion (it overflowed the stack once).
TEST(ExplanationTest, LongRunOfOneLevelIsShared) {
  const auto lowest = [](std::uint64_t rank) { return (SplitMix64(rank).next() & 1) != 0; };
  std::vector<std::string> names;
  std::string others, chain, dependencies;
  for (std::uint64_t rank = 0; names.size() < 100000; ++rank) {
    std::string name = std::to_string(rank);
    name.insert(0, 7 - name.size(), '0');  // ranks in name order
    if (!lowest(rank)) {
      others += others.empty() ? "" : ",";
      others += name;
      continue;
    }
    if (!names.empty()) {
      chain += names.back() + "," + name + "\n";
      dependencies += names.back() + "->" + name + "\n";
    }
    names.push_back(std::move(name));
  }
  const std::size_t n = names.size();
  dependencies += names[0] + "->" + names[n - 2] + "\n" + names[1] + "->" + names[n - 1] + "\n";
  // The explainer alone: the whole explanation would hold the join's table.
  const Decomposition record = parse(chain + others + "\n\n" + dependencies);
  Explainer explainer(record);
  ASSERT_EQ(explainer.dependencyCount(), n + 1);
  // Along the chain both are shared, the first one too.
  EXPECT_LE(explainer.dependency(n - 1).steps.size(), 3u);
  EXPECT_LE(explainer.dependency(n).steps.size(), 3u);
  std::size_t lemmaSteps = 0;
  for (const Lemma& lemma : explainer.lemmas()) {
    lemmaSteps += lemma.steps.size();
    // Each lemma goes on from its left side, one step from the last.
    ASSERT_FALSE(lemma.steps.empty());
    EXPECT_EQ(lemma.steps.front().from, lemma.lhs);
    EXPECT_EQ(lemma.steps.back().gained, lemma.rhs);
    for (std::size_t k = 1; k < lemma.steps.size(); ++k) {
      EXPECT_EQ(lemma.steps[k].from, lemma.steps[k - 1].gained);
    }
  }
  EXPECT_LE(lemmaSteps, 4 * n);
}

// The checker itself: certificates made wrong in one place each are refused, for the reason
// given.
TEST(ExplanationTest, CheckerRefusesWrongLemmasAndCitations) {
  std::mt19937 random(1);
  const std::string chain = pathShape("window", 40, random);
  const std::string lost = pathShape("lost", 40, random);
  const reference::ReferenceDecomposition slowChain = reference::parseInput(chain);
  const reference::ReferenceDecomposition slowLost = reference::parseInput(lost);
  const Claims chainClaims = claimsOf(explain(parse(chain)));
  const Claims lostClaims = claimsOf(explain(parse(lost)));
  ASSERT_EQ(certificatesFault(slowChain, chainClaims), "");
  ASSERT_EQ(certificatesFault(slowLost, lostClaims), "");
  ASSERT_GT(chainClaims.lemmas.size(), 2u);

  // A dependency's first step that cites a lemma, and that lemma.
  const auto lemmaStep = [](Claims& c) -> CertificateStep& {
    for (ClaimedCertificate& d : c.dependencies) {
      for (CertificateStep& step : d.steps) {
        if (step.by == CertificateStep::By::kLemma) return step;
      }
    }
    throw std::logic_error("no lemma cited");
  };
  const auto citedSet = [](Claims& c) -> ClaimedCertificate& {
    for (ClaimedCertificate& d : c.dependencies) {
      if (d.derivableOf) return d;
    }
    throw std::logic_error("no derivable set cited");
  };
  struct Case {
    std::string name;
    bool onLost;
    std::function<void(Claims&)> spoil;
    std::string fault;
  };
  const Case cases[] = {
      {"lemma claims more than its steps reach", false,
       [](Claims& c) { c.lemmas.back().rhs.insert("A1"); }, "fall short"},
      {"lemma step outside its schema", false,
       [](Claims& c) {
         for (CertificateStep& step : c.lemmas.front().steps) {
           if (step.by == CertificateStep::By::kSchema) step.number += 1;
         }
       },
       "leaves its schema"},
      {"lemma resting on itself", false,
       [](Claims& c) {
         ClaimedCertificate& lemma = c.lemmas.back();
         lemma.steps = {{CertificateStep::By::kLemma, c.lemmas.size() - 1, lemma.lhs, lemma.rhs}};
       },
       "lemma " + std::to_string(chainClaims.lemmas.size()) + " cites in a circle"},
      {"lemma and dependency resting on each other", false,
       [&lemmaStep](Claims& c) {
         CertificateStep& step = lemmaStep(c);
         // The cited lemma now cites the first dependency citing it.
         std::size_t citing = 0;
         while (std::none_of(c.dependencies[citing].steps.begin(),
                             c.dependencies[citing].steps.end(),
                             [&](const CertificateStep& s) { return &s == &step; })) {
           ++citing;
         }
         ClaimedCertificate& lemma = c.lemmas[step.number];
         const ClaimedCertificate& d = c.dependencies[citing];
         lemma.lhs = d.lhs;
         lemma.steps = {{CertificateStep::By::kDependency, citing, d.lhs, lemma.rhs}};
         step.from = lemma.lhs;
       },
       "cites in a circle"},
      {"citation of another lemma", false,
       [&lemmaStep](Claims& c) {
         CertificateStep& step = lemmaStep(c);
         step.number = (step.number + 1) % c.lemmas.size();
       },
       "does not use the lemma it cites"},
      {"citation of no lemma", false,
       [&lemmaStep](Claims& c) { lemmaStep(c).number = c.lemmas.size(); }, "cites no such lemma"},
      {"derivable set citing a smaller one", true,
       [&citedSet](Claims& c) { *citedSet(c).derivableOf += 1; }, "not the growth"},
      {"derivable set citing itself", true,
       [&citedSet](Claims& c) {
         ClaimedCertificate& d = citedSet(c);
         d.derivableOf = static_cast<std::size_t>(&d - c.dependencies.data());
       },
       "cites in a circle of derivable sets"},
      {"derivable set missing a name", true,
       [&citedSet](Claims& c) {
         ClaimedCertificate& d = citedSet(c);
         d.derivable.erase(d.derivable.begin());
       },
       "not the growth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Claims spoilt = c.onLost ? lostClaims : chainClaims;
    c.spoil(spoilt);
    const std::string fault = certificatesFault(c.onLost ? slowLost : slowChain, spoilt);
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

// The chase's final table with its columns in name order, as the textbook chase has them.
std::vector<std::vector<std::uint32_t>> chaseTable(const Decomposition& record,
                                                   LosslessJoin& join) {
  const NameTable& names = record.names();
  std::vector<AttributeId> byName(names.size());
  std::iota(byName.begin(), byName.end(), AttributeId{0});
  std::sort(byName.begin(), byName.end(),
            [&names](AttributeId a, AttributeId b) { return names.less(a, b); });
  std::vector<std::vector<std::uint32_t>> table;
  for (std::size_t r = 0; r < record.schemaCount(); ++r) {
    const std::vector<std::uint32_t> byId = join.certificateRow(r);
    auto& row = table.emplace_back();
    for (AttributeId a : byName) row.push_back(byId.at(a));
  }
  return table;
}

TEST(ExplanationTest, JoinOfTextbookDecompositions) {
  struct Case {
    std::string name;
    std::string input;
    bool lossless;
    std::size_t row;  // 1-based, when lossless
    JoinMethod method;
  };
  using M = JoinMethod;
  const Case cases[] = {
      {"shared B determines BC", "A,B\nB,C\n\nB->C\n", true, 1, M::kGrowth},
      {"no dependencies", "A,B\nB,C\n", false, 0, M::kClosures},
      {"shared attribute determines nothing", "A,B\nB,C\n\nC->B\n", false, 0, M::kClosures},
      {"one schema holds everything", "A\nA,B,C\n\nA->B\n", true, 2, M::kGrowth},
      {"three schemas", "A,B\nB,C\nC,D\n\nC->D\nB->C\nA->B\n", true, 1, M::kGrowth},
      // No growth from a whole schema gets anywhere: rows 1 and 5 must first agree on C.
      {"five schemas", "A,D\nA,B\nB,E\nC,D,E\nA,E\n\nA->C\nB->C\nC->D\nD,E->C\nC,E->A\n", true, 3,
       M::kChase},
      // The closure of A,B is everything, but the rows never agree on A.
      {"closure is not enough", "A,B\nB,C\n\nA->C\n", false, 0, M::kStuckGrowth},
      // Only the lone schema Z holds Z: every other row fills up with the distinguished symbol
      // in a chase, while the growth from schema 1 and Z's closure settle it at once.
      {"lost attribute after a cycle", "A,B\nB,C\nC,A\nZ\n\nA->B\nB->C\nC->A\nA->Z\n", false, 0,
       M::kStuckGrowth},
      // Schema 2's closure is everything; the growth from it shares a row with schema 3's.
      {"growth holds another schema", "B,E\nB,D\nB,D\n\nB,D->E\nE->D\n", false, 0, M::kStuckGrowth},
      // Rows 1 and 2 agree on C, so on B: one certificate row for both, which row 3 never meets.
      {"rows agreeing on a name become one", "C\nC\nA,B,D\n\nB->C\nC->B\nD->C\n", false, 0,
       M::kStuckGrowth},
      // The growth from schema 3 stops at A,E; its row meets schema 2's on A (so C) and schema
      // 4's on E (so D): certificate rows taking those names take everything.
      {"closures and growth fall short", "C\nA,D\nA,E\nC,E\n\nA,C->C\nE->D\nA->C\n", false, 0,
       M::kChase},
      {"attribute outside every schema", "A,B\nB,C\n\nB->C,D\n", false, 0, M::kUnheld},
      {"no schemas", "\nA->B\n", false, 0, M::kNoSchemas},
      // For the chase alone (below): row 2 alone holds E at first; rows 1 and 3 gain it later
      // and must meet row 2 on E,B. The growth from schema 1 stops before F.
      {"row alone in a column at first", "B\nA,B,E\nA,B\nF,A\n\nA,B->E\nF->A\nB->A\nE,B->F\n",
       false, 0, M::kStuckGrowth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decomposition record = parse(c.input);
    const reference::ReferenceDecomposition slow = reference::parseInput(c.input);
    const Explanation e = explain(record);
    const JoinTest& join = e.join.test;
    EXPECT_EQ(join.lossless(), c.lossless);
    EXPECT_EQ(reference::textbookChase(slow).lossless, c.lossless);
    EXPECT_EQ(join.method(), c.method);
    if (c.lossless) {
      ASSERT_TRUE(join.fullRow());
      EXPECT_EQ(*join.fullRow() + 1, c.row);
    }
    EXPECT_EQ(join.rows, record.schemaCount());
    EXPECT_EQ(join.columns, record.names().size());
    checkJoin(e, slow);
    PreservationEngine engine(record);
    LosslessJoin alone(record, engine, kDefaultChaseMemory, JoinShortcuts::kSkip);
    EXPECT_EQ(alone.result().lossless(), c.lossless);
    if (!c.lossless) {
      EXPECT_EQ(chaseTable(record, alone), reference::textbookChase(slow).table);
    }
  }
}

// Inputs whose dependencies stay inside the schemas' attributes, so that merges decide.
std::string coveredInput(std::mt19937& random, const std::vector<std::string>& pool, int maxSchemas,
                         int maxDependencies) {
  const auto uniform = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<std::string> universe;
  std::string input;
  for (int s = uniform(1, maxSchemas); s > 0; --s) {
    std::string line;
    for (int n = uniform(1, 3); n > 0; --n) {
      const std::string& name = pool[static_cast<std::size_t>(uniform(0, int(pool.size()) - 1))];
      line += name + ",";
      universe.push_back(name);
    }
    line.pop_back();
    input += (line.empty() ? "," : line) + "\n";
  }
  input += "\n";
  const auto side = [&] {
    std::string text;
    for (int n = uniform(1, 2); n > 0; --n) {
      text += universe[static_cast<std::size_t>(uniform(0, int(universe.size()) - 1))] + ",";
    }
    text.pop_back();
    return text;
  };
  for (int d = uniform(0, maxDependencies); d > 0; --d) input += side() + "->" + side() + "\n";
  return input;
}

// Thousands of seeded inputs through the whole test and through the chase alone, each against
// the textbook chase; every certificate is checked on its own.
TEST(ExplanationTest, JoinAgreesWithTheTextbookChase) {
  struct Shape {
    test_support::RandomInputShape names;
    int maxSchemas;
    int maxDependencies;
  };
  const Shape shapes[] = {
      {{.attributes = 4}, 5, 6},
      {{.attributes = 6}, 5, 6},
      {{.attributes = 6, .oddNames = true}, 5, 6},
      {{.attributes = 8}, 8, 10},
  };
  std::mt19937 random(4711);
  std::map<JoinMethod, int> methods;
  int chasedLossless = 0, chasedLossy = 0;
  for (const Shape& shape : shapes) {
    const std::vector<std::string> pool = test_support::namePool(shape.names);
    for (int i = 0; i < 2000; ++i) {
      const std::string input = coveredInput(random, pool, shape.maxSchemas, shape.maxDependencies);
      SCOPED_TRACE(testing::PrintToString(input));
      const Decomposition record = parse(input);
      const reference::ReferenceDecomposition slow = reference::parseInput(input);
      const Explanation e = explain(record);
      ASSERT_NO_FATAL_FAILURE(checkJoin(e, slow));
      ++methods[e.join.test.method()];

      // The chase alone, its cells in an array and in the hash table.
      PreservationEngine engine(record);
      LosslessJoin alone(record, engine, kDefaultChaseMemory, JoinShortcuts::kSkip);
      LosslessJoin hashed(record, engine, kDefaultChaseMemory, JoinShortcuts::kSkipHashed);
      ASSERT_EQ(alone.result().method(), JoinMethod::kChase);
      ASSERT_EQ(alone.result().lossless(), e.join.test.lossless());
      ASSERT_EQ(hashed.result().lossless(), e.join.test.lossless());
      ASSERT_EQ(std::get<JoinTest::Chased>(hashed.result().certificate).cells,
                std::get<JoinTest::Chased>(alone.result().certificate).cells);
      if (alone.result().lossless()) {
        ++chasedLossless;
        continue;
      }
      ++chasedLossy;
      ASSERT_EQ(chaseTable(record, alone), reference::textbookChase(slow).table);
      ASSERT_EQ(chaseTable(record, hashed), chaseTable(record, alone));
    }
  }
  // Each way of deciding must be well represented, or the comparison proves little.
  EXPECT_GT(methods[JoinMethod::kGrowth], 1000);
  EXPECT_GT(methods[JoinMethod::kClosures], 1000);
  // The stuck growth's certificate settles nearly every input the growth leaves open; the
  // chase alone is compared above on every input.
  EXPECT_GT(methods[JoinMethod::kStuckGrowth], 1000);
  EXPECT_GT(methods[JoinMethod::kChase], 0);
  EXPECT_GT(chasedLossless, 1000);
  EXPECT_GT(chasedLossy, 1000);
}

// Two schemas over their own attributes: lossless exactly when the shared attributes determine
// one of the two schemas.
TEST(ExplanationTest, TwoSchemaJoinFollowsTheSharedAttributeRule) {
  std::mt19937 random(99);
  const std::vector<std::string> pool = {"A", "B", "C", "D", "E", "F"};
  const auto pick = [&random](const Names& from, int most) {
    std::vector<std::string> names(from.begin(), from.end());
    std::shuffle(names.begin(), names.end(), random);
    names.resize(std::uniform_int_distribution<std::size_t>(
        1, std::min(names.size(), static_cast<std::size_t>(most)))(random));
    return Names(names.begin(), names.end());
  };
  int lossless = 0, lossy = 0;
  for (int i = 0; i < 5000; ++i) {
    const Names all(pool.begin(), pool.end());
    const Names r1 = pick(all, 4), r2 = pick(all, 4);
    Names universe = r1;
    universe.insert(r2.begin(), r2.end());
    std::string input = reference::namesText(r1) + "\n" + reference::namesText(r2) + "\n\n";
    const int dependencies = std::uniform_int_distribution<int>(0, 4)(random);
    for (int d = 0; d < dependencies; ++d) {
      input += reference::namesText(pick(universe, 2)) + "->" +
               reference::namesText(pick(universe, 2)) + "\n";
    }
    SCOPED_TRACE(input);
    const reference::ReferenceDecomposition slow = reference::parseInput(input);
    const Names shared = reference::intersection(r1, r2);
    const Names closed = slow.closure(shared);
    const bool expected = contains(closed, r1) || contains(closed, r2);
    const JoinTest join = decideLosslessJoin(parse(input));
    ASSERT_EQ(join.columns, universe.size());
    ASSERT_EQ(join.lossless(), expected);
    (expected ? lossless : lossy) += 1;
  }
  EXPECT_GT(lossless, 1000);
  EXPECT_GT(lossy, 1000);
}

// The bound must leave room for any ordinary input: random inputs of some kilobytes all get an
// answer, and so they do from the chase alone.
TEST(ExplanationTest, JoinIsDecidedWithinTheDefaultBoundOnRandomInputs) {
  std::mt19937 random(2026);
  std::map<JoinMethod, int> methods;
  int lossy = 0;
  for (int i = 0; i < 60; ++i) {
    const std::size_t bytes = std::uniform_int_distribution<std::size_t>(3000, 30000)(random);
    const std::string input = test_support::sizedRandomInput(random, bytes);
    SCOPED_TRACE("input " + std::to_string(i) + ", " + std::to_string(input.size()) + " bytes");
    const Decomposition record = parse(input);
    const JoinTest join = decideLosslessJoin(record);
    ASSERT_TRUE(join.decided());
    ++methods[join.method()];
    PreservationEngine engine(record);
    const LosslessJoin alone(record, engine, kDefaultChaseMemory, JoinShortcuts::kSkip);
    ASSERT_TRUE(alone.result().decided());
    ASSERT_EQ(alone.result().lossless(), join.lossless());
    lossy += join.lossless() ? 0 : 1;
  }
  EXPECT_GT(methods[JoinMethod::kStuckGrowth], 5);
  EXPECT_GT(lossy, 20);
}

TEST(ExplanationTest, ChaseOverItsMemoryBoundDecidesNothing) {
  // Only the chase decides this one (see JoinOfTextbookDecompositions).
  const Decomposition record =
      parse("A,D\nA,B\nB,E\nC,D,E\nA,E\n\nA->C\nB->C\nC->D\nD,E->C\nC,E->A\n");
  ASSERT_EQ(decideLosslessJoin(record).method(), JoinMethod::kChase);
  const JoinTest starved = decideLosslessJoin(record, 1);
  EXPECT_FALSE(starved.decided());
  EXPECT_EQ(starved.method(), JoinMethod::kOverBound);
  EXPECT_EQ(starved.memoryBound, 1u);
  // The bound only limits the chase: a growth decides within any bound.
  const JoinTest grown = decideLosslessJoin(parse("A,B\nB,C\n\nB->C\n"), 1);
  EXPECT_TRUE(grown.decided());
  EXPECT_TRUE(grown.lossless());
}

}  // namespace
}  // namespace fdp
