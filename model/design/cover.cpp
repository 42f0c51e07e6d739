#include "model/design/cover.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/closure/watched_closure.h"
#include "model/core/internal/compressed_index.h"
#include "model/design/design_checks.h"
#include "model/design/kept_rules.h"
#include "model/design/landmark_windows.h"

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

// Records the names a shrink dropped from `before`, in order, each with the left side it left.
void noteDrops(RankSet before, const RankSet& after, Rank rhs, CoverSteps& steps) {
  for (Rank a : RankSet(before)) {
    if (std::binary_search(after.begin(), after.end(), a)) continue;
    steps.drops.push_back({{before, rhs}, a});
    std::erase(before, a);
  }
}

std::vector<CoverSteps::Rule> stepRules(const std::vector<Simple>& rules) {
  std::vector<CoverSteps::Rule> out;
  out.reserve(rules.size());
  for (const Simple& rule : rules) out.push_back({rule.lhs, rule.rhs});
  return out;
}

// x shrunk as shrinkWhile(x, {}, holds) shrinks it, for a test that holds for every superset of a
// set it holds for: after the names kept so far, the next name kept is the first whose drop
// together with every name before it fails, so a run of names that go costs a galloping search, not
// a test each.
template <class Holds>
void shrinkInOrder(RankSet& x, Holds holds, RankSet& kept, RankSet& tested) {
  kept.clear();
  // Whether the names kept and those after x[j] still hold.
  const auto dropsThrough = [&](std::size_t j) {
    tested.assign(kept.begin(), kept.end());
    tested.insert(tested.end(), x.begin() + static_cast<std::ptrdiff_t>(j) + 1, x.end());
    return holds(std::as_const(tested));
  };
  for (std::size_t i = 0; i < x.size();) {
    if (!dropsThrough(i)) {
      kept.push_back(x[i++]);
      continue;
    }
    // dropsThrough holds at `low`; the first place past it where it fails is `high`, the end
    // standing for no such place.
    std::size_t low = i, high = x.size(), step = 1;
    while (low + step < x.size()) {
      if (!dropsThrough(low + step)) {
        high = low + step;
        break;
      }
      low += step;
      step *= 2;
    }
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      (dropsThrough(middle) ? low : high) = middle;
    }
    if (high == x.size()) break;
    kept.push_back(x[high]);
    i = high + 1;
  }
  x.assign(kept.begin(), kept.end());
}

// Each rule's left side less every name it can go without, tried in name order: B can go when
// the rule's right side is in the closure of X without B under all of f. The rules of one left
// side share their closures, the sets they test being mostly the same. A name that no
// dependency derives is in a closure only when it is in the set, so a target whose every
// derivation needs such a name the set lacks is out of reach without a walk.
constexpr std::size_t kClosedSmall = 64;

void reduceLeftSides(std::vector<Simple>& rules, const DependencyList& f,
                     std::size_t attributeCount, CoverSteps* steps) {
  LandmarkClosure full(f, attributeCount);
  setComponentLandmark(full, f, attributeCount);
  const auto deriving = CompressedIndex<std::uint32_t>::build(attributeCount, [&](auto emit) {
    for (std::size_t d = 0; d < f.size(); ++d) {
      const auto lhs = f.lhs(d);
      for (Rank a : f.rhs(d)) {
        if (!std::binary_search(lhs.begin(), lhs.end(), a)) emit(a, static_cast<std::uint32_t>(d));
      }
    }
  });
  // Per target, met on first use: the underived names on the left of every rule deriving it.
  std::unordered_map<Rank, RankSet> required;
  const auto requiredFor = [&](Rank target) -> const RankSet& {
    auto [at, fresh] = required.try_emplace(target);
    if (fresh) {
      RankSet& common = at->second;
      const auto derivers = deriving[target];
      for (std::size_t i = 0; i < derivers.size() && (i == 0 || !common.empty()); ++i) {
        const auto lhs = f.lhs(derivers[i]);
        if (i == 0) {
          std::copy_if(lhs.begin(), lhs.end(), std::back_inserter(common),
                       [&deriving](Rank a) { return deriving[a].empty(); });
        } else {
          std::erase_if(common,
                        [&lhs](Rank a) { return !std::binary_search(lhs.begin(), lhs.end(), a); });
        }
      }
    }
    return at->second;
  };
  std::map<RankSet, std::vector<char>> reached;    // per tested set: which targets it reaches
  std::unordered_map<Rank, RankSet> singleClosed;  // names whose closure is kept
  RankSet targets, members, kept, tested;
  for (std::size_t group = 0; group < rules.size();) {
    std::size_t end = group;
    while (end < rules.size() && rules[end].lhs == rules[group].lhs) ++end;
    targets.clear();
    for (std::size_t r = group; r < end; ++r) targets.push_back(rules[r].rhs);
    reached.clear();
    for (std::size_t r = group; r < end; ++r) {
      Simple& rule = rules[r];
      const std::size_t target = r - group;
      const RankSet& needed = requiredFor(rule.rhs);
      RankSet before;  // recording: the left side before its shrink
      if (steps != nullptr) before = rule.lhs;
      shrinkInOrder(
          rule.lhs,
          [&](const RankSet& without) {
            if (!isSubset(needed, without)) return false;
            auto [at, fresh] = reached.try_emplace(without);
            if (fresh) {
              at->second.resize(targets.size());
              const bool single = without.size() == 1;
              const auto closedAt =
                  single ? singleClosed.find(without.front()) : singleClosed.end();
              if (closedAt != singleClosed.end()) {
                const RankSet& known = closedAt->second;
                for (std::size_t t = 0; t < targets.size(); ++t) {
                  at->second[t] =
                      std::binary_search(known.begin(), known.end(), targets[t]) ? 1 : 0;
                }
                return at->second[target] != 0;
              }
              std::size_t found = 0;
              members.clear();
              full.compute(
                  without,
                  [&](Rank a) {
                    if (single) members.push_back(a);
                    found += std::binary_search(targets.begin(), targets.end(), a) ? 1 : 0;
                    return found == targets.size();
                  },
                  [&] {
                    found = static_cast<std::size_t>(
                        std::count_if(targets.begin(), targets.end(),
                                      [&full](Rank t) { return full.contains(t); }));
                    return found == targets.size();
                  });
              for (std::size_t t = 0; t < targets.size(); ++t) {
                at->second[t] = full.contains(targets[t]) ? 1 : 0;
              }
              // A name on many left sides is tested alone in each of their groups: its closure,
              // when it ran to its end and is small, answers all of them.
              if (single && found < targets.size() && !full.holdsLandmark() &&
                  members.size() <= kClosedSmall) {
                std::sort(members.begin(), members.end());
                singleClosed[without.front()] = members;
              }
            }
            return at->second[target] != 0;
          },
          kept, tested);
      if (steps != nullptr) noteDrops(std::move(before), rule.lhs, rule.rhs, *steps);
    }
    group = end;
  }
}

constexpr std::uint64_t kNearLooks = 32;

// Per rule (sorted, one name on the right), whether it stays: each in turn is dropped when the
// rules still standing, itself switched off, derive its right side.
std::vector<char> withoutRedundant(const std::vector<Simple>& rules, std::size_t attributeCount,
                                   CoverSteps* steps) {
  DependencyList reduced;
  for (const Simple& rule : rules) {
    const Rank rhs[] = {rule.rhs};
    reduced.add(rule.lhs, rhs);
  }
  // A rule that is the only one deriving its right side can never go.
  std::vector<std::uint32_t> deriving(attributeCount, 0);
  for (const Simple& rule : rules) ++deriving[rule.rhs];
  // Nor can one whose right side the other rules do not derive at all: those are found
  // together, so that only the rest are tested one by one.
  const std::vector<char> stays = provablyKept(reduced, attributeCount, deriving);
  LandmarkClosure rest(reduced, attributeCount);
  LandmarkWindows windows(rest, reduced, attributeCount);
  std::vector<char> kept(rules.size(), 1);
  // Where the landmark closure's tests walk far, most are still settled a few rules away: each
  // then first looks that far, waiting on the rarest name of every left side so that a name on
  // many left sides wakes none of them, and only a test left open walks the landmark closure.
  // The looks are tried only while those walks cost more than eight times as much.
  std::optional<WatchedClosure<DependencyList>> near;  // built when first wanted
  std::uint64_t averageWalk = 0;  // of the landmark closure's last tests, decaying
  for (std::size_t d = 0; d < rules.size(); ++d) {
    const Rank target = rules[d].rhs;
    if (deriving[target] == 1 || stays[d] != 0) continue;
    windows.prepare(d, kept, deriving);
    rest.setEnabled(d, false);
    WatchedClosureBase::End end = WatchedClosureBase::End::kOutOfBudget;
    const std::uint64_t looks = kNearLooks + 4 * rules[d].lhs.size();
    if (averageWalk > 8 * looks) {
      const Rank wanted[] = {target};
      if (!near) {
        near.emplace(
            reduced, attributeCount, [](std::size_t) { return true; },
            WatchedClosureBase::Options{.start = WatchedClosureBase::StartOrder::kRarestName});
      }
      end = near->compute(rules[d].lhs, wanted, looks,
                          [&kept, d](std::uint32_t r) { return r != d && kept[r] != 0; });
    }
    bool derived = end == WatchedClosureBase::End::kWantedReached;
    if (end == WatchedClosureBase::End::kOutOfBudget) {
      const std::uint64_t before = rest.work();
      derived = rest.reaches(rules[d].lhs, target);
      averageWalk = (averageWalk * 7 + (rest.work() - before)) / 8;
    }
    if (derived) {
      kept[d] = 0;
      --deriving[target];
      if (steps != nullptr) steps->removed.push_back({rules[d].lhs, target});
    } else {
      rest.setEnabled(d, true);
      rest.fix(d);
    }
    assert(deriving[target] != 0 && "every right side stays derived");
  }
  return kept;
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

Cover minimalCover(const DependencyList& f, std::size_t attributeCount, CoverSteps* steps) {
  assert(f.namesBelow(attributeCount) && "every name of the dependencies is one of the attributes");
  // Right sides split, trivial parts dropped.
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
  if (steps != nullptr) steps->split = stepRules(rules);
  reduceLeftSides(rules, f, attributeCount, steps);
  // Two rules may have come to the same left side.
  sortUnique(rules);
  if (steps != nullptr) steps->reduced = stepRules(rules);
  const std::vector<char> kept = withoutRedundant(rules, attributeCount, steps);

  assert(std::all_of(rules.begin(), rules.end(),
                     [](const Simple& r) {
                       return !std::binary_search(r.lhs.begin(), r.lhs.end(), r.rhs);
                     }) &&
         "no dependency of the cover is trivial");
  assert(kept.size() == rules.size() && "a verdict per rule");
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
  assert(cover.canonical.size() <= cover.minimal.size() && "merging only joins rules");
  return cover;
}

}  // namespace fdp
