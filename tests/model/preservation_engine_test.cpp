// The engine's shortcuts against the slow reference, dependency by dependency.
#include "model/preservation_engine.h"

#include <gtest/gtest.h>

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

Decomposition parse(const std::string& input) { return test_support::parseInput(input); }

reference::Names namesOf(const Decomposition& record, std::span<const AttributeId> ids) {
  reference::Names names;
  for (AttributeId id : ids) names.emplace(record.names().name(id));
  return names;
}

// Shapes that make single-attribute cycles, shared left sides and chains through several
// schemas likely, so that every shortcut is taken often.
const test_support::RandomInputShape kShapes[] = {
    {.attributes = 6, .maxSchemas = 5, .maxDependencies = 10, .maxSideSize = 1},
    {.attributes = 8, .maxSchemas = 7, .maxDependencies = 14, .maxSideSize = 2},
    {.attributes = 7, .maxSchemas = 5, .maxDependencies = 10, .maxSideSize = 3, .oddNames = true},
};

// Each random input is asked three ways: preservesAll on one engine, preserves for each dependency
// on a second, and reach without a target for the whole of Z.
TEST(PreservationEngineTest, VerdictsAndFinalZAgreeWithTheReference) {
  std::mt19937 random(1215);
  int checked = 0;
  for (const auto& shape : kShapes) {
    for (int i = 0; i < 4000; ++i) {
      const std::string input = test_support::randomInput(random, shape);
      SCOPED_TRACE(testing::PrintToString(input));
      const Decomposition record = parse(input);
      const reference::ReferenceDecomposition slow = reference::parseInput(input);
      // bulk is kept apart from single so that nothing it has worked out can help or spoil the
      // answers asked one at a time.
      PreservationEngine bulk(record);
      ASSERT_EQ(bulk.preservesAll(), slow.preservesDependencies());

      // Asking in reverse order makes later dependencies serve as proven rules for earlier ones.
      PreservationEngine single(record);
      for (std::size_t d = record.dependencyCount(); d-- > 0;) {
        const reference::Dependency dependency{namesOf(record, record.lhsIds(d)),
                                               namesOf(record, record.rhsIds(d))};
        ASSERT_EQ(single.preserves(d), slow.preserves(dependency)) << "dependency " << d;
        // The empty target matters: the result must equal the whole reachable set, not a part that
        // already covers some right side.
        const auto z = single.reach(record.lhsIds(d), {});
        ASSERT_EQ(namesOf(record, z), slow.reachable(dependency.lhs)) << "dependency " << d;
        ++checked;
      }
    }
  }
  // Three shapes of 4000 inputs make 12000, so this asks for more than four dependencies per input
  // on average and fails when the inputs are too sparse to prove much.
  EXPECT_GT(checked, 50000);
}

// Replays the recorded steps from the left side on, checking each one against its schema and the
// closure, so that Z is accounted for independently of how the engine found it.
TEST(PreservationEngineTest, RecordedStepsAreSchemaStepsThatReachTheTarget) {
  std::mt19937 random(99);
  for (const auto& shape : kShapes) {
    for (int i = 0; i < 1500; ++i) {
      const std::string input = test_support::randomInput(random, shape);
      SCOPED_TRACE(testing::PrintToString(input));
      const Decomposition record = parse(input);
      PreservationEngine engine(record);
      for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
        std::vector<SchemaStep> steps;
        const auto target = record.rhsIds(d);
        const auto z = engine.reach(record.lhsIds(d), target, &steps);
        reference::Names grown = namesOf(record, record.lhsIds(d));
        for (const SchemaStep& step : steps) {
          const AttributeSet schema = test_support::schemaSet(record, step.schema);
          AttributeSet from;
          for (AttributeId a : step.from) {
            // A step may start only from names held before it, so the order of the steps counts.
            ASSERT_TRUE(grown.count(std::string(record.names().name(a))));
            ASSERT_TRUE(schema.contains(record.names().name(a)));
            from.insert(record.names().name(a));
          }
          const AttributeSet derivable = closure(record, from);
          ASSERT_FALSE(step.gained.empty());
          for (AttributeId a : step.gained) {
            ASSERT_TRUE(schema.contains(record.names().name(a)));
            ASSERT_TRUE(derivable.contains(record.names().name(a)));
            // emplace reports false for a name of the left side or of an earlier step, so each
            // gain must be new.
            ASSERT_TRUE(grown.emplace(record.names().name(a)).second) << "gained twice";
          }
        }
        // Equality catches both a name of Z that no step gained and a gain missing from Z.
        ASSERT_EQ(grown, namesOf(record, z)) << "steps do not account for Z";
        bool reached = true;
        // inZ takes no left side and answers for the latest reach, so it is read before preserves
        // is called on the same engine.
        for (AttributeId a : target) reached = reached && engine.inZ(a);
        ASSERT_EQ(reached, engine.preserves(d));
      }
    }
  }
}

}  // namespace
}  // namespace fdp
