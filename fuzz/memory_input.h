// Readers and writers over memory for the fuzz targets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/line_reader.h"
#include "app/output_file.h"

namespace fdp::fuzz {

/// Serves the text in pieces of at most `piece` bytes; fails instead of reading past
/// `failAfter` bytes.
inline LineReader::Source memorySource(std::string_view text, std::size_t piece,
                                       std::size_t failAfter = std::string_view::npos) {
  return [text, piece, failAfter,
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

/// A piece size in 1..64 that depends on the input, so that lines also arrive split.
inline std::size_t pieceFor(std::string_view text) {
  std::size_t hash = text.size();
  for (unsigned char c : text) hash = hash * 31 + c;
  return hash % 64 + 1;
}

}  // namespace fdp::fuzz
