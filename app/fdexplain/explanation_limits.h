// How much of a certificate the two renderings of fdexplain show in full.
#pragma once

#include <cstddef>

namespace fdp {

/// Tables (counterexamples, the lossless-join certificate) with more rows or columns than this
/// are described instead of shown.
inline constexpr std::size_t kShownTableSize = 20;

/// The unit of fdexplain's --chase-memory option.
inline constexpr std::size_t kMegabyte = std::size_t{1} << 20;

}  // namespace fdp
