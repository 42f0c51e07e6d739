// Writes one seeded random input of about the given size (the tests' sized inputs), for timing
// fdexplain on random shapes: fdp_explain_random_input SEED BYTES.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/support/sized_input.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: fdp_explain_random_input SEED BYTES\n", stderr);
    return 2;
  }
  std::mt19937 random(static_cast<std::mt19937::result_type>(std::strtoul(argv[1], nullptr, 10)));
  const std::string text =
      fdp::test_support::sizedRandomInput(random, std::strtoul(argv[2], nullptr, 10));
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
