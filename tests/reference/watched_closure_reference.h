// The watched closure's order written out plainly: every look at every rule done one by one, the
// waiting rules kept per name, no shortcut. Slow; for comparing the model's closure with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/closure/watched_closure.h"
#include "model/core/dependency_list.h"

namespace fdp::reference {

struct WatchedRun {
  WatchedClosureBase::End end = WatchedClosureBase::End::kClosed;
  std::vector<Rank> members;
  // Per firing: the rule, then what it added.
  std::vector<std::vector<std::uint32_t>> firings;
  std::uint64_t budgetLeft = 0;
};

// Rules start on their first name, or on the name fewest left sides hold (the first of those).
inline WatchedRun watchedClosure(const DependencyList& rules, std::size_t names, bool rarest,
                                 std::size_t lookAhead, const std::vector<Rank>& start,
                                 const std::vector<Rank>& wanted, std::uint64_t budget,
                                 const std::function<bool(std::uint32_t)>& allow) {
  std::vector<std::size_t> uses(names, 0);
  for (std::size_t d = 0; d < rules.size(); ++d) {
    for (Rank a : rules.lhs(d)) ++uses[a];
  }
  std::vector<std::vector<std::uint32_t>> startingOn(names + 1), giving(names), waiting(names);
  for (std::uint32_t d = 0; d < rules.size(); ++d) {
    const auto lhs = rules.lhs(d);
    std::size_t on = names;
    for (Rank a : lhs) {
      if (on == names || (rarest && uses[a] < uses[on])) on = a;
    }
    startingOn[on].push_back(d);
    for (Rank b : rules.rhs(d)) giving[b].push_back(d);
  }
  WatchedRun run;
  std::vector<char> member(names, 0);
  const auto reached = [&] {
    if (wanted.empty()) return false;
    for (Rank t : wanted) {
      if (!member[t]) return false;
    }
    return true;
  };
  const auto done = [&] { return budget == 0 || reached(); };
  const auto add = [&](Rank a) {
    if (member[a]) return false;
    member[a] = 1;
    run.members.push_back(a);
    return true;
  };
  const auto look = [&](std::uint32_t d, bool wait) {
    if (done()) return;
    --budget;
    if (!allow(d)) return;
    for (Rank a : rules.lhs(d)) {
      if (member[a]) continue;
      if (wait) waiting[a].insert(waiting[a].begin(), d);  // the latest is looked at first
      return;
    }
    std::vector<std::uint32_t> fired{d};
    for (Rank b : rules.rhs(d)) {
      if (add(b)) fired.push_back(b);
    }
    if (fired.size() > 1) run.firings.push_back(fired);
  };
  for (Rank a : start) add(a);
  for (std::uint32_t d : startingOn[names]) look(d, true);
  for (std::size_t k = 0; k < run.members.size() && !done(); ++k) {
    for (Rank t : wanted) {
      if (lookAhead == 0 || member[t] || giving[t].size() > lookAhead) continue;
      for (std::uint32_t d : giving[t]) look(d, false);
    }
    const Rank a = run.members[k];
    for (std::uint32_t d : startingOn[a]) look(d, true);
    const std::vector<std::uint32_t> chain = waiting[a];
    for (std::uint32_t d : chain) look(d, true);
  }
  run.budgetLeft = budget;
  if (reached()) {
    run.end = WatchedClosureBase::End::kWantedReached;
  } else {
    run.end =
        budget == 0 ? WatchedClosureBase::End::kOutOfBudget : WatchedClosureBase::End::kClosed;
  }
  return run;
}

}  // namespace fdp::reference
