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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "app/explanation_json.h"
#include "app/explanation_limits.h"
#include "app/explanation_text.h"
#include "app/line_parser.h"
#include "app/line_reader.h"
#include "app/output_file.h"
#include "model/decomposition.h"
#include "model/explanation.h"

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
  // No allocation here: this also reports running out of memory.
  for (std::string_view part : {message, path, std::string_view("\n")}) {
    if (!part.empty()) std::fwrite(part.data(), 1, part.size(), stderr);
  }
  std::fflush(stderr);
  return kFailure;
}

int print(std::string_view text) {
  fdp::OutputFile output(STDOUT_FILENO);
  output.buffer() = text;
  return output.close() ? 0 : fail("cannot write standard output");
}

struct InputDescriptor {
  int fd;
  ~InputDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

int run(const char* inputPath, bool json, std::size_t chaseMemory) {
  InputDescriptor input{::open(inputPath, O_RDONLY | O_CLOEXEC)};
  struct stat inputStat {};
  // A directory opens for reading but holds no text: it counts as a file that cannot be opened.
  if (input.fd < 0 || ::fstat(input.fd, &inputStat) != 0 || S_ISDIR(inputStat.st_mode)) {
    return fail("cannot open this file: ", inputPath);
  }
  // Parsed exactly as fdpreserv parses, so names and their order are the same.
  fdp::LineReader reader = fdp::LineReader::fromDescriptor(input.fd);
  const fdp::LineParser parser;
  fdp::Decomposition record;
  std::vector<std::string_view> lhs;
  std::vector<std::string_view> rhs;
  std::string_view line;
  while (reader.next(line) && !line.empty()) {
    parser.splitNames(line, lhs);
    record.addSchema(lhs);
  }
  while (!reader.failed() && reader.next(line)) {
    parser.splitNames(parser.rightSide(line), rhs);
    parser.splitNames(parser.leftSide(line), lhs);
    record.addDependency(lhs, rhs);
  }
  if (reader.failed()) return fail("cannot read this file: ", inputPath);

  // Each piece is written as soon as it is decided: nothing holds the whole explanation.
  fdp::Explainer explainer(record, chaseMemory);
  fdp::OutputFile output(STDOUT_FILENO);
  const auto spill = [&output] { output.flushIfLarge(); };
  if (json) {
    fdp::appendExplanationJson(explainer, output.buffer(), spill);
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
  try {
    if (help) return print(kHelp);
    if (version) return print("fdexplain " FDEXPLAIN_VERSION "\n");
    if (paths.size() != 1) return fail(kUsage);
    return run(paths[0], json, chaseMemory);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}
