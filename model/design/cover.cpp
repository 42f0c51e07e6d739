#include "model/design/cover.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "model/closure/dependency_closure.h"
#include "model/design/design_checks.h"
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

// Records the name whose drop leaves `without`; the next drop of the rule starts from there.
void noteDrop(RankSet& before, const RankSet& without, Rank rhs, CoverSteps& steps) {
  const auto at = std::mismatch(without.begin(), without.end(), before.begin()).second;
  steps.drops.push_back({{before, rhs}, *at});
  before = without;
}

std::vector<CoverSteps::Rule> stepRules(const std::vector<Simple>& rules) {
  std::vector<CoverSteps::Rule> out;
  out.reserve(rules.size());
  for (const Simple& rule : rules) out.push_back({rule.lhs, rule.rhs});
  return out;
}

// Each rule's left side less every name it can go without, tried in name order: B can go when
// the rule's right side is in the closure of X without B under all of f. The rules of one left
// side share their closures, the sets they test being mostly the same.
void reduceLeftSides(std::vector<Simple>& rules, const DependencyList& f,
                     std::size_t attributeCount, CoverSteps* steps) {
  LandmarkClosure full(f, attributeCount);
  setComponentLandmark(full, f, attributeCount);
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
      RankSet before;  // recording: the left side the next drop starts from
      if (steps != nullptr) before = rule.lhs;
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
        const bool holds = at->second[target] != 0;
        if (holds && steps != nullptr) noteDrop(before, without, rule.rhs, *steps);
        return holds;
      });
    }
    group = end;
  }
}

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
  LandmarkClosure rest(reduced, attributeCount);
  LandmarkWindows windows(rest, reduced, attributeCount);
  std::vector<char> kept(rules.size(), 1);
  for (std::size_t d = 0; d < rules.size(); ++d) {
    const Rank target = rules[d].rhs;
    if (deriving[target] == 1) continue;
    windows.prepare(d, kept, deriving);
    rest.setEnabled(d, false);
    if (rest.reaches(rules[d].lhs, target)) {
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
