// What every program does at the process boundary: report a failure on standard error, open its
// input and its output, and survive a file-size limit.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fdp {

/// Writes the message, the path and a line feed to standard error and flushes. Allocates
/// nothing, so that it can also report running out of memory. Returns `status`.
int failWith(int status, std::string_view message, std::string_view path = {}) noexcept;

/// A program's main: returns what `body` returns, or, for an exception that leaves it, writes one
/// line as failWith does ("out of memory" for std::bad_alloc) and returns `status`.
int runCatching(int (*body)(int argc, char** argv), int argc, char** argv, int status) noexcept;

/// Writes whole lines to standard error as they are and flushes.
void writeError(std::string_view lines) noexcept;

/// Why opening `path` failed, from the error number that open or fstat left: "no such file",
/// "is a directory", ...
std::string openFailure(int error);

/// Makes a write beyond a file-size limit fail (EFBIG) instead of killing the process, so that
/// the failure is reported like any other write error.
void ignoreFileSizeLimit();

/// An input file open for reading; closes its descriptor when it goes.
class InputFile {
 public:
  /// Nothing when the path cannot be opened for reading or names a directory, which opens but
  /// holds no text; then `error`, when given, receives the error number (EISDIR for a
  /// directory).
  static std::optional<InputFile> open(const char* path, int* error = nullptr);

  InputFile(InputFile&& other) noexcept : fd_(other.fd_), status_(other.status_) { other.fd_ = -1; }
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  int fd() const { return fd_; }
  const struct stat& status() const { return status_; }
  /// The size of a regular file; 0 for a pipe or a device, whose size is not known.
  std::size_t sizeHint() const;
  /// True when `path` names this same regular file (also through a link).
  bool isSameRegularFile(const char* path) const;

 private:
  InputFile(int fd, const struct stat& status) : fd_(fd), status_(status) {}
  int fd_;
  struct stat status_;
};

/// A descriptor to write a report through, and the offset where the report starts.
struct OutputTarget {
  int fd = -1;
  std::size_t start = 0;
};

/// Creates or truncates `path` for writing. When it names the regular file that standard output
/// or standard error already has open (`fdpreserv in out >> log` with out /dev/stdout), the
/// report goes through a copy of that descriptor instead, at its position and in its mode, and
/// nothing there is truncated. Nothing when the file cannot be opened.
std::optional<OutputTarget> openOutput(const char* path);

}  // namespace fdp
