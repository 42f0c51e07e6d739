/*
 * Feeds small texts to the input reader and checks which likely typos it warns about, at which
 * line and of which kind, and that sound input gives no warning. The format read is schema lines,
 * an empty line, then dependency lines. Most tests look only at the warnings, collected by one
 * helper; others look at the record, to show that warnings leave it alone, or at the result of
 * `readInput` when the source fails midway.
 */
#include "app/common/input_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/common/report_text.h"
#include "tests/support/memory_io.h"

namespace fdp {
namespace {

using Kind = InputWarning::Kind;

// The record read is dropped and the list starts empty, so counts and positions belong to this
// text alone.
std::vector<InputWarning> warningsOf(const std::string& text) {
  std::vector<InputWarning> warnings;
  readInputText(text, &warnings);
  return warnings;
}

TEST(InputReaderTest, TyposGiveOneWarningAtTheirLine) {
  struct Case {
    const char* name;
    std::string input;
    std::size_t line;
    Kind kind;
  };
  const Case cases[] = {
      {"blank after a comma", "A, B\n\nA->B\n", 1, Kind::kBlankAroundName},
      {"tab before a name", "A,B\n\n\tA->B\n", 3, Kind::kBlankAroundName},
      {"blank before the arrow", "A,B\n\nA ->B\n", 3, Kind::kBlankAroundName},
      {"windows line ending", "A,B\r\n", 1, Kind::kCarriageReturn},
      {"carriage return alone on a line", "A,B\n\r\n", 2, Kind::kCarriageReturn},
      {"missing empty line", "A,B\nA->B\n", 2, Kind::kArrowInSchemaLine},
      {"unicode arrow",
       "A,B\n\nA\xE2\x86\x92"
       "B\n",
       3, Kind::kArrowLookalike},
      {"double arrow", "A,B\n\nA=>B\n", 3, Kind::kArrowLookalike},
      {"em dash arrow", "A,B\n\nA\xE2\x80\x94>B\n", 3, Kind::kArrowLookalike},
      {"long arrow", "A,B\n\nA-->B\n", 3, Kind::kLeftSideEndsInDash},
      {"empty line at the end", "A,B\n\nA->B\n\n", 4, Kind::kTrailingEmptyLines},
      {"empty lines at the end", "A,B\n\nA->B\n\n\n\n", 4, Kind::kTrailingEmptyLines},
      {"only empty dependency lines", "A\n\n\n", 3, Kind::kTrailingEmptyLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<InputWarning> warnings = warningsOf(c.input);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].line, c.line);
    EXPECT_EQ(warnings[0].kind, c.kind);
    EXPECT_FALSE(warnings[0].message.empty());
  }
}

TEST(InputReaderTest, WellFormedInputIsSilent) {
  const char* const inputs[] = {
      "",
      "A,B\n",
      "A,B\n\nA->B\n",
      "A,B\n\nA->B",
      "C,A,B,A\nB,D\n\nA->B\nB->D\n",
      // Odd but deliberate: an empty line among the dependencies, not at the end.
      "A\n\n\nA->A\n",
      ",\n\n->\n",
      "A\n\nA->B->C\n",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    const std::vector<InputWarning> warnings = warningsOf(input);
    // The message is evaluated only when the check fails, and then there is a first warning to
    // show.
    EXPECT_TRUE(warnings.empty()) << warnings[0].message;
  }
}

TEST(InputReaderTest, ShippedPlainExamplesAreSilent) {
  for (const char* name :
       {"explain.txt", "not_preserved.txt", "preserved.txt", "preserved_through_schemas.txt"}) {
    SCOPED_TRACE(name);
    // Binary mode keeps carriage returns that a text stream may drop on some platforms, which
    // would hide a warning.
    std::ifstream in(std::string(FDP_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(warningsOf(text).empty());
  }
}

TEST(InputReaderTest, ManyLinesOfOneKindAreSummedUp) {
  std::string input;
  // Each line ends in a carriage return, so there are 7 warnings more than the limit. The first
  // ones stay single, and one last warning, at the first line past the limit, stands for the 7.
  const std::size_t lines = InputReader::kWarningsPerKind + 7;
  for (std::size_t i = 0; i < lines; ++i) input += "A,B\r\n";
  const std::vector<InputWarning> warnings = warningsOf(input);
  ASSERT_EQ(warnings.size(), InputReader::kWarningsPerKind + 1);
  EXPECT_EQ(warnings.back().line, InputReader::kWarningsPerKind + 1);
  EXPECT_NE(warnings.back().message.find("7 more"), std::string::npos);
  for (std::size_t i = 0; i + 1 < warnings.size(); ++i) EXPECT_EQ(warnings[i].line, i + 1);
}

TEST(InputReaderTest, WarningsChangeNothingThatIsRead) {
  // The notes never alter the record: names keep their blanks, carriage returns and dashes.
  const Decomposition record = readInputText("A, B\r\n\nA-->B\nA=>B\n\n");
  // Names sort by byte, and a blank comes before "A", so " B\r" is first.
  EXPECT_EQ(schemasText(record), " B\r,A\n");
  // "A=>B" has no arrow, so both its sides are one empty name and it prints as "->"; the empty
  // last line gives the same.
  EXPECT_EQ(dependenciesText(record), "A-->B\n->\n->\n");
}

TEST(InputReaderTest, ReadErrorStopsReadingAndIsReported) {
  const std::string text = "A,B\nC\n\nA->B\nB->C\n";
  // The failures fall before the first byte, ahead of the first line feed, after "A-" in the first
  // dependency and after "B-" in the second.
  for (std::size_t failAfter : {std::size_t{0}, std::size_t{3}, std::size_t{9}, std::size_t{14}}) {
    SCOPED_TRACE(failAfter);
    LineReader lines(test_support::memorySource(text, 2, failAfter));
    Decomposition record;
    EXPECT_FALSE(readInput(lines, record));
  }
  // The same text without a failure must be read in full, which ties the refusals above to the
  // read error.
  LineReader lines(test_support::memorySource(text, 2));
  Decomposition record;
  EXPECT_TRUE(readInput(lines, record));
  EXPECT_EQ(record.schemaCount(), 2u);
  EXPECT_EQ(record.dependencyCount(), 2u);
}

}  // namespace
}  // namespace fdp
