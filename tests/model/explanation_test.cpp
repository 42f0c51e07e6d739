// Certificates are checked, not trusted: every derivation step is replayed with
// closure(), every counterexample is checked against every subset of every schema,
// and the chase is compared with a plain full-table chase and with the two-schema rule.
#include "model/explanation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/line_parser.h"
#include "model/preservation.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/support/parse_input.h"
#include "tests/support/random_input.h"

namespace fdp {
namespace {

// Checks explain() and chaseJoin() on fixed and seeded random inputs. Each input text is parsed
// twice, by parse() into the record under test and by reference::parseInput() into a slow model,
// and the results meet as sets of names because an explanation holds only indices.
// checkExplanation() compares statement and verdict of a dependency first, then hands derivations
// to checkDerivation() and losses to checkCounterexample(), while a Tally counts the kinds seen.
// The chase tests compare whole tables only for lossy inputs; for lossless ones the answer and,
// where checked, the row count.
Decomposition parse(const std::string& input) { return test_support::parseInput(input); }

using Names = reference::Names;

Names namesOf(const Explanation& e, const IndexSet& set) {
  Names names;
  for (AttributeIndex a : set) names.insert(e.attributes.at(a));
  return names;
}

// std::includes needs both ranges sorted the same way, so Names must stay an ordered container. An
// empty inner set is contained in every outer one.
bool contains(const Names& outer, const Names& inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

// Uses closure() of the model under test, so derivations are replayed with it, while
// counterexamples use the closure of the slow model.
Names closureOf(const Decomposition& record, const Names& x) {
  AttributeSet set;
  for (const std::string& name : x) set.insert(name);
  const AttributeSet closed = closure(record, set);
  return Names(closed.begin(), closed.end());
}

// Replays the steps from the left side: each step's schema holds its names, it starts inside
// what is reached so far, it gains only what the closure of its start holds, and it gains
// something that the right side or a later step uses.
void checkDerivation(const Decomposition& record, const reference::ReferenceDecomposition& slow,
                     const Explanation& e, const DependencyExplanation& d) {
  ASSERT_FALSE(d.steps.empty());
  // z is what has been reached so far. With schemas A,B and B,C and the rules A->B and B->C, A->C
  // starts at z = {A}; the step from {A} gains B, and the step from {B} then gains C.
  Names z = namesOf(e, d.lhs);
  const Names rhs = namesOf(e, d.rhs);
  for (std::size_t i = 0; i < d.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    const DerivationStep& step = d.steps[i];
    const Names from = namesOf(e, step.from);
    const Names gained = namesOf(e, step.gained);
    // Fatal, because the index is used on the next line.
    ASSERT_LT(step.schema, slow.schemas.size());
    const Names& schema = slow.schemas[step.schema];
    EXPECT_TRUE(contains(schema, from));
    EXPECT_TRUE(contains(schema, gained));
    EXPECT_TRUE(contains(z, from));
    // Together with the two schema checks above, this shows that from -> gained is a dependency
    // holding inside one schema.
    EXPECT_TRUE(contains(closureOf(record, from), gained));
    ASSERT_FALSE(gained.empty());
    for (const std::string& name : gained) {
      EXPECT_EQ(z.count(name), 0u) << "gained twice: " << name;
      bool used = rhs.count(name) != 0;
      // Only later steps count as users: a step's own start was reached before its gains, so it
      // cannot justify them.
      for (std::size_t later = i + 1; later < d.steps.size(); ++later) {
        used = used || namesOf(e, d.steps[later].from).count(name) != 0;
      }
      EXPECT_TRUE(used) << "not pruned: " << name;
    }
    // Added only after the checks of this step, so that a step cannot start from its own gains.
    z.insert(gained.begin(), gained.end());
  }
  EXPECT_TRUE(contains(z, rhs));
}

// Attribute sets as bit masks, for brute force over subsets.
using Mask = std::uint32_t;

// Two rows that agree exactly on Z satisfy every dependency holding inside a schema when, for
// every schema R and every S inside both R and Z, the closure of S meets R inside Z.
void checkCounterexample(const reference::ReferenceDecomposition& slow, const Names& z,
                         const Names& lhs, const Names& rhs) {
  // Agreeing on the whole left side but not on the whole right side is what makes the two rows
  // violate the dependency.
  EXPECT_TRUE(contains(z, lhs));
  EXPECT_FALSE(contains(z, rhs));
  for (std::size_t s = 0; s < slow.schemas.size(); ++s) {
    const std::vector<std::string> r(slow.schemas[s].begin(), slow.schemas[s].end());
    // Keeps the shift below within 32 bits and the loop under 2^20 subsets per schema.
    ASSERT_LT(r.size(), 20u);
    // Bit i selects r[i]: with three names, bits = 5 (binary 101) gives r[0] and r[2]. bits = 0 is
    // the empty set, which matters because a dependency with an empty left side binds every pair
    // of rows.
    for (Mask bits = 0; bits < (Mask{1} << r.size()); ++bits) {
      Names subset;
      for (std::size_t i = 0; i < r.size(); ++i) {
        if (bits & (Mask{1} << i)) subset.insert(r[i]);
      }
      // The rows differ somewhere on such a subset, so a dependency starting from it demands
      // nothing of them.
      if (!contains(z, subset)) continue;
      // The closure may leave the schema, but only the part inside it is a dependency the schema
      // can enforce.
      const Names implied = reference::intersection(slow.closure(subset), slow.schemas[s]);
      EXPECT_TRUE(contains(z, implied))
          << "schema " << s + 1 << " from " << reference::namesText(subset);
    }
  }
}

// Counts add up over all inputs passed to checkExplanation(). multiStep is a part of derived, not
// a fifth kind.
struct Tally {
  int trivial = 0, inside = 0, derived = 0, lost = 0, multiStep = 0;
};

void checkExplanation(const std::string& input, Tally& tally) {
  const Decomposition record = parse(input);
  const reference::ReferenceDecomposition slow = reference::parseInput(input);
  const Explanation e = explain(record);
  // The sizes must match before the loops below index both models in parallel. Dependencies and
  // schemas are therefore expected in the same order in both.
  ASSERT_EQ(e.dependencies.size(), slow.dependencies.size());
  ASSERT_EQ(e.schemas.size(), slow.schemas.size());
  ASSERT_TRUE(std::is_sorted(e.attributes.begin(), e.attributes.end()));
  // held collects the names found in some schema, named those found in some dependency. Their
  // difference is what e.unheld must list.
  Names held, named;
  for (std::size_t s = 0; s < slow.schemas.size(); ++s) {
    EXPECT_EQ(namesOf(e, e.schemas[s]), slow.schemas[s]);
    held.insert(slow.schemas[s].begin(), slow.schemas[s].end());
  }
  // Starts true, so an input without dependencies must be reported as preserved.
  bool all = true;
  for (std::size_t i = 0; i < e.dependencies.size(); ++i) {
    SCOPED_TRACE("dependency " + std::to_string(i + 1));
    const DependencyExplanation& d = e.dependencies[i];
    const reference::Dependency& expected = slow.dependencies[i];
    const Names lhs = namesOf(e, d.lhs), rhs = namesOf(e, d.rhs);
    // Fatal, since the certificate checks below use these sets as the statement to be proved; a
    // wrong statement could otherwise come with a valid proof.
    ASSERT_EQ(lhs, expected.lhs);
    ASSERT_EQ(rhs, expected.rhs);
    named.insert(lhs.begin(), lhs.end());
    named.insert(rhs.begin(), rhs.end());
    ASSERT_EQ(d.preserved, slow.preserves(expected));
    all = all && d.preserved;
    switch (d.certificate) {
      case Certificate::kTrivial:
        EXPECT_TRUE(d.preserved);
        EXPECT_TRUE(contains(lhs, rhs));
        ++tally.trivial;
        break;
      case Certificate::kInsideSchema: {
        EXPECT_TRUE(d.preserved);
        ASSERT_LT(d.schema, slow.schemas.size());
        // Both sides must lie in the one named schema; two schemas holding one side each would not
        // do.
        Names both = lhs;
        both.insert(rhs.begin(), rhs.end());
        EXPECT_TRUE(contains(slow.schemas[d.schema], both));
        ++tally.inside;
        break;
      }
      case Certificate::kDerived:
        EXPECT_TRUE(d.preserved);
        checkDerivation(record, slow, e, d);
        ++tally.derived;
        tally.multiStep += d.steps.size() > 1 ? 1 : 0;
        break;
      case Certificate::kLost: {
        EXPECT_FALSE(d.preserved);
        const Names z = namesOf(e, d.derivable);
        // The set must be exactly the reachable one, not just some valid counterexample. For
        // schemas A,C and B,C with A->B and B->C, the lost A->B reaches {A, C}, which leaves B as
        // unreachable.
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
}

TEST(ExplanationTest, CertificatesHoldOnRandomInputs) {
  const test_support::RandomInputShape shapes[] = {
      {.attributes = 4, .maxSchemas = 3, .maxDependencies = 4, .maxSideSize = 2},
      {.attributes = 4, .maxSchemas = 8, .maxDependencies = 8, .maxSideSize = 1},
      {.attributes = 5, .maxSchemas = 8, .maxDependencies = 10, .maxSideSize = 1},
      {.attributes = 7, .maxSchemas = 6, .maxDependencies = 8, .maxSideSize = 3},
      {.attributes = 6, .maxSchemas = 5, .maxDependencies = 6, .maxSideSize = 2, .oddNames = true},
  };
  // One generator runs through all shapes, so changing a shape or its number of inputs also
  // changes the inputs of the shapes after it.
  std::mt19937 random(20261216);
  Tally tally;
  int inputs = 0;
  for (const auto& shape : shapes) {
    for (int i = 0; i < 2000; ++i, ++inputs) {
      const std::string input = test_support::randomInput(random, shape);
      SCOPED_TRACE(testing::PrintToString(input));
      ASSERT_NO_FATAL_FAILURE(checkExplanation(input, tally));
      // Failed EXPECT checks do not trip the assertion above, so this stops at the first bad input
      // for them too.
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
}

TEST(ExplanationTest, CertificatesOfKnownInputs) {
  struct Case {
    std::string name;
    // One schema per line, then an empty line, then one dependency per line. A leading empty line
    // means no schemas, and a later empty line counts as a dependency of its own, hence five
    // certificates in the last case.
    std::string input;
    std::vector<Certificate> certificates;
    std::vector<std::size_t> stepCounts;  // per dependency, for derived ones
  };
  using C = Certificate;
  // In the first case D->A walks back through the schemas: D gains C in C,D, then C gains B in
  // B,C, then B gains A in A,B, which makes three steps.
  const Case cases[] = {
      {"through three schemas",
       "A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nD->A\n",
       {C::kInsideSchema, C::kInsideSchema, C::kInsideSchema, C::kDerived},
       {0, 0, 0, 3}},
      {"lost", "A,C\nB,C\n\nA->B\nB->C\n", {C::kLost, C::kInsideSchema}, {0, 0}},
      {"trivial without schemas", "\nA,B->A\nA->B\n", {C::kTrivial, C::kLost}, {0, 0}},
      {"arrowless line", "A\n\nX\n", {C::kTrivial}, {0}},
      // The detour through D is taken but not needed for C.
      {"pruned step",
       "A,B\nA,D\nB,C\n\nA->B\nA->D\nB->C\n\nA->C\n",
       {C::kInsideSchema, C::kInsideSchema, C::kInsideSchema, C::kTrivial, C::kDerived},
       {0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Explanation e = explain(parse(c.input));
    ASSERT_EQ(e.dependencies.size(), c.certificates.size());
    for (std::size_t d = 0; d < c.certificates.size(); ++d) {
      SCOPED_TRACE(d + 1);
      EXPECT_EQ(e.dependencies[d].certificate, c.certificates[d]);
      // The zeros are checked as well, so a certificate of another kind must carry no steps.
      EXPECT_EQ(e.dependencies[d].steps.size(), c.stepCounts[d]);
    }
    Tally tally;
    checkExplanation(c.input, tally);
  }
}

// The plain chase: the whole table, symbols renamed to the smallest, rounds over the dependency
// list until a round changes nothing. 0 is the distinguished symbol, row + 1 a row's own one.
struct FullChase {
  bool lossless = false;
  std::vector<std::vector<std::uint32_t>> table;  // columns in name order
};

// Names that occur only in dependencies get a column too. No row starts with 0 there and renaming
// brings in no new symbol, so such an input is never lossless.
FullChase fullChase(const reference::ReferenceDecomposition& slow) {
  Names universe;
  for (const Names& s : slow.schemas) universe.insert(s.begin(), s.end());
  for (const auto& d : slow.dependencies) {
    universe.insert(d.lhs.begin(), d.lhs.end());
    universe.insert(d.rhs.begin(), d.rhs.end());
  }
  const std::vector<std::string> columns(universe.begin(), universe.end());
  const auto column = [&columns](const std::string& name) {
    return static_cast<std::size_t>(std::lower_bound(columns.begin(), columns.end(), name) -
                                    columns.begin());
  };
  FullChase out;
  for (std::size_t r = 0; r < slow.schemas.size(); ++r) {
    auto& row = out.table.emplace_back();
    for (const std::string& name : columns) {
      // The row number is shifted by one to keep 0 free. Symbols are compared only within a
      // column, so equal numbers in different columns mean nothing.
      row.push_back(slow.schemas[r].count(name) ? 0 : static_cast<std::uint32_t>(r + 1));
    }
  }
  // Ends because each change removes one symbol from a column for good.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& d : slow.dependencies) {
      for (auto& first : out.table) {
        for (auto& second : out.table) {
          // Stays true for an empty left side, so all rows then agree. Pairing a row with itself
          // is harmless, as its symbols are already equal.
          bool agree = true;
          for (const std::string& x : d.lhs) agree = agree && first[column(x)] == second[column(x)];
          if (!agree) continue;
          for (const std::string& y : d.rhs) {
            // The smaller symbol wins, so 0 replaces any other: 0 and 2 become 0, 1 and 3 become
            // 1.
            const std::uint32_t from = std::max(first[column(y)], second[column(y)]);
            const std::uint32_t to = std::min(first[column(y)], second[column(y)]);
            if (from == to) continue;
            // The whole column is renamed, not just the two rows; otherwise a third row holding
            // the old symbol would lose its equality with them.
            for (auto& row : out.table) {
              if (row[column(y)] == from) row[column(y)] = to;
            }
            changed = true;
          }
        }
      }
    }
  }
  // A table without rows gives false. The chase does not stop at the first row of zeros, so the
  // table is the final state in either case.
  for (const auto& row : out.table) {
    out.lossless =
        out.lossless || std::all_of(row.begin(), row.end(), [](std::uint32_t s) { return s == 0; });
  }
  return out;
}

TEST(ExplanationTest, ChaseOfTextbookDecompositions) {
  struct Case {
    std::string name;
    std::string input;
    bool lossless;
    std::size_t row;  // 1-based, when lossless
  };
  // In the first case the rows start as 0 0 1 and 2 0 0. They agree on B, so B->C turns the 1 into
  // 0 and row 1 is all zeros.
  const Case cases[] = {
      {"shared B determines BC", "A,B\nB,C\n\nB->C\n", true, 1},
      {"no dependencies", "A,B\nB,C\n", false, 0},
      {"shared attribute determines nothing", "A,B\nB,C\n\nC->B\n", false, 0},
      {"one schema holds everything", "A\nA,B,C\n\nA->B\n", true, 2},
      // C->D can act only after B->C has run: a second round is needed.
      {"three schemas, several rounds", "A,B\nB,C\nC,D\n\nC->D\nB->C\nA->B\n", true, 1},
      {"five schemas", "A,D\nA,B\nB,E\nC,D,E\nA,E\n\nA->C\nB->C\nC->D\nD,E->C\nC,E->A\n", true, 3},
      {"attribute outside every schema", "A,B\nB,C\n\nB->C,D\n", false, 0},
      {"no schemas", "\nA->B\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decomposition record = parse(c.input);
    const JoinTest join = chaseJoin(record);
    const FullChase expected = fullChase(reference::parseInput(c.input));
    EXPECT_EQ(join.lossless, c.lossless);
    EXPECT_EQ(expected.lossless, c.lossless);
    if (c.lossless) {
      EXPECT_EQ(join.row + 1, c.row);
    } else {
      // Exact equality also fixes the column order and the choice of the smallest symbol in
      // chaseJoin().
      EXPECT_EQ(join.table, expected.table);
    }
    EXPECT_EQ(join.rows, record.schemaCount());
    EXPECT_EQ(join.columns, record.names().size());
  }
}

// Inputs whose dependencies stay inside the schemas' attributes, so that merges decide.
std::string coveredInput(std::mt19937& random, const std::vector<std::string>& pool) {
  const auto uniform = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  std::vector<std::string> universe;
  std::string input;
  for (int s = uniform(1, 5); s > 0; --s) {
    std::string line;
    for (int n = uniform(1, 3); n > 0; --n) {
      const std::string& name = pool[static_cast<std::size_t>(uniform(0, int(pool.size()) - 1))];
      line += name + ",";
      // Repeats are kept, so a name picked often for schemas is also drawn more often for
      // dependencies.
      universe.push_back(name);
    }
    line.pop_back();
    // An empty name picked alone leaves an empty line, which would end the schema list, so a lone
    // comma is written instead.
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
  for (int d = uniform(0, 6); d > 0; --d) input += side() + "->" + side() + "\n";
  return input;
}

TEST(ExplanationTest, ChaseAgreesWithTheFullTableChase) {
  const std::vector<std::string> pools[] = {
      test_support::namePool({.attributes = 4}),
      test_support::namePool({.attributes = 6}),
      test_support::namePool({.attributes = 6, .oddNames = true}),
  };
  std::mt19937 random(4711);
  int lossless = 0, lossy = 0, merged = 0;
  for (const auto& pool : pools) {
    for (int i = 0; i < 2000; ++i) {
      const std::string input = coveredInput(random, pool);
      SCOPED_TRACE(testing::PrintToString(input));
      const Decomposition record = parse(input);
      const JoinTest join = chaseJoin(record);
      const FullChase expected = fullChase(reference::parseInput(input));
      ASSERT_EQ(join.lossless, expected.lossless);
      if (!join.lossless) {
        ASSERT_EQ(join.table, expected.table);
        ++lossy;
        continue;
      }
      ASSERT_LT(join.row, expected.table.size());
      const auto& row = expected.table[join.row];
      // Several rows may end as all zeros, so the reported row need only be one of them.
      EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](std::uint32_t s) { return s == 0; }));
      ++lossless;
      bool whole = false;  // a schema held every attribute before any merge
      for (std::size_t s = 0; s < record.schemaCount(); ++s) {
        whole = whole || record.schemaIds(s).size() == record.names().size();
      }
      // Counts the lossless inputs that needed at least one merge.
      merged += whole ? 0 : 1;
    }
  }
  EXPECT_GT(lossless, 1000);
  EXPECT_GT(merged, 300);
  EXPECT_GT(lossy, 1000);
}

// Two schemas over their own attributes: lossless exactly when the shared attributes determine
// one of the two schemas.
TEST(ExplanationTest, TwoSchemaChaseFollowsTheSharedAttributeRule) {
  std::mt19937 random(99);
  const std::vector<std::string> pool = {"A", "B", "C", "D", "E", "F"};
  // Picks between 1 and most names by shuffling and cutting. from must not be empty, or the range
  // of the distribution would be 1 to 0.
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
    // Both sides come from the two schemas' own attributes; a foreign name would add a column that
    // no row can fill, and the rule would no longer apply.
    for (int d = 0; d < dependencies; ++d) {
      input += reference::namesText(pick(universe, 2)) + "->" +
               reference::namesText(pick(universe, 2)) + "\n";
    }
    SCOPED_TRACE(input);
    const reference::ReferenceDecomposition slow = reference::parseInput(input);
    const Names shared = reference::intersection(r1, r2);
    // For A,B and B,C with B->C the closure of {B} is {B, C}, which covers the second schema. With
    // nothing shared it stays empty, as no left side here is empty, so the input is lossy.
    const Names closed = slow.closure(shared);
    const bool expected = contains(closed, r1) || contains(closed, r2);
    const JoinTest join = chaseJoin(parse(input));
    ASSERT_EQ(join.columns, universe.size());
    ASSERT_EQ(join.lossless, expected);
    (expected ? lossless : lossy) += 1;
  }
  EXPECT_GT(lossless, 1000);
  EXPECT_GT(lossy, 1000);
}

TEST(ExplanationTest, ChaseThatRunsOutOfWorkDecidesNothing) {
  // The first schema needs two merges to become fully distinguished.
  const Decomposition record = parse("A,B\nB,C\nC,D\n\nB->C\nC->D\n");
  ASSERT_TRUE(chaseJoin(record).decided);
  ASSERT_TRUE(chaseJoin(record).lossless);
  const JoinTest starved = chaseJoin(record, 0);
  // With no work allowed the result is undecided and has no table, so decided must be read before
  // the other fields.
  EXPECT_FALSE(starved.decided);
  EXPECT_TRUE(starved.table.empty());
  // A schema holding every attribute settles the answer before any work.
  const JoinTest settled = chaseJoin(parse("A,B,C\nA\n\nA->B\n"), 0);
  EXPECT_TRUE(settled.decided);
  EXPECT_TRUE(settled.lossless);
  // The limit grows with the input.
  std::string wide = "N0";
  // One schema of 1000 names without dependencies, so the larger limit comes from the width alone.
  for (int i = 1; i < 1000; ++i) wide += ",N" + std::to_string(i);
  EXPECT_GT(chaseWorkLimit(parse(wide + "\n")), chaseWorkLimit(record) + 400);
}

}  // namespace
}  // namespace fdp
