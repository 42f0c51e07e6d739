// Whether dependencies hold in a table, in one pass over its rows. Each column's values are
// numbered as they come (a value stored once), each column set's tuples of those numbers are
// numbered in turn (a pair of columns by its two values, three columns and more by a hash of the
// whole tuple), and each dependency keeps, for every distinct left-side tuple, the first row's
// right-side tuple. Memory grows with the distinct values, never with the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace fdp {

/// How empty fields compare. kEqual: an empty field equals an empty field (nulls equal nulls).
/// kDistinct: an empty field equals nothing, not even another empty field, so a row with an
/// empty field on a left side agrees with no row there, and one on a right side disagrees with
/// every row of its group.
enum class EmptyFields { kEqual, kDistinct };

/// A dependency over the table's columns, by number from 0: each side ascending, no repeats.
struct ColumnRule {
  std::vector<std::uint32_t> lhs;
  std::vector<std::uint32_t> rhs;
};

/// The values of a table's columns, each column's numbered densely in order of first appearance
/// (a value stored once). Several checks, each over some of the rules, may share one.
class TableValues {
 public:
  explicit TableValues(std::size_t columns);
  TableValues(const TableValues&) = delete;
  TableValues& operator=(const TableValues&) = delete;
  ~TableValues();

  std::size_t columns() const { return columns_; }
  /// Numbers one column's fields of rows after rows: row r's goes to numbers[r * columns() +
  /// column], with empty[r * columns() + column] set when the field is empty. Calls for
  /// different columns may run at once, from different threads.
  void numberColumn(std::uint32_t column, std::span<const std::string_view> fields,
                    std::uint32_t* numbers, char* empty);
  /// Valid while the values live.
  std::string_view value(std::uint32_t column, std::uint32_t number) const;

 private:
  struct Columns;
  std::unique_ptr<Columns> tables_;
  std::size_t columns_;
};

/// A dependency's answer over the rows seen.
struct RuleVerdict {
  bool holds = true;
  /// The rows whose left-side group holds two rows that disagree on the right side.
  std::uint64_t rowsInvolved = 0;
  /// When it fails: the first row of the group that disagrees first, and the first row after it
  /// that disagrees with it, by the lines given with the rows; their values over the left side
  /// and then the right side. The views stay valid while the check lives.
  std::uint64_t firstLine = 0;
  std::uint64_t secondLine = 0;
  std::vector<std::string_view> firstValues;
  std::vector<std::string_view> secondValues;
};

class TableCheck {
 public:
  TableCheck(std::size_t columns, std::vector<ColumnRule> rules, EmptyFields empty);
  /// A check over rows whose values `values` numbers: rows come by addNumberedRows only, and the
  /// values must outlive the verdicts.
  TableCheck(const TableValues& values, std::vector<ColumnRule> rules, EmptyFields empty);
  TableCheck(const TableCheck&) = delete;
  TableCheck& operator=(const TableCheck&) = delete;
  ~TableCheck();

  /// Takes one row of as many fields as there are columns; `line` names it in the verdicts.
  void addRow(std::span<const std::string_view> fields, std::uint64_t line);
  /// Takes `lines.size()` rows already numbered, laid out as TableValues::numberColumn writes
  /// them, by the values given to the constructor.
  void addNumberedRows(const std::uint32_t* numbers, const char* empty,
                       std::span<const std::uint64_t> lines);
  /// An estimate of the rows there will be in all, before they come. A short table's tables
  /// are then sized once, after the first rows, for the distinct tuples those promise, instead
  /// of growing through every size; the verdicts are the same either way.
  void expectRows(std::uint64_t rows);
  std::uint64_t rows() const { return rows_; }
  /// Every rule's verdict, in the rules' order, over every row taken so far.
  std::vector<RuleVerdict> verdicts();

 private:
  struct State;
  void check(const std::uint32_t* numbers, const char* empty, const std::uint64_t* lines,
             std::size_t rows);
  void checkBuffered();
  std::unique_ptr<State> state_;
  std::uint64_t rows_ = 0;
};

}  // namespace fdp
