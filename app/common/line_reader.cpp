#include "app/common/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fdp {
namespace {

// Small enough to come from the heap without a mapping of its own: a short run stays cheap.
constexpr std::size_t kChunk = std::size_t{64} * 1024;

}  // namespace

// Plain new[] leaves the buffer uninitialised; the WebAssembly build's C++ library lacks
// make_unique_for_overwrite.
LineReader::LineReader(Source source)
    : source_(std::move(source)), buffer_(new char[kChunk]), capacity_(kChunk) {}

LineReader LineReader::fromDescriptor(int fd) { return LineReader(descriptorSource(fd)); }

LineReader::Source LineReader::descriptorSource(int fd) {
  return [fd](std::span<char> buffer) -> std::ptrdiff_t {
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got >= 0 || errno != EINTR) return got;
    }
  };
}

bool LineReader::fill() {
  if (begin_ > 0) {
    // Keep the unfinished line at the front so that it can grow in place.
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    auto grown = std::unique_ptr<char[]>(new char[capacity_ * 2]);
    std::memcpy(grown.get(), buffer_.get(), end_);
    buffer_ = std::move(grown);
    capacity_ *= 2;
  }
  const std::ptrdiff_t got = source_(std::span(buffer_.get() + end_, capacity_ - end_));
  if (got < 0) {
    failed_ = true;
    return false;
  }
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

bool LineReader::next(std::string_view& line) {
  if (failed_) return false;
  for (;;) {
    const char* from = buffer_.get() + begin_ + scanned_;
    const auto* feed = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_ - scanned_));
    if (feed != nullptr) {
      const std::size_t length = static_cast<std::size_t>(feed - (buffer_.get() + begin_));
      line = std::string_view(buffer_.get() + begin_, length);
      begin_ += length + 1;
      scanned_ = 0;
      return true;
    }
    scanned_ = end_ - begin_;
    if (atEnd_ || !fill()) {
      if (failed_ || begin_ == end_) return false;
      // The last line has no line feed.
      line = std::string_view(buffer_.get() + begin_, end_ - begin_);
      begin_ = end_;
      scanned_ = 0;
      return true;
    }
  }
}

}  // namespace fdp
