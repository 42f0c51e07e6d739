// Readers and writers over memory, for tests and fuzz targets that drive the report run without
// files and inject failures at chosen bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "app/common/line_reader.h"
#include "app/common/output_file.h"

namespace fdp::test_support {

/// Serves the text in pieces of at most `piece` bytes; fails instead of reading past
/// `failAfter` bytes.
inline LineReader::Source memorySource(std::string text, std::size_t piece,
                                       std::size_t failAfter = std::string::npos) {
  return [text = std::move(text), piece, failAfter,
          at = std::size_t{0}](std::span<char> buffer) mutable -> std::ptrdiff_t {
    if (at >= failAfter) return -1;
    const std::size_t n = std::min({piece, buffer.size(), text.size() - at, failAfter - at});
    std::copy_n(text.data() + at, n, buffer.data());
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

/// Appends to `out`; fails once `limit` bytes have been taken.
inline OutputFile memoryOutput(std::string& out, std::size_t limit = std::string::npos) {
  return OutputFile(
      [&out, limit](std::span<const char> bytes) -> std::ptrdiff_t {
        if (out.size() >= limit) return -1;
        const std::size_t n = std::min(bytes.size(), limit - out.size());
        out.append(bytes.data(), n);
        return static_cast<std::ptrdiff_t>(n);
      },
      [&out](std::size_t length) {
        out.resize(length);
        return true;
      });
}

}  // namespace fdp::test_support
