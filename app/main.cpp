// fdpreserv INFILE OUTFILE: reads a decomposition and its dependencies, writes the normalised
// report and says whether the decomposition preserves the dependencies.
//
// Exit statuses (a POSIX shell sees the low eight bits):
//    0  report written
//   -1  wrong number of arguments                                  (255)
//   -2  input or output cannot be opened, or they are the same file (254)
//   -3  input cannot be read, report cannot be written, or memory ran out (253)
// Every failure writes one line to standard error; nothing else goes to the console.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string_view>

#include "app/line_reader.h"
#include "app/output_file.h"
#include "app/report_run.h"

namespace {

constexpr int kUsage = -1;
constexpr int kCannotOpen = -2;
constexpr int kCannotComplete = -3;

int fail(int status, std::string_view message, std::string_view path = {}) {
  // No allocation here: this also reports running out of memory.
  for (std::string_view part : {message, path, std::string_view("\n")}) {
    if (!part.empty()) std::fwrite(part.data(), 1, part.size(), stderr);
  }
  std::fflush(stderr);
  return status;
}

// Owns the input descriptor so that every early return releases it.
struct InputDescriptor {
  int fd;
  ~InputDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool sameRegularFile(const struct stat& input, const char* outputPath) {
  struct stat output {};
  return S_ISREG(input.st_mode) && ::stat(outputPath, &output) == 0 && S_ISREG(output.st_mode) &&
         input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

int run(const char* inputPath, const char* outputPath) {
  InputDescriptor input{::open(inputPath, O_RDONLY | O_CLOEXEC)};
  struct stat inputStat {};
  // A directory opens for reading but holds no text: it counts as a file that cannot be opened.
  if (input.fd < 0 || ::fstat(input.fd, &inputStat) != 0 || S_ISDIR(inputStat.st_mode)) {
    return fail(kCannotOpen, "cannot open this file: ", inputPath);
  }
  // Truncating the output would destroy the input before it is read.
  if (sameRegularFile(inputStat, outputPath)) {
    return fail(kCannotOpen, "input and output are the same file: ", outputPath);
  }
  const int outputFd = ::open(outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (outputFd < 0) return fail(kCannotOpen, "cannot open this file: ", outputPath);
  fdp::OutputFile output(outputFd);

  fdp::LineReader reader = fdp::LineReader::fromDescriptor(input.fd);
  // The size of a regular file lets the record reserve its room once.
  const std::size_t sizeHint =
      S_ISREG(inputStat.st_mode) ? static_cast<std::size_t>(inputStat.st_size) : 0;
  switch (fdp::writeReport(reader, output, sizeHint)) {
    case fdp::ReportOutcome::kWritten:
      break;
    case fdp::ReportOutcome::kCannotRead:
      return fail(kCannotComplete, "cannot read this file: ", inputPath);
    case fdp::ReportOutcome::kCannotWrite:
      return fail(kCannotComplete, "cannot write this file: ", outputPath);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail(kUsage, "usage: fdpreserv.exe infile.txt outfile.txt");
  try {
    return run(argv[1], argv[2]);
  } catch (const std::bad_alloc&) {
    return fail(kCannotComplete, "out of memory");
  }
}
