// The CSV reader: quoting, line endings, line numbers and every fault, as a table of cases; then
// random tables written back as CSV, read in pieces of every size and checked row by row.
#include "app/common/csv_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/common/csv_text.h"
#include "model/data/table_check.h"
#include "tests/reference/table_reference.h"
#include "tests/support/memory_io.h"
#include "tests/support/random_table.h"

namespace fdp {
namespace {

using Kind = CsvError::Kind;

// Everything one read gives, held in strings of its own so that it outlives the reader. `rows` and
// `lines` run side by side: `lines[i]` is the line number reported for `rows[i]`.
struct Read {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uint64_t> lines;
  std::optional<CsvError> error;
};

// Drains a reader over `text`, handed out in pieces of size `piece`. What arrived before a fault
// is kept, so a case can check both the rows that were delivered and the error that ended them.
Read readAll(const std::string& text, std::size_t piece) {
  CsvTableReader reader(test_support::memorySource(text, piece));
  Read read;
  // When the header is refused no row is asked for, and header, rows and lines stay empty. The
  // cases with a faulty first line expect just that.
  if (reader.readHeader()) {
    read.header.assign(reader.header().begin(), reader.header().end());
    CsvRow row;
    while (reader.next(row)) {
      // The same `row` is filled again by the next call, so its fields are copied out before the
      // loop goes on.
      read.rows.emplace_back(row.fields.begin(), row.fields.end());
      read.lines.push_back(row.line);
    }
  }
  // A false from `next` means either the end of the table or a fault; only the error, asked for
  // after the loop, tells the two apart.
  read.error = reader.error();
  return read;
}

// One text and what reading it must give. The defaults of the last two members let a case without
// a fault stop after `lines`; `errorLine` is compared only where `error` is set.
struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uint64_t> lines;
  std::optional<Kind> error = std::nullopt;
  std::uint64_t errorLine = 0;
};

TEST(CsvTableTest, ReadsEveryCase) {
  using std::string_literals::operator""s;
  const Case cases[] = {
      {"plain", "A,B\n1,2\n3,4\n", {"A", "B"}, {{"1", "2"}, {"3", "4"}}, {2, 3}},
      {"no final line feed", "A,B\n1,2", {"A", "B"}, {{"1", "2"}}, {2}},
      {"crlf", "A,B\r\n1,2\r\n", {"A", "B"}, {{"1", "2"}}, {2}},
      {"quoted comma", "A,B\n\"x,y\",2\n", {"A", "B"}, {{"x,y", "2"}}, {2}},
      {"doubled quote", "A\n\"say \"\"hi\"\"\"\n", {"A"}, {{"say \"hi\""}}, {2}},
      {"quoted line feed moves the next row down",
       "A,B\n\"l1\nl2\",2\n3,4\n",
       {"A", "B"},
       {{"l1\nl2", "2"}, {"3", "4"}},
       {2, 4}},
      {"quoted crlf kept", "A\r\n\"l1\r\nl2\"\r\nz\r\n", {"A"}, {{"l1\r\nl2"}, {"z"}}, {2, 4}},
      {"empty fields",
       "A,B,C\n,,\n\"\",x,\n",
       {"A", "B", "C"},
       {{"", "", ""}, {"", "x", ""}},
       {2, 3}},
      {"blanks kept", "A, B \n x ,y\n", {"A", " B "}, {{" x ", "y"}}, {2}},
      {"byte-order mark dropped",
       "\xEF\xBB\xBF"
       "A,B\n1,2\n",
       {"A", "B"},
       {{"1", "2"}},
       {2}},
      {"a blank line is an empty field of a one-column table",
       "A\nx\n\ny\n",
       {"A"},
       {{"x"}, {""}, {"y"}},
       {2, 3, 4}},
      {"header only", "A,B\n", {"A", "B"}, {}, {}},
      {"high bytes", "\xff,\xc3\xa9\n\x80,b\n", {"\xff", "\xc3\xa9"}, {{"\x80", "b"}}, {2}},
      {"empty file", "", {}, {}, {}, Kind::kEmpty, 1},
      {"empty header", "\nA,B\n", {}, {}, {}, Kind::kEmptyHeader, 1},
      {"duplicate name", "A,B,A\n", {}, {}, {}, Kind::kDuplicateName, 1},
      {"short row", "A,B\n1,2\n3\n", {"A", "B"}, {{"1", "2"}}, {2}, Kind::kRaggedRow, 3},
      {"long row after a quoted line feed",
       "A,B\n\"1\n\",2,3\n",
       {"A", "B"},
       {},
       {},
       Kind::kRaggedRow,
       2},
      {"blank line in a wide table",
       "A,B\n1,2\n\n",
       {"A", "B"},
       {{"1", "2"}},
       {2},
       Kind::kRaggedRow,
       3},
      {"unterminated quote",
       "A,B\n1,2\n3,\"4\n5\n",
       {"A", "B"},
       {{"1", "2"}},
       {2},
       Kind::kUnterminatedQuote,
       3},
      {"quote inside an unquoted field",
       "A,B\n1,2\n3,4\"\n",
       {"A", "B"},
       {{"1", "2"}},
       {2},
       Kind::kStrayQuote,
       3},
      {"text after a closing quote",
       "A,B\n\"a\nb\"c,2\n",
       {"A", "B"},
       {},
       {},
       Kind::kStrayQuote,
       3},
      {"nul byte", "A,B\n1,2\n3,\0\n"s, {"A", "B"}, {{"1", "2"}}, {2}, Kind::kNulByte, 3},
      {"ragged row before a later fault",
       "A,B\n1\n2,\"\n",
       {"A", "B"},
       {},
       {},
       Kind::kRaggedRow,
       2},
  };
  for (const Case& c : cases) {
    // Pieces of one byte put a boundary inside every carriage return and line feed pair, doubled
    // quote and byte-order mark, so state must carry over from piece to piece. The largest size
    // holds each text whole. All four sizes must give the same answer.
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Read read = readAll(c.text, piece);
      EXPECT_EQ(read.header, c.header);
      EXPECT_EQ(read.rows, c.rows);
      EXPECT_EQ(read.lines, c.lines);
      // Fatal on a mismatch, because the checks below dereference `read.error` whenever the case
      // expects an error.
      ASSERT_EQ(read.error.has_value(), c.error.has_value());
      if (c.error) {
        EXPECT_EQ(read.error->kind, *c.error);
        EXPECT_EQ(read.error->line, c.errorLine);
        EXPECT_FALSE(read.error->message.empty());
      }
    }
  }
}

// The third argument makes the source fail after 6 bytes, that is after "A,B\n1,": the header is
// whole, and the failure falls inside the first row. It must surface as an error of its own kind,
// not as a short row or the end of the table.
TEST(CsvTableTest, AReadErrorStopsTheTable) {
  CsvTableReader reader(test_support::memorySource("A,B\n1,2\n3,4\n", 4, 6));
  ASSERT_TRUE(reader.readHeader());
  CsvRow row;
  // Only the way the loop ends matters here, so rows are read and dropped.
  while (reader.next(row)) {
  }
  ASSERT_TRUE(reader.error().has_value());
  EXPECT_EQ(reader.error()->kind, Kind::kReadFailed);
}

// Checks the exact bytes written for single fields, then that whole rows read back as they were. A
// comma, quote, line feed or carriage return brings quotes around the field; blanks at its ends do
// not.
TEST(CsvTableTest, WritesFieldsThatReadBack) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"x", "x"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"l1\nl2", "\"l1\nl2\""},
      {"x\r", "\"x\r\""},
      {" y ", " y "}};
  for (const auto& [field, written] : cases) {
    std::string out;
    appendCsvField(field, out);
    EXPECT_EQ(out, written) << field;
  }
  // A header of one empty name read back: an empty line would be no header.
  const std::vector<std::string_view> rows[] = {{""}, {"", "b"}, {"a", ""}};
  for (const std::vector<std::string_view>& row : rows) {
    std::string text;
    appendCsvRow(row, text);
    // `appendCsvRow` leaves the line ending to its caller, which is why it is added here and in
    // the random test below.
    text += '\n';
    // The row is the only line of the text, so it comes back as the header.
    const Read read = readAll(text, 1);
    ASSERT_FALSE(read.error.has_value()) << text;
    EXPECT_EQ(read.header, std::vector<std::string>(row.begin(), row.end()));
  }
}

// Random tables, odd values included, written with both line endings, read back in pieces of
// random sizes and validated: the fields, the line numbers and the verdicts must match.
TEST(CsvTableTest, RandomTablesReadBackAndValidate) {
  // The seed alone settles each round. Odd values come with even seeds and "\r\n" with multiples
  // of 3, so all four pairings occur: seed 0 has both, 1 neither, 2 only odd values, 3 only
  // "\r\n".
  for (std::uint32_t seed = 0; seed < 1500; ++seed) {
    std::mt19937 random(seed);
    const test_support::Table table = test_support::randomTable(
        random, {.maxColumns = 4, .maxRows = 10, .maxDistinct = 5, .oddValues = seed % 2 == 0});
    const char* ending = seed % 3 == 0 ? "\r\n" : "\n";
    std::string text;
    std::vector<std::uint64_t> lines;
    std::uint64_t line = 1;
    for (std::size_t r = 0; r < table.size(); ++r) {
      // `table[0]` is the header, which has no entry in `lines`; `lines[i]` therefore belongs to
      // `table[i + 1]`.
      if (r > 0) lines.push_back(line);
      const std::size_t start = text.size();
      std::vector<std::string_view> fields(table[r].begin(), table[r].end());
      appendCsvRow(fields, text);
      text += ending;
      line += static_cast<std::uint64_t>(
          std::count(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\n'));
    }
    // A one-column row of one empty field is written as an empty line, which reads back so.
    const std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 64)(random);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Read read = readAll(text, piece);
    ASSERT_FALSE(read.error.has_value()) << read.error->message;
    ASSERT_EQ(read.header, table[0]);
    // Without the header, an index into `rows` fits `read.rows` and `lines` too.
    const std::vector<std::vector<std::string>> rows(table.begin() + 1, table.end());
    ASSERT_EQ(read.rows, rows);
    ASSERT_EQ(read.lines, lines);

    const test_support::RandomRule rule = test_support::randomRule(random, table[0].size());
    // The check is fed the rows and line numbers as read back, while the reference works on the
    // generated rows. Only one rule is given, so the first verdict is the one to compare.
    TableCheck check(table[0].size(), {{rule.lhs, rule.rhs}}, EmptyFields::kEqual);
    for (std::size_t r = 0; r < read.rows.size(); ++r) {
      const std::vector<std::string_view> fields(read.rows[r].begin(), read.rows[r].end());
      check.addRow(fields, read.lines[r]);
    }
    const RuleVerdict got = check.verdicts().front();
    const reference::TableVerdict want =
        reference::referenceVerdict(rows, rule.lhs, rule.rhs, false);
    ASSERT_EQ(got.holds, want.holds);
    EXPECT_EQ(got.rowsInvolved, want.rowsInvolved);
    if (!want.holds) {
      // The reference names the two rows by index and the check names them by line, so `lines`
      // translates. The pair is compared only when the rule fails.
      EXPECT_EQ(got.firstLine, lines[want.first]);
      EXPECT_EQ(got.secondLine, lines[want.second]);
    }
  }
}

}  // namespace
}  // namespace fdp
