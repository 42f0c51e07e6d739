#include "model/join/stuck_growth.h"

#ifdef __EMSCRIPTEN__
#include <unordered_set>
#else
#include <absl/container/flat_hash_set.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <limits>
#include <utility>

#include "model/core/internal/union_find.h"

namespace fdp {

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

// Abseil is not built for WebAssembly; the page uses the standard set.
#ifdef __EMSCRIPTEN__
using NameSet = std::unordered_set<AttributeId>;
#else
using NameSet = absl::flat_hash_set<AttributeId>;
#endif

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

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
  StuckCertificate certificate();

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

StuckCertificate StuckGrowth::certificate() {
  StuckCertificate out;
  std::vector<std::uint32_t> index(sets_.size(), kNone);
  out.sets.assign(1, {});
  for (AttributeId a = 0; a < columns_; ++a) {
    if (inGrowth_[a]) out.sets[0].push_back(a);
  }
  out.owners.assign(1, owner_[0]);
  index[0] = 0;
  out.rowSet.assign(record_.schemaCount(), 0);
  for (std::size_t s = 0; s < record_.schemaCount(); ++s) {
    const std::uint32_t row = schemaRow_[s] == 0 ? 0 : merged_.find(schemaRow_[s]);
    if (index[row] == kNone) {
      index[row] = static_cast<std::uint32_t>(out.sets.size());
      out.sets.push_back(std::move(lists_[row]));
      out.owners.push_back(owner_[row]);
    }
    out.rowSet[s] = index[row];
  }
  assert(out.sets.size() == out.owners.size() && "one first schema per row");
  assert(std::all_of(out.sets.begin(), out.sets.end(),
                     [this](const auto& set) { return set.size() < columns_; }) &&
         "no row of the certificate holds every attribute");
  return out;
}

}  // namespace

std::optional<StuckCertificate> certifyStuckGrowth(const Decomposition& record,
                                                   ClosureEngine& closure,
                                                   std::span<const AttributeId> reached) {
  // A dependency with an empty left side makes every two rows agree somewhere: the chase decides.
  if (!closure.freeRules().empty()) return std::nullopt;
  StuckGrowth growth(record, closure, record.names().size(), reached);
  if (!growth.mendAll()) return std::nullopt;
  return growth.certificate();
}

}  // namespace fdp
