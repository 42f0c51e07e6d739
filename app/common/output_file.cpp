/*
 * Gathers text in a buffer and passes it on through sink_, whether that is a descriptor or the
 * caller's function. Callers append to buffer(), call flushIfLarge now and then and end with
 * close, because the destructor drops unflushed text.
 */
#include "app/common/output_file.h"

#include <unistd.h>

#include <cerrno>

namespace fdp {
namespace {

constexpr std::size_t kFlushSize = 1 << 20;

}  // namespace

OutputFile::OutputFile(int fd, std::size_t start)
    : fd_(fd),
      sink_([fd](std::span<const char> bytes) -> std::ptrdiff_t {
        for (;;) {
          const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
          if (wrote >= 0 || errno != EINTR) return wrote;
        }
      }),
      cut_([fd, start](std::size_t length) {
        // With start 500, cutting to 20 bytes leaves a file of 520, so what stood before the
        // report survives.
        return ::ftruncate(fd, static_cast<off_t>(start + length)) == 0;
      }) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::flushIfLarge() { return buffer_.size() < kFlushSize || flush(); }

bool OutputFile::flush() {
  if (failed_) return false;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const std::ptrdiff_t wrote = sink_(std::span(buffer_).subspan(done));
    // Zero counts as a failure too, or the loop could repeat forever without progress.
    if (wrote <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
    written_ += static_cast<std::size_t>(wrote);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::cutTo(std::size_t length) {
  if (!cut_ || !cut_(length)) return false;
  written_ = length;
  return true;
}

bool OutputFile::close() {
  const bool flushed = flush();
  if (fd_ < 0) return flushed;
  const int fd = fd_;
  // Cleared first so that the destructor does not close the descriptor again.
  fd_ = -1;
  return ::close(fd) == 0 && flushed;
}

}  // namespace fdp
