// The lossless-join test: closures and a growth through the schemas settle most inputs; a sparse
// chase settles the rest, within a bound on its memory.
#include "model/join/lossless_join.h"

#ifdef __EMSCRIPTEN__
#include <unordered_map>
#include <unordered_set>
#else
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#endif

#include <algorithm>
#include <cassert>
#include <limits>
#include <numeric>
#include <span>

#include "model/closure/closure_engine.h"
#include "model/core/dependency_list.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"
#include "model/core/internal/strong_components.h"
#include "model/core/internal/union_find.h"

namespace fdp {
namespace {

// Abseil is not built for WebAssembly; the page's chase uses the standard table.
#ifdef __EMSCRIPTEN__
using CellTable = std::unordered_map<std::uint64_t, std::uint32_t>;
using NameSet = std::unordered_set<AttributeId>;
#else
using CellTable = absl::flat_hash_map<std::uint64_t, std::uint32_t>;
using NameSet = absl::flat_hash_set<AttributeId>;
#endif

// Counted from the entries, not from the table's own capacity, so that the bound stops the
// chase at the same cell whichever table holds it: the page must say what the program says.
// An open table holds between 8/7 and 16/7 slots per entry; count two.
std::size_t tableBytes(const CellTable& table) {
  return table.size() * 2 * (sizeof(CellTable::value_type) + 1);
}

}  // namespace

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
  h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h *= 0xbf58476d1ce4e5b9ULL;
  return h ^ (h >> 31);
}

// Strongly connected components of the graph attribute -> dependency -> attribute (left side to
// dependency to right side). Nodes 0 .. n-1 are the attributes, n + d dependency d.
std::vector<std::uint32_t> components(const Decomposition& record, std::uint32_t& count) {
  const std::size_t n = record.names().size();
  const std::size_t nodes = n + record.dependencyCount();
  const auto edges = dependencyGraph(record, n);
  std::vector<std::uint32_t> component = strongComponents(edges);
  count = component.empty() ? 0 : *std::max_element(component.begin(), component.end()) + 1;
  // A component with an edge into it from another one is not a source.
  std::vector<char> entered(count, 0);
  for (std::uint32_t from = 0; from < nodes; ++from) {
    for (std::uint32_t to : edges[from]) {
      if (component[to] != component[from]) entered[component[to]] = 1;
    }
  }
  for (std::uint32_t& c : component) {
    if (entered[c]) c = kNone;
  }
  component.resize(n);
  return component;  // per attribute: its component when that is a source, else kNone
}

}  // namespace

// The chase keeps, per column, classes of rows that hold one symbol. A cell gets a node only
// when a schema gives it the distinguished symbol or a merge touches it; every other cell holds
// a symbol of its own row, which nothing else shares. Classes carry explicit ids: a merge
// relabels the smaller class, so finding a cell's class is one look-up and each cell is
// relabelled O(log rows) times. Dependencies with equal left sides act as one rule. A rule keys
// each row by its left side's classes; rows with equal keys merge on the right side. A row is
// keyed again only when one of its left-side cells changes class.
class Chase {
 public:
  Chase(const Decomposition& record, std::size_t memoryBound, bool hashedCells);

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
  void unite(AttributeId column, std::uint32_t rowA, std::uint32_t rowB);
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

Chase::Chase(const Decomposition& record, std::size_t memoryBound, bool hashedCells)
    : memoryBound_(memoryBound),
      rows_(static_cast<std::uint32_t>(record.schemaCount())),
      columns_(record.names().size()),
      distinguishedClass_(columns_, kNone),
      columnRows_(columns_),
      distinguishedCount_(rows_, 0) {
  // Group the dependencies by left side.
  std::vector<std::uint32_t> order(record.dependencyCount());
  std::iota(order.begin(), order.end(), 0u);
  const auto lhsLess = leftSideLess(record);
  std::sort(order.begin(), order.end(), lhsLess);
  StampedSet seen(columns_);
  for (std::size_t i = 0; i < order.size();) {
    std::size_t end = i + 1;
    while (end < order.size() && !lhsLess(order[i], order[end])) ++end;
    seen.clear();
    const auto lhs = record.lhsIds(order[i]);
    for (AttributeId a : lhs) seen.insert(a);
    const std::size_t before = ruleRhs_.size();
    for (std::size_t k = i; k < end; ++k) {
      for (AttributeId b : record.rhsIds(order[k])) {
        if (seen.insert(b)) ruleRhs_.push_back(b);
      }
    }
    // A right side that avoids its left side keeps a row's key as the rule merges it.
    assert(std::none_of(ruleRhs_.begin() + static_cast<std::ptrdiff_t>(before), ruleRhs_.end(),
                        [&lhs](AttributeId b) {
                          return std::find(lhs.begin(), lhs.end(), b) != lhs.end();
                        }) &&
           "a rule's right side avoids its left side");
    if (ruleRhs_.size() != before) {
      ruleLhs_.push_back(lhs);
      ruleRhsBegin_.push_back(ruleRhs_.size());
    }
    i = end;
  }
  rulesUsing_ = CompressedIndex<std::uint32_t>::build(columns_, [this](auto emit) {
    for (std::size_t q = 0; q < ruleLhs_.size(); ++q) {
      for (AttributeId a : ruleLhs_[q]) emit(a, static_cast<std::uint32_t>(q));
    }
  });

  // An array of every cell, when it takes at most a quarter of the bound and 64 MB: the same
  // choice on every platform, so that the bound stops the chase at the same cell everywhere.
  const std::size_t allCells = std::size_t{rows_} * columns_;
  constexpr std::size_t kDenseBytes = std::size_t{64} << 20;
  if (!hashedCells && columns_ != 0 && allCells / columns_ == rows_ &&
      allCells <= std::min(kDenseBytes, memoryBound_ / 4) / sizeof(std::uint32_t)) {
    denseNodeOf_.assign(allCells, kNone);
  }

  // Every schema's row holds the distinguished symbol on the schema: one class per column.
  for (std::uint32_t r = 0; r < rows_; ++r) {
    for (AttributeId a : record.schemaIds(r)) {
      const std::uint32_t node = ensureNode(a, r);
      distinguished_[node] = 1;
      if (distinguishedClass_[a] == kNone) {
        distinguishedClass_[a] = node;
      } else {
        uniteClasses(node, classOf_[distinguishedClass_[a]]);
      }
    }
    distinguishedCount_[r] = record.schemaIds(r).size();
    if (fullRow_ == kNone && distinguishedCount_[r] == columns_) fullRow_ = r;
  }
  pending_.clear();
}

std::uint32_t Chase::ensureNode(AttributeId column, std::uint32_t row) {
  const auto fresh = static_cast<std::uint32_t>(rowOf_.size());
  if (!denseNodeOf_.empty()) {
    std::uint32_t& node = denseNodeOf_[std::size_t{row} * columns_ + column];
    if (node != kNone) return node;
    node = fresh;
  } else {
    const auto [it, inserted] = nodeOf_.try_emplace(cellKey(column, row), fresh);
    if (!inserted) return it->second;
  }
  rowOf_.push_back(row);
  columnOf_.push_back(column);
  classOf_.push_back(fresh);
  next_.push_back(fresh);
  classSize_.push_back(1);
  distinguished_.push_back(0);
  columnRows_[column].push_back(row);
  // The row may now match others on this column.
  pending_.push_back(fresh);
  return fresh;
}

void Chase::countDistinguished(std::uint32_t row) {
  assert(distinguishedCount_[row] < columns_ && "a row gains each distinguished symbol once");
  if (++distinguishedCount_[row] == columns_ && fullRow_ == kNone) fullRow_ = row;
}

// Merges class x into class y or y into x, whichever is smaller, relabelling its nodes.
void Chase::uniteClasses(std::uint32_t x, std::uint32_t y) {
  assert(classOf_[x] == x && classOf_[y] == y && "only class roots are united");
  if (x == y) return;
  if (classSize_[x] > classSize_[y]) std::swap(x, y);
  if (distinguished_[x] != distinguished_[y]) {
    // Each cell turns distinguished once, so walking the plain class costs O(cells) in all.
    const std::uint32_t plain = distinguished_[x] ? y : x;
    std::uint32_t node = plain;
    do {
      countDistinguished(rowOf_[node]);
      node = next_[node];
    } while (node != plain);
    distinguished_[y] = 1;
  }
  std::uint32_t node = x;
  do {
    classOf_[node] = y;
    pending_.push_back(node);
    node = next_[node];
  } while (node != x);
  std::swap(next_[x], next_[y]);
  classSize_[y] += classSize_[x];
  // A class holds cells of one column, one per row at most.
  assert(classSize_[y] <= rows_ && columnOf_[x] == columnOf_[y] &&
         "a class holds cells of one column, at most one per row");
  const AttributeId column = columnOf_[x];
  if (distinguishedClass_[column] == x) distinguishedClass_[column] = y;
}

void Chase::unite(AttributeId column, std::uint32_t rowA, std::uint32_t rowB) {
  const std::uint32_t a = ensureNode(column, rowA);
  const std::uint32_t b = ensureNode(column, rowB);
  uniteClasses(classOf_[a], classOf_[b]);
}

void Chase::seed(std::size_t row, std::span<const AttributeId> attributes) {
  const auto r = static_cast<std::uint32_t>(row);
  for (AttributeId a : attributes) {
    assert(distinguishedClass_[a] != kNone && "a growth only gains attributes of schemas");
    const std::uint32_t node = ensureNode(a, r);
    uniteClasses(classOf_[node], classOf_[distinguishedClass_[a]]);
  }
}

bool Chase::keyOf(std::uint32_t rule, std::uint32_t row, std::vector<std::uint32_t>& out) const {
  out.clear();
  for (AttributeId a : ruleLhs_[rule]) {
    const std::uint32_t node = nodeAt(a, row);
    // A cell without a node holds a symbol no other row has: the row matches nobody.
    if (node == kNone) return false;
    out.push_back(classOf_[node]);
  }
  return true;
}

std::uint64_t Chase::hashOf(std::uint32_t rule, std::span<const std::uint32_t> classes) const {
  std::uint64_t h = mix(0, rule);
  for (std::uint32_t c : classes) h = mix(h, c);
  return h;
}

void Chase::key(std::uint32_t rule, std::uint32_t row) {
  if (!keyOf(rule, row, key_)) return;
  const std::uint64_t h = hashOf(rule, key_);
  const auto [slot, inserted] = keyed_.try_emplace(h, kNone);
  bool present = false;
  // Walk the chain: a row whose key has changed since it was entered is dropped from it.
  std::uint32_t* link = &slot->second;
  while (*link != kNone) {
    const std::uint32_t e = *link;
    const std::uint32_t other = entries_[e].row;
    if (other == row) {
      present = true;
      link = &entries_[e].next;
      continue;
    }
    const bool keyed = keyOf(rule, other, otherKey_);
    if (keyed && otherKey_ == key_) {
      // Equal left sides: equal right sides. The rule's right side avoids its left side, so
      // merging keeps both keys as they are.
      for (std::size_t i = ruleRhsBegin_[rule]; i < ruleRhsBegin_[rule + 1]; ++i) {
        unite(ruleRhs_[i], other, row);
        if (fullRow_ != kNone) return;
      }
      return;
    }
    if (!keyed || hashOf(rule, otherKey_) != h) {
      *link = entries_[e].next;
      entries_[e].next = freeEntry_;
      freeEntry_ = e;
      continue;
    }
    link = &entries_[e].next;
  }
  if (present) return;
  std::uint32_t e = freeEntry_;
  if (e != kNone) {
    freeEntry_ = entries_[e].next;
    entries_[e] = {row, kNone};
  } else {
    e = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({row, kNone});
  }
  entries_[e].next = slot->second;
  slot->second = e;
}

// The bytes held by the chase's tables, counted every few thousand new nodes or entries.
bool Chase::overBound() {
  const std::size_t growth = rowOf_.size() + entries_.size() + pending_.size();
  if (growth < nextCheck_) return overBound_;
  nextCheck_ = growth + 4096;
  const auto bytes = [](const auto& vector) { return vector.capacity() * sizeof(vector[0]); };
  std::size_t used = bytes(rowOf_) + bytes(columnOf_) + bytes(classOf_) + bytes(next_) +
                     bytes(classSize_) + bytes(distinguished_) + bytes(entries_) + bytes(pending_);
  used += tableBytes(nodeOf_) + tableBytes(keyed_) + bytes(denseNodeOf_);
  for (const auto& rows : columnRows_) used += bytes(rows);
  overBound_ = used > memoryBound_;
  return overBound_;
}

Chase::Outcome Chase::run() {
  // A rule with an empty left side makes every row agree on its right side.
  for (std::uint32_t q = 0; q < ruleLhs_.size() && fullRow_ == kNone; ++q) {
    if (!ruleLhs_[q].empty()) continue;
    for (std::uint32_t r = 1; r < rows_ && fullRow_ == kNone; ++r) {
      for (std::size_t i = ruleRhsBegin_[q]; i < ruleRhsBegin_[q + 1]; ++i) {
        unite(ruleRhs_[i], 0, r);
      }
    }
  }
  // Key every row that has a node in each left-side column, starting from the rarest column.
  for (std::uint32_t q = 0; q < ruleLhs_.size() && fullRow_ == kNone && !overBound(); ++q) {
    const auto lhs = ruleLhs_[q];
    if (lhs.empty()) continue;
    const AttributeId rarest = *std::min_element(lhs.begin(), lhs.end(), [this](auto x, auto y) {
      return columnRows_[x].size() < columnRows_[y].size();
    });
    // Even a row alone in the column is keyed: others may join it there later without its key
    // changing. Keying may add rows to the column; those are keyed through pending_.
    const std::size_t count = columnRows_[rarest].size();
    for (std::size_t i = 0; i < count && fullRow_ == kNone; ++i) key(q, columnRows_[rarest][i]);
  }
  while (!pending_.empty() && fullRow_ == kNone && !overBound()) {
    const std::uint32_t node = pending_.back();
    pending_.pop_back();
    const std::uint32_t row = rowOf_[node];
    for (std::uint32_t q : rulesUsing_[columnOf_[node]]) {
      key(q, row);
      if (fullRow_ != kNone) break;
    }
  }
  if (fullRow_ != kNone) return Outcome::kLossless;
  // Lossy only once every changed row has been keyed again.
  assert((overBound_ || pending_.empty()) && "a finished chase has no rows left to key");
  return overBound_ ? Outcome::kOverBound : Outcome::kLossy;
}

std::vector<std::uint32_t> Chase::row(std::size_t r) const {
  std::vector<std::uint32_t> out(columns_);
  for (AttributeId c = 0; c < columns_; ++c) {
    const std::uint32_t node = nodeAt(c, r);
    if (node == kNone) {
      out[c] = static_cast<std::uint32_t>(r + 1);
      continue;
    }
    const std::uint32_t cls = classOf_[node];
    if (distinguished_[cls]) {
      out[c] = 0;
      continue;
    }
    std::uint32_t first = rowOf_[cls];
    std::uint32_t member = cls;
    do {
      first = std::min(first, rowOf_[member]);
      member = next_[member];
    } while (member != cls);
    out[c] = first + 1;
  }
  return out;
}

LosslessJoin::LosslessJoin(const Decomposition& record, PreservationEngine& engine,
                           std::size_t memoryBound, JoinShortcuts shortcuts)
    : record_(record), engine_(engine) {
  result_.rows = record.schemaCount();
  result_.columns = record.names().size();
  result_.memoryBound = memoryBound;
  if (shortcuts == JoinShortcuts::kUse) {
    decide();
  } else {
    chase({}, shortcuts == JoinShortcuts::kSkipHashed);
  }
}

LosslessJoin::~LosslessJoin() = default;

// Schemas that may have every attribute in their closure. Nothing derives an attribute that no
// right side holds, so such a schema holds all of those. Nor does anything outside a source
// component of the dependency graph derive into it, so such a schema meets every source
// component; that test costs more and runs only when the first leaves many schemas.
std::vector<std::size_t> LosslessJoin::keyCandidates() {
  const std::size_t columns = record_.names().size();
  StampedSet derivable(columns);
  for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
    for (AttributeId b : record_.rhsIds(d)) derivable.insert(b);
  }
  std::size_t underivable = 0;
  for (AttributeId a = 0; a < columns; ++a) underivable += derivable.contains(a) ? 0 : 1;
  std::vector<std::size_t> out;
  for (std::size_t s = 0; s < record_.schemaCount(); ++s) {
    std::size_t held = 0;
    for (AttributeId a : record_.schemaIds(s)) held += derivable.contains(a) ? 0 : 1;
    if (held == underivable) out.push_back(s);
  }
  constexpr std::size_t kFew = 16;
  if (out.size() <= kFew) return out;

  std::uint32_t count = 0;
  const std::vector<std::uint32_t> source = components(record_, count);
  std::vector<char> isSource(count, 0);
  std::uint32_t sources = 0;
  for (std::uint32_t c : source) {
    if (c != kNone && !isSource[c]) {
      isSource[c] = 1;
      ++sources;
    }
  }
  StampedSet met(count);
  std::erase_if(out, [&](std::size_t s) {
    met.clear();
    std::uint32_t hit = 0;
    for (AttributeId a : record_.schemaIds(s)) {
      if (source[a] != kNone && met.insert(source[a])) ++hit;
    }
    return hit != sources;
  });
  return out;
}

void LosslessJoin::decide() {
  JoinTest& out = result_;
  out.decided = true;
  out.lossless = false;
  if (out.rows == 0) {
    out.method = JoinMethod::kNoSchemas;
    return;
  }
  std::vector<char> held(out.columns, 0);
  for (std::size_t s = 0; s < out.rows; ++s) {
    for (AttributeId a : record_.schemaIds(s)) held[a] = 1;
  }
  const NameTable& names = record_.names();
  for (AttributeId a = 0; a < out.columns; ++a) {
    if (held[a]) continue;
    if (out.method != JoinMethod::kUnheld || names.less(a, out.attribute)) out.attribute = a;
    out.method = JoinMethod::kUnheld;
  }
  if (out.method == JoinMethod::kUnheld) return;

  // A few schemas whose closure is everything are enough to start growths from.
  constexpr std::size_t kGrowths = 4;
  std::vector<std::size_t> keys;
  {
    ClosureEngine closure(record_);
    for (std::size_t s : keyCandidates()) {
      std::size_t found = 0;
      closure.computeUntil(record_.schemaIds(s),
                           [&found, this](AttributeId) { return ++found == result_.columns; });
      if (found == out.columns) keys.push_back(s);
      if (keys.size() == kGrowths) break;
    }
  }
  if (keys.empty()) {
    out.method = JoinMethod::kClosures;
    return;
  }
  // A growth from a whole schema: each step is a merge of that row with another schema's row.
  std::vector<AttributeId> everything(out.columns);
  std::iota(everything.begin(), everything.end(), AttributeId{0});
  std::vector<std::pair<std::size_t, std::vector<AttributeId>>> grown;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::vector<SchemaStep> steps;
    const auto z = engine_.reach(record_.schemaIds(keys[i]), everything, &steps);
    if (z.size() == out.columns) {
      out.method = JoinMethod::kGrowth;
      out.lossless = true;
      out.row = keys[i];
      out.steps = std::move(steps);
      return;
    }
    grown.emplace_back(keys[i], std::vector<AttributeId>(z.begin(), z.end()));
  }
  for (const auto& [row, z] : grown) {
    if (certifyStuckGrowth(z)) {
      out.method = JoinMethod::kStuckGrowth;
      out.row = row;
      return;
    }
  }
  chase(grown, false);
}

// Rows that each agree with the distinguished row exactly on a set of their own (a symbol of
// their own elsewhere) satisfy every dependency when any two of them agree on a closed set. Start
// with one row for what the growth reached, shared by the schemas it holds, and one per other
// schema on that schema. While two rows agree on a set whose closure adds a name, mend them: two
// rows of missed schemas become one row on both their sets; the growth's row and another take
// the name (the chase would give one the distinguished symbol there, or merge their symbols).
// If no row ends up holding everything, the rows are a certificate. This settles growths stuck
// short of attributes that other schemas hold, where the chase's table fills up: in a cycle every
// row gains every attribute of it, and the schemas of a second cycle joined to the first by one
// dependency all become one row here. Pairs are looked at again only when one side gained names
// that the other holds, and the work is bounded by a small multiple of the input.
namespace {

// The rows of the stuck growth's certificate as they are mended. Row 0 is the growth's, a mark
// per attribute; the others are hash sets, merged small into large, with `merged_` leading a
// merged row to the one that took it in.
class StuckGrowth {
 public:
  StuckGrowth(const Decomposition& record, ClosureEngine& closure, std::size_t columns,
              std::span<const AttributeId> reached);
  /// Mends rows until no two agree on a set whose closure adds a name. False when the work ran
  /// out or a row came to hold every attribute: then there is no certificate.
  bool mendAll();
  /// After mendAll: the distinct rows (the growth's first), the first schema of each, and each
  /// schema's row.
  void certificate(std::vector<std::vector<AttributeId>>& sets, std::vector<std::uint32_t>& owners,
                   std::vector<std::uint32_t>& rowSet);

 private:
  enum class Meet { kClosed, kEscapes, kOutOfWork };
  bool spend(std::size_t amount) {
    if (amount > work_) return false;
    work_ -= amount;
    return true;
  }
  bool holds(std::uint32_t row, AttributeId a) const {
    return row == 0 ? inGrowth_[a] != 0 : sets_[row].contains(a);
  }
  bool recheck(std::uint32_t row, std::span<const AttributeId> gained);
  Meet meet(std::uint32_t p, std::uint32_t q, AttributeId& escaped);
  bool mergeRows(std::uint32_t p, std::uint32_t q);
  bool takeEscaped(std::uint32_t q, AttributeId escaped);

  const Decomposition& record_;
  ClosureEngine& closure_;
  const std::size_t columns_;
  std::size_t work_ = 0;
  std::vector<char> inGrowth_;
  std::size_t growthSize_ = 0;
  std::vector<NameSet> sets_;
  // The same sets as lists in the order names joined them: every walk goes by these, never by
  // the hash sets, whose order differs between runs and between the program and the page.
  std::vector<std::vector<AttributeId>> lists_;
  UnionFind merged_;
  std::vector<std::uint32_t> owner_;                 // per row: its first schema
  std::vector<std::vector<std::uint32_t>> holders_;  // rows holding each attribute
  std::vector<std::uint32_t> schemaRow_;             // per schema: its row when first made
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pending_;  // pairs to look at again
  std::vector<AttributeId> meet_, gained_;
};

StuckGrowth::StuckGrowth(const Decomposition& record, ClosureEngine& closure, std::size_t columns,
                         std::span<const AttributeId> reached)
    : record_(record),
      closure_(closure),
      columns_(columns),
      inGrowth_(columns, 0),
      growthSize_(reached.size()),
      sets_(1),
      lists_(1),
      merged_(1),
      owner_(1, kNone),
      holders_(columns),
      schemaRow_(record.schemaCount(), 0) {
  std::size_t schemaNames = 0;
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    schemaNames += record.schemaIds(s).size();
  }
  work_ = 16 * (columns + schemaNames) + 4096;
  for (AttributeId a : reached) inGrowth_[a] = 1;
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    const auto schema = record.schemaIds(s);
    if (std::all_of(schema.begin(), schema.end(),
                    [this](AttributeId a) { return inGrowth_[a] != 0; })) {
      owner_[0] = std::min(owner_[0], static_cast<std::uint32_t>(s));
      continue;
    }
    const auto row = static_cast<std::uint32_t>(sets_.size());
    schemaRow_[s] = row;
    sets_.emplace_back(schema.begin(), schema.end());
    lists_.emplace_back(schema.begin(), schema.end());
    merged_.add();
    owner_.push_back(static_cast<std::uint32_t>(s));
    for (AttributeId a : schema) holders_[a].push_back(row);
  }
  assert(owner_[0] != kNone && "the growth starts from a whole schema");
  assert(merged_.size() == sets_.size() && "one class per row");
}

// Row `row` gained `gained`: the pairs whose meet grew are the rows holding those names, and the
// growth's row when it holds one.
bool StuckGrowth::recheck(std::uint32_t row, std::span<const AttributeId> gained) {
  bool meetsGrowth = false;
  for (AttributeId a : gained) {
    if (!spend(holders_[a].size() + 1)) return false;
    for (std::uint32_t other : holders_[a]) pending_.emplace_back(row, other);
    meetsGrowth = meetsGrowth || inGrowth_[a] != 0;
  }
  if (row != 0 && meetsGrowth) pending_.emplace_back(0, row);
  return true;
}

// Whether the closure of what rows p and q agree on leaves the two: `escaped` is then the first
// name found outside one of them.
StuckGrowth::Meet StuckGrowth::meet(std::uint32_t p, std::uint32_t q, AttributeId& escaped) {
  // Walk the smaller set; the growth's row is never walked.
  const std::vector<AttributeId>& walked = p == 0 ? lists_[q] : lists_[p];
  const std::uint32_t other = p == 0 ? 0 : q;
  if (!spend(walked.size() + 1)) return Meet::kOutOfWork;
  meet_.clear();
  for (AttributeId a : walked) {
    if (holds(other, a)) meet_.push_back(a);
  }
  if (meet_.empty()) return Meet::kClosed;
  escaped = kNone;
  closure_.computeUntil(meet_, [&](AttributeId a) {
    if (holds(p, a) && holds(q, a)) return false;
    escaped = a;
    return true;
  });
  if (!spend(closure_.members().size())) return Meet::kOutOfWork;
  return escaped == kNone ? Meet::kClosed : Meet::kEscapes;
}

// Two rows of missed schemas become one: the larger, q, takes in the smaller.
bool StuckGrowth::mergeRows(std::uint32_t p, std::uint32_t q) {
  assert(p != 0 && q != 0 && "the growth's row takes names one by one");
  gained_.clear();
  for (AttributeId a : lists_[p]) {
    if (sets_[q].insert(a).second) gained_.push_back(a);
  }
  if (!spend(lists_[p].size())) return false;
  lists_[q].insert(lists_[q].end(), gained_.begin(), gained_.end());
  merged_.join(p, q);
  owner_[q] = std::min(owner_[q], owner_[p]);
  NameSet().swap(sets_[p]);
  std::vector<AttributeId>().swap(lists_[p]);
  for (AttributeId a : gained_) holders_[a].push_back(q);
  return lists_[q].size() != columns_ && recheck(q, gained_);
}

// The growth's row and row q take the name their meet's closure escaped to.
bool StuckGrowth::takeEscaped(std::uint32_t q, AttributeId escaped) {
  const AttributeId one[] = {escaped};
  if (!inGrowth_[escaped]) {
    inGrowth_[escaped] = 1;
    if (++growthSize_ == columns_) return false;
    if (!recheck(0, one)) return false;
  }
  if (sets_[q].insert(escaped).second) {
    lists_[q].push_back(escaped);
    holders_[escaped].push_back(q);
    if (lists_[q].size() == columns_ || !recheck(q, one)) return false;
  }
  pending_.emplace_back(0, q);  // the closure may add more
  return true;
}

bool StuckGrowth::mendAll() {
  for (std::uint32_t row = 1; row < sets_.size(); ++row) {
    if (!recheck(row, record_.schemaIds(owner_[row]))) return false;
  }
  while (!pending_.empty()) {
    std::uint32_t p = pending_.back().first, q = pending_.back().second;
    pending_.pop_back();
    p = p == 0 ? 0 : merged_.find(p);
    q = merged_.find(q);
    if (p == q) continue;
    if (p != 0 && lists_[p].size() > lists_[q].size()) std::swap(p, q);
    AttributeId escaped = kNone;
    switch (meet(p, q, escaped)) {
      case Meet::kOutOfWork:
        return false;
      case Meet::kClosed:
        continue;
      case Meet::kEscapes:
        break;
    }
    if (!(p != 0 ? mergeRows(p, q) : takeEscaped(q, escaped))) return false;
  }
  return true;
}

void StuckGrowth::certificate(std::vector<std::vector<AttributeId>>& sets,
                              std::vector<std::uint32_t>& owners,
                              std::vector<std::uint32_t>& rowSet) {
  std::vector<std::uint32_t> index(sets_.size(), kNone);
  sets.assign(1, {});
  for (AttributeId a = 0; a < columns_; ++a) {
    if (inGrowth_[a]) sets[0].push_back(a);
  }
  owners.assign(1, owner_[0]);
  index[0] = 0;
  rowSet.assign(record_.schemaCount(), 0);
  for (std::size_t s = 0; s < record_.schemaCount(); ++s) {
    const std::uint32_t row = schemaRow_[s] == 0 ? 0 : merged_.find(schemaRow_[s]);
    if (index[row] == kNone) {
      index[row] = static_cast<std::uint32_t>(sets.size());
      sets.push_back(std::move(lists_[row]));
      owners.push_back(owner_[row]);
    }
    rowSet[s] = index[row];
  }
}

}  // namespace

bool LosslessJoin::certifyStuckGrowth(std::span<const AttributeId> reached) {
  if (!closure_) closure_.emplace(record_);
  // A dependency with an empty left side makes every two rows agree somewhere: the chase decides.
  if (!closure_->freeRules().empty()) return false;
  assert(result_.rows == record_.schemaCount() && "one row per schema");
  StuckGrowth growth(record_, *closure_, result_.columns, reached);
  if (!growth.mendAll()) return false;
  growth.certificate(sets_, owners_, rowSet_);
  return true;
}

void LosslessJoin::chase(const std::vector<std::pair<std::size_t, std::vector<AttributeId>>>& grown,
                         bool hashedCells) {
  JoinTest& out = result_;
  chase_ = std::make_unique<Chase>(record_, out.memoryBound, hashedCells);
  for (const auto& [row, z] : grown) chase_->seed(row, z);
  const Chase::Outcome outcome = chase_->run();
  out.cells = chase_->cells();
  out.method = JoinMethod::kChase;
  if (outcome == Chase::Outcome::kOverBound) {
    out.method = JoinMethod::kOverBound;
    out.decided = false;
  } else if (outcome == Chase::Outcome::kLossless) {
    out.lossless = true;
    out.row = chase_->fullRow();
  }
}

std::vector<std::uint32_t> LosslessJoin::certificateRow(std::size_t row) {
  assert(row < result_.rows && "no such row");
  switch (result_.method) {
    case JoinMethod::kChase:
      return result_.lossless ? std::vector<std::uint32_t>{} : chase_->row(row);
    case JoinMethod::kClosures:
      return closureRow(row);
    case JoinMethod::kStuckGrowth: {
      // Schemas that share a row of the certificate share its symbols everywhere.
      const std::uint32_t set = rowSet_[row];
      std::vector<std::uint32_t> out(result_.columns, owners_[set] + 1);
      for (AttributeId a : sets_[set]) out[a] = 0;
      return out;
    }
    case JoinMethod::kNoSchemas:
    case JoinMethod::kUnheld:
    case JoinMethod::kGrowth:
    case JoinMethod::kOverBound:
      return {};
  }
  return {};
}

std::vector<std::uint32_t> LosslessJoin::closureRow(std::size_t row) {
  std::vector<std::uint32_t> out(result_.columns, static_cast<std::uint32_t>(row + 1));
  if (!closure_) closure_.emplace(record_);
  closure_->compute(record_.schemaIds(row));
  for (AttributeId a : closure_->members()) out[a] = 0;
  return out;
}

JoinTest decideLosslessJoin(const Decomposition& record, std::size_t memoryBound) {
  PreservationEngine engine(record);
  return LosslessJoin(record, engine, memoryBound).result();
}

}  // namespace fdp
