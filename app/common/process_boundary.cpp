/*
 * Wraps the system calls and standard error output that a program needs at its start and end.
 * Failures to open come back as an empty optional, with an error number for inputs that
 * openFailure turns into words, while runCatching turns an escaping exception into a message and
 * an exit status. Both ways of opening compare files by device and inode, so that two paths to one
 * file are recognised.
 */
#include "app/common/process_boundary.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace fdp {
namespace {

bool sameRegularFile(const struct stat& a, const struct stat& b) {
  return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the next write through fd lands: the end of the file in append mode.
std::size_t writePosition(int fd, const struct stat& status) {
  const int flags = ::fcntl(fd, F_GETFL);
  // In append mode the descriptor's offset may still be 0 although writes land at the end, so the
  // size is used instead.
  if (flags >= 0 && (flags & O_APPEND) != 0) return static_cast<std::size_t>(status.st_size);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<std::size_t>(at);
}

}  // namespace

int failWith(int status, std::string_view message, std::string_view path) noexcept {
  for (std::string_view part : {message, path, std::string_view("\n")}) {
    if (!part.empty()) std::fwrite(part.data(), 1, part.size(), stderr);
  }
  std::fflush(stderr);
  return status;
}

int runCatching(int (*body)(int argc, char** argv), int argc, char** argv, int status) noexcept {
  // Each handler writes fixed text or the exception's own, and so throws nothing itself.
  try {
    return body(argc, argv);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its handler has to stand first.
    return failWith(status, "out of memory");
  } catch (const std::exception& error) {
    return failWith(status, "internal error: ", error.what());
  } catch (...) {
    return failWith(status, "internal error");
  }
}

void writeError(std::string_view lines) noexcept {
  if (!lines.empty()) std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
}

std::string openFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "no such file";
    case EISDIR:
      return "is a directory";
    case EACCES:
    case EPERM:
      return "permission denied";
    default:
      return std::strerror(error);
  }
}

void ignoreFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

std::optional<InputFile> InputFile::open(const char* path, int* error) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    // A failed fstat leaves the zeroed mode, which is no directory, so errno is chosen. It is read
    // before close, which may change it.
    if (error != nullptr) *error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return std::nullopt;
  }
  return InputFile(fd, status);
}

InputFile::~InputFile() {
  // A moved-from file holds -1, so the descriptor is closed once.
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::sizeHint() const {
  return S_ISREG(status_.st_mode) ? static_cast<std::size_t>(status_.st_size) : 0;
}

bool InputFile::isSameRegularFile(const char* path) const {
  struct stat other {};
  return ::stat(path, &other) == 0 && sameRegularFile(status_, other);
}

std::optional<OutputTarget> openOutput(const char* path) {
  struct stat target {};
  if (::stat(path, &target) == 0) {
    for (int console : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat open {};
      if (::fstat(console, &open) != 0 || !sameRegularFile(target, open)) continue;
      // Opening the path again would truncate what the shell and earlier writers put there.
      const int fd = ::fcntl(console, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) return std::nullopt;
      // The copy shares its offset and append mode with the console's descriptor but can be closed
      // on its own. With output appended to a log of 120 bytes, start is 120, and the report is
      // counted from there.
      return OutputTarget{fd, writePosition(fd, open)};
    }
  }
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  return OutputTarget{fd, 0};
}

}  // namespace fdp
