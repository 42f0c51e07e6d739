/*
 * Gathers text in one buffer and writes it to a descriptor in large pieces. The first failed write
 * sticks, so every later flush and the final close report failure too.
 */
#include "app/output_file.h"

#include <unistd.h>

#include <cerrno>

namespace fdp {
namespace {

constexpr std::size_t kFlushSize = 1 << 20;

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::flushIfLarge() { return buffer_.size() < kFlushSize || flush(); }

bool OutputFile::flush() {
  if (failed_) return false;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::close() {
  const bool flushed = flush();
  const int fd = fd_;
  // Cleared first, so the destructor does not close the descriptor again.
  fd_ = -1;
  return ::close(fd) == 0 && flushed;
}

}  // namespace fdp
