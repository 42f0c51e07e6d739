// The generated families have the shapes and verdicts the benchmarks rely on, by the slow
// reference model and by the record.
#include "bench/generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/line_parser.h"
#include "app/common/report_text.h"
#include "model/decomposition.h"
#include "model/preservation/preservation.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/support/parse_input.h"

namespace fdp::bench {
namespace {

Decomposition parse(const std::string& input) { return test_support::parseInput(input); }

// Twelve schemas of five names from a pool of thirty, small enough for the slow reference model.
// Only the seed varies, so two calls with one seed describe the same input.
EmbeddedShape smallEmbedded(std::uint32_t seed) {
  return {.dependencies = 60, .schemas = 12, .namesPerSchema = 5, .poolSize = 30, .seed = seed};
}

// Runs each row in both forms and asks the reference model and the record for the verdict. Both
// are held against the expected answer rather than against each other, so a wrong answer that the
// two share still fails.
TEST(GeneratorsTest, EachFamilyIsPreservedAndItsLostVariantIsNot) {
  struct Row {
    std::string name;
    // A plain function pointer: the lambdas below capture nothing and so convert to it. A size
    // therefore has to be written inside the lambda; capturing it from outside would not compile.
    std::string (*generate)(bool lost);
  };
  const Row rows[] = {
      {"cycle 2", [](bool lost) { return cycleInput(2, lost); }},
      {"cycle 9", [](bool lost) { return cycleInput(9, lost); }},
      {"hub 2", [](bool lost) { return hubInput(2, lost); }},
      {"hub 8", [](bool lost) { return hubInput(8, lost); }},
      {"hubq 6 3", [](bool lost) { return hubQueriesInput(6, 3, lost); }},
      {"shared2 1", [](bool lost) { return sharedInput(1, lost); }},
      {"shared2 5", [](bool lost) { return sharedInput(5, lost); }},
      {"chainend 3", [](bool lost) { return chainEndInput(3, lost); }},
      {"chainend 9", [](bool lost) { return chainEndInput(9, lost); }},
      {"cycleskip 3", [](bool lost) { return cycleSkipInput(3, lost); }},
      {"cycleskip 8", [](bool lost) { return cycleSkipInput(8, lost); }},
      {"hubback 3", [](bool lost) { return hubBackInput(3, lost); }},
      {"hubback 8", [](bool lost) { return hubBackInput(8, lost); }},
      {"fan 2", [](bool lost) { return fanInput(2, lost); }},
      {"fan 7", [](bool lost) { return fanInput(7, lost); }},
      {"skip2 3", [](bool lost) { return skipTwoInput(3, lost); }},
      {"skip2 8 (made 9)", [](bool lost) { return skipTwoInput(8, lost); }},
      {"window 12", [](bool lost) { return windowInput(12, lost); }},
      {"window 20", [](bool lost) { return windowInput(20, lost); }},
      {"chainhalf 4", [](bool lost) { return chainHalfInput(4, false, lost); }},
      {"chainhalf 11", [](bool lost) { return chainHalfInput(11, false, lost); }},
      {"chainfar 10", [](bool lost) { return chainHalfInput(10, true, lost); }},
      {"chainpair 4", [](bool lost) { return chainPairInput(4, lost); }},
      {"chainpair 11", [](bool lost) { return chainPairInput(11, lost); }},
      {"grid 4", [](bool lost) { return gridInput(4, lost); }},
      {"grid 30 (5 by 5)", [](bool lost) { return gridInput(30, lost); }},
      {"dag 2", [](bool lost) { return dagInput(2, 1, lost); }},
      {"dag 40", [](bool lost) { return dagInput(40, 3, lost); }},
      {"chainhub 9", [](bool lost) { return chainHubInput(9, lost); }},
      {"sources 2", [](bool lost) { return sourcesInput(2, lost); }},
      {"sources 8", [](bool lost) { return sourcesInput(8, lost); }},
      {"manypreserved 8", [](bool lost) { return manyPreservedInput(8, lost); }},
      {"chain3 10", [](bool lost) { return chainStepsInput(10, 3, false, lost); }},
      {"chain4 12", [](bool lost) { return chainStepsInput(12, 4, false, lost); }},
      {"chain8 20", [](bool lost) { return chainStepsInput(20, 8, false, lost); }},
      {"chain3d 10", [](bool lost) { return chainStepsInput(10, 3, true, lost); }},
      {"sources3 9", [](bool lost) { return sourcesStepsInput(9, lost); }},
      {"chainmix 30 seed 1", [](bool lost) { return chainMixInput(30, 1, lost); }},
      {"chainmix 30 seed 2", [](bool lost) { return chainMixInput(30, 2, lost); }},
      {"embedded seed 1", [](bool lost) { return embeddedInput(smallEmbedded(1), lost); }},
      {"embedded seed 2", [](bool lost) { return embeddedInput(smallEmbedded(2), lost); }},
  };
  for (const Row& row : rows) {
    for (bool lost : {false, true}) {
      SCOPED_TRACE(row.name + (lost ? " lost" : ""));
      const std::string input = row.generate(lost);
      EXPECT_EQ(reference::parseInput(input).preservesDependencies(), !lost);
      EXPECT_EQ(preservesDependencies(parse(input)), !lost);
    }
  }
  EXPECT_TRUE(reference::parseInput(textbookInput()).preservesDependencies());
  // Each query of the lost chain needs Y, which nothing derives.
  for (bool lost : {false, true}) {
    // Both values of lost must give a false verdict here: this family already fails in its plain
    // form, so it cannot be a row of the table above.
    const reference::ReferenceDecomposition record = reference::parseInput(lostChainInput(6, lost));
    EXPECT_FALSE(record.preservesDependencies());
    // From C2 the chain runs forward to C6, so C1 stays out, and X is there from the start. Y
    // stays out although C2,X->Y is a given dependency, because the schema X,Y holds no C name.
    EXPECT_EQ(record.reachable({"C2", "X"}), (reference::Names{"C2", "C3", "C4", "C5", "C6", "X"}));
    // Here Y is gained, but only from W1,W2, which no query reaches.
    const reference::ReferenceDecomposition gain = reference::parseInput(lostGainInput(6, lost));
    EXPECT_FALSE(gain.preservesDependencies());
    // W1,W2->Y lies whole inside the schema that holds W1, W2 and Y, so this one is preserved
    // while the verdict on the full input is still false.
    EXPECT_TRUE(gain.preserves({{"W1", "W2"}, {"Y"}}));
    EXPECT_EQ(gain.reachable({"C5", "X"}), (reference::Names{"C5", "C6", "X"}));
  }
}

// Ties the lost form to the plain one: the same schemas and dependencies in the same order, with
// one of each added at the end. A difference in verdict then comes from the addition alone.
TEST(GeneratorsTest, LostVariantAddsOneSchemaAndOneDependency) {
  const std::string pairs[][2] = {
      {cycleInput(7, false), cycleInput(7, true)},
      {hubInput(7, false), hubInput(7, true)},
      {embeddedInput(smallEmbedded(3), false), embeddedInput(smallEmbedded(3), true)},
  };
  for (const auto& [preserved, lost] : pairs) {
    SCOPED_TRACE(preserved);
    const Decomposition a = parse(preserved), b = parse(lost);
    EXPECT_EQ(b.schemaCount(), a.schemaCount() + 1);
    EXPECT_EQ(b.dependencyCount(), a.dependencyCount() + 1);
    EXPECT_EQ(schemasText(b), schemasText(a) + kLostName + "\n");
    // Only the leading part is compared, which leaves the wording of the added dependency open;
    // the count above makes sure that exactly one follows.
    EXPECT_EQ(dependenciesText(b).substr(0, dependenciesText(a).size()), dependenciesText(a));
  }
}

TEST(GeneratorsTest, ChainClosuresReachEveryAttribute) {
  for (int n : {2, 3, 10, 40}) {
    SCOPED_TRACE(n);
    // For n = 10 the cycle has 9 schemas and 10 dependencies, one more than there are schemas, and
    // following them from A1 must yield all 10 names.
    const reference::ReferenceDecomposition cycle = reference::parseInput(cycleInput(n, false));
    EXPECT_EQ(cycle.schemas.size(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(cycle.dependencies.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(cycle.closure({"A1"}).size(), static_cast<std::size_t>(n));
    const reference::ReferenceDecomposition hub = reference::parseInput(hubInput(n, false));
    EXPECT_EQ(hub.closure({"A1", "B"}).size(), static_cast<std::size_t>(n + 1));
    // Without the hub nothing follows.
    EXPECT_EQ(hub.closure({"A1"}).size(), 1u);
  }
}

TEST(GeneratorsTest, EmbeddedDependenciesLieInsideOneSchema) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const EmbeddedShape shape = smallEmbedded(seed);
    const reference::ReferenceDecomposition record =
        reference::parseInput(embeddedInput(shape, false));
    // Without these two size checks an empty record would run the loops below zero times and pass.
    ASSERT_EQ(record.schemas.size(), static_cast<std::size_t>(shape.schemas));
    ASSERT_EQ(record.dependencies.size(), static_cast<std::size_t>(shape.dependencies));
    for (const reference::Names& schema : record.schemas) {
      EXPECT_EQ(schema.size(), static_cast<std::size_t>(shape.namesPerSchema));
    }
    for (const reference::Dependency& d : record.dependencies) {
      // std::includes needs both ranges sorted the same way, which the order of names in
      // reference::Names has to provide. Left and right side are tested against the same schema,
      // so a dependency spread over two schemas does not count.
      const auto holds = [&d](const reference::Names& schema) {
        return std::includes(schema.begin(), schema.end(), d.lhs.begin(), d.lhs.end()) &&
               std::includes(schema.begin(), schema.end(), d.rhs.begin(), d.rhs.end());
      };
      EXPECT_TRUE(std::any_of(record.schemas.begin(), record.schemas.end(), holds))
          << reference::namesText(d.lhs) << "->" << reference::namesText(d.rhs);
    }
  }
}

// The new families are the generators, line for line.
TEST(GeneratorsTest, FamiliesMatchTheirDefinitions) {
  struct Row {
    std::string name, text, expected;
  };
  // Whole texts are compared, so order, repeats and the blank line after the schemas all count.
  // Take chain3 8: five schemas of four neighbouring names, five steps from three names to the
  // next, then four dependencies that skip one name, the last being A4,A5,A6->A8. Repeats belong
  // to the text: shared2 2 has H->G twice, and grid 4 lists A1->A3 twice. The chainmix row depends
  // on its seed: its steps have 1, 2, 1, 3, 2, 2 and 3 names on the left, so drawing the random
  // numbers differently can break it.
  const Row rows[] = {
      {"hubq 3 2", hubQueriesInput(3, 2, false),
       "B,A1,A2\nB,A2,A3\n\nB,A1->A2\nB,A2->A3\nB,A3,D0->A1\nB,A3,D1->A1\nB,A3->A1\n"},
      {"shared2 2", sharedInput(2, false), "H,G\nH,G\n\nH->G\nH->G\n"},
      {"chainend 4", chainEndInput(4, false),
       "A1,A2\nA2,A3\nA3,A4\n\nA1->A2\nA2->A3\nA3->A4\nA1->A4\nA2->A4\n"},
      {"cycleskip 3", cycleSkipInput(3, false),
       "A0,A1\nA1,A2\nA2,A0\n\nA0->A1\nA1->A2\nA2->A0\nA0->A2\nA1->A0\nA2->A1\n"},
      {"chainfar 5", chainHalfInput(5, true, false),
       "A1,A2\nA2,A3\nA3,A4\nA4,A5\n\nA1->A2\nA2->A3\nA3->A4\nA4->A5\nA3->A5\nA2->A4\nA1->A3\n"},
      {"chainpair 5", chainPairInput(5, false),
       "A1,A2,A3\nA2,A3,A4\nA3,A4,A5\n\nA1,A2->A3\nA2,A3->A4\nA3,A4->A5\nA1,A2->A3\nA2,A3->A4\n"},
      {"grid 4", gridInput(4, false),
       "A0,A1\nA0,A2\nA1,A3\nA2,A3\n\nA0->A1\nA0->A2\nA1->A3\nA2->A3\nA0->A3\nA1->A3\nA2->A3\n"},
      {"sources 2", sourcesInput(2, false),
       "C1,C2\nX0,C1\nX1,C1\n\nC1->C2\nX0->C1\nX1->C1\nX0->C2\nX1->C2\n"},
      {"manypreserved 2", manyPreservedInput(2, false), "C1,C2\n\nC1->C2\nD0,C1->C2\nD1,C1->C2\n"},
      {"lostchain 2", lostChainInput(2, false), "C1,C2\nX,Y\n\nC1->C2\nC1,X->Y\nC2,X->Y\n"},
      {"chain3 8", chainStepsInput(8, 3, false, false),
       "A1,A2,A3,A4\nA2,A3,A4,A5\nA3,A4,A5,A6\nA4,A5,A6,A7\nA5,A6,A7,A8\n\nA1,A2,A3->A4\n"
       "A2,A3,A4->A5\nA3,A4,A5->A6\nA4,A5,A6->A7\nA5,A6,A7->A8\nA1,A2,A3->A5\nA2,A3,A4->A6\n"
       "A3,A4,A5->A7\nA4,A5,A6->A8\n"},
      {"chain3d 7", chainStepsInput(7, 3, true, false),
       "A1,A2,A3,A4\nA2,A3,A4,A5\nA3,A4,A5,A6\nA4,A5,A6,A7\n\nA1,A2,A3->A4\nA2,A3,A4->A5\n"
       "A3,A4,A5->A6\nA4,A5,A6->A7\nD1,A1,A2,A3->A4\nD2,A2,A3,A4->A5\nD3,A3,A4,A5->A6\n"
       "D4,A4,A5,A6->A7\n"},
      {"chainmix 8", chainMixInput(8, 1, false),
       "A1,A2\nA1,A2,A3\nA3,A4\nA2,A3,A4,A5\nA4,A5,A6\nA5,A6,A7\nA5,A6,A7,A8\n\nA1->A2\n"
       "A1,A2->A3\nA3->A4\nA2,A3,A4->A5\nA4,A5->A6\nA5,A6->A7\nA5,A6,A7->A8\nA1,A2,A3->A7\n"
       "A2,A3,A4->A8\n"},
      {"sources3 4", sourcesStepsInput(4, false),
       "C1,C2,C3,C4\nX0,C1,C2,C3\nX1,C1,C2,C3\nX2,C1,C2,C3\nX3,C1,C2,C3\n\nC1,C2,C3->C4\n"
       "X0->C1,C2,C3\nX1->C1,C2,C3\nX2->C1,C2,C3\nX3->C1,C2,C3\nX0->C4\nX1->C4\nX2->C4\n"
       "X3->C4\n"},
      {"lostgain 2", lostGainInput(2, false),
       "C1,C2\nX,Y\nW1,W2,Y,U,V\n\nC1->C2\nW1,W2->Y\nC1,X->Y\nC2,X->Y\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.text, row.expected);
  }
}

// Benchmarks can only be repeated if a seed fixes the text. The second check makes sure that the
// seed is used at all, which the first alone would not show.
TEST(GeneratorsTest, SameSeedGivesSameText) {
  EXPECT_EQ(embeddedInput(smallEmbedded(4), false), embeddedInput(smallEmbedded(4), false));
  EXPECT_NE(embeddedInput(smallEmbedded(4), false), embeddedInput(smallEmbedded(5), false));
}

TEST(GeneratorsTest, WideIsAboutEightMegabytes) {
  const std::string text = wideInput(1, false);
  const Decomposition record = parse(text);
  EXPECT_EQ(record.schemaCount(), 10'000u);
  EXPECT_EQ(record.dependencyCount(), 100'000u);
  EXPECT_EQ(record.schemaIds(0).size(), 30u);
  EXPECT_GT(text.size(), 7'000'000u);
  EXPECT_LT(text.size(), 9'000'000u);
}

// The arguments are family name, size, lost flag and seed. The checks pin which generator a name
// stands for and how the one size is passed on.
TEST(GeneratorsTest, FamiliesByName) {
  EXPECT_EQ(familyInput("cycle", 5, true, 1), cycleInput(5, true));
  EXPECT_EQ(familyInput("hub", 5, false, 1), hubInput(5, false));
  // Only the number of dependencies and the seed come from the arguments; the other fields keep
  // the defaults of EmbeddedShape.
  EmbeddedShape shape;
  shape.dependencies = 50;
  shape.seed = 9;
  EXPECT_EQ(familyInput("embedded", 50, true, 9), embeddedInput(shape, true));
  // The lost flag is set, yet the plain textbook text comes back: this family has no lost form.
  EXPECT_EQ(familyInput("textbook", 3, true, 1), textbookInput());
  // One size serves for both parameters, so size 5 means the names A1 to A5 and five D names.
  EXPECT_EQ(familyInput("hubq", 5, false, 1), hubQueriesInput(5, 5, false));
  EXPECT_EQ(familyInput("shared2", 5, true, 1), sharedInput(5, true));
  EXPECT_EQ(familyInput("chainend", 5, false, 1), chainEndInput(5, false));
  EXPECT_EQ(familyInput("cycleskip", 5, false, 1), cycleSkipInput(5, false));
  EXPECT_EQ(familyInput("hubback", 5, false, 1), hubBackInput(5, false));
  EXPECT_EQ(familyInput("fan", 5, false, 1), fanInput(5, false));
  EXPECT_EQ(familyInput("skip2", 5, false, 1), skipTwoInput(5, false));
  EXPECT_EQ(familyInput("window", 15, false, 1), windowInput(15, false));
  EXPECT_EQ(familyInput("chainhalf", 6, false, 1), chainHalfInput(6, false, false));
  EXPECT_EQ(familyInput("chainfar", 6, true, 1), chainHalfInput(6, true, true));
  EXPECT_EQ(familyInput("chainpair", 6, true, 1), chainPairInput(6, true));
  EXPECT_EQ(familyInput("grid", 9, false, 1), gridInput(9, false));
  EXPECT_EQ(familyInput("dag", 9, false, 4), dagInput(9, 4, false));
  EXPECT_EQ(familyInput("chainhub", 6, false, 1), chainHubInput(6, false));
  EXPECT_EQ(familyInput("sources", 6, false, 1), sourcesInput(6, false));
  EXPECT_EQ(familyInput("manypreserved", 6, false, 1), manyPreservedInput(6, false));
  EXPECT_EQ(familyInput("lostchain", 6, false, 1), lostChainInput(6, false));
  // The number in the name becomes the second argument: chain3 has three names on each left side.
  // The d in chain3d sets the flag that puts a further D name into the later dependencies, as in
  // D1,A1,A2,A3->A4.
  EXPECT_EQ(familyInput("chain3", 9, false, 1), chainStepsInput(9, 3, false, false));
  EXPECT_EQ(familyInput("chain4", 9, true, 1), chainStepsInput(9, 4, false, true));
  EXPECT_EQ(familyInput("chain8", 20, false, 1), chainStepsInput(20, 8, false, false));
  EXPECT_EQ(familyInput("chain3d", 9, false, 1), chainStepsInput(9, 3, true, false));
  EXPECT_EQ(familyInput("chainmix", 20, false, 3), chainMixInput(20, 3, false));
  EXPECT_EQ(familyInput("lostgain", 6, true, 1), lostGainInput(6, true));
  EXPECT_EQ(familyInput("sources3", 6, false, 1), sourcesStepsInput(6, false));
  // The comparisons above would also hold for generators that ignore the seed; these two lines
  // rule that out.
  EXPECT_NE(dagInput(30, 1, false), dagInput(30, 2, false));
  EXPECT_NE(chainMixInput(30, 1, false), chainMixInput(30, 2, false));
  // A name that is no family gives an empty text, and chain is not taken as short for chain3 or
  // chainhalf. A caller that wants to notice a mistyped name has to check for the empty result.
  EXPECT_EQ(familyInput("chain", 5, false, 1), "");
}

}  // namespace
}  // namespace fdp::bench
