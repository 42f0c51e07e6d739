// The generated families have the shapes and verdicts the benchmarks rely on, by the slow
// reference model and by the record.
#include "bench/generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/line_parser.h"
#include "app/report_text.h"
#include "model/decomposition.h"
#include "model/preservation.h"
#include "tests/reference/reference_decomposition.h"
#include "tests/support/parse_input.h"

namespace fdp::bench {
namespace {

Decomposition parse(const std::string& input) { return test_support::parseInput(input); }

EmbeddedShape smallEmbedded(std::uint32_t seed) {
  return {.dependencies = 60, .schemas = 12, .namesPerSchema = 5, .poolSize = 30, .seed = seed};
}

TEST(GeneratorsTest, EachFamilyIsPreservedAndItsLostVariantIsNot) {
  struct Row {
    std::string name;
    std::string (*generate)(bool lost);
  };
  const Row rows[] = {
      {"cycle 2", [](bool lost) { return cycleInput(2, lost); }},
      {"cycle 9", [](bool lost) { return cycleInput(9, lost); }},
      {"hub 2", [](bool lost) { return hubInput(2, lost); }},
      {"hub 8", [](bool lost) { return hubInput(8, lost); }},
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
}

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
    EXPECT_EQ(dependenciesText(b).substr(0, dependenciesText(a).size()), dependenciesText(a));
  }
}

TEST(GeneratorsTest, ChainClosuresReachEveryAttribute) {
  for (int n : {2, 3, 10, 40}) {
    SCOPED_TRACE(n);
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
    ASSERT_EQ(record.schemas.size(), static_cast<std::size_t>(shape.schemas));
    ASSERT_EQ(record.dependencies.size(), static_cast<std::size_t>(shape.dependencies));
    for (const reference::Names& schema : record.schemas) {
      EXPECT_EQ(schema.size(), static_cast<std::size_t>(shape.namesPerSchema));
    }
    for (const reference::Dependency& d : record.dependencies) {
      const auto holds = [&d](const reference::Names& schema) {
        return std::includes(schema.begin(), schema.end(), d.lhs.begin(), d.lhs.end()) &&
               std::includes(schema.begin(), schema.end(), d.rhs.begin(), d.rhs.end());
      };
      EXPECT_TRUE(std::any_of(record.schemas.begin(), record.schemas.end(), holds))
          << reference::namesText(d.lhs) << "->" << reference::namesText(d.rhs);
    }
  }
}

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

TEST(GeneratorsTest, FamiliesByName) {
  EXPECT_EQ(familyInput("cycle", 5, true, 1), cycleInput(5, true));
  EXPECT_EQ(familyInput("hub", 5, false, 1), hubInput(5, false));
  EmbeddedShape shape;
  shape.dependencies = 50;
  shape.seed = 9;
  EXPECT_EQ(familyInput("embedded", 50, true, 9), embeddedInput(shape, true));
  EXPECT_EQ(familyInput("textbook", 3, true, 1), textbookInput());
  EXPECT_EQ(familyInput("chain", 5, false, 1), "");
}

}  // namespace
}  // namespace fdp::bench
