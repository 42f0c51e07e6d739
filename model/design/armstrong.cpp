#include "model/design/armstrong.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "model/core/internal/union_find.h"
#include "model/design/schema_keys.h"

namespace fdp {
namespace {

// U's names in closures under the rules, where a closure that derives `target` is all of U: a
// closure operator too, whose closed sets other than U are the closed sets without the target.
// A closure that ran to its end without the target stays in the engine, so one more name goes
// on from there.
template <std::size_t Words>
class WithoutTarget final : public SchemaClosure<Words> {
 public:
  using Set = SchemaSet<Words>;
  WithoutTarget(DependencyClosure& engine, std::size_t size, Rank target, WorkBudget& budget)
      : engine_(engine), all_(Set::first(size)), target_(target), budget_(budget) {}

  std::optional<Set> close(const Set& x) override {
    ranks_.clear();
    x.forEach([this](std::size_t i) { ranks_.push_back(static_cast<Rank>(i)); });
    const std::uint64_t before = engine_.work();
    engine_.compute(ranks_, stop());
    return finish(before);
  }

  std::optional<Set> closeWith(const Set& closed, std::size_t name) override {
    if (!holds_ || held_ != closed) return close(closed | Set::single(name));
    const std::uint64_t before = engine_.work();
    const Rank added[] = {static_cast<Rank>(name)};
    engine_.extend(added, stop());
    return finish(before);
  }

 private:
  auto stop() {
    return [this](Rank a) { return a == target_; };
  }

  std::optional<Set> finish(std::uint64_t before) {
    Set set = all_;
    holds_ = !engine_.contains(target_);
    if (holds_) {
      set = Set{};
      for (Rank a : engine_.members()) set |= Set::single(a);
    }
    held_ = set;
    if (!budget_.spend(engine_.work() - before + 1)) return std::nullopt;
    return set;
  }

  DependencyClosure& engine_;
  const Set all_;
  const Rank target_;
  WorkBudget& budget_;
  RankSet ranks_;
  bool holds_ = false;  // the engine holds `held_`, closed and without the target
  Set held_;
};

// The generators over names 0 .. size-1, each row of `cells` cells.
template <std::size_t Words>
ArmstrongTable findTable(const DependencyList& rules, std::size_t size, std::size_t cells,
                         WorkBudget& budget) {
  using Set = SchemaSet<Words>;
  ArmstrongTable table;
  DependencyClosure engine(rules, size);
  std::vector<Set> found;
  for (std::size_t a = 0; a < size; ++a) {
    const auto target = static_cast<Rank>(a);
    WithoutTarget<Words> closure(engine, size, target, budget);
    const SchemaKeySearch<Words> search = findSchemaKeys(size, closure, budget);
    // Each set found is charged its row's cells, so the table stays within the budget's measure.
    if (search.complete && budget.spend(search.maximalNonSuperkeys.size() * cells)) {
      found.insert(found.end(), search.maximalNonSuperkeys.begin(),
                   search.maximalNonSuperkeys.end());
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      continue;
    }
    table.stop = ArmstrongStop::kBudget;
    table.stoppedAt = target;
    return table;
  }
  table.generators.reserve(found.size());
  for (const Set& set : found) {
    RankSet& ranks = table.generators.emplace_back();
    set.forEach([&ranks](std::size_t i) { ranks.push_back(static_cast<Rank>(i)); });
  }
  std::sort(table.generators.begin(), table.generators.end());
  table.complete = true;
  return table;
}

// Names that no dependency links apart: each dependency's names lie in one part. The parts are
// ascending, in the order of their first names, each with the dependencies inside it.
struct Parts {
  std::vector<RankSet> names;
  std::vector<std::vector<std::uint32_t>> rules;
};

Parts partsOf(const DependencyList& rules, std::size_t attributeCount) {
  const auto some = [&rules](std::size_t d) {
    return rules.lhs(d).empty() ? rules.rhs(d).front() : rules.lhs(d).front();
  };
  // A dependency with no name at all says nothing.
  const auto says = [&rules](std::size_t d) {
    return !rules.lhs(d).empty() || !rules.rhs(d).empty();
  };
  UnionFind linked(attributeCount);
  for (std::size_t d = 0; d < rules.size(); ++d) {
    if (!says(d)) continue;
    for (Rank a : rules.lhs(d)) linked.join(a, some(d));
    for (Rank a : rules.rhs(d)) linked.join(a, some(d));
  }
  Parts parts;
  std::vector<std::uint32_t> partOf(attributeCount, UINT32_MAX);
  for (std::size_t a = 0; a < attributeCount; ++a) {
    std::uint32_t& part = partOf[linked.find(static_cast<std::uint32_t>(a))];
    if (part == UINT32_MAX) {
      part = static_cast<std::uint32_t>(parts.names.size());
      parts.names.emplace_back();
    }
    parts.names[part].push_back(static_cast<Rank>(a));
  }
  parts.rules.resize(parts.names.size());
  for (std::size_t d = 0; d < rules.size(); ++d) {
    if (says(d)) parts.rules[partOf[linked.find(some(d))]].push_back(static_cast<std::uint32_t>(d));
  }
  return parts;
}

}  // namespace

ArmstrongTable findArmstrongTable(const DependencyList& rules, std::size_t attributeCount,
                                  WorkBudget& budget) {
  // The closed sets of parts that no dependency links combine freely, so a generator is one
  // part's generator with every name outside that part: each part is searched apart, in its own
  // numbering, and only its width is bounded.
  const Parts parts = partsOf(rules, attributeCount);
  ArmstrongTable table;
  for (const RankSet& part : parts.names) {
    if (part.size() > kMaxKeyedNames) {
      table.stop = ArmstrongStop::kTooWide;
      table.stoppedAt = part.front();
      table.linked = part.size();
      return table;
    }
  }
  std::vector<Rank> local(attributeCount, 0);
  std::vector<char> inRow(attributeCount, 1);
  RankSet lhs, rhs;
  for (std::size_t p = 0; p < parts.names.size(); ++p) {
    const RankSet& part = parts.names[p];
    for (std::size_t i = 0; i < part.size(); ++i) local[part[i]] = static_cast<Rank>(i);
    DependencyList inside;
    for (std::uint32_t d : parts.rules[p]) {
      lhs.clear();
      rhs.clear();
      for (Rank a : rules.lhs(d)) lhs.push_back(local[a]);
      for (Rank a : rules.rhs(d)) rhs.push_back(local[a]);
      inside.add(lhs, rhs);
    }
    const ArmstrongTable found =
        part.size() <= SchemaSet<kNarrowWords>::kCapacity
            ? findTable<kNarrowWords>(inside, part.size(), attributeCount, budget)
            : findTable<kWideWords>(inside, part.size(), attributeCount, budget);
    if (!found.complete) {
      ArmstrongTable stopped;
      stopped.stop = found.stop;
      stopped.stoppedAt = part[found.stoppedAt];
      return stopped;
    }
    for (Rank a : part) inRow[a] = 0;
    for (const RankSet& g : found.generators) {
      for (Rank i : g) inRow[part[i]] = 1;
      RankSet& generator = table.generators.emplace_back();
      for (std::size_t a = 0; a < attributeCount; ++a) {
        if (inRow[a]) generator.push_back(static_cast<Rank>(a));
      }
      for (Rank i : g) inRow[part[i]] = 0;
    }
    for (Rank a : part) inRow[a] = 1;
  }
  std::sort(table.generators.begin(), table.generators.end());
  table.complete = true;
  return table;
}

}  // namespace fdp
