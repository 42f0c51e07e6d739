// What fdexplain says about one input: a certificate for every dependency's verdict, the
// attributes no schema holds, and the lossless-join test. Pure analysis, no text and no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/decomposition.h"

namespace fdp {

/// A position in Explanation::attributes. Since that list is sorted by name, sorting indices
/// sorts names.
using AttributeIndex = std::uint32_t;
using IndexSet = std::vector<AttributeIndex>;

/// Inside `schema`, the attributes `from` (all reached before) derive `gained` under all
/// dependencies; `gained` holds only what later steps or the right side use.
struct DerivationStep {
  std::size_t schema = 0;
  IndexSet from;
  IndexSet gained;

  friend bool operator==(const DerivationStep&, const DerivationStep&) = default;
};

enum class Certificate { kTrivial, kInsideSchema, kDerived, kLost };

struct DependencyExplanation {
  IndexSet lhs;
  IndexSet rhs;
  bool preserved = false;
  Certificate certificate = Certificate::kLost;
  std::size_t schema = 0;             // kInsideSchema: the first schema holding both sides
  std::vector<DerivationStep> steps;  // kDerived: from the left side up to the right side
  IndexSet derivable;                 // kLost: everything the schemas derive from the left side
  IndexSet unreachable;               // kLost: the right-side names outside `derivable`
};

/// The chase over every attribute named in a schema or a dependency, one row per schema.
struct JoinTest {
  /// False when the chase gave up at its work limit: then neither answer is known.
  bool decided = true;
  bool lossless = false;
  std::size_t row = 0;  // when lossless: the first row (schema) found fully distinguished
  std::size_t rows = 0;
  std::size_t columns = 0;
  /// When lossy and at most kShownTableSize rows and columns: the final table, row by row over
  /// the attributes in order. 0 is the distinguished symbol; k > 0 a symbol whose first row is
  /// row k - 1.
  std::vector<std::vector<std::uint32_t>> table;
};

inline constexpr std::size_t kShownTableSize = 20;

struct Explanation {
  std::vector<std::string> attributes;  // every name of the input, in ascending byte order
  std::vector<IndexSet> schemas;
  std::vector<DependencyExplanation> dependencies;  // in input order
  IndexSet unheld;                                  // named by some dependency, held by no schema
  JoinTest join;
  bool preserved = true;  // every dependency is preserved
};

/// Verdicts come from PreservationEngine::preserves, so they always match fdpreserv's.
Explanation explain(const Decomposition& record);

/// The chase gives up after this many steps (symbols created and rows examined), half the size
/// of the input: a table that fills up cell by cell (thousands of rows by thousands of columns)
/// would otherwise take minutes and gigabytes.
std::size_t chaseWorkLimit(const Decomposition& record);

/// The chase alone; the table's columns are the attributes in name order.
JoinTest chaseJoin(const Decomposition& record, std::size_t workLimit);
inline JoinTest chaseJoin(const Decomposition& record) {
  return chaseJoin(record, chaseWorkLimit(record));
}

}  // namespace fdp
