// Chains of schema steps from several names, and derivations along them.
#include "model/explain/window_steps.h"

#include <algorithm>
#include <cassert>

#include "model/closure/closure_engine.h"
#include "model/core/internal/compressed_index.h"

namespace fdp {

namespace {

// Schemas of more names are not looked at: a step from many names rarely continues a chain.
constexpr std::size_t kWidestSchema = 9;
// Names a closure walk looks at past its start before it gives up on a step.
constexpr std::size_t kMostWalked = 16;
// A chain's step uses names gained at most this many steps before (or where it started), so a
// window holds no more than this and the first step's names.
constexpr std::size_t kReach = 16;
// A name on more starts than this ends a chain: which step goes on is not worth telling.
constexpr std::size_t kMostNext = 64;

}  // namespace

WindowSteps::WindowSteps(const Decomposition& record, std::span<const std::uint32_t> components) {
  const std::size_t names = record.names().size();
  ClosureEngine closure(record);
  struct Step {
    std::uint32_t schema;
    AttributeId gained;
    std::size_t begin, end;  // its start in starts
  };
  std::vector<Step> found;
  std::vector<AttributeId> starts, start;
  for (std::size_t s = 0; s < record.schemaCount(); ++s) {
    const auto schema = record.schemaIds(s);
    if (schema.size() < 2 || schema.size() > kWidestSchema) continue;
    for (AttributeId b : schema) {
      start.clear();
      std::uint32_t highest = 0;
      for (AttributeId a : schema) {
        if (a == b) continue;
        start.push_back(a);
        highest = std::max(highest, components[a]);
      }
      if (components[b] > highest) continue;  // nothing of the start leads there
      std::size_t walked = 0;
      bool gains = false;
      closure.computeUntil(start, [&](AttributeId c) {
        gains = c == b;
        return gains || ++walked == start.size() + kMostWalked;
      });
      if (!gains) continue;
      found.push_back(
          {static_cast<std::uint32_t>(s), b, starts.size(), starts.size() + start.size()});
      starts.insert(starts.end(), start.begin(), start.end());
    }
  }
  const auto byName = CompressedIndex<std::uint32_t>::build(names, [&](auto emit) {
    for (std::size_t e = 0; e < found.size(); ++e) {
      for (std::size_t i = found[e].begin; i < found[e].end; ++i) {
        emit(starts[i], static_cast<std::uint32_t>(e));
      }
    }
  });
  // Each found step joins one chain, in the schemas' order; a chain goes on by the one step that
  // uses the name gained last and otherwise only names it holds.
  std::vector<char> placed(found.size(), 0);
  std::vector<std::size_t> lastAt(names, kNone);   // by name: its last position gaining it
  std::vector<std::size_t> startOf(names, kNone);  // by name: the chain it started
  gainedAt_.assign(names, kNone);
  fromBegin_.push_back(0);
  const auto place = [&](std::size_t e, std::size_t begin) {
    const Step& step = found[e];
    placed[e] = 1;
    lastAt[step.gained] = gained_.size();
    gained_.push_back(step.gained);
    schema_.push_back(step.schema);
    begin_.push_back(begin);
    froms_.insert(froms_.end(), starts.begin() + static_cast<std::ptrdiff_t>(step.begin),
                  starts.begin() + static_cast<std::ptrdiff_t>(step.end));
    fromBegin_.push_back(froms_.size());
  };
  for (std::size_t first = 0; first < found.size(); ++first) {
    if (placed[first]) continue;
    const std::size_t begin = gained_.size();
    for (std::size_t i = found[first].begin; i < found[first].end; ++i) startOf[starts[i]] = begin;
    place(first, begin);
    // Held by the chain: gained on it within reach, or where it started while that is in reach.
    const auto holds = [&](AttributeId a) {
      const std::size_t next = gained_.size();
      if (lastAt[a] != kNone && lastAt[a] >= begin && lastAt[a] + kReach >= next) return true;
      return startOf[a] == begin && next - begin <= kReach;
    };
    for (;;) {
      const auto users = byName[gained_.back()];
      if (users.size() > kMostNext) break;
      std::size_t next = kNone;
      bool many = false;
      for (std::uint32_t e : users) {
        const Step& step = found[e];
        const bool again = (lastAt[step.gained] != kNone && lastAt[step.gained] >= begin) ||
                           startOf[step.gained] == begin;
        if (placed[e] || again) continue;
        if (!std::all_of(starts.begin() + static_cast<std::ptrdiff_t>(step.begin),
                         starts.begin() + static_cast<std::ptrdiff_t>(step.end), holds)) {
          continue;
        }
        many = next != kNone;
        next = e;
      }
      if (next == kNone || many) break;
      place(next, begin);
    }
  }
  // A name gained on several chains is looked for on the longest: the others are short ways
  // round from names it reached.
  const std::size_t n = gained_.size();
  std::vector<std::size_t> length(n);
  for (std::size_t t = n; t-- > 0;) {
    length[t] = t + 1 < n && begin_[t + 1] == begin_[t] ? length[t + 1] : t + 1 - begin_[t];
  }
  for (std::size_t t = 0; t < n; ++t) {
    std::size_t& at = gainedAt_[gained_[t]];
    if (at == kNone || length[begin_[at]] < length[begin_[t]]) at = t;
  }
  // The windows, from each chain's end back: W(t) = W(t+1) - gained(t) + from(t). They are
  // laid out back to front in one array first, then turned round.
  std::vector<AttributeId> backwards, window, merged, sorted;
  std::vector<std::size_t> backBegin(n, 0);
  for (std::size_t t = n; t-- > 0;) {
    if (t + 1 < n && begin_[t + 1] == begin_[t]) {
      std::erase(window, gained_[t]);
    } else {
      window.clear();
    }
    const auto f = from(t);
    sorted.assign(f.begin(), f.end());
    std::sort(sorted.begin(), sorted.end());
    merged.clear();
    std::set_union(window.begin(), window.end(), sorted.begin(), sorted.end(),
                   std::back_inserter(merged));
    window.swap(merged);
    backBegin[t] = backwards.size();
    backwards.insert(backwards.end(), window.begin(), window.end());
  }
  wide_.assign(1, 0);
  for (std::size_t t = 0; t < n; ++t) wide_.push_back(wide_.back() + (from(t).size() > 1 ? 1 : 0));
  windows_.reserve(backwards.size());
  windowBegin_.push_back(0);
  for (std::size_t t = 0; t < n; ++t) {
    const std::size_t end = t == 0 ? backwards.size() : backBegin[t - 1];
    windows_.insert(windows_.end(), backwards.begin() + static_cast<std::ptrdiff_t>(backBegin[t]),
                    backwards.begin() + static_cast<std::ptrdiff_t>(end));
    windowBegin_.push_back(windows_.size());
  }
  seen_.resize(names);
}

RankSet WindowSteps::ranked(std::span<const AttributeId> ids, std::span<const Rank> rankOf) const {
  // A window's names come in the order they were gained, not in name order.
  RankSet out;
  out.reserve(ids.size());
  for (const AttributeId id : ids) out.push_back(rankOf[id]);
  std::sort(out.begin(), out.end());
  return out;
}

// Positions p .. p+2^level-1 of one chain: their one step, or the citation of their lemma.
DerivationStep WindowSteps::piece(std::size_t p, int level, std::span<const Rank> rankOf,
                                  const std::function<std::size_t(Lemma&&)>& state) {
  if (level == 0) {
    return {schema_[p], std::nullopt, ranked(from(p), rankOf), {rankOf[gained_[p]]}, std::nullopt};
  }
  const std::uint64_t key =
      (static_cast<std::uint64_t>(p) << 6) | static_cast<std::uint64_t>(level);
  auto it = block_.find(key);
  if (it == block_.end()) {
    const std::size_t half = std::size_t{1} << (level - 1);
    Lemma lemma;
    lemma.steps.push_back(piece(p, level - 1, rankOf, state));
    lemma.steps.push_back(piece(p + half, level - 1, rankOf, state));
    lemma.lhs = ranked(window(p), rankOf);
    const RankSet to = ranked(window(p + 2 * half), rankOf);
    std::set_difference(to.begin(), to.end(), lemma.lhs.begin(), lemma.lhs.end(),
                        std::back_inserter(lemma.rhs));
    Stated stated{0, lemma.lhs, lemma.rhs};
    stated.number = state(std::move(lemma));
    it = block_.emplace(key, std::move(stated)).first;
  }
  return {0, std::nullopt, it->second.lhs, it->second.rhs, it->second.number};
}

std::optional<WindowSteps::Way> WindowSteps::find(std::span<const AttributeId> reached,
                                                  AttributeId target, std::size_t shortest) {
  const std::size_t u = gainedAt_[target];
  if (u == kNone) return std::nullopt;
  const std::size_t begin = begin_[u];
  // No position of the chain is far enough back, or every step there is from one name.
  if (u - begin < shortest || wide_[u + 1] == wide_[begin]) return std::nullopt;
  seen_.clear();
  for (AttributeId a : reached) seen_.insert(a);
  const auto held = [&](std::size_t t) {
    const auto w = window(t);
    return std::all_of(w.begin(), w.end(), [&](AttributeId a) { return seen_.contains(a); });
  };
  // The earliest position whose window is reached: the fewest reached names are kept.
  std::size_t first = held(begin) ? begin : kNone;
  for (AttributeId a : reached) {
    const std::size_t p = gainedAt_[a];
    if (p == kNone || p >= u || begin_[p] != begin || p + 1 >= first) continue;
    if (u - (p + 1) < shortest) continue;  // too close to count, and no earlier one is passed
    if (held(p + 1)) first = p + 1;
  }
  if (first == kNone || u - first < shortest) return std::nullopt;
  // Chains of one-name steps are shared by the lemmas of their names (step_paths.h).
  if (wide_[u + 1] == wide_[first]) return std::nullopt;
  return Way{first, u};
}

void WindowSteps::derive(Way way, std::span<const Rank> rankOf,
                         const std::function<std::size_t(Lemma&&)>& state,
                         std::vector<DerivationStep>& steps) {
  const auto [first, u] = way;
  const std::size_t begin = begin_[u];
  for (std::size_t p = first; p < u;) {
    int level = 0;
    while (((p - begin) & ((std::size_t{1} << (level + 1)) - 1)) == 0 &&
           p + (std::size_t{2} << level) <= u) {
      ++level;
    }
    steps.push_back(piece(p, level, rankOf, state));
    p += std::size_t{1} << level;
  }
  steps.push_back(piece(u, 0, rankOf, state));
}

}  // namespace fdp
