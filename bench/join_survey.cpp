// The lossless join over many inputs at once: how each was decided, the chase's cells and the
// slowest decision, for seeded random inputs and the generated families (lost variants too).
//   fdp_join_survey random COUNT MAX_KB [SEED]
//   fdp_join_survey families KB...       (each family at about these sizes, both variants)
//   fdp_join_survey file PATH             (one input, for a profiler)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <variant>

#include "app/common/input_reader.h"
#include "app/common/line_reader.h"
#include "app/common/process_boundary.h"
#include "bench/generators.h"
#include "model/join/lossless_join.h"
#include "tests/support/sized_input.h"

namespace {

using fdp::JoinMethod;
using Clock = std::chrono::steady_clock;

// The labels double as table cells in families() and as the counting keys in random(). The switch
// has no default, so a compiler can warn when an enumerator has no case; the return after it
// covers a value outside the list.
const char* methodName(JoinMethod method) {
  switch (method) {
    case JoinMethod::kNoSchemas:
      return "no schemas";
    case JoinMethod::kUnheld:
      return "unheld";
    case JoinMethod::kClosures:
      return "closures";
    case JoinMethod::kGrowth:
      return "growth";
    case JoinMethod::kStuckGrowth:
      return "stuck growth";
    case JoinMethod::kChase:
      return "chase";
    case JoinMethod::kOverBound:
      return "NOT DECIDED";
  }
  return "";
}

// Cells the chase stored; 0 when it did not run.
std::size_t cellsOf(const fdp::JoinTest& test) {
  // get_if gives null unless the variant holds that very alternative, so at most one of the two
  // branches is taken.
  if (const auto* chased = std::get_if<fdp::JoinTest::Chased>(&test.certificate))
    return chased->cells;
  if (const auto* over = std::get_if<fdp::JoinTest::OverBound>(&test.certificate))
    return over->cells;
  return 0;
}

struct Decided {
  fdp::JoinTest test;
  double ms = 0;
};

// The clock runs around decideLosslessJoin alone, so ms holds neither the parsing nor the making
// of the input.
Decided decide(const fdp::Decomposition& record) {
  const auto start = Clock::now();
  Decided out{fdp::decideLosslessJoin(record), 0};
  out.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return out;
}

// The text is parsed as the argument, before the other overload reads its start time.
Decided decide(const std::string& input) { return decide(fdp::readInputText(input)); }

// One generator yields both the size and the text of each input, so input i depends on all draws
// before it. Repeating it takes the same seed and maxKb, and a count above i. maxKb must be at
// least 1, or the size range below is empty. Returns 1 if any join stayed undecided.
int random(int count, int maxKb, unsigned seed) {
  std::mt19937 generator(seed);
  std::map<std::string, int> methods;
  std::size_t maxCells = 0;
  double slowest = 0;
  std::size_t slowestBytes = 0;
  int slowestIndex = 0;
  int undecided = 0;
  // FDP_SURVEY_DUMP=N writes input N to standard error, to time or profile it alone.
  const char* dumpText = std::getenv("FDP_SURVEY_DUMP");
  // Inputs count from 0, so -1 matches none of them.
  const int dump = dumpText != nullptr ? std::atoi(dumpText) : -1;
  for (int i = 0; i < count; ++i) {
    // Both bounds are included: maxKb = 4 draws from 1024 to 4096 bytes.
    const auto bytes = std::uniform_int_distribution<std::size_t>(
        1024, static_cast<std::size_t>(maxKb) * 1024)(generator);
    const std::string input = fdp::test_support::sizedRandomInput(generator, bytes);
    const Decided d = decide(input);
    ++methods[methodName(d.test.method())];
    maxCells = std::max(maxCells, cellsOf(d.test));
    // The index kept here is the number FDP_SURVEY_DUMP takes to write that input out.
    if (d.ms > slowest) {
      slowest = d.ms;
      slowestBytes = input.size();
      slowestIndex = i;
    }
    if (i == dump) {
      std::fwrite(input.data(), 1, input.size(), stderr);
    }
    undecided += d.test.decided() ? 0 : 1;
  }
  std::printf("%d random inputs of 1 to %d KB (seed %u):", count, maxKb, seed);
  // The map iterates in the order of its labels, not of their counts.
  for (const auto& [name, n] : methods) std::printf(" %s %d,", name.c_str(), n);
  std::printf(" largest chase %zu cells, slowest join %.1f ms (input %d, %zu bytes)\n", maxCells,
              slowest, slowestIndex, slowestBytes);
  return undecided == 0 ? 0 : 1;
}

// argv holds only the sizes in KB, as main has already skipped the program name and the mode.
int families(int argc, char** argv) {
  // Each name must be one familyInput knows: an unknown one gives empty text, and the doubling
  // below would never reach a target above zero.
  const char* names[] = {"cycle",   "hub", "hubq",  "shared2", "chainend", "cycleskip",
                         "hubback", "fan", "skip2", "window",  "embedded"};
  int undecided = 0;
  std::printf(
      "| family | N | lost | input | method | cells | join ms |\n|---|---|---|---|---|---|---|\n");
  for (const char* family : names) {
    for (int k = 0; k < argc; ++k) {
      const std::size_t target = std::strtoul(argv[k], nullptr, 10) * 1024;
      // The smallest N whose input reaches the target size, by doubling then halving.
      int low = 1, high = 2;
      while (fdp::bench::familyInput(family, high, false, 1).size() < target) high *= 2;
      // Here high reaches the target, while low falls short or is the untested 1; this relies on
      // text not shrinking as N grows. If 11 is the smallest fit, high doubles to 16, then the
      // middles 8, 12, 10 and 11 leave low = 10 and high = 11.
      while (low + 1 < high) {
        const int mid = low + (high - low) / 2;
        (fdp::bench::familyInput(family, mid, false, 1).size() < target ? low : high) = mid;
      }
      // N was sized on the preserved text and is reused for the lost variant, so both rows share
      // one N.
      for (bool lost : {false, true}) {
        const std::string input = fdp::bench::familyInput(family, high, lost, 1);
        const Decided d = decide(input);
        undecided += d.test.decided() ? 0 : 1;
        std::printf("| %s | %d | %s | %zu KB | %s | %zu | %.1f |\n", family, high,
                    lost ? "yes" : "no", input.size() / 1024, methodName(d.test.method()),
                    cellsOf(d.test), d.ms);
      }
    }
  }
  for (int k = 0; k < argc; ++k) {
    const std::size_t target = std::strtoul(argv[k], nullptr, 10) * 1024;
    // Growing by an eighth plus one (8 to 10, 16 to 19) takes few steps but may pass the smallest
    // n that fits.
    int n = 2;
    while (fdp::bench::linkedCyclesInput(n).size() < target) n += n / 8 + 1;
    const std::string input = fdp::bench::linkedCyclesInput(n);
    const Decided d = decide(input);
    undecided += d.test.decided() ? 0 : 1;
    std::printf("| linked cycles | %d | - | %zu KB | %s | %zu | %.1f |\n", n, input.size() / 1024,
                methodName(d.test.method()), cellsOf(d.test), d.ms);
  }
  return undecided == 0 ? 0 : 1;
}

}  // namespace

// Exit status: 0 when every join was decided, 1 when some was not, 2 for wrong usage or unreadable
// input.
int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "random" && argc >= 4) {
    return random(std::atoi(argv[2]), std::atoi(argv[3]),
                  argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 7u);
  }
  if (mode == "families" && argc >= 3) return families(argc - 2, argv + 2);
  if (mode == "file" && argc == 3) {
    const std::optional<fdp::InputFile> file = fdp::InputFile::open(argv[2]);
    if (!file) return 2;
    fdp::LineReader lines = fdp::LineReader::fromDescriptor(file->fd());
    fdp::Decomposition record;
    if (!fdp::readInput(lines, record)) return 2;
    const Decided d = decide(record);
    std::printf("%s, %zu cells, %.1f ms\n", methodName(d.test.method()), cellsOf(d.test), d.ms);
    return d.test.decided() ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: fdp_join_survey random COUNT MAX_KB [SEED] | families KB... | file PATH\n");
  return 2;
}
