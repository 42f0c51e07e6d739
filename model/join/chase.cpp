#include "model/join/chase.h"

#include <algorithm>
#include <cassert>
#include <numeric>

#include "model/core/dependency_list.h"
#include "model/core/internal/stamped_set.h"

namespace fdp {
namespace {

// Counted from the entries, not from the table's own capacity, so that the bound stops the
// chase at the same cell whichever table holds it: the page must say what the program says.
// An open table holds between 8/7 and 16/7 slots per entry; count two.
std::size_t tableBytes(const Chase::CellTable& table) {
  return table.size() * 2 * (sizeof(Chase::CellTable::value_type) + 1);
}

std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
  h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h *= 0xbf58476d1ce4e5b9ULL;
  return h ^ (h >> 31);
}

}  // namespace

Chase::Chase(const Decomposition& record, std::size_t memoryBound, bool hashedCells,
             ChaseSteps* steps)
    : memoryBound_(memoryBound),
      rows_(static_cast<std::uint32_t>(record.schemaCount())),
      columns_(record.names().size()),
      steps_(steps),
      distinguishedClass_(columns_, kNone),
      columnRows_(columns_),
      distinguishedCount_(rows_, 0) {
  if (steps_ != nullptr) {
    steps_->listed = rows_ <= ChaseSteps::kMaxListed && columns_ <= ChaseSteps::kMaxListed;
  }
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

bool Chase::unite(AttributeId column, std::uint32_t rowA, std::uint32_t rowB) {
  const std::uint32_t a = ensureNode(column, rowA);
  const std::uint32_t b = ensureNode(column, rowB);
  const bool apart = classOf_[a] != classOf_[b];
  uniteClasses(classOf_[a], classOf_[b]);
  return apart;
}

// One application per pair of rows a rule equates: opened at its first column that changes.
void Chase::noteEquated(std::uint32_t rule, std::uint32_t rowA, std::uint32_t rowB,
                        AttributeId column, bool& noted) {
  if (!noted) {
    noted = true;
    ++steps_->applications;
    if (steps_->listed) {
      steps_->list.push_back(
          {std::vector<AttributeId>(ruleLhs_[rule].begin(), ruleLhs_[rule].end()),
           std::min(rowA, rowB),
           std::max(rowA, rowB),
           {}});
    }
  }
  if (steps_->listed) steps_->list.back().equated.push_back(column);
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
      bool noted = false;
      for (std::size_t i = ruleRhsBegin_[rule]; i < ruleRhsBegin_[rule + 1]; ++i) {
        if (unite(ruleRhs_[i], other, row) && steps_ != nullptr) {
          noteEquated(rule, other, row, ruleRhs_[i], noted);
        }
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
      bool noted = false;
      for (std::size_t i = ruleRhsBegin_[q]; i < ruleRhsBegin_[q + 1]; ++i) {
        if (unite(ruleRhs_[i], 0, r) && steps_ != nullptr) noteEquated(q, 0, r, ruleRhs_[i], noted);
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

}  // namespace fdp
