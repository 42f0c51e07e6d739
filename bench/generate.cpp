// fdp_generate FAMILY N [--lost] [--seed S]: writes a generated input file to standard output.
// FAMILY is cycle, hub, hubq, shared2, chainend, cycleskip, hubback, fan, skip2, window, chainhalf,
// chainfar, chainpair, grid (N cells), dag, chainhub, sources, manypreserved, lostchain, embedded
// (N dependencies), wide, textbook (N ignored), chain3, chain4, chain8, chain3d, chainmix,
// lostgain or sources3.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/generators.h"

namespace {

int usage() {
  std::fputs(
      "usage: fdp_generate cycle|hub|hubq|shared2|chainend|cycleskip|hubback|fan|skip2|window|"
      "chainhalf|chainfar|chainpair|grid|dag|chainhub|sources|manypreserved|lostchain|embedded|"
      "wide|textbook|chain3|chain4|chain8|chain3d|chainmix|lostgain|sources3 N [--lost] [--seed "
      "S]\n",
      stderr);
  return 2;
}

bool parseNumber(const char* text, long long low, long long high, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, 10);
  return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string family = argv[1];
  long long size = 0;
  long long seed = 1;
  bool lost = false;
  if (!parseNumber(argv[2], 2, 100'000'000, size)) return usage();
  for (int i = 3; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--lost") {
      lost = true;
    } else if (option == "--seed" && i + 1 < argc &&
               parseNumber(argv[i + 1], 0, 0xffffffff, seed)) {
      ++i;
    } else {
      return usage();
    }
  }
  const std::string text = fdp::bench::familyInput(family, static_cast<int>(size), lost,
                                                   static_cast<std::uint32_t>(seed));
  if (text.empty()) return usage();
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fputs("fdp_generate: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}
