// The report file: one reused buffer written to a descriptor, with every write error kept.
#pragma once

#include <string>

namespace fdp {

class OutputFile {
 public:
  /// Takes ownership of an open descriptor.
  explicit OutputFile(int fd) : fd_(fd) {}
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

 private:
  int fd_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace fdp
