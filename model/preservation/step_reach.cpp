#include "model/preservation/step_reach.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include "model/closure/closure_engine.h"
#include "model/core/dependency_list.h"
#include "model/core/internal/stamped_set.h"
#include "model/core/internal/strong_components.h"

namespace fdp {
namespace {

// A closure walk for edges looks at this many names beyond its start and the free names: edges
// of longer walks are left to the growth, which keeps finding the edges linear in the input.
constexpr std::size_t kWalk = 16;
// Lists of schemas longer than this are not searched for a shared schema.
constexpr std::size_t kSearch = 64;
// Names on this many left sides give those left sides a graph of their own: the graph costs
// about one batch of questions, so it pays for itself.
constexpr std::size_t kShared = 64;
// Schemas of three to this many names give pair nodes to the step graph.
constexpr std::size_t kPairSchema = 4;
// Left sides of up to this many names start from their pairs too.
constexpr std::size_t kPairStart = 8;
// Left sides of three to this many names, held by a schema of at most kWindowSchema names, are
// window nodes.
constexpr std::size_t kWindow = kPairStart;
constexpr std::size_t kWindowSchema = 2 * kWindow;
// Words of questions per batch.
constexpr std::size_t kWords = 4;
constexpr std::size_t kBatch = 64 * kWords;

std::pair<AttributeId, AttributeId> orderedPair(AttributeId a, AttributeId b) {
  return a < b ? std::pair{a, b} : std::pair{b, a};
}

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

StepReach::StepReach(const Decomposition& record, const CompressedIndex<std::uint32_t>& schemasOf,
                     Direction direction)
    : record_(record), schemasOf_(schemasOf), direction_(direction) {}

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
  StampedSet skip(names);  // the shared names and the free names: in every Z already
  for (AttributeId p : shared) skip.insert(p);
  for (AttributeId f : free_) skip.insert(f);
  StampedSet started(names);
  StampedSet mates(names);  // the names sharing an allowed schema with the walk's start
  std::vector<AttributeId> start(shared.begin(), shared.end());
  // A name's walk may also look at one name per schema holding it, so a hub can reach every
  // schema it sits in, and all walks together stay linear in the schemas.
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
      return ++walked > budget + schemasOf_[a].size();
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

void StepReach::addPairEdges(std::vector<Edge>& edges) {
  const std::size_t names = record_.names().size();
  struct Held {
    std::pair<AttributeId, AttributeId> pair;
    std::uint32_t schema;
    bool operator<(const Held& other) const {
      return std::tie(pair, schema) < std::tie(other.pair, other.schema);
    }
  };
  std::vector<Held> held;
  for (std::uint32_t s = 0; s < record_.schemaCount(); ++s) {
    const auto ids = record_.schemaIds(s);
    if (ids.size() < 3 || ids.size() > kPairSchema) continue;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      for (std::size_t j = i + 1; j < ids.size(); ++j) {
        held.push_back({orderedPair(ids[i], ids[j]), s});
      }
    }
  }
  std::sort(held.begin(), held.end());
  pairs_.clear();
  for (const Held& h : held) {
    if (pairs_.empty() || pairs_.back() != h.pair) pairs_.push_back(h.pair);
  }
  ClosureEngine closure(record_);
  StampedSet mates(names), taken(names);
  std::vector<AttributeId> gained;
  // Per name, the dependencies whose left side holds it, as nodes names + d.
  const auto uses = dependencyGraph(record_, names);
  for (std::size_t first = 0, last = 0, k = 0; first < held.size(); first = last, ++k) {
    while (last < held.size() && held[last].pair == held[first].pair) ++last;
    // Named copies, not a structured binding: the page's compiler cannot capture one.
    const AttributeId a = held[first].pair.first;
    const AttributeId b = held[first].pair.second;
    mates.clear();
    taken.clear();
    std::size_t wanted = 0;
    for (std::size_t h = first; h < last; ++h) {
      for (AttributeId c : record_.schemaIds(held[h].schema)) {
        if (c != a && c != b && mates.insert(c)) ++wanted;
      }
    }
    const auto node = static_cast<std::uint32_t>(names + k);
    gained.clear();
    // First the dependencies on the pair alone, from the name of the two with fewer: a walk
    // from a hub and a name may first run down everything the hub's list holds.
    const AttributeId fewer = uses[a].size() <= uses[b].size() ? a : b;
    if (uses[fewer].size() <= kSearch) {
      for (std::uint32_t rule : uses[fewer]) {
        const auto lhs = record_.lhsIds(rule - names);
        if (!std::all_of(lhs.begin(), lhs.end(), [&](AttributeId x) { return x == a || x == b; })) {
          continue;
        }
        for (AttributeId c : record_.rhsIds(rule - names)) {
          if (mates.contains(c) && !taken.contains(c)) {
            taken.insert(c);
            gained.push_back(c);
          }
        }
      }
    }
    if (gained.size() < wanted) {
      std::size_t walked = 0;
      const AttributeId start[] = {a, b};
      closure.computeUntil(start, [&](AttributeId c) {
        if (mates.contains(c) && taken.insert(c)) {
          gained.push_back(c);
          if (gained.size() == wanted) return true;
        }
        return ++walked > kWalk + free_.size() + (last - first);
      });
    }
    for (AttributeId c : gained) {
      edges.push_back({node, c});
      for (AttributeId x : {a, b}) {
        const auto place = std::lower_bound(pairs_.begin(), pairs_.end(), orderedPair(x, c));
        const auto index = static_cast<std::size_t>(place - pairs_.begin());
        edges.push_back({node, static_cast<std::uint32_t>(names + index)});
      }
    }
  }
}

std::span<const AttributeId> StepReach::nodeNames(std::uint32_t node,
                                                  AttributeId (&pair)[2]) const {
  const std::size_t names = record_.names().size();
  if (node < names) {
    pair[0] = node;
    return {pair, 1};
  }
  if (node < names + pairs_.size()) {
    std::tie(pair[0], pair[1]) = pairs_[node - names];
    return {pair, 2};
  }
  const std::size_t k = node - names - pairs_.size();
  return {windowNames_.data() + windowBegin_[k], windowBegin_[k + 1] - windowBegin_[k]};
}

void StepReach::addWindowEdges(std::vector<Edge>& edges) {
  const std::size_t names = record_.names().size();
  // The windows: left sides of three names or more, each once, with their dependencies. Left
  // sides keep one order of their names, so equal ones are equal lists.
  // A small schema holding the window and c, searched from the name of the two held by fewest.
  const auto heldWith = [&](std::span<const AttributeId> w, AttributeId c) {
    AttributeId rarest = c;
    for (AttributeId a : w) {
      if (schemasOf_[a].size() < schemasOf_[rarest].size()) rarest = a;
    }
    if (schemasOf_[rarest].size() > kSearch) return false;
    return std::any_of(schemasOf_[rarest].begin(), schemasOf_[rarest].end(), [&](std::uint32_t s) {
      return record_.schemaIds(s).size() <= kWindowSchema && holds(schemasOf_[c], s) &&
             std::all_of(w.begin(), w.end(),
                         [&](AttributeId a) { return holds(schemasOf_[a], s); });
    });
  };
  // Only a step's own left side is a window: a dependency that a small schema holds with one of
  // its right-side names. A question's left side starts from the windows inside it.
  std::vector<std::uint32_t> sides;
  for (std::size_t d = 0; d < record_.dependencyCount(); ++d) {
    const auto lhs = record_.lhsIds(d);
    const auto rhs = record_.rhsIds(d);
    if (lhs.size() < 3 || lhs.size() > kWindow ||
        std::none_of(rhs.begin(), rhs.end(), [&](AttributeId c) {
          return std::find(lhs.begin(), lhs.end(), c) == lhs.end() && heldWith(lhs, c);
        })) {
      continue;
    }
    sides.push_back(static_cast<std::uint32_t>(d));
  }
  const auto sideLess = [this](std::uint32_t x, std::uint32_t y) {
    const auto lx = record_.lhsIds(x), ly = record_.lhsIds(y);
    return std::lexicographical_compare(lx.begin(), lx.end(), ly.begin(), ly.end());
  };
  std::stable_sort(sides.begin(), sides.end(), sideLess);
  windowNames_.clear();
  windowBegin_.assign(1, 0);
  std::vector<std::uint32_t> sideBegin;  // per window, its first side
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (i != 0 && !sideLess(sides[i - 1], sides[i])) continue;
    sideBegin.push_back(static_cast<std::uint32_t>(i));
    const auto lhs = record_.lhsIds(sides[i]);
    windowNames_.insert(windowNames_.end(), lhs.begin(), lhs.end());
    windowBegin_.push_back(static_cast<std::uint32_t>(windowNames_.size()));
  }
  sideBegin.push_back(static_cast<std::uint32_t>(sides.size()));
  windowsOf_ = CompressedIndex<std::uint32_t>::build(names, [this](auto emit) {
    for (std::size_t k = 0; k < windowCount(); ++k) {
      for (std::size_t i = windowBegin_[k]; i < windowBegin_[k + 1]; ++i) {
        emit(windowNames_[i], static_cast<std::uint32_t>(k));
      }
    }
  });
  const auto windowNode = [&](std::size_t k) {
    return static_cast<std::uint32_t>(names + pairs_.size() + k);
  };
  // What each window gains: first what its own dependencies give, then the names of the small
  // schemas holding it that a short walk of its closure meets.
  ClosureEngine closure(record_);
  StampedSet mates(names), taken(names);
  for (std::size_t k = 0; k < windowCount(); ++k) {
    const std::span<const AttributeId> w(windowNames_.data() + windowBegin_[k],
                                         windowBegin_[k + 1] - windowBegin_[k]);
    taken.clear();
    for (AttributeId a : w) taken.insert(a);
    for (std::size_t i = sideBegin[k]; i < sideBegin[k + 1]; ++i) {
      for (AttributeId c : record_.rhsIds(sides[i])) {
        if (!taken.contains(c) && heldWith(w, c)) {
          taken.insert(c);
          edges.push_back({windowNode(k), c});
        }
      }
    }
    AttributeId rarest = w[0];
    for (AttributeId a : w) {
      if (schemasOf_[a].size() < schemasOf_[rarest].size()) rarest = a;
    }
    if (schemasOf_[rarest].size() > kSearch) continue;
    mates.clear();
    std::size_t wanted = 0, found = 0, walked = 0, held = 0;
    for (std::uint32_t s : schemasOf_[rarest]) {
      const auto ids = record_.schemaIds(s);
      if (ids.size() > kWindowSchema || !std::all_of(w.begin(), w.end(), [&](AttributeId a) {
            return holds(schemasOf_[a], s);
          })) {
        continue;
      }
      ++held;
      for (AttributeId c : ids) {
        if (!taken.contains(c) && mates.insert(c)) ++wanted;
      }
    }
    if (wanted == 0) continue;
    closure.computeUntil(w, [&](AttributeId c) {
      if (mates.contains(c) && taken.insert(c)) {
        edges.push_back({windowNode(k), c});
        if (++found == wanted) return true;
      }
      return ++walked > kWalk + free_.size() + w.size() + held;
    });
  }
  // Every node that gains names leads on to the pairs and windows inside its names and those.
  // Without windows the pairs lead on to pairs by themselves, and nothing is left to add.
  if (windowCount() == 0) return;
  const auto pairsOf = CompressedIndex<std::uint32_t>::build(names, [this](auto emit) {
    for (std::size_t k = 0; k < pairs_.size(); ++k) {
      emit(pairs_[k].first, static_cast<std::uint32_t>(k));
      emit(pairs_[k].second, static_cast<std::uint32_t>(k));
    }
  });
  // Each node's edges so far lie together, as each node's walk added them at once; the edges
  // added here come after them.
  StampedSet in(names);  // the names of the node and what it gains
  StampedSet led(names + pairs_.size() + windowCount());
  std::vector<AttributeId> gained;
  const std::size_t count = edges.size();
  for (std::size_t first = 0, last = 0; first < count; first = last) {
    const std::uint32_t from = edges[first].from;
    while (last < count && edges[last].from == from) ++last;
    gained.clear();
    for (std::size_t e = first; e < last; ++e) {
      if (edges[e].to < names) gained.push_back(edges[e].to);
    }
    in.clear();
    led.clear();
    AttributeId pair[2];
    for (AttributeId a : nodeNames(from, pair)) in.insert(a);
    for (AttributeId f : free_) in.insert(f);
    for (AttributeId c : gained) in.insert(c);
    const auto inside = [&](std::span<const AttributeId> node) {
      return std::all_of(node.begin(), node.end(), [&](AttributeId x) { return in.contains(x); });
    };
    for (AttributeId c : gained) {
      if (pairsOf[c].size() <= kSearch) {
        for (std::uint32_t k : pairsOf[c]) {
          const auto node = static_cast<std::uint32_t>(names + k);
          const AttributeId both[] = {pairs_[k].first, pairs_[k].second};
          if (node != from && inside(both) && led.insert(node)) edges.push_back({from, node});
        }
      }
      if (windowsOf_[c].size() <= kSearch) {
        for (std::uint32_t k : windowsOf_[c]) {
          const std::uint32_t node = windowNode(k);
          AttributeId unused[2];
          if (node != from && inside(nodeNames(node, unused)) && led.insert(node)) {
            edges.push_back({from, node});
          }
        }
      }
    }
  }
}

namespace {

// Questions over the components of the step graph: the components a left side starts from and
// those its right side must reach, each list ascending.
class ComponentQuestions {
 public:
  void add(std::span<const std::uint32_t> sources, std::span<const std::uint32_t> targets) {
    sources_.insert(sources_.end(), sources.begin(), sources.end());
    targets_.insert(targets_.end(), targets.begin(), targets.end());
    sourceEnd_.push_back(static_cast<std::uint32_t>(sources_.size()));
    targetEnd_.push_back(static_cast<std::uint32_t>(targets_.size()));
  }
  std::size_t size() const { return sourceEnd_.size() - 1; }
  std::span<const std::uint32_t> sources(std::size_t q) const {
    return {sources_.data() + sourceEnd_[q], sourceEnd_[q + 1] - sourceEnd_[q]};
  }
  std::span<const std::uint32_t> targets(std::size_t q) const {
    return {targets_.data() + targetEnd_[q], targetEnd_[q + 1] - targetEnd_[q]};
  }
  bool less(std::size_t x, std::size_t y) const {
    const auto sx = sources(x), sy = sources(y), tx = targets(x), ty = targets(y);
    if (!std::equal(sx.begin(), sx.end(), sy.begin(), sy.end())) {
      return std::lexicographical_compare(sx.begin(), sx.end(), sy.begin(), sy.end());
    }
    return std::lexicographical_compare(tx.begin(), tx.end(), ty.begin(), ty.end());
  }

 private:
  std::vector<std::uint32_t> sources_, targets_;
  std::vector<std::uint32_t> sourceEnd_{0}, targetEnd_{0};
};

// One pass of bits over the components [low, high]: downstream into each successor from the
// top (forward) or from the successors up into each component from the bottom (backward).
class ComponentBits {
 public:
  ComponentBits(const CompressedIndex<std::uint32_t>& successors)
      : successors_(successors), bits_(successors.keyCount() * kWords) {}

  void clear(std::uint32_t low, std::uint32_t high) {
    std::fill(bits_.begin() + static_cast<std::ptrdiff_t>(low * kWords),
              bits_.begin() + static_cast<std::ptrdiff_t>((high + std::size_t{1}) * kWords), 0);
  }
  void set(std::uint32_t c, std::size_t bit) { word(c, bit) |= mask(bit); }
  bool test(std::uint32_t c, std::size_t bit) const {
    return (bits_[c * kWords + bit / 64] & mask(bit)) != 0;
  }
  void forward(std::uint32_t low, std::uint32_t high) {
    for (std::uint32_t c = high + 1; c-- > low;) {
      const std::uint64_t* from = &bits_[c * kWords];
      if (std::all_of(from, from + kWords, [](std::uint64_t w) { return w == 0; })) continue;
      for (std::uint32_t to : successors_[c]) {
        if (to < low) continue;
        std::uint64_t* into = &bits_[to * kWords];
        for (std::size_t w = 0; w < kWords; ++w) into[w] |= from[w];
      }
    }
  }
  void backward(std::uint32_t low, std::uint32_t high) {
    for (std::uint32_t c = low; c <= high; ++c) {
      std::uint64_t* into = &bits_[c * kWords];
      for (std::uint32_t to : successors_[c]) {
        if (to < low) continue;
        const std::uint64_t* from = &bits_[to * kWords];
        for (std::size_t w = 0; w < kWords; ++w) into[w] |= from[w];
      }
    }
  }

 private:
  static std::uint64_t mask(std::size_t bit) { return std::uint64_t{1} << (bit % 64); }
  std::uint64_t& word(std::uint32_t c, std::size_t bit) { return bits_[c * kWords + bit / 64]; }

  const CompressedIndex<std::uint32_t>& successors_;
  std::vector<std::uint64_t> bits_;
};

// Questions whose left sides lie near each other in the order of the components share a batch,
// whose bits start at their sources and run down to the lowest target.
void reachForward(const ComponentQuestions& questions, ComponentBits& bits,
                  std::vector<bool>& reached) {
  std::vector<std::uint32_t> order(questions.size());
  for (std::size_t q = 0; q < order.size(); ++q) order[q] = static_cast<std::uint32_t>(q);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    return questions.sources(x).back() > questions.sources(y).back();
  });
  for (std::size_t first = 0; first < order.size(); first += kBatch) {
    const std::span<const std::uint32_t> batch(order.data() + first,
                                               std::min(kBatch, order.size() - first));
    const std::uint32_t high = questions.sources(batch.front()).back();
    std::uint32_t low = high, above = high;
    for (std::uint32_t q : batch) {
      low = std::min(low, questions.targets(q).front());
      above = std::max(above, questions.targets(q).back());
    }
    // Right sides upstream of every left side are read, never reached: they are cleared too.
    bits.clear(low, above);
    for (std::size_t bit = 0; bit < batch.size(); ++bit) {
      for (std::uint32_t s : questions.sources(batch[bit])) {
        if (s >= low) bits.set(s, bit);
      }
    }
    bits.forward(low, high);
    for (std::size_t bit = 0; bit < batch.size(); ++bit) {
      const auto targets = questions.targets(batch[bit]);
      reached[batch[bit]] = std::all_of(targets.begin(), targets.end(),
                                        [&](std::uint32_t t) { return bits.test(t, bit); });
    }
  }
}

// Fewer targets than questions: the bits start at the targets, a batch of them ascending, and
// run up to the highest source that asks for one of them.
void reachBackward(const ComponentQuestions& questions, std::size_t components, ComponentBits& bits,
                   std::vector<bool>& reached) {
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::vector<std::uint32_t> place(components, kNone);
  std::vector<std::uint32_t> targets;
  for (std::size_t q = 0; q < questions.size(); ++q) {
    for (std::uint32_t t : questions.targets(q)) {
      if (place[t] == kNone) {
        place[t] = 0;
        targets.push_back(t);
      }
    }
  }
  std::sort(targets.begin(), targets.end());
  for (std::size_t i = 0; i < targets.size(); ++i)
    place[targets[i]] = static_cast<std::uint32_t>(i);
  const auto askers = CompressedIndex<std::uint32_t>::build(targets.size(), [&](auto emit) {
    for (std::size_t q = 0; q < questions.size(); ++q) {
      for (std::uint32_t t : questions.targets(q)) emit(place[t], static_cast<std::uint32_t>(q));
    }
  });
  std::vector<std::uint32_t> found(questions.size(), 0);
  for (std::size_t first = 0; first < targets.size(); first += kBatch) {
    const std::size_t count = std::min(kBatch, targets.size() - first);
    const std::uint32_t low = targets[first];
    std::uint32_t high = targets[first + count - 1];
    for (std::size_t i = first; i < first + count; ++i) {
      for (std::uint32_t q : askers[i]) high = std::max(high, questions.sources(q).back());
    }
    bits.clear(low, high);
    for (std::size_t bit = 0; bit < count; ++bit) bits.set(targets[first + bit], bit);
    bits.backward(low, high);
    for (std::size_t bit = 0; bit < count; ++bit) {
      for (std::uint32_t q : askers[first + bit]) {
        const auto sources = questions.sources(q);
        if (std::any_of(sources.begin(), sources.end(),
                        [&](std::uint32_t s) { return s >= low && bits.test(s, bit); })) {
          ++found[q];
        }
      }
    }
  }
  for (std::size_t q = 0; q < questions.size(); ++q) {
    reached[q] = found[q] == questions.targets(q).size();
  }
}

// The components cut into paths: a component follows another on a path when it is that one's
// only successor and has no other predecessor. A path is two nodes of its graph, its head (the
// path entered from above, which reaches all of it) above its tail (below all of it), numbered
// so that edges go to smaller numbers; the tail leads to the heads of the paths after it.
// Chains of one-name steps then cost a pass one node each, not one per name.
class Paths {
 public:
  using Edge = StepReach::Edge;

  Paths(const std::vector<Edge>& edges, std::span<const std::uint32_t> component,
        std::size_t components)
      : pathOf_(components), placeOf_(components) {
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    const auto successors = CompressedIndex<std::uint32_t>::build(components, [&](auto emit) {
      for (const Edge& e : edges) {
        if (component[e.from] != component[e.to]) emit(component[e.from], component[e.to]);
      }
    });
    std::vector<std::uint32_t> only(components, kNone), predecessors(components, 0),
        parent(components, kNone), last(components, kNone);
    for (std::uint32_t c = 0; c < components; ++c) {
      for (std::uint32_t d : successors[c]) {
        if (last[d] != c) {
          ++predecessors[d];
          parent[d] = c;
        }
        last[d] = c;
      }
    }
    // A leaf (one predecessor, no successor) is reached with its predecessor: it takes that
    // one's place and leaves the paths alone.
    leaf_.assign(components, false);
    for (std::uint32_t c = 0; c < components; ++c) {
      leaf_[c] = successors[c].empty() && predecessors[c] == 1;
    }
    for (std::uint32_t c = 0; c < components; ++c) {
      bool single = true;
      for (std::uint32_t d : successors[c]) {
        if (leaf_[d] || d == only[c]) continue;
        single = only[c] == kNone;
        only[c] = d;
        if (!single) break;
      }
      if (!single) only[c] = kNone;
    }
    std::vector<bool> followsAnother(components, false);
    for (std::uint32_t c = 0; c < components; ++c) {
      if (only[c] != kNone && predecessors[only[c]] == 1) followsAnother[only[c]] = true;
    }
    // Heads ascend with their paths' numbers, and an edge leaves a path's tail for a lower head.
    std::vector<std::uint32_t> tails;
    for (std::uint32_t c = 0; c < components; ++c) {
      if (followsAnother[c] || leaf_[c]) continue;
      const auto path = static_cast<std::uint32_t>(tails.size());
      std::uint32_t x = c, place = 0;
      for (;;) {
        pathOf_[x] = path;
        placeOf_[x] = place++;
        const std::uint32_t next = only[x];
        if (next == kNone || predecessors[next] != 1) break;
        x = next;
      }
      tails.push_back(x);
    }
    for (std::uint32_t c = 0; c < components; ++c) {
      if (!leaf_[c]) continue;
      pathOf_[c] = pathOf_[parent[c]];
      placeOf_[c] = placeOf_[parent[c]];
    }
    graph_ = CompressedIndex<std::uint32_t>::build(2 * tails.size(), [&](auto emit) {
      std::fill(last.begin(), last.end(), kNone);
      for (std::uint32_t p = 0; p < tails.size(); ++p) {
        emit(head(p), tail(p));
        for (std::uint32_t d : successors[tails[p]]) {
          if (leaf_[d] || last[pathOf_[d]] == p) continue;
          last[pathOf_[d]] = p;
          emit(tail(p), head(pathOf_[d]));
        }
      }
    });
  }

  static std::uint32_t head(std::uint32_t path) { return 2 * path + 1; }
  static std::uint32_t tail(std::uint32_t path) { return 2 * path; }
  /// The path of a component and its place on it, from 0 at the head.
  std::pair<std::uint32_t, std::uint32_t> placeOf(std::uint32_t c) const {
    return {pathOf_[c], placeOf_[c]};
  }
  /// Whether the component is a leaf, which starts nothing.
  bool leaf(std::uint32_t c) const { return leaf_[c]; }
  const CompressedIndex<std::uint32_t>& graph() const { return graph_; }

 private:
  std::vector<std::uint32_t> pathOf_, placeOf_;
  std::vector<bool> leaf_;
  CompressedIndex<std::uint32_t> graph_;
};

}  // namespace

void StepReach::reachTogether(const std::vector<Edge>& edges, std::span<const std::uint32_t> open,
                              std::vector<bool>& proven) {
  const std::size_t names = record_.names().size();
  const auto graph = CompressedIndex<std::uint32_t>::build(names + pairs_.size() + windowCount(),
                                                           [&edges](auto emit) {
                                                             for (const Edge& e : edges)
                                                               emit(e.from, e.to);
                                                           });
  // Numbers grow upstream: an edge between two components goes to a smaller number.
  const std::vector<std::uint32_t> component = strongComponents(graph);
  const std::size_t components =
      component.empty() ? 0
                        : *std::max_element(component.begin(), component.end()) + std::size_t{1};
  const Paths paths(edges, component, components);

  // Each question as nodes of the path graph: the tails of the paths its left side starts on,
  // and the heads of those its right side must enter. A right-side name on a left side's path,
  // below where that side starts on it, is reached at once.
  ComponentQuestions questions;
  std::vector<std::uint32_t> asker;  // per question, its index into open
  StampedSet lhs(names);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> starts;  // (path, place), least place
  std::vector<std::uint32_t> sources, targets, rest;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (proven[i]) continue;
    starts.clear();
    sources.clear();
    targets.clear();
    lhs.clear();
    const auto startFrom = [&](std::size_t node) {
      if (!paths.leaf(component[node])) starts.push_back(paths.placeOf(component[node]));
    };
    for (AttributeId a : record_.lhsIds(open[i])) {
      lhs.insert(a);
      startFrom(a);
    }
    const auto left = record_.lhsIds(open[i]);
    if (left.size() <= kPairStart) {
      for (std::size_t x = 0; x < left.size(); ++x) {
        for (std::size_t y = x + 1; y < left.size(); ++y) {
          const auto pair = orderedPair(left[x], left[y]);
          const auto place = std::lower_bound(pairs_.begin(), pairs_.end(), pair);
          if (place == pairs_.end() || *place != pair) continue;
          startFrom(names + static_cast<std::size_t>(place - pairs_.begin()));
        }
      }
      // The windows inside the left side.
      for (AttributeId a : left) {
        if (windowsOf_[a].size() > kSearch) continue;
        for (std::uint32_t k : windowsOf_[a]) {
          const auto first = windowNames_.begin() + windowBegin_[k];
          const auto last = windowNames_.begin() + windowBegin_[k + 1];
          if (std::all_of(first, last, [&](AttributeId x) { return lhs.contains(x); })) {
            startFrom(names + pairs_.size() + k);
          }
        }
      }
    }
    for (AttributeId f : free_) startFrom(f);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end(),
                             [](auto x, auto y) { return x.first == y.first; }),
                 starts.end());
    for (const auto& [path, place] : starts) {
      // A tail with one successor stands for it; one without any reaches nothing more.
      const auto next = paths.graph()[Paths::tail(path)];
      if (next.size() == 1) {
        sources.push_back(next[0]);
      } else if (!next.empty()) {
        sources.push_back(Paths::tail(path));
      }
    }
    for (AttributeId b : record_.rhsIds(open[i])) {
      if (lhs.contains(b)) continue;
      const auto [path, place] = paths.placeOf(component[b]);
      const auto start = std::lower_bound(starts.begin(), starts.end(), std::pair{path, 0u});
      if (start != starts.end() && start->first == path && start->second <= place) continue;
      targets.push_back(Paths::head(path));
    }
    for (auto* list : {&sources, &targets}) {
      std::sort(list->begin(), list->end());
      list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    // A head among the sources is entered.
    rest.clear();
    std::set_difference(targets.begin(), targets.end(), sources.begin(), sources.end(),
                        std::back_inserter(rest));
    if (rest.empty()) {
      proven[i] = true;
    } else if (!sources.empty()) {
      questions.add(sources, rest);
      asker.push_back(static_cast<std::uint32_t>(i));
    }
  }

  // Equal questions are asked once.
  std::vector<std::uint32_t> order(questions.size());
  for (std::size_t q = 0; q < order.size(); ++q) order[q] = static_cast<std::uint32_t>(q);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t x, std::uint32_t y) { return questions.less(x, y); });
  ComponentQuestions distinct;
  std::vector<std::uint32_t> asked(questions.size());  // per question, its distinct question
  const std::size_t nodes = paths.graph().keyCount();
  std::vector<bool> isTarget(nodes, false);
  std::size_t distinctTargets = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::uint32_t q = order[k];
    if (k == 0 || questions.less(order[k - 1], q)) {
      distinct.add(questions.sources(q), questions.targets(q));
      for (std::uint32_t t : questions.targets(q)) {
        if (!isTarget[t]) ++distinctTargets;
        isTarget[t] = true;
      }
    }
    asked[q] = static_cast<std::uint32_t>(distinct.size() - 1);
  }
  std::vector<bool> reached(distinct.size(), false);
  ComponentBits bits(paths.graph());
  // Each batch costs one pass over the graph: count the batches either way.
  const bool backward = direction_ == Direction::kCheaper ? distinctTargets < distinct.size()
                                                          : direction_ == Direction::kBackward;
  if (backward) {
    reachBackward(distinct, nodes, bits, reached);
  } else {
    reachForward(distinct, bits, reached);
  }
  for (std::size_t q = 0; q < questions.size(); ++q) {
    if (reached[asked[q]]) proven[asker[q]] = true;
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
  addPairEdges(edges);
  addWindowEdges(edges);
  std::vector<bool> proven(open.size(), false);
  reachTogether(edges, open, proven);

  // The rest, grouped by the names their left sides share with many others.
  std::vector<std::uint32_t> uses(record_.names().size(), 0);
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (proven[i] || record_.lhsIds(open[i]).size() < 2) continue;
    for (AttributeId a : record_.lhsIds(open[i])) ++uses[a];
  }
  struct Shared {
    std::vector<AttributeId> common;
    std::uint32_t index;
  };
  std::vector<Shared> shared;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (proven[i] || record_.lhsIds(open[i]).size() < 2) continue;
    std::vector<AttributeId> common;
    for (AttributeId a : record_.lhsIds(open[i])) {
      // A name outside every schema shares no step with the others.
      if (uses[a] >= kShared && !schemasOf_[a].empty()) common.push_back(a);
    }
    if (common.empty() || common.size() == record_.lhsIds(open[i]).size()) continue;
    std::sort(common.begin(), common.end());
    shared.push_back({std::move(common), static_cast<std::uint32_t>(i)});
  }
  std::stable_sort(shared.begin(), shared.end(),
                   [](const Shared& x, const Shared& y) { return x.common < y.common; });
  std::vector<std::uint32_t> group;
  std::vector<bool> groupProven;
  for (std::size_t first = 0, last = 0; first < shared.size(); first = last) {
    while (last < shared.size() && shared[last].common == shared[first].common) ++last;
    if (last - first < kShared) continue;
    const std::vector<AttributeId>& common = shared[first].common;
    // The schemas holding all the shared names.
    std::vector<std::uint32_t> holding;
    for (std::uint32_t s : schemasOf_[common[0]]) {
      if (std::all_of(common.begin() + 1, common.end(),
                      [&](AttributeId p) { return holds(schemasOf_[p], s); })) {
        holding.push_back(s);
      }
    }
    if (holding.empty()) continue;
    std::vector<Edge> more = edges;
    addEdges(common, holding, more);
    // Without steps of its own the group's graph proves nothing more.
    if (more.size() == edges.size()) continue;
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
