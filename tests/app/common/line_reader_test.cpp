/*
 * Checks that text arriving in pieces comes out as the same lines wherever the pieces are cut, and
 * that a failing source is told apart from the end of input. Each test drains a reader over a
 * memory source and then compares the lines, the failure flag or both.
 */
#include "app/common/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/memory_io.h"

namespace fdp {
namespace {

using test_support::memorySource;

// Each line is copied into a string, since `line` is only a view and is set anew by every call.
std::vector<std::string> readAll(LineReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  return lines;
}

TEST(LineReaderTest, SplitsAtLineFeedsWhateverThePieceSize) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A line feed ends a line and does not open another: "A\n" is one line, "A\n\n" two.
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"A", {"A"}},
      {"A\n", {"A"}},
      {"A\n\n", {"A", ""}},
      {"A\r\nB\r\n", {"A\r", "B\r"}},
      {"\n\n\n", {"", "", ""}},
      {std::string("x\0y\nz", 5), {std::string("x\0y", 3), "z"}},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1, 2, 7, 1 << 20}) {
      SCOPED_TRACE(testing::Message()
                   << "text " << testing::PrintToString(c.text) << " piece " << piece);
      LineReader reader(memorySource(c.text, piece));
      EXPECT_EQ(readAll(reader), c.lines);
      EXPECT_FALSE(reader.failed());
    }
  }
}

TEST(LineReaderTest, LinesLongerThanTheBufferArriveWhole) {
  const std::string longLine(1'000'000, 'x');
  LineReader reader(memorySource(longLine + "\nshort", 100'000));
  EXPECT_EQ(readAll(reader), (std::vector<std::string>{longLine, "short"}));
}

TEST(LineReaderTest, ReadErrorIsNotTheEndOfInput) {
  // The error strikes inside the second line: the first arrives, the unfinished one does not.
  LineReader reader(memorySource("A->B\nC->D\n", 3, 7));
  EXPECT_EQ(readAll(reader), (std::vector<std::string>{"A->B"}));
  EXPECT_TRUE(reader.failed());
  std::string_view line;
  // The failure lasts: asking again gives no line.
  EXPECT_FALSE(reader.next(line));
}

}  // namespace
}  // namespace fdp
