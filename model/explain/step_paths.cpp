// Chains of one-name schema steps.
#include "model/explain/step_paths.h"

#include <algorithm>

#include "model/closure/closure_engine.h"

namespace fdp {

namespace {

// Names a closure walk looks at for one step before it gives up.
constexpr std::size_t kMostWalked = 16;
// Chains one search passes through.
constexpr int kMostChains = 8;

}  // namespace

// Counts each name's steps in and out, then lays the chains back to back. A ring whose names each
// have just one step in and one out has no name to begin at, so its names get no position.
StepPaths::StepPaths(const Decomposition& record, std::span<const std::uint32_t> components,
                     std::optional<AttributeId> side)
    : side_(side) {
  const std::size_t names = record.names().size();
  constexpr std::uint32_t kMany = 2;
  std::vector<std::uint32_t> outs(names, 0), ins(names, 0);
  out_.resize(names);
  outSchema_.assign(names, 0);
  std::vector<AttributeId> in(names);
  for (AttributeId a = 0; a < names; ++a) out_[a] = in[a] = a;
  ClosureEngine closure(record);
  const auto steps = [&](AttributeId a, AttributeId b) {
    // A closure never climbs to a component above those of its start, so such a pair needs no
    // walk.
    if (components[b] > std::max(components[a], side ? components[*side] : 0)) return false;
    std::size_t walked = 0;
    bool found = false;
    const AttributeId start[] = {a, side.value_or(a)};
    closure.computeUntil(std::span(start, side ? 2 : 1), [&](AttributeId c) {
      found = c == b;
      return found || ++walked == kMostWalked;
    });
    return found;
  };
  const std::size_t size = side ? 3 : 2;
  std::vector<std::pair<AttributeId, Step>> edges;
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    const auto schema = record.schemaIds(s);
    if (schema.size() != size) continue;
    // The two names besides the side.
    AttributeId pair[2];
    std::size_t found = 0;
    for (AttributeId a : schema) {
      if (side && a == *side) continue;
      // A three-name schema without the side would overrun the pair; the test below then rejects
      // it.
      if (found == 2) break;
      pair[found++] = a;
    }
    if (found != 2 || (side && std::find(schema.begin(), schema.end(), *side) == schema.end())) {
      continue;
    }
    for (int way = 0; way < 2; ++way) {
      const AttributeId a = pair[way], b = pair[1 - way];
      if (a == b || !steps(a, b)) continue;
      edges.push_back({a, {b, static_cast<std::uint32_t>(s)}});
      // Counting stops at 2, meaning several. Two schemas over the same pair count as two steps,
      // so they too leave a without a single way on.
      if (outs[a] < kMany && ++outs[a] == 1) {
        out_[a] = b;
        outSchema_[a] = static_cast<std::uint32_t>(s);
      }
      if (ins[b] < kMany && ++ins[b] == 1) in[b] = a;
    }
  }
  steps_ = CompressedIndex<Step>::build(names, [&edges](auto emit) {
    for (const auto& [from, step] : edges) emit(from, step);
  });
  for (AttributeId a = 0; a < names; ++a) {
    if (outs[a] != 1) out_[a] = a;
  }
  // b follows a in a chain when a's one step out leads to b, b's one step in.
  const auto follows = [&](AttributeId b) { return ins[b] == 1 && out_[in[b]] == b; };
  position_.assign(names, kNone);
  for (AttributeId a = 0; a < names; ++a) {
    // A chain begins at a name that follows none and has one step out. With steps 0->1, 1->3 and
    // 2->3, name 3 has two steps in, so the chains are {0, 1} and {2}; 3 itself, with no step out,
    // stays at kNone.
    if (follows(a) || out_[a] == a) continue;
    const auto chain = static_cast<std::uint32_t>(ends_.size());
    std::uint32_t schema = 0;
    for (AttributeId c = a;;) {
      position_[c] = names_.size();
      names_.push_back(c);
      // A chain's first position gets 0 here, which is a filler and not the schema of a step.
      into_.push_back(schema);
      chain_.push_back(chain);
      const AttributeId next = out_[c];
      if (next == c || !follows(next) || position_[next] != kNone) break;
      schema = outSchema_[c];
      c = next;
    }
    ends_.push_back(names_.size());
  }
}

std::vector<StepPaths::Stretch> StepPaths::find(std::span<const AttributeId> start,
                                                AttributeId target) const {
  const std::size_t to = position_[target];
  if (to == kNone) return {};
  if (side_ && std::find(start.begin(), start.end(), *side_) == start.end()) return {};
  std::vector<Stretch> out;
  for (AttributeId a : start) {
    if (side_ && a == *side_) continue;
    // Stretches gathered from a start name that led nowhere must not leak into the next attempt.
    out.clear();
    std::size_t at = position_[a];
    for (int chains = 0; at != kNone && chains < kMostChains; ++chains) {
      const std::size_t end = chainEnd(at);
      if (chain_[at] == chain_[to] && at < to) {
        out.push_back({at, to});
        return out;
      }
      const AttributeId last = names_[end - 1];
      if (out_[last] == last) break;
      // With chains at positions 0..3 and 4..9, and 3 leading to 6, going from 1 to 8 gives {1, 3}
      // and {6, 8}. The step from 3 to 6 is in neither stretch; schemaOut(3) names its schema.
      out.push_back({at, end - 1});
      at = position_[out_[last]];
    }
  }
  return {};
}

std::vector<StepPaths::Taken> StepPaths::search(std::span<const AttributeId> start,
                                                AttributeId target,
                                                std::span<const std::uint32_t> components,
                                                std::size_t most) {
  if (side_) return {};
  if (seen_.size() == 0) {
    seen_.resize(steps_.keyCount());
    cameBy_.resize(steps_.keyCount());
  }
  // cameBy_ keeps entries of earlier searches; only names met in this search are read from it.
  seen_.clear();
  std::vector<AttributeId> queue;
  for (AttributeId a : start) {
    if (seen_.insert(a)) queue.push_back(a);
  }
  // Breadth first, so the path is a shortest one; a name downstream of the target is passed by.
  for (std::size_t next = 0; next < queue.size() && queue.size() <= most; ++next) {
    const AttributeId a = queue[next];
    for (const Step& step : steps_[a]) {
      // Steps never climb in component, so a name below the target's component cannot lead back to
      // it.
      if (components[step.to] < components[target] || !seen_.insert(step.to)) continue;
      cameBy_[step.to] = {a, step.schema};
      if (step.to != target) {
        queue.push_back(step.to);
        continue;
      }
      std::vector<Taken> path;
      // Start names were marked seen at the outset and never get a cameBy_ entry, so the walk back
      // has to stop at the first one.
      for (AttributeId b = target; !std::count(start.begin(), start.end(), b);) {
        const auto [from, schema] = cameBy_[b];
        path.push_back({from, b, schema});
        b = from;
      }
      std::reverse(path.begin(), path.end());
      return path;
    }
  }
  return {};
}

}  // namespace fdp
