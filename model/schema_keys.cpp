#include "model/schema_keys.h"

#include <algorithm>
#include <bit>

namespace fdp {
namespace {

// The minimal sets meeting every edge so far, kept minimal as each edge is added: a set that
// already meets the new edge stays; one that misses it grows by one name of the edge, and the
// grown set is minimal unless a set that stayed lies inside it.
class Transversals {
 public:
  explicit Transversals(std::size_t names) : names_(names), sets_{0} {}
  const std::vector<SchemaMask>& sets() const { return sets_; }

  /// False when the budget ran out. Each set made is charged as much as the tests it will need,
  /// so the sets kept stay within the budget's measure in memory too.
  /// The sets new in the list go to `made`, ascending.
  bool add(SchemaMask edge, WorkBudget& budget, std::vector<SchemaMask>& made) {
    made.clear();
    if (!budget.spend(sets_.size())) return false;
    std::vector<SchemaMask> meeting, grown;
    for (SchemaMask t : sets_) (t & edge ? meeting : grown).push_back(t);
    std::vector<SchemaMask> next = meeting;
    const auto width = static_cast<std::uint64_t>(std::popcount(edge));
    for (SchemaMask t : grown) {
      if (!budget.spend(width * (meeting.size() + names_))) return false;
      for (SchemaMask rest = edge; rest != 0; rest &= rest - 1) {
        const SchemaMask candidate = t | (rest & (~rest + 1));
        const bool covered = std::any_of(meeting.begin(), meeting.end(), [candidate](SchemaMask m) {
          return (m & ~candidate) == 0;
        });
        if (!covered) made.push_back(candidate);
      }
    }
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    next.insert(next.end(), made.begin(), made.end());
    sets_.swap(next);
    return true;
  }

 private:
  std::size_t names_;
  std::vector<SchemaMask> sets_;
};

}  // namespace

SchemaMask closureBound(SchemaMask x, const std::vector<SchemaMask>& alone, SchemaMask closed) {
  SchemaMask bound = x | closed, expanded = closed;
  for (SchemaMask next = bound & ~expanded; next != 0; next = bound & ~expanded) {
    const int i = std::countr_zero(next);
    expanded |= SchemaMask{1} << i;
    bound |= alone[static_cast<std::size_t>(i)];
  }
  return bound;
}

SchemaKeySearch findSchemaKeys(std::size_t size, SchemaClosure& closure, WorkBudget& budget) {
  SchemaKeySearch search;
  const SchemaMask all = size == kMaxMaskedNames ? ~SchemaMask{0} : (SchemaMask{1} << size) - 1;
  std::vector<SchemaMask> alone(size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::optional<SchemaMask> closed = closure.close(SchemaMask{1} << i);
    if (!closed) return search;
    alone[i] = *closed;
  }
  search.alone = alone;
  // Most superkey tests pass on the names' own closures alone, or on a key found inside them;
  // false leaves it open. Nothing once the budget has run out.
  const auto knownSuperkey = [&](SchemaMask x, SchemaMask closed) -> std::optional<bool> {
    const SchemaMask bound = closureBound(x, alone, closed);
    if (!budget.spend(1 + (bound == all ? 0 : search.keys.size()))) return std::nullopt;
    return bound == all || std::any_of(search.keys.begin(), search.keys.end(),
                                       [bound](SchemaMask key) { return (key & ~bound) == 0; });
  };

  Transversals transversals(size);
  // The minimal transversals not yet known to be keys; a key stays a transversal for good.
  std::vector<SchemaMask> pending{0}, made, next;
  // A minimal transversal that is a superkey is a key: each smaller set misses some complement,
  // so lies inside a non-superkey. One that is not grows, name by name in schema order, into a
  // new maximal non-superkey. When every minimal transversal is a key, no maximal non-superkey is
  // missing (it would hold a transversal, so be a superkey), and the keys are all found.
  for (;;) {
    std::optional<SchemaMask> fresh;
    std::size_t at = 0;
    for (; at < pending.size(); ++at) {
      const SchemaMask t = pending[at];
      const std::optional<bool> known = knownSuperkey(t, 0);
      if (!known) return search;
      std::optional<SchemaMask> closed = all;
      if (!*known) closed = closure.close(t);
      if (!closed) return search;
      if (*closed != all) {
        fresh = *closed;
        break;
      }
      search.keys.push_back(t);
    }
    if (!fresh) break;
    SchemaMask grown = *fresh;
    for (std::size_t i = 0; i < size; ++i) {
      const SchemaMask name = SchemaMask{1} << i;
      if (grown & name) continue;
      const std::optional<bool> known = knownSuperkey(name, grown);
      if (!known) return search;
      if (*known) continue;
      const std::optional<SchemaMask> closed = closure.closeWith(grown, i);
      if (!closed) return search;
      if (*closed != all) grown = *closed;
    }
    search.maximalNonSuperkeys.push_back(grown);
    const SchemaMask edge = all & ~grown;
    if (!transversals.add(edge, budget, made)) return search;
    // Those left untested stay if they meet the new edge; the rest grew into `made`.
    next.clear();
    for (std::size_t i = at; i < pending.size(); ++i) {
      if (pending[i] & edge) next.push_back(pending[i]);
    }
    if (!budget.spend(pending.size() - at)) return search;
    next.insert(next.end(), made.begin(), made.end());
    std::sort(next.begin(), next.end());
    pending.swap(next);
  }
  search.complete = true;
  std::sort(search.keys.begin(), search.keys.end());
  return search;
}

}  // namespace fdp
