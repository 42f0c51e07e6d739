// The commands' answers do not depend on the order of the input's lines, even where a budget
// cuts a search short.
#include "app/fddesign/design_commands.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/fddesign/design_text.h"
#include "tests/support/design_inputs.h"
#include "tests/support/parse_input.h"

namespace fdp {
namespace {

// Renders the keys and normal-forms answers to plain text and requires the same text for a random
// input and for its shuffled lines. Both helpers take one path: parse the input, rank the record,
// compute the answer within the budget, and write it through that same ranking. Comparing finished
// text rather than answer structures means that a difference in content, order or stopping point
// fails the test.
std::string keysText(const std::string& input, std::uint64_t budget) {
  const Decomposition record = test_support::parseInput(input);
  const RankedRecord ranked = rankRecord(record);
  std::string text;
  appendKeysText(ranked, keysAnswer(ranked, budget), text);
  return text;
}

std::string normalFormsText(const std::string& input, std::uint64_t budget) {
  const Decomposition record = test_support::parseInput(input);
  const RankedRecord ranked = rankRecord(record);
  std::string text;
  appendNormalFormsText(ranked, normalFormsAnswer(ranked, budget), text);
  return text;
}

TEST(DesignCommandsTest, KeysDoNotDependOnLineOrder) {
  std::mt19937 random(3);
  // The small budgets are there to cut searches short, so stopped answers are compared as well as
  // complete ones.
  const std::uint64_t budgets[] = {30, 300, 3000, kDefaultBudget};
  for (int i = 0; i < 400; ++i) {
    // The second argument cycles through 4 to 8: i = 0 gives 4, i = 4 gives 8, i = 5 gives 4
    // again.
    const std::string input = test_support::designInput(random, 4 + i % 5);
    const std::string shuffled = test_support::shuffledLines(input, random);
    for (std::uint64_t budget : budgets) {
      SCOPED_TRACE(testing::PrintToString(input) + " budget " + std::to_string(budget));
      ASSERT_EQ(keysText(input, budget), keysText(shuffled, budget));
    }
  }
}

// The schemas keep their numbers; the dependencies come in any order.
TEST(DesignCommandsTest, NormalFormsDoNotDependOnTheOrderOfDependencies) {
  std::mt19937 random(4);
  const std::uint64_t budgets[] = {30, 300, 3000, kDefaultBudget};
  for (int i = 0; i < 400; ++i) {
    const std::string input = test_support::designInput(random, 4 + i % 5);
    // Passing false keeps the schema lines in place, because the answer refers to schemas by
    // number.
    const std::string shuffled = test_support::shuffledLines(input, random, false);
    for (std::uint64_t budget : budgets) {
      SCOPED_TRACE(testing::PrintToString(input) + " budget " + std::to_string(budget));
      ASSERT_EQ(normalFormsText(input, budget), normalFormsText(shuffled, budget));
    }
  }
}

}  // namespace
}  // namespace fdp
