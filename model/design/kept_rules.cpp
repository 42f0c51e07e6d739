#include "model/design/kept_rules.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <queue>
#include <utility>

#include "model/core/internal/compressed_index.h"
#include "model/core/internal/stamped_set.h"
#include "model/core/internal/strong_components.h"

namespace fdp {
namespace {

// A rule is looked at only when its left side's names have at most this many edges between
// them, and a question of reach searches at most this many components past the filters.
constexpr std::size_t kLooks = 64;
constexpr std::size_t kSearch = 16;
// All the searches together: this many times the rules' entries.
constexpr std::uint64_t kWorkPerEntry = 16;

// Reach between the components of a graph, numbered as strongComponents numbers them (a
// component after every one it reaches): a component reaches another only when it stands after
// it in that order and in a second one, and on a higher level. The second order is the one that
// disagrees most with the first (of the components ready, the highest numbered first), so that
// names side by side, neither reaching the other, are set apart by one order or the other.
class ComponentReach {
 public:
  ComponentReach(const CompressedIndex<std::uint32_t>& edges,
                 const std::vector<std::uint32_t>& component)
      : component_(component) {
    std::uint32_t count = 0;
    for (std::uint32_t c : component) count = std::max(count, c + 1);
    const auto eachEdge = [&](auto visit) {
      for (std::size_t a = 0; a < edges.keyCount(); ++a) {
        for (std::uint32_t b : edges[a]) {
          if (component[a] != component[b]) visit(component[a], component[b]);
        }
      }
    };
    successors_ = CompressedIndex<std::uint32_t>::build(count, [&](auto emit) {
      eachEdge([&](std::uint32_t from, std::uint32_t to) { emit(from, to); });
    });
    const auto predecessors = CompressedIndex<std::uint32_t>::build(count, [&](auto emit) {
      eachEdge([&](std::uint32_t from, std::uint32_t to) { emit(to, from); });
    });
    level_.assign(count, 0);
    for (std::uint32_t c = 0; c < count; ++c) {
      for (std::uint32_t s : successors_[c]) level_[c] = std::max(level_[c], level_[s] + 1);
    }
    second_.assign(count, 0);
    std::vector<std::uint32_t> pending(count);
    std::priority_queue<std::uint32_t> ready;
    for (std::uint32_t c = 0; c < count; ++c) {
      pending[c] = static_cast<std::uint32_t>(successors_[c].size());
      if (pending[c] == 0) ready.push(c);
    }
    for (std::uint32_t next = 0; !ready.empty(); ++next) {
      const std::uint32_t c = ready.top();
      ready.pop();
      second_[c] = next;
      for (std::uint32_t p : predecessors[c]) {
        if (--pending[p] == 0) ready.push(p);
      }
    }
    seen_.resize(count);
  }

  /// False when name `from` surely does not reach name `to`; true when it does or when a search
  /// of `kSearch` components, charged to `work`, does not tell.
  bool mayReach(std::uint32_t from, std::uint32_t to, std::uint64_t& work) {
    const std::uint32_t target = component_[to];
    const std::uint32_t start = component_[from];
    if (!filters(start, target)) return false;
    if (start == target) return true;
    seen_.clear();
    stack_.assign(1, start);
    seen_.insert(start);
    for (std::size_t searched = 0; !stack_.empty(); ++searched) {
      if (searched == kSearch) return true;
      const std::uint32_t c = stack_.back();
      stack_.pop_back();
      work += successors_[c].size();
      for (std::uint32_t s : successors_[c]) {
        if (s == target) return true;
        if (filters(s, target) && seen_.insert(s)) stack_.push_back(s);
      }
    }
    return false;
  }

 private:
  bool filters(std::uint32_t from, std::uint32_t to) const {
    return from == to || (from > to && level_[from] > level_[to] && second_[from] > second_[to]);
  }

  const std::vector<std::uint32_t>& component_;
  CompressedIndex<std::uint32_t> successors_;
  std::vector<std::uint32_t> level_;   // the longest path down to a component without successors
  std::vector<std::uint32_t> second_;  // the second order
  StampedSet seen_;
  std::vector<std::uint32_t> stack_;
};

// The graph of the rules that `fires(r)` keeps, with what it reaches from nothing and the reach
// between its components.
class ProofGraph {
 public:
  template <class Fires>
  ProofGraph(const DependencyList& rules, std::size_t attributeCount, Fires fires)
      : edges_(CompressedIndex<std::uint32_t>::build(attributeCount,
                                                     [&](auto emit) {
                                                       for (std::size_t r = 0; r < rules.size();
                                                            ++r) {
                                                         if (!fires(r)) continue;
                                                         for (Rank x : rules.lhs(r)) {
                                                           emit(x, rules.rhs(r).front());
                                                         }
                                                       }
                                                     })),
        fromNothing_(attributeCount, 0),
        component_(strongComponents(edges_)),
        reach_(edges_, component_) {
    std::vector<Rank> queue;
    for (std::size_t r = 0; r < rules.size(); ++r) {
      const Rank a = rules.rhs(r).front();
      if (fires(r) && rules.lhs(r).empty() && !fromNothing_[a]) {
        fromNothing_[a] = 1, queue.push_back(a);
      }
    }
    while (!queue.empty()) {
      const Rank a = queue.back();
      queue.pop_back();
      for (Rank b : edges_[a]) {
        if (!fromNothing_[b]) fromNothing_[b] = 1, queue.push_back(b);
      }
    }
  }
  ProofGraph(const ProofGraph&) = delete;
  ProofGraph& operator=(const ProofGraph&) = delete;

  /// Whether X->target, one of the graph's rules, provably stays, charging `work`; nullopt when
  /// its names' edges are too many to look at.
  std::optional<bool> stays(std::span<const Rank> lhs, Rank target, std::uint64_t& work) {
    // What follows from nothing is in every closure.
    if (fromNothing_[target]) return false;
    std::size_t looks = 0;
    for (Rank x : lhs) looks += edges_[x].size();
    if (looks > kLooks) return std::nullopt;
    work += looks;
    // Every name x of the left side has this rule's edge x->target once; any other edge must
    // lead where target cannot be reached.
    return std::all_of(lhs.begin(), lhs.end(), [&](Rank x) {
      bool own = false;
      return std::all_of(edges_[x].begin(), edges_[x].end(), [&](Rank w) {
        if (w == target) return !std::exchange(own, true);
        return !reach_.mayReach(w, target, work);
      });
    });
  }

 private:
  CompressedIndex<std::uint32_t> edges_;
  std::vector<char> fromNothing_;
  std::vector<std::uint32_t> component_;
  ComponentReach reach_;
};

// The rules that fire in no closure of a start without the names that mark them: a name no rule
// derives is in a closure only when it is in the start, and so is a name that only such rules
// derive. Per rule, whether its left side holds such a name. Only names on the left of no rule
// to prove (one whose right side others derive too) are marked, so that those rules start from
// none.
std::vector<char> gatedRules(const DependencyList& rules, std::size_t attributeCount,
                             std::span<const std::uint32_t> deriving) {
  std::vector<char> gated(rules.size(), 0), gatedName(attributeCount, 1);
  std::vector<std::uint32_t> open(attributeCount, 0);  // rules deriving the name, not gated
  for (std::size_t r = 0; r < rules.size(); ++r) ++open[rules.rhs(r).front()];
  const auto uses = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::size_t r = 0; r < rules.size(); ++r) {
      for (Rank x : rules.lhs(r)) emit(x, static_cast<std::uint32_t>(r));
    }
  });
  std::vector<char> proving(attributeCount, 0);  // on the left of a rule to prove
  for (std::size_t r = 0; r < rules.size(); ++r) {
    if (deriving[rules.rhs(r).front()] > 1) {
      for (Rank x : rules.lhs(r)) proving[x] = 1;
    }
  }
  std::vector<Rank> queue;
  for (Rank a = 0; a < attributeCount; ++a) {
    if (open[a] == 0 && proving[a] == 0) {
      queue.push_back(a);
    } else {
      gatedName[a] = 0;
    }
  }
  while (!queue.empty()) {
    const Rank g = queue.back();
    queue.pop_back();
    for (std::uint32_t r : uses[g]) {
      if (gated[r] != 0) continue;
      gated[r] = 1;
      const Rank a = rules.rhs(r).front();
      if (--open[a] == 0 && gatedName[a] == 0 && proving[a] == 0) {
        gatedName[a] = 1, queue.push_back(a);
      }
    }
  }
  return gated;
}

}  // namespace

std::vector<char> provablyKept(const DependencyList& rules, std::size_t attributeCount,
                               std::span<const std::uint32_t> deriving) {
  assert(deriving.size() == attributeCount && "a count per name");
  std::vector<char> kept(rules.size(), 0);
  // Most projections have no rule to test at all: then the graph is not worth building.
  const auto tested = [&](std::size_t d) {
    return deriving[rules.rhs(d).front()] > 1 && !rules.lhs(d).empty();
  };
  bool any = false;
  for (std::size_t d = 0; d < rules.size() && !any; ++d) any = tested(d);
  if (!any) return kept;
  // The rules to prove start from no marked name, so the marked rules fire in none of their
  // closures: the graph leaves them out (a cycle through them is no cycle there).
  const std::vector<char> gated = gatedRules(rules, attributeCount, deriving);
  ProofGraph graph(rules, attributeCount, [&](std::size_t r) { return gated[r] == 0; });
  std::uint64_t work = 0;
  const std::uint64_t budget = kWorkPerEntry * (rules.entryCount() + attributeCount);
  for (std::size_t d = 0; d < rules.size() && work <= budget; ++d) {
    if (!tested(d)) continue;
    assert(gated[d] == 0 && "a rule to prove starts from no marked name");
    kept[d] = graph.stays(rules.lhs(d), rules.rhs(d).front(), work).value_or(false) ? 1 : 0;
  }
  return kept;
}

}  // namespace fdp
