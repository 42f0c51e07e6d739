// fdp_discover_generate SHAPE ROWS COLUMNS [SEED]: a CSV table for `fddesign discover` on standard
// output, the same bytes for the same arguments. Shapes:
//   derived  a third of the columns drawn from 4 to 40 values, each other column a function of
//            two earlier ones: few minimal dependencies, most of them short;
//   uniform  every column drawn uniformly from 3 values: the hardest shape for discovery, where
//            the minimal left sides are many and of middling length, so that many candidates
//            are refuted and refined before the rest hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/internal/split_mix64.h"

namespace {

fdp::SplitMix64 draws(0);
std::uint64_t next() { return draws.next(); }
std::uint64_t below(std::uint64_t n) { return draws.below(n); }

int usage() {
  std::fputs("usage: fdp_discover_generate derived|uniform ROWS COLUMNS [SEED]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return usage();
  const std::string_view shape = argv[1];
  const bool derived = shape == "derived";
  if (!derived && shape != "uniform") return usage();
  const std::uint64_t rows = std::strtoull(argv[2], nullptr, 10);
  const std::size_t columns = std::strtoull(argv[3], nullptr, 10);
  if (columns == 0) return usage();
  draws = fdp::SplitMix64(argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1);

  // Per column: its domain, or the two columns it is a function of.
  const std::size_t base = derived ? (columns + 2) / 3 : columns;
  std::vector<std::uint64_t> domain(columns, 3);
  std::vector<std::size_t> from1(columns, 0), from2(columns, 0);
  std::vector<std::uint64_t> salt(columns, 0);
  for (std::size_t c = 0; c < columns; ++c) {
    if (!derived) continue;
    if (c < base) {
      domain[c] = 4 + below(37);
    } else {
      from1[c] = below(c);
      from2[c] = below(c);
      salt[c] = next();
      domain[c] = 3 + below(20);
    }
  }
  std::string out;
  for (std::size_t c = 0; c < columns; ++c) {
    if (c != 0) out += ',';
    out += 'C';
    out += std::to_string(c);
  }
  out += '\n';
  std::vector<std::uint64_t> v(columns);
  for (std::uint64_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      if (c < base) {
        v[c] = below(domain[c]);
      } else {
        v[c] = ((v[from1[c]] * 1000003 + v[from2[c]]) ^ salt[c]) % domain[c];
      }
      if (c != 0) out += ',';
      out += std::to_string(v[c]);
    }
    out += '\n';
    if (out.size() > (1U << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
