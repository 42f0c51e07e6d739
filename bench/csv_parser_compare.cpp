// fdp_csv_parser_compare libcsv|libfccp TABLE.csv: the two Debian CSV parsers considered for
// `fddesign validate`, each reading a table of fdp_table_generate (10 columns) and summing its
// fields' bytes, for their read-only throughput. libfccp fixes the column count at compile time
// and splits lines before it unquotes, so it cannot read a quoted line break; it is built only
// when its header is installed (Debian's libfccp-dev), and nothing else uses it.
#include <csv.h>
#include <libfccp/csv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

struct Counts {
  std::uint64_t bytes = 0;
  std::uint64_t rows = 0;
};

void onField(void*, std::size_t size, void* counts) { static_cast<Counts*>(counts)->bytes += size; }
void onRow(int, void* counts) { ++static_cast<Counts*>(counts)->rows; }

int readWithLibcsv(const char* path, Counts& counts) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 2;
  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  static char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (csv_parse(&parser, buffer, got, onField, onRow, &counts) != got) return 2;
  }
  csv_fini(&parser, onField, onRow, &counts);
  csv_free(&parser);
  std::fclose(file);
  return 0;
}

int readWithLibfccp(const char* path, Counts& counts) {
  io::CSVReader<10, io::trim_chars<>, io::double_quote_escape<',', '"'>> in(path);
  in.read_header(io::ignore_no_column, "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9");
  char* f[10] = {};
  while (in.read_row(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9])) {
    for (char* field : f) counts.bytes += std::strlen(field);
    ++counts.rows;
  }
  ++counts.rows;  // the header, as libcsv counts it
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view parser = argc == 3 ? argv[1] : "";
  Counts counts;
  int status = 2;
  if (parser == "libcsv") status = readWithLibcsv(argv[2], counts);
  if (parser == "libfccp") status = readWithLibfccp(argv[2], counts);
  if (argc != 3 || (parser != "libcsv" && parser != "libfccp")) {
    std::fputs("usage: fdp_csv_parser_compare libcsv|libfccp TABLE.csv\n", stderr);
    return 2;
  }
  std::printf("%llu rows, %llu bytes in fields\n", static_cast<unsigned long long>(counts.rows),
              static_cast<unsigned long long>(counts.bytes));
  return status;
}
