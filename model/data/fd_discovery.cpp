#include "model/data/fd_discovery.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <numeric>
#include <unordered_set>

#include "model/core/name_table.h"

namespace fdp {

struct TableNumbering::State {
  EmptyFields empty = EmptyFields::kEqual;
  std::vector<NameTable> values;                  // by column
  std::vector<std::vector<std::uint32_t>> dense;  // by column: value id -> number
  NumberedTable table;
};

TableNumbering::TableNumbering(std::size_t columns, EmptyFields empty)
    : state_(std::make_unique<State>()) {
  state_->empty = empty;
  state_->values.resize(columns);
  state_->dense.resize(columns);
  state_->table.values.resize(columns);
  state_->table.distinct.assign(columns, 0);
}

TableNumbering::~TableNumbering() = default;

void TableNumbering::addRow(const std::string_view* fields) {
  State& s = *state_;
  for (std::size_t c = 0; c < s.values.size(); ++c) {
    std::uint32_t& next = s.table.distinct[c];
    std::uint32_t number = 0;
    if (fields[c].empty() && s.empty == EmptyFields::kDistinct) {
      number = next++;
    } else {
      const AttributeId id = s.values[c].intern(fields[c]);
      if (id == s.dense[c].size()) s.dense[c].push_back(next++);
      number = s.dense[c][id];
    }
    s.table.values[c].push_back(number);
  }
  ++s.table.rows;
}

NumberedTable TableNumbering::take() {
  NumberedTable out = std::move(state_->table);
  const std::size_t columns = state_->values.size();
  *state_ = State{};
  state_->table.values.resize(columns);
  state_->table.distinct.assign(columns, 0);
  return out;
}

namespace {

using Mask = std::uint64_t;

Mask bit(std::size_t c) { return Mask{1} << c; }

// A column's rows grouped by value, groups of one row left out.
struct Index {
  std::vector<std::uint32_t> rows;  // group after group
  std::vector<std::uint32_t> ends;  // where each group ends in rows
  std::size_t covered() const { return rows.size(); }
};

Index indexOf(const std::vector<std::uint32_t>& values, std::uint32_t distinct) {
  std::vector<std::uint32_t> count(distinct + 1, 0);
  for (std::uint32_t v : values) ++count[v + 1];
  std::vector<std::uint32_t> start(distinct + 1, 0);
  std::partial_sum(count.begin(), count.end(), start.begin());
  std::vector<std::uint32_t> sorted(values.size());
  std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
  for (std::uint32_t r = 0; r < values.size(); ++r) sorted[at[values[r]]++] = r;
  Index index;
  for (std::uint32_t v = 0; v < distinct; ++v) {
    if (count[v + 1] < 2) continue;
    index.rows.insert(index.rows.end(), sorted.begin() + start[v], sorted.begin() + start[v + 1]);
    index.ends.push_back(static_cast<std::uint32_t>(index.rows.size()));
  }
  return index;
}

// The first row of each key within one group of rows: open addressing over a power-of-two
// array of about twice the group's size, its slots stamped by the group so that starting a group
// clears nothing.
class FirstRowOfKey {
 public:
  void start(std::size_t rows) {
    std::size_t size = 16;
    while (size < 2 * rows) size *= 2;
    if (size > slots_.size()) slots_.assign(size, Slot{});
    mask_ = size - 1;
    if (++stamp_ == 0) {
      // Past 2^32 groups: the stamps start again over a cleared array.
      std::fill(slots_.begin(), slots_.end(), Slot{});
      stamp_ = 1;
    }
  }
  /// The first row given with `key` since start(), `row` when there was none.
  std::uint32_t firstRow(std::uint64_t key, std::uint32_t row) {
    for (std::size_t i = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> 32) & mask_;;
         i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.stamp != stamp_) {
        slot = {key, row, stamp_};
        return row;
      }
      if (slot.key == key) return slot.row;
    }
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t row = 0;
    std::uint32_t stamp = 0;
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::uint32_t stamp_ = 0;
};

class Search {
 public:
  Search(const NumberedTable& table, std::uint64_t budget)
      : table_(table), columns_(table.values.size()), budget_(budget) {
    all_ = columns_ == 64 ? ~Mask{0} : bit(columns_) - 1;
    for (std::size_t c = 0; c < columns_; ++c) {
      indexes_.push_back(indexOf(table.values[c], table.distinct[c]));
    }
    if (std::all_of(table.distinct.begin(), table.distinct.end(),
                    [](std::uint32_t d) { return d <= 256; })) {
      narrow_.resize(columns_);
      for (std::size_t c = 0; c < columns_; ++c) {
        narrow_[c].assign(table.values[c].begin(), table.values[c].end());
      }
    }
  }

  Discovery run() {
    Discovery out;
    out.complete.assign(columns_, 0);
    sample();
    for (std::size_t a = 0; a < columns_; ++a) {
      std::vector<Mask> cover;
      if (!coverFor(a, cover)) {
        out.decided = false;
        break;
      }
      std::sort(cover.begin(), cover.end(), [](Mask x, Mask y) { return lexLess(x, y); });
      for (Mask x : cover) {
        FoundDependency d;
        for (Mask m = x; m != 0; m &= m - 1) {
          d.lhs.push_back(static_cast<std::uint32_t>(std::countr_zero(m)));
        }
        d.rhs = static_cast<std::uint32_t>(a);
        out.dependencies.push_back(std::move(d));
      }
      out.complete[a] = 1;
    }
    out.steps = steps_;
    out.pairsCompared = pairs_;
    out.candidatesChecked = checked_;
    return out;
  }

 private:
  // Column numbers ascending, compared as sequences.
  static bool lexLess(Mask x, Mask y) {
    while (x != 0 && y != 0) {
      const int cx = std::countr_zero(x), cy = std::countr_zero(y);
      if (cx != cy) return cx < cy;
      x &= x - 1;
      y &= y - 1;
    }
    return x == 0 && y != 0;
  }

  Mask agreeSet(std::uint32_t r, std::uint32_t s) {
    ++pairs_;
    Mask m = 0;
    if (!narrow_.empty()) {
      for (std::size_t c = 0; c < columns_; ++c) {
        if (narrow_[c][r] == narrow_[c][s]) m |= bit(c);
      }
      return m;
    }
    for (std::size_t c = 0; c < columns_; ++c) {
      if (table_.values[c][r] == table_.values[c][s]) m |= bit(c);
    }
    return m;
  }

  void remember(Mask agree) {
    if (agree != all_ && seen_.insert(agree).second) agrees_.push_back(agree);
  }

  // Neighbours within each group of each column: pairs that agree somewhere, so that their agree
  // sets rule out many left sides at once.
  void sample() {
    for (const Index& index : indexes_) {
      std::uint32_t begin = 0;
      for (std::uint32_t end : index.ends) {
        for (std::uint32_t i = begin; i + 1 < end; ++i) {
          remember(agreeSet(index.rows[i], index.rows[i + 1]));
        }
        begin = end;
      }
    }
  }

  // Adds a difference set to an antichain of hitting sets, keeping it the minimal hitting sets.
  // A set that misses `d` grows by each column of d; a grown set is dropped when it contains a
  // set that already hits d (no other set can be inside it, the old sets being an antichain).
  void refine(std::vector<Mask>& cover, std::vector<char>& holds, Mask d) {
    std::vector<Mask> hit, miss;
    std::vector<char> hitHolds;
    for (std::size_t i = 0; i < cover.size(); ++i) {
      if ((cover[i] & d) != 0) {
        hit.push_back(cover[i]);
        hitHolds.push_back(holds[i]);
      } else {
        assert(holds[i] == 0 && "a left side that holds hits every difference set");
        miss.push_back(cover[i]);
      }
    }
    const std::size_t kept = hit.size();
    for (Mask y : miss) {
      for (Mask m = d; m != 0; m &= m - 1) {
        const Mask z = y | (m & (~m + 1));
        ++steps_;
        bool minimal = true;
        for (std::size_t h = 0; h < kept && minimal; ++h) minimal = (hit[h] & ~z) != 0;
        if (minimal) {
          hit.push_back(z);
          hitHolds.push_back(0);
        }
      }
    }
    cover = std::move(hit);
    holds = std::move(hitHolds);
  }

  Mask differenceOf(Mask agree, std::size_t a) const { return all_ & ~agree & ~bit(a); }

  // Checks lhs->a over the groups of lhs's column with the fewest rows in groups. Within each
  // group, rows equal on the other left-side columns must be equal on a. The refuting pairs'
  // agree sets go to `found`, one per group at most.
  bool check(Mask lhs, std::size_t a, std::vector<Mask>& found) {
    ++checked_;
    const std::vector<std::uint32_t>& rhs = table_.values[a];
    if (lhs == 0) {
      steps_ += table_.rows;
      for (std::uint32_t r = 1; r < table_.rows; ++r) {
        if (rhs[r] != rhs[0]) {
          found.push_back(agreeSet(0, r));
          return false;
        }
      }
      return true;
    }
    std::size_t pivot = 0;
    std::size_t fewest = SIZE_MAX;
    for (Mask m = lhs; m != 0; m &= m - 1) {
      const auto c = static_cast<std::size_t>(std::countr_zero(m));
      if (indexes_[c].covered() < fewest) {
        fewest = indexes_[c].covered();
        pivot = c;
      }
    }
    std::vector<const std::vector<std::uint32_t>*> others;
    // The other columns' values as one number, digit by digit, when their ranges multiply
    // within a word; else rows are compared column by column.
    bool radix = true;
    std::vector<std::uint64_t> weight;
    std::uint64_t range = 1;
    for (Mask m = lhs & ~bit(pivot); m != 0; m &= m - 1) {
      const auto c = static_cast<std::size_t>(std::countr_zero(m));
      others.push_back(&table_.values[c]);
      const std::uint64_t d = std::max<std::uint64_t>(table_.distinct[c], 1);
      weight.push_back(range);
      radix = radix && range <= UINT64_MAX / d;
      if (radix) range *= d;
    }
    const Index& index = indexes_[pivot];
    steps_ += index.covered();
    bool holds = true;
    std::uint32_t begin = 0;
    if (radix && others.empty()) {
      // One column: every row of a group must agree with its neighbour.
      for (std::uint32_t end : index.ends) {
        for (std::uint32_t i = begin + 1; i < end; ++i) {
          if (rhs[index.rows[i]] != rhs[index.rows[i - 1]]) {
            found.push_back(agreeSet(index.rows[i - 1], index.rows[i]));
            holds = false;
            break;
          }
        }
        begin = end;
        if (found.size() >= kRefutationsPerCheck) break;
      }
      return holds;
    }
    if (radix && !narrow_.empty()) {
      std::vector<const std::uint8_t*> narrowOthers;
      narrowOthers.reserve(others.size());
      for (Mask m = lhs & ~bit(pivot); m != 0; m &= m - 1) {
        narrowOthers.push_back(narrow_[static_cast<std::size_t>(std::countr_zero(m))].data());
      }
      return checkKeyed(index, narrowOthers, narrow_[a].data(), weight, found);
    }
    if (radix) {
      std::vector<const std::uint32_t*> wideOthers;
      wideOthers.reserve(others.size());
      for (const auto* column : others) wideOthers.push_back(column->data());
      return checkKeyed(index, wideOthers, rhs.data(), weight, found);
    }
    const auto sameLhs = [&](std::uint32_t r, std::uint32_t s) {
      for (const auto* column : others) {
        if ((*column)[r] != (*column)[s]) return false;
      }
      return true;
    };
    const auto lhsLess = [&](std::uint32_t r, std::uint32_t s) {
      for (const auto* column : others) {
        if ((*column)[r] != (*column)[s]) return (*column)[r] < (*column)[s];
      }
      return rhs[r] < rhs[s];
    };
    std::vector<std::uint32_t> group;
    for (std::uint32_t end : index.ends) {
      group.assign(index.rows.begin() + begin, index.rows.begin() + end);
      begin = end;
      std::sort(group.begin(), group.end(), lhsLess);
      for (std::size_t i = 1; i < group.size(); ++i) {
        if (rhs[group[i]] != rhs[group[i - 1]] && sameLhs(group[i], group[i - 1])) {
          found.push_back(agreeSet(group[i - 1], group[i]));
          holds = false;
          break;
        }
      }
      if (found.size() >= kRefutationsPerCheck) break;
    }
    return holds;
  }

  // Each group's rows by the key of their other left-side values, in a hash table of the group's
  // size: the first row of each key, and a later row of that key with another value of a
  // refutes. Linear in the rows, where sorting the groups grew faster than the table.
  template <class Cell>
  bool checkKeyed(const Index& index, const std::vector<const Cell*>& others, const Cell* rhs,
                  const std::vector<std::uint64_t>& weight, std::vector<Mask>& found) {
    bool holds = true;
    std::uint32_t begin = 0;
    for (std::uint32_t end : index.ends) {
      firstOfKey_.start(end - begin);
      for (std::uint32_t i = begin; i < end; ++i) {
        const std::uint32_t r = index.rows[i];
        std::uint64_t key = 0;
        for (std::size_t k = 0; k < others.size(); ++k) key += others[k][r] * weight[k];
        const std::uint32_t first = firstOfKey_.firstRow(key, r);
        if (rhs[first] != rhs[r]) {
          found.push_back(agreeSet(first, r));
          holds = false;
          break;
        }
      }
      begin = end;
      if (found.size() >= kRefutationsPerCheck) break;
    }
    return holds;
  }

  // The minimal left sides of a, or false when the budget ran out first.
  bool coverFor(std::size_t a, std::vector<Mask>& cover) {
    cover.assign(1, 0);
    std::vector<char> holds(1, 0);
    // Smaller difference sets first: they cut the most candidates.
    std::vector<Mask> differences;
    for (Mask agree : agrees_) {
      if ((agree & bit(a)) == 0) differences.push_back(differenceOf(agree, a));
    }
    std::sort(differences.begin(), differences.end(), [](Mask x, Mask y) {
      const int px = std::popcount(x), py = std::popcount(y);
      return px != py ? px < py : x < y;
    });
    differences.erase(std::unique(differences.begin(), differences.end()), differences.end());
    for (Mask d : differences) {
      refine(cover, holds, d);
      if (steps_ > budget_) return false;
    }
    std::vector<Mask> found;
    for (bool open = true; open;) {
      open = false;
      for (std::size_t i = 0; i < cover.size(); ++i) {
        if (holds[i] != 0) continue;
        found.clear();
        if (check(cover[i], a, found)) {
          holds[i] = 1;
        } else {
          for (Mask agree : found) {
            remember(agree);
            refine(cover, holds, differenceOf(agree, a));
          }
          open = true;
        }
        if (steps_ > budget_) return false;
        if (open) break;  // the cover changed under i
      }
    }
    return true;
  }

  static constexpr std::size_t kRefutationsPerCheck = 64;

  const NumberedTable& table_;
  std::size_t columns_;
  std::uint64_t budget_;
  Mask all_ = 0;
  std::vector<Index> indexes_;
  // The values again in a byte each, when every column has at most 256: the checks read columns
  // row after row, and once the table outgrows the caches they wait on memory.
  std::vector<std::vector<std::uint8_t>> narrow_;
  FirstRowOfKey firstOfKey_;
  std::vector<Mask> agrees_;  // every agree set found, in the order found
  std::unordered_set<Mask> seen_;
  std::uint64_t steps_ = 0;
  std::uint64_t pairs_ = 0;
  std::uint64_t checked_ = 0;
};

}  // namespace

Discovery discoverDependencies(const NumberedTable& table, std::uint64_t budget) {
  assert(table.values.size() <= kMaxDiscoveryColumns && "column sets are one word");
  return Search(table, budget).run();
}

}  // namespace fdp
