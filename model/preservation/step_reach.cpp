#include "model/preservation/step_reach.h"

#include <algorithm>
#include <cstddef>

#include "model/closure/closure_engine.h"
#include "model/core/internal/stamped_set.h"
#include "model/core/internal/strong_components.h"

namespace fdp {
namespace {

// A closure walk for edges looks at this many names beyond its start and the free names: edges
// of longer walks are left to the growth, which keeps finding the edges linear in the input.
constexpr std::size_t kWalk = 16;
// Lists of schemas longer than this are not searched for a shared schema.
constexpr std::size_t kSearch = 64;
// A shared part of left sides gets a graph of its own once this many questions share it: the
// graph costs about one batch of questions, so it pays for itself.
constexpr std::size_t kShared = 64;
// Words of questions per batch.
constexpr std::size_t kWords = 4;
constexpr std::size_t kBatch = 64 * kWords;

bool holds(std::span<const std::uint32_t> sorted, std::uint32_t value) {
  return std::binary_search(sorted.begin(), sorted.end(), value);
}

}  // namespace

// The schemas holding each attribute, ascending.
CompressedIndex<std::uint32_t> schemasByAttribute(const Decomposition& record) {
  return CompressedIndex<std::uint32_t>::build(record.names().size(), [&record](auto emit) {
    for (std::size_t s = 0; s < record.schemaCount(); ++s) {
      for (AttributeId a : record.schemaIds(s)) emit(a, static_cast<std::uint32_t>(s));
    }
  });
}

StepReach::StepReach(const Decomposition& record, const CompressedIndex<std::uint32_t>& schemasOf)
    : record_(record), schemasOf_(schemasOf) {}

bool StepReach::shareSchema(AttributeId a, AttributeId b,
                            std::span<const std::uint32_t> allowed) const {
  std::span<const std::uint32_t> lists[] = {schemasOf_[a], schemasOf_[b], allowed};
  const std::size_t count = allowed.empty() ? 2 : 3;
  std::sort(lists, lists + count, [](auto x, auto y) { return x.size() < y.size(); });
  if (lists[0].size() > kSearch) return false;
  return std::any_of(lists[0].begin(), lists[0].end(), [&](std::uint32_t s) {
    return holds(lists[1], s) && (count == 2 || holds(lists[2], s));
  });
}

void StepReach::addEdges(std::span<const AttributeId> shared,
                         std::span<const std::uint32_t> schemas, std::vector<Edge>& edges) {
  ClosureEngine closure(record_);
  const std::size_t names = record_.names().size();
  StampedSet skip(names);  // the shared part and the free names: in every Z already
  for (AttributeId p : shared) skip.insert(p);
  for (AttributeId f : free_) skip.insert(f);
  StampedSet started(names);
  StampedSet mates(names);  // the names sharing an allowed schema with the walk's start
  std::vector<AttributeId> start(shared.begin(), shared.end());
  const std::size_t budget = kWalk + shared.size() + free_.size();
  const auto walkFrom = [&](AttributeId a) {
    if (skip.contains(a) || !started.insert(a)) return;
    // Few schema slots are marked once, and the walk stops when it found every mate; a name in
    // many schemas searches them for each name its walk meets instead.
    mates.clear();
    std::size_t slots = 0, wanted = 0;
    for (std::uint32_t s : schemasOf_[a]) {
      if (!schemas.empty() && !holds(schemas, s)) continue;
      slots += record_.schemaIds(s).size();
      if (slots > kSearch) break;
      for (AttributeId b : record_.schemaIds(s)) {
        if (b != a && !skip.contains(b) && mates.insert(b)) ++wanted;
      }
    }
    const bool marked = slots <= kSearch;
    if (marked && wanted == 0) return;
    start.resize(shared.size());
    start.push_back(a);
    std::size_t walked = 0, found = 0;
    closure.computeUntil(start, [&](AttributeId b) {
      if (marked ? mates.contains(b) : !skip.contains(b) && b != a && shareSchema(a, b, schemas)) {
        edges.push_back({a, b});
        if (++found == wanted && marked) return true;
      }
      return ++walked > budget;
    });
  };
  if (shared.empty()) {
    for (AttributeId a = 0; a < names; ++a) {
      if (!schemasOf_[a].empty()) walkFrom(a);
    }
  } else {
    for (std::uint32_t s : schemas) {
      for (AttributeId a : record_.schemaIds(s)) walkFrom(a);
    }
  }
}

void StepReach::reachTogether(const std::vector<Edge>& edges, std::span<const std::uint32_t> open,
                              std::vector<bool>& proven) {
  const std::size_t names = record_.names().size();
  const auto graph = CompressedIndex<std::uint32_t>::build(names, [&edges](auto emit) {
    for (const Edge& e : edges) emit(e.from, e.to);
  });
  // Numbers grow upstream: an edge between two components goes to a smaller number.
  const std::vector<std::uint32_t> component = strongComponents(graph);
  const std::size_t components =
      component.empty() ? 0
                        : *std::max_element(component.begin(), component.end()) + std::size_t{1};
  const auto membersOf = CompressedIndex<std::uint32_t>::build(components, [&](auto emit) {
    for (AttributeId a = 0; a < names; ++a) emit(component[a], a);
  });
  std::uint32_t freeTop = 0;
  for (AttributeId f : free_) freeTop = std::max(freeTop, component[f]);

  // Batches of questions whose left sides lie near each other in the order of the components.
  struct Question {
    std::uint32_t index;  // into open
    std::uint32_t top;    // the most upstream component of its left side
  };
  std::vector<Question> questions;
  questions.reserve(open.size());
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (proven[i]) continue;
    std::uint32_t top = free_.empty() ? 0 : freeTop;
    for (AttributeId a : record_.lhsIds(open[i])) top = std::max(top, component[a]);
    questions.push_back({static_cast<std::uint32_t>(i), top});
  }
  std::stable_sort(questions.begin(), questions.end(),
                   [](const Question& x, const Question& y) { return x.top > y.top; });

  std::vector<std::uint64_t> bits(components * kWords);
  StampedSet lhs(names);
  for (std::size_t first = 0; first < questions.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, questions.size() - first);
    const std::span<const Question> batch(questions.data() + first, count);
    const std::uint32_t high = batch.front().top;
    // Right sides upstream of every left side are read, never reached: they are cleared too.
    std::uint32_t low = high, above = high;
    for (const Question& q : batch) {
      for (AttributeId b : record_.rhsIds(open[q.index])) {
        low = std::min(low, component[b]);
        above = std::max(above, component[b]);
      }
    }
    std::fill(bits.begin() + static_cast<std::ptrdiff_t>(low * kWords),
              bits.begin() + static_cast<std::ptrdiff_t>((above + std::size_t{1}) * kWords), 0);
    const auto word = [&bits](std::uint32_t c, std::size_t bit) -> std::uint64_t& {
      return bits[c * kWords + bit / 64];
    };
    for (std::size_t bit = 0; bit < count; ++bit) {
      const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
      for (AttributeId a : record_.lhsIds(open[batch[bit].index])) word(component[a], bit) |= mask;
      for (AttributeId f : free_) word(component[f], bit) |= mask;
    }
    for (std::uint32_t c = high + 1; c-- > low;) {
      const std::uint64_t* from = &bits[c * kWords];
      for (AttributeId a : membersOf[c]) {
        for (AttributeId b : graph[a]) {
          const std::uint32_t to = component[b];
          if (to == c || to < low) continue;
          std::uint64_t* into = &bits[to * kWords];
          for (std::size_t w = 0; w < kWords; ++w) into[w] |= from[w];
        }
      }
    }
    for (std::size_t bit = 0; bit < count; ++bit) {
      const std::uint32_t d = open[batch[bit].index];
      const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
      lhs.clear();
      for (AttributeId a : record_.lhsIds(d)) lhs.insert(a);
      const auto rhs = record_.rhsIds(d);
      proven[batch[bit].index] = std::all_of(rhs.begin(), rhs.end(), [&](AttributeId b) {
        return lhs.contains(b) || (word(component[b], bit) & mask) != 0;
      });
    }
  }
}

std::vector<std::uint32_t> StepReach::prove(std::span<const std::uint32_t> open) {
  ClosureEngine nothing(record_);
  nothing.compute({});
  free_.clear();
  for (AttributeId a : nothing.members()) {
    if (!schemasOf_[a].empty()) free_.push_back(a);
  }
  std::vector<Edge> edges;
  addEdges({}, {}, edges);
  std::vector<bool> proven(open.size(), false);
  reachTogether(edges, open, proven);

  // The rest, grouped by the names their left sides share with many others.
  std::vector<std::uint32_t> uses(record_.names().size(), 0);
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (proven[i] || record_.lhsIds(open[i]).size() < 2) continue;
    for (AttributeId a : record_.lhsIds(open[i])) ++uses[a];
  }
  struct Shared {
    std::vector<AttributeId> part;
    std::uint32_t index;
  };
  std::vector<Shared> shared;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (proven[i] || record_.lhsIds(open[i]).size() < 2) continue;
    std::vector<AttributeId> part;
    for (AttributeId a : record_.lhsIds(open[i])) {
      // A name outside every schema shares no step with the others.
      if (uses[a] >= kShared && !schemasOf_[a].empty()) part.push_back(a);
    }
    if (part.empty() || part.size() == record_.lhsIds(open[i]).size()) continue;
    std::sort(part.begin(), part.end());
    shared.push_back({std::move(part), static_cast<std::uint32_t>(i)});
  }
  std::stable_sort(shared.begin(), shared.end(),
                   [](const Shared& x, const Shared& y) { return x.part < y.part; });
  std::vector<std::uint32_t> group;
  std::vector<bool> groupProven;
  for (std::size_t first = 0, last = 0; first < shared.size(); first = last) {
    while (last < shared.size() && shared[last].part == shared[first].part) ++last;
    if (last - first < kShared) continue;
    const std::vector<AttributeId>& part = shared[first].part;
    // The schemas holding the whole shared part.
    std::vector<std::uint32_t> holding;
    for (std::uint32_t s : schemasOf_[part[0]]) {
      if (std::all_of(part.begin() + 1, part.end(),
                      [&](AttributeId p) { return holds(schemasOf_[p], s); })) {
        holding.push_back(s);
      }
    }
    if (holding.empty()) continue;
    std::vector<Edge> more = edges;
    addEdges(part, holding, more);
    group.clear();
    for (std::size_t k = first; k < last; ++k) group.push_back(open[shared[k].index]);
    groupProven.assign(group.size(), false);
    reachTogether(more, group, groupProven);
    for (std::size_t k = first; k < last; ++k) {
      if (groupProven[k - first]) proven[shared[k].index] = true;
    }
  }

  std::vector<std::uint32_t> result;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (proven[i]) result.push_back(open[i]);
  }
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace fdp
