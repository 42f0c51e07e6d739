// The preservation test against two independent answers on seeded random inputs: the definition
// (projections of the closure onto each schema, found by brute force over attribute subsets) and
// the slow reference model.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/line_parser.h"
#include "app/common/report_text.h"
#include "model/decomposition.h"
#include "model/preservation/preservation.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/support/parse_input.h"
#include "tests/support/random_input.h"

namespace fdp {
namespace {

Decomposition parse(const std::string& input) { return test_support::parseInput(input); }

// Sets of at most 32 attributes as bit masks.
using Mask = std::uint32_t;
struct MaskRule {
  Mask lhs, rhs;
};

Mask closureOf(Mask x, const std::vector<MaskRule>& rules) {
  for (Mask before = ~x; before != x;) {
    before = x;
    for (const MaskRule& r : rules) {
      if ((r.lhs & ~x) == 0) x |= r.rhs;
    }
  }
  return x;
}

// Preserved by definition: every dependency follows from the union of the projections of the
// dependencies' closure onto the schemas.
bool preservedByDefinition(const reference::ReferenceDecomposition& record) {
  std::map<std::string, int> bit;
  const auto maskOf = [&bit](const reference::Names& names) {
    Mask m = 0;
    for (const std::string& n : names) {
      auto [it, fresh] = bit.try_emplace(n, static_cast<int>(bit.size()));
      m |= Mask{1} << it->second;
    }
    return m;
  };
  std::vector<MaskRule> rules;
  for (const auto& d : record.dependencies) rules.push_back({maskOf(d.lhs), maskOf(d.rhs)});
  std::vector<MaskRule> projected;
  for (const auto& schema : record.schemas) {
    const Mask r = maskOf(schema);
    // Every subset of the schema, the empty one included.
    for (Mask s = r;; s = (s - 1) & r) {
      projected.push_back({s, closureOf(s, rules) & r});
      if (s == 0) break;
    }
  }
  for (const MaskRule& d : rules) {
    if ((d.rhs & ~closureOf(d.lhs, projected)) != 0) return false;
  }
  return true;
}

TEST(PreservationDifferentialTest, AgreesWithTheDefinitionAndTheReference) {
  const test_support::RandomInputShape shapes[] = {
      {.attributes = 3, .maxSchemas = 3, .maxDependencies = 3, .maxSideSize = 2},
      {.attributes = 5, .maxSchemas = 4, .maxDependencies = 5, .maxSideSize = 3},
      {.attributes = 6, .maxSchemas = 5, .maxDependencies = 6, .maxSideSize = 2, .oddNames = true},
  };
  std::mt19937 random(20261215);
  int preserved = 0, lost = 0;
  for (const auto& shape : shapes) {
    for (int i = 0; i < 4000; ++i) {
      const std::string input = test_support::randomInput(random, shape);
      const Decomposition fast = parse(input);
      const reference::ReferenceDecomposition slow = reference::parseInput(input);
      const bool verdict = preservesDependencies(fast);
      ASSERT_EQ(verdict, preservedByDefinition(slow)) << testing::PrintToString(input);
      ASSERT_EQ(verdict, slow.preservesDependencies()) << testing::PrintToString(input);
      ASSERT_EQ(schemasText(fast) + "\n" + dependenciesText(fast) + "\n" + (verdict ? "" : "nem ") +
                    "fuggosegorzo\n",
                reference::reportFor(input))
          << testing::PrintToString(input);
      (verdict ? preserved : lost) += 1;
    }
  }
  // Both verdicts must be well represented, or the comparison proves little.
  EXPECT_GT(preserved, 2000);
  EXPECT_GT(lost, 2000);
}

TEST(PreservationDifferentialTest, ClosureAgreesWithTheReference) {
  std::mt19937 random(7);
  const test_support::RandomInputShape shape{
      .attributes = 6, .maxDependencies = 6, .oddNames = true};
  const std::vector<std::string> pool = test_support::namePool(shape);
  for (int i = 0; i < 3000; ++i) {
    const std::string input = test_support::randomInput(random, shape);
    const Decomposition fast = parse(input);
    const reference::ReferenceDecomposition slow = reference::parseInput(input);
    reference::Names start;
    AttributeSet x;
    for (const std::string& name : pool) {
      if (random() % 3 == 0) {
        start.insert(name);
        x.insert(name);
      }
    }
    const reference::Names expected = slow.closure(start);
    ASSERT_EQ(closure(fast, x).names(), std::vector<std::string>(expected.begin(), expected.end()))
        << testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace fdp
