#include "app/fdpreserv/report_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/reference/reference_decomposition.h"
#include "tests/support/memory_io.h"

namespace fdp {
namespace {

constexpr std::size_t kNever = std::string::npos;

struct RunResult {
  ReportOutcome outcome;
  std::string written;
};

// The whole report run over memory: the input fails after `failAfter` bytes, the output after
// `writeLimit` bytes.
RunResult run(const std::string& input, std::size_t failAfter = kNever,
              std::size_t writeLimit = kNever, std::size_t piece = 5) {
  RunResult result{ReportOutcome::kWritten, {}};
  LineReader reader(test_support::memorySource(input, piece, failAfter));
  OutputFile output = test_support::memoryOutput(result.written, writeLimit);
  result.outcome = writeReport(reader, output);
  return result;
}

bool holdsVerdict(const std::string& report) {
  return report.find("fuggosegorzo") != std::string::npos;
}

const std::string kInput = "C,A,B\nB,D\n\nA->B\nB->D\nA->D\n";

TEST(ReportRunTest, CompleteRunWritesTheReferenceReport) {
  for (const std::string& input : {kInput, std::string(), std::string("A,B"), std::string("\n\n"),
                                   std::string("A,B\nB,C\n\nA->C\n")}) {
    SCOPED_TRACE(testing::PrintToString(input));
    const RunResult result = run(input);
    EXPECT_EQ(result.outcome, ReportOutcome::kWritten);
    EXPECT_EQ(result.written, reference::reportFor(input));
  }
}

TEST(ReportRunTest, ReadErrorAnywhereLeavesNoVerdict) {
  const std::string complete = reference::reportFor(kInput);
  const std::size_t dependenciesStart = kInput.find("\n\n") + 2;
  // Every cut: in the schemas, at the separator, inside and between dependency lines, and at
  // the very end, where the source fails instead of reporting the end of input.
  for (std::size_t cut = 0; cut <= kInput.size(); ++cut) {
    for (std::size_t piece : {1, 4, 1000}) {
      SCOPED_TRACE(testing::Message() << "cut " << cut << " piece " << piece);
      const RunResult result = run(kInput, cut, kNever, piece);
      EXPECT_EQ(result.outcome, ReportOutcome::kCannotRead);
      EXPECT_FALSE(holdsVerdict(result.written));
      EXPECT_EQ(complete.compare(0, result.written.size(), result.written), 0);
      // Nothing is written before the schema section has been read whole.
      if (cut < dependenciesStart - 1) {
        EXPECT_EQ(result.written, "");
      }
    }
  }
}

TEST(ReportRunTest, ReadErrorAfterTheReportWasStartedLeavesNoVerdict) {
  // Enough dependency lines that part of the report is written before the error strikes.
  std::string input = "A,B\nB,C\n\n";
  for (int i = 0; i < 300'000; ++i) input += "A->B\n";
  const RunResult result = run(input, input.size() - 3, kNever, 1 << 16);
  EXPECT_EQ(result.outcome, ReportOutcome::kCannotRead);
  EXPECT_GT(result.written.size(), std::string("A,B\nB,C\n\n").size());
  EXPECT_FALSE(holdsVerdict(result.written));
}

TEST(ReportRunTest, WriteErrorAnywhereLeavesNoVerdictLine) {
  const std::string complete = reference::reportFor(kInput);
  for (std::size_t limit = 0; limit < complete.size(); ++limit) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    const RunResult result = run(kInput, kNever, limit);
    EXPECT_EQ(result.outcome, ReportOutcome::kCannotWrite);
    EXPECT_EQ(complete.compare(0, result.written.size(), result.written), 0);
    EXPECT_FALSE(holdsVerdict(result.written)) << testing::PrintToString(result.written);
  }
}

}  // namespace
}  // namespace fdp
