// fdp_table_generate table ROWS | dependencies: a generated table for `fddesign validate` and
// its 20 dependencies, both on standard output. The table has 10 columns of short values drawn
// from domains of 5 to 10^6 values, some of them functions of others, one of them quoted text
// with a comma; 10^7 rows make about 640 MB. Seeded, so every run writes the same bytes. Half
// the dependencies hold; the others fail, some early, some only in a few rows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/core/internal/split_mix64.h"

namespace {

// Twenty dependencies over C0..C9: C2 = f(C1), C4 = f(C1,C3), C7 = f(C6) hold by construction.
constexpr std::string_view kDependencies =
    "\n"
    "C1->C2\nC1,C3->C4\nC6->C7\nC0->C1\nC2->C1\nC3->C5\nC1,C5->C8\nC9->C3\nC0,C5->C9\n"
    "C6,C8->C2\nC4->C2\nC7->C6\nC1,C3,C5->C4\nC2,C3->C4\nC5,C8->C3\nC5,C9->C1\nC0->C9\n"
    "C3,C9->C6\nC1,C6->C4\nC8->C5\n";

fdp::SplitMix64 draws(0x9e3779b97f4a7c15ULL);
std::uint64_t below(std::uint64_t n) { return draws.below(n); }

void value(std::string& out, char prefix, std::uint64_t n) {
  out += prefix;
  out += std::to_string(n);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc >= 2 ? argv[1] : "";
  if (what == "dependencies" && argc == 2) {
    return std::fwrite(kDependencies.data(), 1, kDependencies.size(), stdout) ==
                   kDependencies.size()
               ? 0
               : 1;
  }
  if (what != "table" || argc != 3) {
    std::fputs("usage: fdp_table_generate table ROWS | dependencies\n", stderr);
    return 2;
  }
  const std::uint64_t rows = std::strtoull(argv[2], nullptr, 10);
  std::string out = "C0,C1,C2,C3,C4,C5,C6,C7,C8,C9\n";
  for (std::uint64_t r = 0; r < rows; ++r) {
    const std::uint64_t c1 = below(1000), c3 = below(100), c6 = below(20000);
    value(out, 'k', r % 1000000);
    value(out += ',', 'a', c1);
    value(out += ',', 'b', c1 % 50);
    value(out += ',', 'c', c3);
    value(out += ',', 'd', (c1 * 131 + c3 * 7) % 5000);
    value(out += ',', 'e', below(10));
    value(out += ',', 'f', c6);
    out += ",\"city ";
    out += std::to_string(c6 % 300);
    out += ", north\"";
    out += ',';
    if (below(20) != 0) value(out, 'g', below(5));  // one in twenty empty
    value(out += ',', 'h', below(1000));
    out += '\n';
    if (out.size() > (std::size_t{1} << 20)) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
      out.clear();
    }
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
