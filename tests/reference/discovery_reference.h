// Every minimal dependency X->A of a table by brute force: every column set X, its rows grouped
// by their values over X, every A outside X checked in each group. Tables of up to 8 columns.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fdp::reference {

/// (left side ascending, right side), sorted by right side, then left side.
using ReferenceDependencies = std::vector<std::pair<std::vector<std::uint32_t>, std::uint32_t>>;

/// rows: the table's rows, no header, `columns` fields each. nullsDistinct: an empty field
/// equals nothing, not even another empty field.
ReferenceDependencies referenceMinimalDependencies(
    const std::vector<std::vector<std::string>>& rows, std::size_t columns, bool nullsDistinct);

}  // namespace fdp::reference
