#include "model/design/cover.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/core/internal/compressed_index.h"
#include "model/core/internal/strong_components.h"
#include "model/design/design_checks.h"

namespace fdp {
namespace {

struct Simple {
  RankSet lhs;
  Rank rhs = 0;
  friend bool operator==(const Simple&, const Simple&) = default;
  // Spelled out: the WebAssembly build's C++ library has no <=> for vectors.
  friend bool operator<(const Simple& a, const Simple& b) {
    return std::tie(a.lhs, a.rhs) < std::tie(b.lhs, b.rhs);
  }
};

void sortUnique(std::vector<Simple>& rules) {
  std::sort(rules.begin(), rules.end());
  rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
}

constexpr std::size_t kMinWindow = 16;
constexpr std::size_t kWindows = 64;
constexpr std::size_t kSeedTries = 2;

struct LandmarkSize {
  std::size_t members = 0;
  std::size_t entries = 0;
  bool covers(const LandmarkSize& wanted) const {
    return members >= wanted.members && entries >= wanted.entries;
  }
};

// Tries up to kSeedTries seeds from `cursor` on, round the list, skipping those `avoid` names,
// and keeps the first landmark as large as `wanted` in members and entries, or else the one
// with the most of both. Leaves the cursor on the seed kept, which is likely to serve the next
// window too.
template <class Avoid>
LandmarkSize chooseLandmark(LandmarkClosure& closure, const RankSet& seeds, std::size_t& cursor,
                            Avoid avoid, std::span<const std::uint32_t> mayChange,
                            LandmarkSize wanted) {
  std::size_t best = seeds.size(), tries = 0;
  LandmarkSize bestSize;
  const auto score = [](LandmarkSize s) { return s.members * s.entries; };
  for (std::size_t i = 0; i < seeds.size() && tries < kSeedTries; ++i) {
    const std::size_t at = (cursor + i) % seeds.size();
    if (avoid(seeds[at])) continue;
    ++tries;
    const Rank start[] = {seeds[at]};
    if (!closure.setLandmark(start, mayChange, kMinLandmarkSize)) continue;
    const LandmarkSize size{closure.landmarkSize(), closure.entryCount()};
    if (best == seeds.size() || score(size) > score(bestSize)) best = at, bestSize = size;
    if (size.covers(wanted)) break;
  }
  if (best == seeds.size()) {
    closure.clearLandmark();
    return {};
  }
  if (closure.landmarkSize() != bestSize.members || closure.entryCount() != bestSize.entries) {
    const Rank start[] = {seeds[best]};
    closure.setLandmark(start, mayChange, kMinLandmarkSize);
  }
  cursor = best;
  return bestSize;
}

// The largest strongly connected component of the graph a -> b over the one-name rules that
// `current(r)` selects, ascending: names that reach each other, so each brings the landmark of any.
template <class Current>
RankSet largestCurrentComponent(const std::vector<Simple>& rules, std::size_t attributeCount,
                                Current current) {
  const auto edges = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::size_t r = 0; r < rules.size(); ++r) {
      if (rules[r].lhs.size() == 1 && current(r)) emit(rules[r].lhs.front(), rules[r].rhs);
    }
  });
  return largestComponent(strongComponents(edges));
}

}  // namespace

void sortDependencies(DependencyList& list) {
  std::vector<std::pair<RankSet, RankSet>> rules;
  rules.reserve(list.size());
  for (std::size_t d = 0; d < list.size(); ++d) {
    rules.emplace_back(RankSet(list.lhs(d).begin(), list.lhs(d).end()),
                       RankSet(list.rhs(d).begin(), list.rhs(d).end()));
  }
  std::sort(rules.begin(), rules.end());
  rules.erase(std::unique(rules.begin(), rules.end()), rules.end());
  list = DependencyList();
  for (const auto& [lhs, rhs] : rules) list.add(lhs, rhs);
}

Cover minimalCover(const DependencyList& f, std::size_t attributeCount) {
  assert((f.empty() || std::all_of(f.lhs(0).data(), f.lhs(0).data() + f.entryCount(),
                                   [attributeCount](Rank a) { return a < attributeCount; })) &&
         "every name of the dependencies is one of the attributes");
  std::vector<Simple> rules;
  for (std::size_t d = 0; d < f.size(); ++d) {
    const auto lhs = f.lhs(d);
    for (Rank a : f.rhs(d)) {
      if (!std::binary_search(lhs.begin(), lhs.end(), a)) {
        rules.push_back({RankSet(lhs.begin(), lhs.end()), a});
      }
    }
  }
  sortUnique(rules);

  // A left-side name B can go when A is in the closure of X without B under all of f. Rules
  // with one left side share their closures: the sets they test are mostly the same.
  LandmarkClosure full(f, attributeCount);
  const RankSet fullSeeds = largestUnitComponent(f, attributeCount);
  std::size_t fullCursor = 0;
  chooseLandmark(
      full, fullSeeds, fullCursor, [](Rank) { return false; }, {}, LandmarkSize{});
  std::map<RankSet, std::vector<char>> reached;  // per tested set: which targets it reaches
  RankSet targets;
  for (std::size_t group = 0; group < rules.size();) {
    std::size_t end = group;
    while (end < rules.size() && rules[end].lhs == rules[group].lhs) ++end;
    targets.clear();
    for (std::size_t r = group; r < end; ++r) targets.push_back(rules[r].rhs);
    reached.clear();
    for (std::size_t r = group; r < end; ++r) {
      Simple& rule = rules[r];
      const std::size_t target = r - group;
      rule.lhs = shrinkWhile(std::move(rule.lhs), {}, [&](const RankSet& without) {
        auto [at, fresh] = reached.try_emplace(without);
        if (fresh) {
          std::size_t found = 0;
          full.compute(
              without,
              [&](Rank a) {
                found += std::binary_search(targets.begin(), targets.end(), a) ? 1 : 0;
                return found == targets.size();
              },
              [&] {
                found = static_cast<std::size_t>(std::count_if(
                    targets.begin(), targets.end(), [&full](Rank t) { return full.contains(t); }));
                return found == targets.size();
              });
          at->second.resize(targets.size());
          for (std::size_t t = 0; t < targets.size(); ++t) {
            at->second[t] = full.contains(targets[t]) ? 1 : 0;
          }
        }
        return at->second[target] != 0;
      });
    }
    group = end;
  }
  sortUnique(rules);

  DependencyList reduced;
  for (const Simple& rule : rules) {
    const Rank rhs[] = {rule.rhs};
    reduced.add(rule.lhs, rhs);
  }
  // A dependency that is the only one deriving its right side can never go.
  std::vector<std::uint32_t> deriving(attributeCount, 0);
  for (const Simple& rule : rules) ++deriving[rule.rhs];
  LandmarkClosure rest(reduced, attributeCount);
  RankSet restSeeds = largestUnitComponent(reduced, attributeCount);
  // Drops thin out the one-name rules the seeds. component was made of, and then few names still
  // lead to a seed: once the landmark's entries fall to half of those after the last seeding,
  // the seeds come again from the rules as they stand.
  std::size_t seededEntries = 0;
  bool seeded = false;
  // Only the droppable rules of the window ahead may change while one landmark stands. A
  // window's length follows its cost: where its tests cost more than building its landmark (past
  // most drops the rest is sparse, and a long window cuts the landmark short) it ends early and
  // the next is shorter; where the building costs more, the next is longer.
  const std::size_t fullWindow = std::max<std::size_t>(kMinWindow, rules.size() / kWindows);
  std::size_t window = fullWindow, windowEnd = 0, cursor = 0;
  std::uint64_t built = 0, buildWork = 0;
  LandmarkSize previous;
  std::vector<char> kept(rules.size(), 1);
  std::vector<std::uint32_t> changeable;  // the droppable rules of the window
  for (std::size_t d = 0; d < rules.size(); ++d) {
    const Rank target = rules[d].rhs;
    if (deriving[target] == 1) continue;
    // Tests that cost more than twice the landmark end its window at once.
    const std::uint64_t testWork = rest.work() - built;
    const bool costly = windowEnd != 0 && testWork > 2 * buildWork;
    if (!restSeeds.empty() && (d >= windowEnd || costly)) {
      if (costly && window > kMinWindow) {
        window /= 2;
      } else if (windowEnd != 0 && 2 * testWork < buildWork && window < fullWindow) {
        window *= 2;
      }
      windowEnd = d + window;
      // A seed whose own rules lie in the window would lose its landmark at once.
      const auto inWindow = [&](Rank a) {
        const Simple first{RankSet{a}, 0};
        const auto at = std::lower_bound(rules.begin(), rules.end(), first);
        const auto index = static_cast<std::size_t>(at - rules.begin());
        return at != rules.end() && at->lhs == first.lhs && index >= d && index < windowEnd;
      };
      const std::uint64_t before = rest.work();
      changeable.clear();
      for (std::size_t r = d; r < std::min(windowEnd, rules.size()); ++r) {
        if (deriving[rules[r].rhs] > 1) changeable.push_back(static_cast<std::uint32_t>(r));
      }
      const auto mayChange = [&, d, windowEnd](std::size_t r) {
        return r >= d && r < windowEnd && deriving[rules[r].rhs] > 1;
      };
      const bool reseed = seeded && 2 * previous.entries < seededEntries;
      if (reseed) {
        RankSet current = largestCurrentComponent(rules, attributeCount, [&](std::size_t r) {
          return r < d ? kept[r] != 0 : !mayChange(r);
        });
        if (!current.empty()) restSeeds.swap(current), cursor = 0;
      }
      previous = chooseLandmark(rest, restSeeds, cursor, inWindow, changeable,
                                {previous.members / 2, previous.entries / 2});
      if (!seeded || reseed) seededEntries = previous.entries, seeded = true;
      built = rest.work();
      buildWork = built - before;
    }
    rest.setEnabled(d, false);
    if (rest.reaches(rules[d].lhs, target)) {
      kept[d] = 0;
      --deriving[target];
    } else {
      rest.setEnabled(d, true);
      rest.fix(d);
    }
  }

  assert(std::all_of(rules.begin(), rules.end(),
                     [](const Simple& r) {
                       return !std::binary_search(r.lhs.begin(), r.lhs.end(), r.rhs);
                     }) &&
         "no dependency of the cover is trivial");
  Cover cover;
  RankSet merged;
  for (std::size_t d = 0; d < rules.size(); ++d) {
    if (!kept[d]) continue;
    const Rank rhs[] = {rules[d].rhs};
    cover.minimal.add(rules[d].lhs, rhs);
    merged.push_back(rules[d].rhs);
    // Sorted by left side: the group ends where the next kept rule's left side differs.
    std::size_t next = d + 1;
    while (next < rules.size() && !kept[next]) ++next;
    if (next == rules.size() || rules[next].lhs != rules[d].lhs) {
      cover.canonical.add(rules[d].lhs, merged);
      merged.clear();
    }
  }
  return cover;
}

}  // namespace fdp
