// The sparse chase behind the lossless-join test: one row per schema, a bound on its memory.
#pragma once

#ifdef __EMSCRIPTEN__
#include <unordered_map>
#else
#include <absl/container/flat_hash_map.h>
#endif

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "model/core/internal/compressed_index.h"
#include "model/decomposition.h"
#include "model/join/chase_steps.h"

namespace fdp {

// The chase keeps, per column, classes of rows that hold one symbol. A cell gets a node only
// when a schema gives it the distinguished symbol or a merge touches it; every other cell holds
// a symbol of its own row, which nothing else shares. Classes carry explicit ids: a merge
// relabels the smaller class, so finding a cell's class is one look-up and each cell is
// relabelled O(log rows) times. Dependencies with equal left sides act as one rule. A rule keys
// each row by its left side's classes; rows with equal keys merge on the right side. A row is
// keyed again only when one of its left-side cells changes class.
class Chase {
 public:
  // Abseil is not built for WebAssembly; the page's chase uses the standard table.
#ifdef __EMSCRIPTEN__
  using CellTable = std::unordered_map<std::uint64_t, std::uint32_t>;
#else
  using CellTable = absl::flat_hash_map<std::uint64_t, std::uint32_t>;
#endif
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  /// With `steps`, each rule application that equates cells is recorded there.
  Chase(const Decomposition& record, std::size_t memoryBound, bool hashedCells,
        ChaseSteps* steps = nullptr);

  /// Gives row `row` the distinguished symbol on `attributes`, as a growth has shown it will.
  void seed(std::size_t row, std::span<const AttributeId> attributes);
  enum class Outcome { kLossless, kLossy, kOverBound };
  Outcome run();
  std::size_t fullRow() const { return fullRow_; }
  std::size_t cells() const { return rowOf_.size(); }
  std::vector<std::uint32_t> row(std::size_t r) const;

 private:
  static std::uint64_t cellKey(AttributeId column, std::size_t row) {
    return (std::uint64_t{column} << 32) | row;
  }
  std::uint32_t nodeAt(AttributeId column, std::size_t row) const {
    if (!denseNodeOf_.empty()) return denseNodeOf_[row * columns_ + column];
    const auto it = nodeOf_.find(cellKey(column, row));
    return it == nodeOf_.end() ? kNone : it->second;
  }
  std::uint32_t ensureNode(AttributeId column, std::uint32_t row);
  bool unite(AttributeId column, std::uint32_t rowA, std::uint32_t rowB);
  void noteEquated(std::uint32_t rule, std::uint32_t rowA, std::uint32_t rowB, AttributeId column,
                   bool& noted);
  void uniteClasses(std::uint32_t x, std::uint32_t y);
  void countDistinguished(std::uint32_t row);
  void key(std::uint32_t rule, std::uint32_t row);
  bool keyOf(std::uint32_t rule, std::uint32_t row, std::vector<std::uint32_t>& out) const;
  std::uint64_t hashOf(std::uint32_t rule, std::span<const std::uint32_t> classes) const;
  bool overBound();

  std::size_t memoryBound_;
  std::uint32_t rows_;
  std::size_t columns_;
  std::size_t fullRow_ = kNone;
  bool overBound_ = false;
  ChaseSteps* steps_ = nullptr;  // recording, when set

  // Rules: the union of the right sides of the dependencies sharing a left side, minus that side.
  std::vector<std::span<const AttributeId>> ruleLhs_;
  std::vector<std::size_t> ruleRhsBegin_{0};
  std::vector<AttributeId> ruleRhs_;
  CompressedIndex<std::uint32_t> rulesUsing_;  // per column: rules with it on the left

  // Abseil's table: bench/cell_map_bench.cpp measured it 1.1x (16M cells) to 3.4x (16K cells)
  // faster than the hand-written open addressing it replaced.
  CellTable nodeOf_;  // cell -> node
  // The same as an array, row by row, when the whole table is small: a dense random input's
  // chase spent three quarters of its time looking cells up in the hash table.
  std::vector<std::uint32_t> denseNodeOf_;
  std::vector<std::uint32_t> rowOf_, columnOf_, classOf_, next_;  // per node; next_ is circular
  std::vector<std::uint32_t> classSize_;                          // per class id (a node)
  std::vector<char> distinguished_;                               // per class id
  std::vector<std::uint32_t> distinguishedClass_;                 // per column
  std::vector<std::vector<std::uint32_t>> columnRows_;            // rows with a node, per column
  std::vector<std::size_t> distinguishedCount_;                   // per row

  // Rows keyed by (rule, classes), hashed; rows whose hashes collide share a chain.
  CellTable keyed_;  // hash -> first entry
  struct Entry {
    std::uint32_t row;
    std::uint32_t next;
  };
  std::vector<Entry> entries_;
  std::uint32_t freeEntry_ = kNone;
  std::vector<std::uint32_t> pending_;  // nodes whose class changed, rows to key again
  std::vector<std::uint32_t> key_, otherKey_;
  std::size_t nextCheck_ = 0;
};

}  // namespace fdp
