// The report file: one reused buffer written to a descriptor or a sink, with every write error
// kept.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace fdp {

class OutputFile {
 public:
  /// Writes some of the bytes and returns how many, or a negative number on an error.
  using Sink = std::function<std::ptrdiff_t(std::span<const char> bytes)>;
  /// Shortens what was written to `length` bytes; false when the output cannot be shortened.
  using Cut = std::function<bool(std::size_t length)>;

  /// Takes ownership of an open descriptor; close closes it. The output begins at byte `start`
  /// of the file, which is where cutTo counts from.
  explicit OutputFile(int fd, std::size_t start = 0);
  /// Writes through the sink; close only flushes.
  explicit OutputFile(Sink sink, Cut cut = {}) : sink_(std::move(sink)), cut_(std::move(cut)) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  /// Text appended here is written by the next flush.
  std::string& buffer() { return buffer_; }
  /// Writes the buffer when it has grown large, so that it stays bounded.
  bool flushIfLarge();
  /// Writes all of the buffer; false, and nothing more is written, once a write has failed.
  bool flush();
  /// Flushes and closes; false when anything failed.
  bool close();
  /// The number of bytes written so far, not counting the buffer.
  std::size_t written() const { return written_; }
  /// Takes back what was written after the first `length` bytes, as far as the output allows:
  /// a regular file is truncated, a pipe or a device keeps what it got.
  bool cutTo(std::size_t length);

 private:
  int fd_ = -1;
  Sink sink_;
  Cut cut_;
  std::string buffer_;
  std::size_t written_ = 0;
  bool failed_ = false;
};

}  // namespace fdp
