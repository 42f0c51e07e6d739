// fdexplain [--json] INFILE: reads the same input as fdpreserv and explains every verdict on
// standard output: a certificate per dependency, the attributes no schema holds, the
// lossless-join test, and fdpreserv's verdict line.
//
// Exit statuses:
//   0  every dependency is preserved
//   1  some dependency is lost
//   2  misuse, the input cannot be opened or read, the output cannot be written, or memory ran
//      out; one line on standard error says which
// --help and --version write to standard output and exit with 0.

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <new>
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
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 every dependency preserved, 1 some lost, 2 misuse or a file error.\n";

int fail(std::string_view message, std::string_view path = {}) {
  return fdp::failWith(kFailure, message, path);
}

int print(std::string_view text) {
  fdp::OutputFile output(STDOUT_FILENO);
  output.buffer() = text;
  return output.close() ? 0 : fail("cannot write standard output");
}

int run(const char* inputPath, bool json, std::size_t chaseMemory) {
  const std::optional<fdp::InputFile> input = fdp::InputFile::open(inputPath);
  if (!input) return fail("cannot open this file: ", inputPath);
  fdp::LineReader reader = fdp::LineReader::fromDescriptor(input->fd());
  fdp::Decomposition record;
  record.reserveForInput(input->sizeHint());
  std::vector<fdp::InputWarning> warnings;
  if (!fdp::readInput(reader, record, &warnings)) return fail("cannot read this file: ", inputPath);
  for (const fdp::InputWarning& warning : warnings) {
    // Names in a note are bytes of the input, NUL included.
    const std::string line = "warning: line " + std::to_string(warning.line) + ": ";
    fdp::failWith(0, line, warning.message);
  }

  // Each piece is written as soon as it is decided: nothing holds the whole explanation.
  fdp::Explainer explainer(record, chaseMemory);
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

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  std::size_t chaseMemory = fdp::kDefaultChaseMemory;
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      paths.push_back(argv[i]);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--chase-memory" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      std::size_t megabytes = 0;
      const auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), megabytes);
      if (error != std::errc() || end != value.data() + value.size() || megabytes == 0 ||
          megabytes > (std::size_t{1} << 40) / fdp::kMegabyte) {
        return fail(kUsage);
      }
      chaseMemory = megabytes * fdp::kMegabyte;
    } else if (arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else {
      return fail(kUsage);
    }
  }
  fdp::ignoreFileSizeLimit();
  try {
    if (help) return print(kHelp);
    if (version) return print("fdexplain " FDEXPLAIN_VERSION "\n");
    if (paths.size() != 1) return fail(kUsage);
    return run(paths[0], json, chaseMemory);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
