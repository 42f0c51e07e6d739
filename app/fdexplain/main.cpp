// fdexplain [--json] [--chase-memory MB] [--strict] INFILE: reads the same input as fdpreserv and
// explains every verdict on standard output: a certificate per dependency, the attributes no schema
// holds, the lossless-join test, and fdpreserv's verdict line.
//
// Exit statuses:
//   0  every dependency is preserved
//   1  some dependency is lost
//   2  misuse, the input cannot be opened or read, the output cannot be written, memory ran
//      out, or --strict and a reader's warning; one line on standard error says which
// --help and --version write to standard output and exit with 0.

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/input_reader.h"
#include "app/common/line_reader.h"
#include "app/common/output_file.h"
#include "app/common/process_boundary.h"
#include "app/fdexplain/explanation_json.h"
#include "app/fdexplain/explanation_limits.h"
#include "app/fdexplain/explanation_text.h"
#include "model/decomposition.h"
#include "model/explain/explanation.h"

namespace {

constexpr int kAllPreserved = 0;
constexpr int kSomeLost = 1;
constexpr int kFailure = 2;
constexpr int kHeapStride = 64 << 20;
constexpr std::size_t kHugePagesFrom = 4 << 10;  // bytes of input

constexpr std::string_view kUsage = "usage: fdexplain [--json] [--chase-memory MB] infile.txt";
constexpr std::string_view kHelp =
    "usage: fdexplain [--json] [--chase-memory MB] infile.txt\n"
    "\n"
    "Reads an fdpreserv input (schema lines, an empty line, dependency lines) and explains\n"
    "on standard output why each dependency is preserved or lost, which attributes no schema\n"
    "holds, and whether the decomposition is a lossless join.\n"
    "\n"
    "  --json     write the same content as one JSON document\n"
    "  --chase-memory MB\n"
    "             the memory the lossless-join chase may use (default 1024); an input that\n"
    "             needs more gets the answer \"not decided\"\n"
    "  --strict   a warning about the input fails the run (status 2)\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 every dependency preserved, 1 some lost, 2 misuse or a file error.\n";

// Whole megabytes, and no more than the chase could ever address.
constexpr std::size_t kMostChaseMegabytes = (std::size_t{1} << 40) / fdp::kMegabyte;

int fail(std::string_view message, std::string_view path = {}) {
  return fdp::failWith(kFailure, message, path);
}

int print(std::string_view text) {
  fdp::OutputFile output(STDOUT_FILENO);
  output.buffer() = text;
  return output.close() ? 0 : fail("cannot write standard output");
}

std::optional<std::size_t> chaseMemoryOf(std::string_view value) {
  std::size_t megabytes = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), megabytes);
  if (error != std::errc() || end != value.data() + value.size() || megabytes == 0 ||
      megabytes > kMostChaseMegabytes) {
    return std::nullopt;
  }
  return megabytes * fdp::kMegabyte;
}

#if defined(__GLIBC__)
// The heap grows in large strides: the explanation allocates in many small pieces as it goes,
// and growing the heap a little at a time costs a system call and fresh page faults each time.
// Pages of the stride are only touched when used.
void growHeapInStrides() { mallopt(M_TOP_PAD, kHeapStride); }

// The next stride is taken now and asked for in huge pages, where the kernel offers them: the
// lemmas and the steps fill it a page fault per 2 MB rather than per 4 KB (a quarter of window's
// time), for a peak a few MB higher. Below a few KB of input the first huge page costs more than
// the faults it saves.
void takeStrideInHugePages() {
  constexpr std::size_t kMappedAlone = 128 << 10;  // malloc's threshold for a mapping of its own
  constexpr std::size_t kPage = 4096;
  const std::size_t top = mallinfo2().keepcost;
  if (top + kPage >= kMappedAlone) return;
  char* const before = static_cast<char*>(sbrk(0));
  const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(before) % kPage;
  char* const from = misaligned == 0 ? before : before + (kPage - misaligned);
  void* const probe = std::malloc(top + kPage);  // more than the top holds: the heap grows
  if (probe == nullptr) return;
  char* const to = static_cast<char*>(sbrk(0));
  if (to > from) madvise(from, static_cast<std::size_t>(to - from), MADV_HUGEPAGE);
  std::free(probe);
}
#endif

int run(const std::string& inputPath, bool json, bool strict, std::size_t chaseMemory) {
  int error = 0;
  const std::optional<fdp::InputFile> input = fdp::InputFile::open(inputPath.c_str(), &error);
  if (!input) return fail("cannot open this file: ", inputPath + ": " + fdp::openFailure(error));
#if defined(__GLIBC__)
  if (input->sizeHint() >= kHugePagesFrom) takeStrideInHugePages();
#endif
  fdp::LineReader reader = fdp::LineReader::fromDescriptor(input->fd());
  // The record and the explainer stay for the process's end to take back whole: freeing their
  // pieces one by one costs a tenth of a large run. Held from static storage, so they count as
  // reachable, not leaked.
  static fdp::Decomposition* const kept = new fdp::Decomposition;
  fdp::Decomposition& record = *kept;
  record.reserveForInput(input->sizeHint());
  std::vector<fdp::InputWarning> warnings;
  if (!fdp::readInput(reader, record, &warnings)) return fail("cannot read this file: ", inputPath);
  // Names in a note are bytes of the input, NUL included.
  fdp::writeError(fdp::warningText(warnings));
  if (strict && !warnings.empty()) return fail(fdp::kStrictStop);

  // Each piece is written as soon as it is decided: nothing holds the whole explanation.
  static fdp::Explainer* const keptExplainer = new fdp::Explainer(record, chaseMemory);
  fdp::Explainer& explainer = *keptExplainer;
  fdp::OutputFile output(STDOUT_FILENO);
  const auto spill = [&output] { output.flushIfLarge(); };
  if (json) {
    fdp::appendExplanationJson(explainer, output.buffer(), spill, warnings);
  } else {
    fdp::appendExplanationText(explainer, output.buffer(), spill);
  }
  if (!output.close()) return fail("cannot write standard output");
  return explainer.preserved() ? kAllPreserved : kSomeLost;
}

int explain(int argc, char** argv) {
  bool json = false;
  bool strict = false;
  std::optional<std::string> chaseMemoryText;
  std::vector<std::string> paths;
  CLI::App app{"", "fdexplain"};
  // The help is ours, and only the long forms are known.
  app.set_help_flag("--help");
  app.set_version_flag("--version", "fdexplain " FDEXPLAIN_VERSION);
  app.add_flag("--json", json)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_flag("--strict", strict)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--chase-memory", chaseMemoryText)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Every path is taken, so that more than one is told as the misuse it is.
  app.add_option("INFILE", paths);
  fdp::ignoreFileSizeLimit();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return print(kHelp);
  } catch (const CLI::CallForVersion&) {
    return print("fdexplain " FDEXPLAIN_VERSION "\n");
  } catch (const CLI::ParseError&) {
    const std::vector<std::string> extras = app.remaining();
    if (extras.empty()) return fail(kUsage);
    return fail("unknown option \"" + extras.front() + "\"; " + std::string(kUsage));
  }
  std::size_t chaseMemory = fdp::kDefaultChaseMemory;
  if (chaseMemoryText) {
    const std::optional<std::size_t> bytes = chaseMemoryOf(*chaseMemoryText);
    if (!bytes) {
      return fail("--chase-memory " + *chaseMemoryText +
                  ": the chase's memory is a whole number of megabytes from 1 to " +
                  std::to_string(kMostChaseMegabytes));
    }
    chaseMemory = *bytes;
  }
  if (paths.size() > 1) {
    return fail("unexpected argument \"" + paths[1] + "\"; " + std::string(kUsage));
  }
  if (paths.empty()) return fail(kUsage);
  return run(paths.front(), json, strict, chaseMemory);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  growHeapInStrides();
#endif
  return fdp::runCatching(explain, argc, argv, kFailure);
}
