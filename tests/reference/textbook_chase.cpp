// The plain chase over the whole table.
#include "tests/reference/textbook_chase.h"

#include <algorithm>

namespace fdp::reference {

// Passing through a set leaves the names sorted and unique, which the binary searches for columns
// depend on.
std::vector<std::string> universe(const ReferenceDecomposition& record) {
  Names all;
  for (const Names& s : record.schemas) all.insert(s.begin(), s.end());
  for (const auto& d : record.dependencies) {
    all.insert(d.lhs.begin(), d.lhs.end());
    all.insert(d.rhs.begin(), d.rhs.end());
  }
  return {all.begin(), all.end()};
}

ChaseResult textbookChase(const ReferenceDecomposition& record) {
  const std::vector<std::string> columns = universe(record);
  // The position is right only for names in the universe; all names looked up here come from the
  // record itself.
  const auto column = [&columns](const std::string& name) {
    return static_cast<std::size_t>(std::lower_bound(columns.begin(), columns.end(), name) -
                                    columns.begin());
  };
  ChaseResult out;
  for (std::size_t r = 0; r < record.schemas.size(); ++r) {
    auto& row = out.table.emplace_back();
    for (const std::string& name : columns) {
      // Schemas {A,B} and {B,C} start as the rows 0 0 1 and 2 0 0.
      row.push_back(record.schemas[r].count(name) ? 0 : static_cast<std::uint32_t>(r + 1));
    }
  }
  // Each merge removes one symbol from a column and none is ever added, so the rounds end.
  for (bool changed = true; changed;) {
    changed = false;
    for (const auto& d : record.dependencies) {
      for (auto& first : out.table) {
        for (auto& second : out.table) {
          bool agree = true;
          for (const std::string& x : d.lhs) agree = agree && first[column(x)] == second[column(x)];
          if (!agree) continue;
          for (const std::string& y : d.rhs) {
            // The larger symbol is replaced through the whole column, not just in these two rows,
            // so 0 always survives. In the rows above, B->C turns the 1 under C into 0 and the
            // first row becomes all 0.
            const std::uint32_t from = std::max(first[column(y)], second[column(y)]);
            const std::uint32_t to = std::min(first[column(y)], second[column(y)]);
            if (from == to) continue;
            for (auto& row : out.table) {
              if (row[column(y)] == from) row[column(y)] = to;
            }
            changed = true;
          }
        }
      }
    }
  }
  // Without schemas there is no row, and the result stays lossy.
  for (const auto& row : out.table) {
    out.lossless =
        out.lossless || std::all_of(row.begin(), row.end(), [](std::uint32_t s) { return s == 0; });
  }
  return out;
}

}  // namespace fdp::reference
