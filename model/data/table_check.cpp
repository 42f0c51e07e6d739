#include "model/data/table_check.h"

#include <cassert>
#include <limits>
#include <map>
#include <utility>

#include "model/core/name_table.h"

namespace fdp {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr int kEmptySet = -1;

// Numbers pairs of numbers densely: linear probing over a power-of-two array, half full at most.
// Nearly every look-up of a long table finds its pair, so the probe is short.
class PairNumbers {
 public:
  /// The pair's number, `next` when it is new.
  std::uint32_t numberOf(std::uint64_t pair, std::uint32_t next) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slotFor(pair);; slot = (slot + 1) & mask) {
      Slot& s = slots_[slot];
      if (s.number == kNone) {
        s = {pair, next};
        ++size_;
        return next;
      }
      if (s.pair == pair) return s.number;
    }
  }

 private:
  struct Slot {
    std::uint64_t pair = 0;
    std::uint32_t number = kNone;
  };
  std::size_t slotFor(std::uint64_t pair) const {
    return static_cast<std::size_t>((pair * 0x9e3779b97f4a7c15ULL) >> shift_);
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    shift_ = 64;
    for (std::size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
    size_ = 0;
    for (const Slot& s : old) {
      if (s.number != kNone) numberOf(s.pair, s.number);
    }
  }
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  int shift_ = 64;
};

// A set of columns in ascending order: one column, or a shorter set (its prefix) and one more.
struct TupleSet {
  int prefix = kEmptySet;
  std::uint32_t last = 0;
  PairNumbers numbers;  // (prefix tuple, last value) -> tuple, for two columns and more
  std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;  // tuple -> that pair
};

// The left-side tuples of one rule, each with the first row that had it.
struct Group {
  std::uint64_t rows = 0;
  std::uint64_t firstLine = 0;
  std::uint32_t firstRhs = 0;
  bool firstHasEmpty = false;
  bool disagrees = false;
};

struct RuleState {
  int lhs = kEmptySet;
  int rhs = kEmptySet;
  std::vector<Group> groups;  // by left-side tuple
  bool failed = false;
  std::uint64_t secondLine = 0;
  std::uint32_t lhsTuple = 0;            // of the first disagreement
  std::vector<std::uint32_t> secondRhs;  // the second row's values, one per right-side column
};

}  // namespace

struct TableCheck::State {
  EmptyFields empty = EmptyFields::kEqual;
  std::vector<ColumnRule> rules;
  std::vector<std::unique_ptr<NameTable>> values;  // by column, for the columns rules use
  std::vector<std::uint32_t> used;                 // those columns, ascending
  std::vector<TupleSet> sets;                      // every prefix before its longer sets
  std::map<std::vector<std::uint32_t>, int> setOf;
  std::vector<RuleState> ruleStates;
  // The row being taken.
  std::vector<std::uint32_t> valueOf;  // by column
  std::vector<char> isEmpty;           // by column
  std::vector<std::uint32_t> tupleOf;  // by set
  std::vector<char> hasEmpty;          // by set, under kDistinct

  int setFor(const std::vector<std::uint32_t>& columns) {
    if (columns.empty()) return kEmptySet;
    if (const auto it = setOf.find(columns); it != setOf.end()) return it->second;
    TupleSet set;
    set.last = columns.back();
    if (columns.size() > 1) set.prefix = setFor({columns.begin(), columns.end() - 1});
    sets.push_back(std::move(set));
    const int index = static_cast<int>(sets.size() - 1);
    setOf.emplace(columns, index);
    return index;
  }

  std::uint32_t tuple(int set) const { return set == kEmptySet ? 0 : tupleOf[set]; }
  bool tupleHasEmpty(int set) const { return set != kEmptySet && hasEmpty[set] != 0; }

  // The values of a tuple of `set`, one per column, in column order.
  void valuesOf(int set, std::uint32_t tuple, std::vector<std::uint32_t>& out) const {
    if (set == kEmptySet) return;
    const TupleSet& s = sets[set];
    if (s.prefix == kEmptySet) {
      out.push_back(tuple);
      return;
    }
    valuesOf(s.prefix, s.parts[tuple].first, out);
    out.push_back(s.parts[tuple].second);
  }
};

TableCheck::TableCheck(std::size_t columns, std::vector<ColumnRule> rules, EmptyFields empty)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.empty = empty;
  s.values.resize(columns);
  s.valueOf.assign(columns, 0);
  s.isEmpty.assign(columns, 0);
  for (const ColumnRule& rule : rules) {
    for (const std::vector<std::uint32_t>* side : {&rule.lhs, &rule.rhs}) {
      for (std::uint32_t c : *side) {
        assert(c < columns && "a rule names a column of the table");
        if (!s.values[c]) s.values[c] = std::make_unique<NameTable>();
      }
    }
    RuleState state;
    state.lhs = s.setFor(rule.lhs);
    state.rhs = s.setFor(rule.rhs);
    s.ruleStates.push_back(std::move(state));
  }
  for (std::uint32_t c = 0; c < columns; ++c) {
    if (s.values[c]) s.used.push_back(c);
  }
  s.tupleOf.assign(s.sets.size(), 0);
  s.hasEmpty.assign(s.sets.size(), 0);
  s.rules = std::move(rules);
}

TableCheck::~TableCheck() = default;

void TableCheck::addRow(std::span<const std::string_view> fields, std::uint64_t line) {
  State& s = *state_;
  assert(fields.size() == s.values.size() && "a row has a field per column");
  ++rows_;
  const bool distinct = s.empty == EmptyFields::kDistinct;
  for (std::uint32_t c : s.used) {
    s.valueOf[c] = s.values[c]->intern(fields[c]);
    s.isEmpty[c] = distinct && fields[c].empty() ? 1 : 0;
  }
  for (std::size_t i = 0; i < s.sets.size(); ++i) {
    TupleSet& set = s.sets[i];
    const std::uint32_t value = s.valueOf[set.last];
    if (set.prefix == kEmptySet) {
      s.tupleOf[i] = value;
      s.hasEmpty[i] = s.isEmpty[set.last];
      continue;
    }
    const std::uint32_t prefix = s.tupleOf[set.prefix];
    const auto next = static_cast<std::uint32_t>(set.parts.size());
    const std::uint32_t tuple = set.numbers.numberOf((std::uint64_t{prefix} << 32) | value, next);
    if (tuple == next) set.parts.emplace_back(prefix, value);
    s.tupleOf[i] = tuple;
    s.hasEmpty[i] = static_cast<char>(s.hasEmpty[set.prefix] | s.isEmpty[set.last]);
  }
  for (std::size_t r = 0; r < s.ruleStates.size(); ++r) {
    RuleState& rule = s.ruleStates[r];
    // An empty field on the left side agrees with no other row.
    if (s.tupleHasEmpty(rule.lhs)) continue;
    const std::uint32_t lhs = s.tuple(rule.lhs);
    if (lhs >= rule.groups.size()) rule.groups.resize(std::size_t{lhs} + 1);
    Group& group = rule.groups[lhs];
    const std::uint32_t rhs = s.tuple(rule.rhs);
    const bool rhsEmpty = s.tupleHasEmpty(rule.rhs);
    if (group.rows++ == 0) {
      group.firstLine = line;
      group.firstRhs = rhs;
      group.firstHasEmpty = rhsEmpty;
      continue;
    }
    if (group.disagrees || (rhs == group.firstRhs && !rhsEmpty && !group.firstHasEmpty)) continue;
    group.disagrees = true;
    if (rule.failed) continue;
    rule.failed = true;
    rule.secondLine = line;
    rule.lhsTuple = lhs;
    for (std::uint32_t c : s.rules[r].rhs) rule.secondRhs.push_back(s.valueOf[c]);
  }
}

std::vector<RuleVerdict> TableCheck::verdicts() const {
  const State& s = *state_;
  std::vector<RuleVerdict> verdicts;
  std::vector<std::uint32_t> lhsValues, rhsValues;
  for (std::size_t r = 0; r < s.ruleStates.size(); ++r) {
    const RuleState& rule = s.ruleStates[r];
    const ColumnRule& columns = s.rules[r];
    RuleVerdict verdict;
    verdict.holds = !rule.failed;
    for (const Group& group : rule.groups) {
      if (group.disagrees) verdict.rowsInvolved += group.rows;
    }
    if (rule.failed) {
      const Group& group = rule.groups[rule.lhsTuple];
      verdict.firstLine = group.firstLine;
      verdict.secondLine = rule.secondLine;
      lhsValues.clear();
      rhsValues.clear();
      s.valuesOf(rule.lhs, rule.lhsTuple, lhsValues);
      s.valuesOf(rule.rhs, group.firstRhs, rhsValues);
      for (std::size_t i = 0; i < columns.lhs.size(); ++i) {
        const std::string_view value = s.values[columns.lhs[i]]->name(lhsValues[i]);
        verdict.firstValues.push_back(value);
        verdict.secondValues.push_back(value);
      }
      for (std::size_t i = 0; i < columns.rhs.size(); ++i) {
        const NameTable& table = *s.values[columns.rhs[i]];
        verdict.firstValues.push_back(table.name(rhsValues[i]));
        verdict.secondValues.push_back(table.name(rule.secondRhs[i]));
      }
    }
    verdicts.push_back(std::move(verdict));
  }
  return verdicts;
}

}  // namespace fdp
