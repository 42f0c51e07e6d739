// The rows of fdexplain's tables as both renderings write them: the two rows of a lost
// dependency's counterexample, and the rows of the lossless-join certificate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/core/dependency_list.h"

namespace fdp {

/// Appends row `row` (1 or 2) of the counterexample over `all` attributes in name order, cells
/// joined by commas: row 1 is 0 everywhere, row 2 is 0 on `derivable` (ascending) and 1 on the
/// others.
void appendCounterexampleRow(std::size_t row, std::size_t all, std::span<const Rank> derivable,
                             std::string& out);

/// Appends a row of the join's table, cells joined by commas: `a` for the distinguished symbol
/// (0), `bK` for symbol K, each cell between two `quote`s (empty for text, `"` for JSON).
void appendJoinRow(std::span<const std::uint32_t> row, std::string_view quote, std::string& out);

}  // namespace fdp
