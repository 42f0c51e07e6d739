// The commands' answers do not depend on the order of the input's lines, even where a budget
// cuts a search short.
#include "app/fddesign/design_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/fddesign/design_run.h"
#include "app/fddesign/design_text.h"
#include "tests/support/design_inputs.h"
#include "tests/support/parse_input.h"

namespace fdp {
namespace {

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

// The table, or where its search stopped.
std::string armstrongText(const std::string& input, std::uint64_t budget) {
  const Decomposition record = test_support::parseInput(input);
  const RankedRecord ranked = rankRecord(record);
  const ArmstrongAnswer answer = armstrongAnswer(ranked, budget);
  if (!answer.table.complete) return armstrongUndecidedText(ranked, answer);
  std::string text;
  appendArmstrongText(ranked, answer.table, text);
  return text;
}

TEST(DesignCommandsTest, ArmstrongTableDoesNotDependOnLineOrder) {
  std::mt19937 random(6);
  const std::uint64_t budgets[] = {30, 300, 3000, kDefaultBudget};
  int stopped = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string input = test_support::designInput(random, 4 + i % 5);
    const std::string shuffled = test_support::shuffledLines(input, random);
    for (std::uint64_t budget : budgets) {
      SCOPED_TRACE(testing::PrintToString(input) + " budget " + std::to_string(budget));
      const std::string text = armstrongText(input, budget);
      ASSERT_EQ(text, armstrongText(shuffled, budget));
      stopped += text.starts_with("the work budget") ? 1 : 0;
    }
  }
  EXPECT_GT(stopped, 200);
}

TEST(DesignCommandsTest, KeysDoNotDependOnLineOrder) {
  std::mt19937 random(3);
  const std::uint64_t budgets[] = {30, 300, 3000, kDefaultBudget};
  for (int i = 0; i < 400; ++i) {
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
    const std::string shuffled = test_support::shuffledLines(input, random, false);
    for (std::uint64_t budget : budgets) {
      SCOPED_TRACE(testing::PrintToString(input) + " budget " + std::to_string(budget));
      ASSERT_EQ(normalFormsText(input, budget), normalFormsText(shuffled, budget));
    }
  }
}

struct SynthesisRun {
  std::string schemas;  // the output's schema lines
  std::string notes;    // the splits and lost dependencies, as on standard error
  bool decided = true;
  std::string undecided;
};

SynthesisRun bcnfRun(const std::string& input, std::uint64_t budget = kDefaultBudget) {
  const Decomposition record = test_support::parseInput(input);
  const RankedRecord ranked = rankRecord(record);
  const SynthesisAnswer answer = synthesisAnswer(record, ranked, true, budget);
  SynthesisRun run;
  run.decided = answer.synthesis.decided;
  if (!run.decided) {
    run.undecided = synthesisUndecidedText(ranked, answer.synthesis, budget);
    return run;
  }
  std::string text;
  appendInputText(answer.record, text);
  run.schemas = text.substr(0, text.find("\n\n") + 1);
  SplitLines lines(ranked, answer.synthesis.splits);
  while (lines.next()) run.notes += lines.text() + "\n";
  appendLostText(answer.record, answer.lost, run.notes);
  return run;
}

// prefix1 .. prefixN in name order (byte order, as the output writes them).
std::string manyNames(int n, const std::string& prefix) {
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) names.push_back(prefix + std::to_string(i));
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// The schemas every textbook writes: a schema in BCNF stays whole, one that is not splits once
// on its first violation, and the 3NF start wins where it loses less.
TEST(DesignCommandsTest, BoyceCoddSynthesisGivesTheTextbookSchemas) {
  const std::string xs = manyNames(400, "x"), rest = xs.substr(3);  // x1 comes first
  const struct {
    const char* name;
    std::string input;
    std::string schemas;
    std::string notes;
  } cases[] = {
      {"employee and department",
       "Ename,Ssn,Bdate,Address,Dnumber,Dname,Dmgr_ssn\n\nSsn->Ename,Bdate,Address,Dnumber\n"
       "Dnumber->Dname,Dmgr_ssn\n",
       "Dmgr_ssn,Dname,Dnumber\nAddress,Bdate,Dnumber,Ename,Ssn\n", ""},
      {"3NF schemas all in BCNF", "A,B,C,D,E\n\nA->B,C\nC,D->E\nB->D\nE->A\n",
       "A,B,C\nB,D\nC,D,E\nA,E\n", ""},
      {"a split that must lose",
       "Student,Course,Teacher\n\nStudent,Course->Teacher\nTeacher->Course\n",
       "Course,Teacher\nStudent,Teacher\n",
       "split {Course,Student,Teacher} by Teacher->Course ({Teacher} is not a superkey): "
       "{Course,Teacher} and {Student,Teacher}\n"
       "not preserved: dependency 1: Course,Student->Teacher\n"},
      {"a transitive dependency", "A,B,C\n\nA->B\nB->C\n", "A,B\nB,C\n", ""},
      {"one wide left side and a way back", xs + ",b\n\n" + xs + "->b\nb->x1\n",
       "b,x1\nb," + rest + "\n",
       "split {b," + xs + "} by b->x1 ({b} is not a superkey): {b,x1} and {b," + rest +
           "}\nnot preserved: dependency 1: " + xs + "->b\n"},
      {"the same without a schema line", "\n" + xs + "->b\nb->x1\n", "b,x1\nb," + rest + "\n",
       "split {b," + xs + "} by b->x1 ({b} is not a superkey): {b,x1} and {b," + rest +
           "}\nnot preserved: dependency 1: " + xs + "->b\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SynthesisRun run = bcnfRun(c.input);
    ASSERT_TRUE(run.decided) << run.undecided;
    EXPECT_EQ(run.schemas, c.schemas);
    EXPECT_EQ(run.notes, c.notes);
  }
}

// A split many levels deep (Ai,B->Di, Di->Ci, Ci->B: U splits off Ci,Di n times) writes each
// part it removes once: its lines grow with the input, where listing each rest again would grow
// with its square.
TEST(DesignCommandsTest, DeepSplitLinesGrowWithTheInput) {
  for (const int n : {100, 400}) {
    SCOPED_TRACE(n);
    std::string names = "B", rules;
    for (int i = 1; i <= n; ++i) {
      const std::string k = std::to_string(i);
      names += ",A" + k + ",C" + k + ",D" + k;
      rules += "A" + k + ",B->D" + k + "\nD" + k + "->C" + k + "\nC" + k + "->B\n";
    }
    const std::string input = names + "\n\n" + rules;
    const SynthesisRun run = bcnfRun(input);
    ASSERT_TRUE(run.decided) << run.undecided;
    std::size_t splits = 0, cited = 0;
    std::istringstream lines(run.notes);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("split ")) ++splits;
      if (line.find(" the rest of split ") != std::string::npos) ++cited;
    }
    EXPECT_EQ(splits, 3u * static_cast<unsigned>(n));
    EXPECT_GT(cited, 0u);
    EXPECT_LE(run.notes.size(), 12 * input.size());
  }
}

// A budget too small for the tests stops the synthesis and names the schema; a schema that no
// dependency touches needs no closure to be in BCNF.
TEST(DesignCommandsTest, BoyceCoddSynthesisStopsWithinItsBudget) {
  const std::string wide = manyNames(1000, "a") + "\n";
  EXPECT_EQ(bcnfRun(wide, 10).undecided, "the work budget of 10 ran out testing {" +
                                             manyNames(1000, "a") +
                                             "} for BCNF (raise it with --budget)");
  const SynthesisRun whole = bcnfRun(wide);
  ASSERT_TRUE(whole.decided);
  EXPECT_EQ(whole.schemas, manyNames(1000, "a") + "\n");

  const std::string chain = "A,B,C,D,E\n\nA->B\nB->C\nC->D\nD->E\n";
  const SynthesisRun tight = bcnfRun(chain, 8);
  EXPECT_FALSE(tight.decided);
  EXPECT_NE(tight.undecided.find("ran out testing {"), std::string::npos);
  EXPECT_TRUE(bcnfRun(chain).decided);
}

// The first key is shrunk inside the budget: a budget of one closure finds no key.
TEST(DesignCommandsTest, KeysStopWhileShrinkingTheFirstKey) {
  std::string input = "\n";
  for (int i = 1; i <= 300; ++i) {
    const std::string n = std::to_string(i);
    input += "A" + n + "->B" + n + "\nB" + n + "->A" + n + "\n";
  }
  const Decomposition record = test_support::parseInput(input);
  const RankedRecord ranked = rankRecord(record);
  const KeysAnswer cut = keysAnswer(ranked, 1);
  EXPECT_FALSE(cut.keys.complete);
  EXPECT_TRUE(cut.keys.keys.empty());
  const KeysAnswer one = keysAnswer(ranked, 1'000'000);
  EXPECT_FALSE(one.keys.complete);
  ASSERT_FALSE(one.keys.keys.empty());
  EXPECT_EQ(one.keys.keys.front().size(), 300u);
}

// --steps is taken by the commands that have steps and refused by the rest, naming the command;
// the page reaches the same dispatch.
TEST(DesignCommandsTest, StepsAreRefusedWhereACommandHasNone) {
  const Decomposition record = test_support::parseInput("A,B\nB,C\n\nA->B\nB->C\n");
  struct Case {
    DesignCommand command;
    bool takesSteps;
  };
  for (const Case c : {Case{DesignCommand::kClosure, true}, Case{DesignCommand::kCover, true},
                       Case{DesignCommand::kSynthesize, true}, Case{DesignCommand::kCheck, true},
                       Case{DesignCommand::kKeys, false}, Case{DesignCommand::kNormalForms, false},
                       Case{DesignCommand::kArmstrong, false}}) {
    SCOPED_TRACE(designCommandName(c.command));
    DesignRequest request;
    request.command = c.command;
    request.names = "A";
    request.requirements = {Requirement::kLossless};
    request.steps = true;
    const DesignRun run = runDesign(request, record, {});
    if (c.takesSteps) {
      EXPECT_EQ(run.outcome, DesignRun::Outcome::kDone);
      EXPECT_FALSE(run.out.empty());
    } else {
      EXPECT_EQ(run.outcome, DesignRun::Outcome::kMisuse);
      EXPECT_EQ(run.notes, std::string("--steps: ") + designCommandName(c.command) +
                               " has no steps (closure, cover, synthesize and check have)\n");
    }
  }
}

}  // namespace
}  // namespace fdp
