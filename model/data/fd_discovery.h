// Every minimal functional dependency X->A that holds in a table, found by sampling and
// validation: pairs of rows that share a value in some column are compared first, each pair's
// agree set rules out the left sides inside it, and for each right side A the left sides left
// are the minimal hitting sets of the difference sets seen so far (grown one difference set at a
// time). Each candidate is then checked over the position-list index of one of its columns; a
// candidate that fails yields the pairs that refute it, whose difference sets refine the
// candidates again, until every candidate holds. The candidates are then exactly the minimal left
// sides: every true left side hits every difference set, so it contains a candidate, and a
// candidate that holds has no proper subset that hits the sampled sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/data/table_check.h"

namespace fdp {

/// The most columns a discovery takes: column sets are bit masks of one word.
inline constexpr std::size_t kMaxDiscoveryColumns = 64;

/// A table as columns of dense value numbers: values[c][row] < distinct[c]. Two fields are equal
/// exactly when their numbers are.
struct NumberedTable {
  std::size_t rows = 0;
  std::vector<std::vector<std::uint32_t>> values;
  std::vector<std::uint32_t> distinct;
};

/// Numbers a table's fields column by column as they come. Under kDistinct every empty field gets
/// a number of its own, so that it equals no other field.
class TableNumbering {
 public:
  TableNumbering(std::size_t columns, EmptyFields empty);
  TableNumbering(const TableNumbering&) = delete;
  TableNumbering& operator=(const TableNumbering&) = delete;
  ~TableNumbering();
  /// One row of as many fields as there are columns.
  void addRow(const std::string_view* fields);
  /// The table so far; the numbering is left empty.
  NumberedTable take();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// One minimal dependency: lhs ascending column numbers, none of them rhs.
struct FoundDependency {
  std::vector<std::uint32_t> lhs;
  std::uint32_t rhs = 0;
};

struct Discovery {
  /// By right side ascending, then left sides in lexicographic order of their column numbers
  /// (a shorter prefix first); only right sides that are complete.
  std::vector<FoundDependency> dependencies;
  /// By column: every minimal dependency with this right side is listed.
  std::vector<char> complete;
  bool decided = true;  // every right side is complete
  std::uint64_t steps = 0;
  std::uint64_t pairsCompared = 0;  // sampled and refuting pairs of rows
  std::uint64_t candidatesChecked = 0;
};

/// At most kMaxDiscoveryColumns columns. Right sides are done in column order; once the work
/// passes `budget` (rows read while checking, plus candidates made) the right side under way and
/// those after it are left incomplete.
Discovery discoverDependencies(const NumberedTable& table, std::uint64_t budget);

}  // namespace fdp
