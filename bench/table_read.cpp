// fdp_table_read TABLE.csv: reads the table through the reader `fddesign validate` uses and
// nothing else, and prints its rows and the bytes of its fields: the floor under validate's time.
#include <cstdint>
#include <cstdio>
#include <optional>

#include "app/common/csv_table.h"
#include "app/common/process_boundary.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fdp_table_read TABLE.csv\n", stderr);
    return 2;
  }
  const std::optional<fdp::InputFile> input = fdp::InputFile::open(argv[1]);
  if (!input) return 2;
  fdp::CsvTableReader reader(fdp::LineReader::descriptorSource(input->fd()));
  if (!reader.readHeader()) return 2;
  std::uint64_t bytes = 0;
  fdp::CsvRow row;
  while (reader.next(row)) {
    for (std::string_view field : row.fields) bytes += field.size();
  }
  if (reader.error()) return 2;
  std::printf("%llu rows, %llu bytes in fields\n", static_cast<unsigned long long>(reader.rows()),
              static_cast<unsigned long long>(bytes));
  return 0;
}
