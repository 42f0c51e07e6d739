#include "model/design/schema_keys.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace fdp {
namespace {

// The minimal sets meeting every edge so far, kept minimal as each edge is added: a set that
// already meets the new edge stays; one that misses it grows by one name of the edge, and the
// grown set is minimal unless a set that stayed lies inside it.
template <std::size_t Words>
class Transversals {
 public:
  using Set = SchemaSet<Words>;
  explicit Transversals(std::size_t names) : names_(names), sets_{Set{}} {}

  /// False when the budget ran out. Each set made is charged as much as the tests it will need,
  /// so the sets kept stay within the budget's measure in memory too. The sets new in the list
  /// go to `made`, ascending.
  bool add(const Set& edge, WorkBudget& budget, std::vector<Set>& made) {
    assert(!edge.empty() && "a maximal non-superkey leaves some name out");
    made.clear();
    if (!budget.spend(sets_.size())) return false;
    std::vector<Set> meeting, grown;
    for (const Set& t : sets_) (t.intersects(edge) ? meeting : grown).push_back(t);
    std::vector<Set> next = meeting;
    const std::uint64_t width = edge.size();
    for (const Set& t : grown) {
      if (!budget.spend(width * (meeting.size() + names_))) return false;
      edge.forEach([&](std::size_t e) {
        const Set candidate = t | Set::single(e);
        const bool covered =
            std::any_of(meeting.begin(), meeting.end(),
                        [&candidate](const Set& m) { return m.isSubsetOf(candidate); });
        if (!covered) made.push_back(candidate);
      });
    }
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end()), made.end());
    next.insert(next.end(), made.begin(), made.end());
    sets_.swap(next);
    return true;
  }

 private:
  std::size_t names_;
  std::vector<Set> sets_;
};

}  // namespace

template <std::size_t Words>
SchemaSet<Words> closureBound(const SchemaSet<Words>& x, const std::vector<SchemaSet<Words>>& alone,
                              const SchemaSet<Words>& closed) {
  assert((x | closed).isSubsetOf(SchemaSet<Words>::first(alone.size())) &&
         "every name has its own closure");
  SchemaSet<Words> bound = x | closed, expanded = closed;
  for (SchemaSet<Words> next = bound - expanded; !next.empty(); next = bound - expanded) {
    const std::size_t i = next.lowest();
    expanded |= SchemaSet<Words>::single(i);
    bound |= alone[i];
  }
  return bound;
}

template <std::size_t Words>
SchemaKeySearch<Words> findSchemaKeys(std::size_t size, SchemaClosure<Words>& closure,
                                      WorkBudget& budget) {
  using Set = SchemaSet<Words>;
  assert(size <= Set::kCapacity && "the schema fits the sets");
  SchemaKeySearch<Words> search;
  const Set all = Set::first(size);
  std::vector<Set> closures(size);
  for (std::size_t i = 0; i < size; ++i) {
    const std::optional<Set> closed = closure.close(Set::single(i));
    if (!closed) return search;
    assert(closed->contains(i) && closed->isSubsetOf(all) &&
           "a closure in the schema holds its start");
    closures[i] = *closed;
  }
  search.alone = std::move(closures);
  const std::vector<Set>& alone = search.alone;
  // Most superkey tests pass on the names' own closures alone, or on a key found inside them;
  // false leaves it open. Nothing once the budget has run out.
  const auto knownSuperkey = [&](const Set& x, const Set& closed) -> std::optional<bool> {
    const Set bound = closureBound(x, alone, closed);
    if (!budget.spend(1 + (bound == all ? 0 : search.keys.size()))) return std::nullopt;
    return bound == all || std::any_of(search.keys.begin(), search.keys.end(),
                                       [&bound](const Set& key) { return key.isSubsetOf(bound); });
  };

  Transversals<Words> transversals(size);
  // The minimal transversals not yet known to be keys; a key stays a transversal for good.
  std::vector<Set> pending{Set{}}, made, next;
  // A minimal transversal that is a superkey is a key: each smaller set misses some complement,
  // so lies inside a non-superkey. One that is not grows, name by name in schema order, into a
  // new maximal non-superkey. When every minimal transversal is a key, no maximal non-superkey is
  // missing (it would hold a transversal, so be a superkey), and the keys are all found.
  for (;;) {
    std::optional<Set> fresh;
    std::size_t at = 0;
    for (; at < pending.size(); ++at) {
      const Set& t = pending[at];
      const std::optional<bool> known = knownSuperkey(t, Set{});
      if (!known) return search;
      std::optional<Set> closed = all;
      if (!*known) closed = closure.close(t);
      if (!closed) return search;
      if (*closed != all) {
        fresh = *closed;
        break;
      }
      search.keys.push_back(t);
    }
    if (!fresh) break;
    Set grown = *fresh;
    for (std::size_t i = 0; i < size; ++i) {
      if (grown.contains(i)) continue;
      const std::optional<bool> known = knownSuperkey(Set::single(i), grown);
      if (!known) return search;
      if (*known) continue;
      const std::optional<Set> closed = closure.closeWith(grown, i);
      if (!closed) return search;
      if (*closed != all) grown = *closed;
    }
    assert(grown != all && "a maximal non-superkey is no superkey");
    search.maximalNonSuperkeys.push_back(grown);
    const Set edge = all - grown;
    if (!transversals.add(edge, budget, made)) return search;
    // Those left untested stay if they meet the new edge; the rest grew into `made`.
    next.clear();
    for (std::size_t i = at; i < pending.size(); ++i) {
      if (pending[i].intersects(edge)) next.push_back(pending[i]);
    }
    if (!budget.spend(pending.size() - at)) return search;
    next.insert(next.end(), made.begin(), made.end());
    std::sort(next.begin(), next.end());
    pending.swap(next);
  }
  assert(!search.keys.empty() && "the whole schema holds a key");
  search.complete = true;
  std::sort(search.keys.begin(), search.keys.end());
  return search;
}

template SchemaSet<kNarrowWords> closureBound(const SchemaSet<kNarrowWords>&,
                                              const std::vector<SchemaSet<kNarrowWords>>&,
                                              const SchemaSet<kNarrowWords>&);
template SchemaSet<kWideWords> closureBound(const SchemaSet<kWideWords>&,
                                            const std::vector<SchemaSet<kWideWords>>&,
                                            const SchemaSet<kWideWords>&);
template SchemaKeySearch<kNarrowWords> findSchemaKeys(std::size_t, SchemaClosure<kNarrowWords>&,
                                                      WorkBudget&);
template SchemaKeySearch<kWideWords> findSchemaKeys(std::size_t, SchemaClosure<kWideWords>&,
                                                    WorkBudget&);

}  // namespace fdp
