// Fuzz target: a CSV table through the reader and the table check. The first byte picks how the
// text is served (pieces of 1 to 64 bytes) and how empty fields compare; the rest is the table.
// Whatever the pieces, the reader gives the same rows or the same fault; rows have the header's
// width and rising lines; a table read back from its own CSV is the same; on small tables each
// column's dependency on the next agrees with the definition over every pair of rows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/csv_table.h"
#include "app/common/csv_text.h"
#include "fuzz/fuzz_check.h"
#include "model/data/table_check.h"
#include "tests/reference/table_reference.h"
#include "tests/support/memory_io.h"

namespace {

constexpr std::size_t kSmall = 64;

struct Read {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::uint64_t> lines;
  std::optional<fdp::CsvError> error;
};

Read readAll(const std::string& text, std::size_t piece) {
  fdp::CsvTableReader reader(fdp::test_support::memorySource(text, piece));
  Read read;
  if (reader.readHeader()) {
    read.header.assign(reader.header().begin(), reader.header().end());
    fdp::CsvRow row;
    while (reader.next(row)) {
      FDP_FUZZ_CHECK(row.fields.size() == read.header.size());
      read.rows.emplace_back(row.fields.begin(), row.fields.end());
      read.lines.push_back(row.line);
    }
  }
  read.error = reader.error();
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + (data[0] & 63U);
  const bool distinct = (data[0] & 64U) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Read read = readAll(text, piece);
  const Read whole = readAll(text, text.size() + 1);
  FDP_FUZZ_CHECK(read.header == whole.header && read.rows == whole.rows &&
                 read.lines == whole.lines && read.error == whole.error);
  std::uint64_t previous = 1;
  for (std::uint64_t line : read.lines) {
    FDP_FUZZ_CHECK(line > previous);
    previous = line;
  }
  if (read.error) {
    FDP_FUZZ_CHECK(read.error->line >= previous && !read.error->message.empty());
    return 0;
  }

  // Written back and read again, the table is the same, unless its first name begins with a
  // second byte-order mark, which the reader would drop again.
  if (!std::string_view(read.header.front()).starts_with("\xEF\xBB\xBF")) {
    std::string written;
    const auto appendRow = [&written](const std::vector<std::string>& row) {
      const std::vector<std::string_view> fields(row.begin(), row.end());
      fdp::appendCsvRow(fields, written);
      written += '\n';
    };
    appendRow(read.header);
    for (const std::vector<std::string>& row : read.rows) appendRow(row);
    const Read again = readAll(written, piece);
    FDP_FUZZ_CHECK(!again.error && again.header == read.header && again.rows == read.rows);
  }

  if (read.rows.size() > kSmall) return 0;
  const std::size_t columns = read.header.size();
  std::vector<fdp::ColumnRule> rules;
  for (std::uint32_t c = 0; c < columns && c < 4; ++c) {
    rules.push_back({{c}, {static_cast<std::uint32_t>((c + 1) % columns)}});
    if (c + 2 < columns) rules.push_back({{c, c + 1}, {c + 2}});
  }
  fdp::TableCheck check(columns, rules,
                        distinct ? fdp::EmptyFields::kDistinct : fdp::EmptyFields::kEqual);
  for (std::size_t r = 0; r < read.rows.size(); ++r) {
    const std::vector<std::string_view> fields(read.rows[r].begin(), read.rows[r].end());
    check.addRow(fields, read.lines[r]);
  }
  const std::vector<fdp::RuleVerdict> verdicts = check.verdicts();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const fdp::reference::TableVerdict want =
        fdp::reference::referenceVerdict(read.rows, rules[i].lhs, rules[i].rhs, distinct);
    FDP_FUZZ_CHECK(verdicts[i].holds == want.holds);
    FDP_FUZZ_CHECK(verdicts[i].rowsInvolved == want.rowsInvolved);
    if (!want.holds) {
      FDP_FUZZ_CHECK(verdicts[i].firstLine == read.lines[want.first]);
      FDP_FUZZ_CHECK(verdicts[i].secondLine == read.lines[want.second]);
    }
  }
  return 0;
}
