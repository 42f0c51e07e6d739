// chaseJoin: the chase with one union-find of symbols per column, kept sparse. A row holds its own
// unique symbol in every column outside its schema until a merge touches it, so only the symbols
// that some merge or schema involves get a node, and a dependency only looks at the rows that
// share a symbol in its rarest left-side column.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "model/explanation.h"

namespace fdp {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The node of each (column, row) cell that has one: open addressing over one flat array, which
// the chase's millions of look-ups need far more than a node-based map's generality.
class CellMap {
 public:
  std::uint32_t find(std::uint64_t key) const {
    if (slots_.empty()) return kNone;
    for (std::size_t slot = slotFor(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot].value == kNone) return kNone;
      if (slots_[slot].key == key) return slots_[slot].value;
    }
  }
  /// The value stored for key, storing `value` first when there is none.
  std::uint32_t findOrInsert(std::uint64_t key, std::uint32_t value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    for (std::size_t slot = slotFor(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot].value == kNone) {
        slots_[slot] = {key, value};
        ++size_;
        return value;
      }
      if (slots_[slot].key == key) return slots_[slot].value;
    }
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t value = kNone;
  };
  std::size_t slotFor(std::uint64_t key) const {
    key ^= key >> 31;
    key *= 0x9e3779b97f4a7c15ULL;
    return static_cast<std::size_t>(key >> 17) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
    old.swap(slots_);
    size_ = 0;
    for (const Slot& entry : old) {
      if (entry.value != kNone) findOrInsert(entry.key, entry.value);
    }
  }
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

class Chase {
 public:
  Chase(const Decomposition& record, std::size_t workLimit);
  JoinTest run();

 private:
  static std::uint64_t key(AttributeId column, std::uint32_t row) {
    return (std::uint64_t{column} << 32) | row;
  }
  std::uint32_t nodeAt(AttributeId column, std::uint32_t row) const;
  std::uint32_t ensureNode(AttributeId column, std::uint32_t row, bool distinguished);
  std::uint32_t find(std::uint32_t node);
  void unite(AttributeId column, std::uint32_t rowA, std::uint32_t rowB);
  void countDistinguished(std::uint32_t row);
  void apply(std::size_t dependency);
  void enqueueUsers(AttributeId column);

  bool overWorked() const { return work_ > workLimit_; }

  const Decomposition& record_;
  std::size_t workLimit_;
  std::size_t work_ = 0;
  std::size_t rows_;
  std::size_t columns_;
  // One node per symbol occurrence that a schema or a merge involves.
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> size_;
  std::vector<std::uint32_t> next_;  // circular list of a class's nodes
  std::vector<std::uint32_t> rowOf_;
  std::vector<char> distinguished_;  // meaningful at roots
  CellMap nodeOf_;
  std::vector<std::vector<std::uint32_t>> columnRows_;  // rows with a node in the column
  std::vector<std::size_t> distinguishedCount_;         // per row
  std::optional<std::size_t> fullRow_;
  // Dependencies to apply again when a column of their left side changes.
  std::vector<std::size_t> usesBegin_;
  std::vector<std::uint32_t> uses_;
  std::deque<std::uint32_t> queue_;
  std::vector<char> queued_;
  std::vector<std::uint32_t> candidates_;
  std::vector<std::uint32_t> keys_;
};

Chase::Chase(const Decomposition& record, std::size_t workLimit)
    : record_(record),
      workLimit_(workLimit),
      rows_(record.schemaCount()),
      columns_(record.names().size()),
      columnRows_(columns_),
      distinguishedCount_(rows_, 0),
      usesBegin_(columns_ + 1, 0),
      queued_(record.dependencyCount(), 0) {
  std::vector<std::uint32_t> columnRoot(columns_, kNone);
  for (std::size_t s = 0; s < rows_; ++s) {
    const auto row = static_cast<std::uint32_t>(s);
    for (AttributeId a : record.schemaIds(s)) {
      const std::uint32_t node = ensureNode(a, row, true);
      if (columnRoot[a] == kNone) {
        columnRoot[a] = node;
      } else {
        // All distinguished symbols of a column are one symbol.
        parent_[node] = columnRoot[a];
        ++size_[columnRoot[a]];
        std::swap(next_[node], next_[columnRoot[a]]);
      }
    }
    distinguishedCount_[s] = record.schemaIds(s).size();
    if (!fullRow_ && distinguishedCount_[s] == columns_) fullRow_ = s;
  }
  const std::size_t count = record.dependencyCount();
  for (std::size_t d = 0; d < count; ++d) {
    for (AttributeId a : record.lhsIds(d)) ++usesBegin_[a + 1];
  }
  std::partial_sum(usesBegin_.begin(), usesBegin_.end(), usesBegin_.begin());
  uses_.resize(usesBegin_.back());
  std::vector<std::size_t> fill(usesBegin_.begin(), usesBegin_.end() - 1);
  for (std::size_t d = 0; d < count; ++d) {
    for (AttributeId a : record.lhsIds(d)) uses_[fill[a]++] = static_cast<std::uint32_t>(d);
  }
}

std::uint32_t Chase::nodeAt(AttributeId column, std::uint32_t row) const {
  return nodeOf_.find(key(column, row));
}

std::uint32_t Chase::ensureNode(AttributeId column, std::uint32_t row, bool distinguished) {
  const auto fresh = static_cast<std::uint32_t>(parent_.size());
  const std::uint32_t node = nodeOf_.findOrInsert(key(column, row), fresh);
  if (node != fresh) return node;
  ++work_;
  parent_.push_back(node);
  size_.push_back(1);
  next_.push_back(node);
  rowOf_.push_back(row);
  distinguished_.push_back(distinguished ? 1 : 0);
  columnRows_[column].push_back(row);
  return node;
}

std::uint32_t Chase::find(std::uint32_t node) {
  while (parent_[node] != node) {
    parent_[node] = parent_[parent_[node]];
    node = parent_[node];
  }
  return node;
}

void Chase::countDistinguished(std::uint32_t row) {
  if (++distinguishedCount_[row] == columns_ && !fullRow_) fullRow_ = row;
}

void Chase::enqueueUsers(AttributeId column) {
  for (std::size_t u = usesBegin_[column]; u < usesBegin_[column + 1]; ++u) {
    if (!queued_[uses_[u]]) {
      queued_[uses_[u]] = 1;
      queue_.push_back(uses_[u]);
    }
  }
}

void Chase::unite(AttributeId column, std::uint32_t rowA, std::uint32_t rowB) {
  std::uint32_t a = find(ensureNode(column, rowA, false));
  std::uint32_t b = find(ensureNode(column, rowB, false));
  if (a == b) return;
  if (size_[a] < size_[b]) std::swap(a, b);
  if (distinguished_[a] != distinguished_[b]) {
    // Every row of the other class now holds the distinguished symbol here.
    const std::uint32_t plain = distinguished_[a] ? b : a;
    std::uint32_t node = plain;
    do {
      countDistinguished(rowOf_[node]);
      node = next_[node];
    } while (node != plain);
    distinguished_[a] = 1;
  }
  parent_[b] = a;
  size_[a] += size_[b];
  std::swap(next_[a], next_[b]);
  enqueueUsers(column);
}

void Chase::apply(std::size_t dependency) {
  const auto lhs = record_.lhsIds(dependency);
  const auto rhs = record_.rhsIds(dependency);
  candidates_.clear();
  if (lhs.empty()) {
    for (std::uint32_t r = 0; r < rows_; ++r) candidates_.push_back(r);
  } else {
    const AttributeId rarest =
        *std::min_element(lhs.begin(), lhs.end(), [this](AttributeId x, AttributeId y) {
          return columnRows_[x].size() < columnRows_[y].size();
        });
    // A row without a node in a column holds a symbol no other row has.
    if (columnRows_[rarest].size() < 2) return;
    candidates_ = columnRows_[rarest];
  }
  keys_.clear();
  std::size_t kept = 0;
  work_ += candidates_.size();
  if (overWorked()) return;
  for (std::uint32_t row : candidates_) {
    const std::size_t mark = keys_.size();
    bool shared = true;
    for (AttributeId x : lhs) {
      const std::uint32_t node = nodeAt(x, row);
      if (node == kNone) {
        shared = false;
        break;
      }
      keys_.push_back(find(node));
    }
    if (!shared) {
      keys_.resize(mark);
      continue;
    }
    candidates_[kept++] = row;
  }
  if (kept < 2) return;
  // Merging right-side columns never changes a left-side symbol of these rows: a column on both
  // sides already agrees within each group. So the keys stay valid while we merge.
  std::unordered_map<std::string_view, std::uint32_t> groups;
  groups.reserve(kept);
  const auto* bytes = reinterpret_cast<const char*>(keys_.data());
  const std::size_t width = lhs.size() * sizeof(std::uint32_t);
  for (std::size_t i = 0; i < kept; ++i) {
    const auto [group, fresh] =
        groups.try_emplace(std::string_view(bytes + i * width, width), candidates_[i]);
    if (fresh) continue;
    for (AttributeId y : rhs) {
      unite(y, group->second, candidates_[i]);
      if (fullRow_ || overWorked()) return;
    }
  }
}

JoinTest Chase::run() {
  for (std::size_t d = 0; d < record_.dependencyCount() && !fullRow_; ++d) {
    queued_[d] = 1;
    queue_.push_back(static_cast<std::uint32_t>(d));
  }
  while (!queue_.empty() && !fullRow_ && !overWorked()) {
    const std::uint32_t d = queue_.front();
    queue_.pop_front();
    queued_[d] = 0;
    apply(d);
  }
  JoinTest result;
  result.rows = rows_;
  result.columns = columns_;
  result.lossless = fullRow_.has_value();
  // A full row settles the answer even past the limit; otherwise the limit leaves it open.
  if (!result.lossless && overWorked()) {
    result.decided = false;
    return result;
  }
  if (result.lossless) {
    result.row = *fullRow_;
    return result;
  }
  if (rows_ > kShownTableSize || columns_ > kShownTableSize) return result;
  const NameTable& names = record_.names();
  std::vector<AttributeId> byName(columns_);
  std::iota(byName.begin(), byName.end(), AttributeId{0});
  std::sort(byName.begin(), byName.end(),
            [&names](AttributeId a, AttributeId b) { return names.less(a, b); });
  for (std::uint32_t r = 0; r < rows_; ++r) {
    std::vector<std::uint32_t>& line = result.table.emplace_back();
    for (AttributeId c : byName) {
      const std::uint32_t node = nodeAt(c, r);
      if (node == kNone) {
        line.push_back(r + 1);
        continue;
      }
      const std::uint32_t root = find(node);
      if (distinguished_[root]) {
        line.push_back(0);
        continue;
      }
      std::uint32_t first = r;
      std::uint32_t member = root;
      do {
        first = std::min(first, rowOf_[member]);
        member = next_[member];
      } while (member != root);
      line.push_back(first + 1);
    }
  }
  return result;
}

}  // namespace

std::size_t chaseWorkLimit(const Decomposition& record) {
  std::size_t size = record.schemaCount() + record.names().size();
  for (std::size_t s = 0; s < record.schemaCount(); ++s) size += record.schemaIds(s).size();
  for (std::size_t d = 0; d < record.dependencyCount(); ++d) {
    size += record.lhsIds(d).size() + record.rhsIds(d).size();
  }
  return (std::size_t{1} << 16) + size / 2;
}

JoinTest chaseJoin(const Decomposition& record, std::size_t workLimit) {
  return Chase(record, workLimit).run();
}

}  // namespace fdp
