// fdp_design_generate FAMILY N: writes an input of a design benchmark family to standard output
// ("pairs N": 2^N keys; "matching N": 2^N maximal non-superkeys; "scaled-wide N": the wide shape at
// N dependencies; "universal N": one schema over N entities; "chain N", "chain-windows N",
// "unrelated N", the nf- shapes and the cover families "cv-... N"; or a shared family).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/design_generators.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: fdp_design_generate FAMILY N\n", stderr);
    return 2;
  }
  const std::string text = fdp::bench::designFamilyInput(argv[1], std::atoi(argv[2]));
  if (text.empty()) {
    std::fputs("unknown family\n", stderr);
    return 2;
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
