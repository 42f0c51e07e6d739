// fdpreserv INFILE OUTFILE: reads a decomposition and its dependencies, writes the normalised
// report and says whether the decomposition preserves the dependencies.
//
// Exit statuses (a POSIX shell sees the low eight bits):
//    0  report written
//   -1  wrong number of arguments                                  (255)
//   -2  input or output cannot be opened, or they are the same file (254)
//   -3  input cannot be read, report cannot be written, or memory ran out (253)
// Every failure writes one line to standard error; nothing else goes to the console.

#include "app/common/line_reader.h"
#include "app/common/output_file.h"
#include "app/common/process_boundary.h"
#include "app/fdpreserv/report_run.h"

namespace {

constexpr int kUsage = -1;
constexpr int kCannotOpen = -2;
constexpr int kCannotComplete = -3;

int run(const char* inputPath, const char* outputPath) {
  const std::optional<fdp::InputFile> input = fdp::InputFile::open(inputPath);
  if (!input) return fdp::failWith(kCannotOpen, "cannot open this file: ", inputPath);
  // Truncating the output would destroy the input before it is read.
  if (input->isSameRegularFile(outputPath)) {
    return fdp::failWith(kCannotOpen, "input and output are the same file: ", outputPath);
  }
  const std::optional<fdp::OutputTarget> target = fdp::openOutput(outputPath);
  if (!target) return fdp::failWith(kCannotOpen, "cannot open this file: ", outputPath);
  fdp::OutputFile output(target->fd, target->start);

  fdp::LineReader reader = fdp::LineReader::fromDescriptor(input->fd());
  switch (fdp::writeReport(reader, output, input->sizeHint())) {
    case fdp::ReportOutcome::kWritten:
      break;
    case fdp::ReportOutcome::kCannotRead:
      return fdp::failWith(kCannotComplete, "cannot read this file: ", inputPath);
    case fdp::ReportOutcome::kCannotWrite:
      return fdp::failWith(kCannotComplete, "cannot write this file: ", outputPath);
  }
  return 0;
}

int preserve(int argc, char** argv) {
  if (argc != 3) return fdp::failWith(kUsage, "usage: fdpreserv.exe infile.txt outfile.txt");
  fdp::ignoreFileSizeLimit();
  return run(argv[1], argv[2]);
}

}  // namespace

int main(int argc, char** argv) { return fdp::runCatching(preserve, argc, argv, kCannotComplete); }
