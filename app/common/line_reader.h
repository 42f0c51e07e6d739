// Reads an input line by line from a file descriptor, telling the end of input from a read error.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace fdp {

class LineReader {
 public:
  /// Reads into the buffer and returns the number of bytes read, 0 at the end of input or a
  /// negative number on an error.
  using Source = std::function<std::ptrdiff_t(std::span<char> buffer)>;

  explicit LineReader(Source source);
  /// Reads from an open descriptor, retrying interrupted reads.
  static LineReader fromDescriptor(int fd);
  /// The source that fromDescriptor reads through, for other readers of a descriptor.
  static Source descriptorSource(int fd);

  /// The next line without its line feed; the last line needs none. The view stays valid until
  /// the next call. False at the end of input and after a read error.
  bool next(std::string_view& line);
  /// True once a read has failed; lines read before the failure were delivered.
  bool failed() const { return failed_; }

 private:
  bool fill();

  Source source_;
  // Left uninitialised: zeroing it cost more than reading a small input.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t scanned_ = 0;  // bytes after begin_ known to hold no line feed
  bool atEnd_ = false;
  bool failed_ = false;
};

}  // namespace fdp
